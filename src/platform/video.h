// The main window (or full screen) and presentation of 32-bit pictures,
// through the backend that platform_start chose.
#pragma once

#include <cstdint>

// Opens the window (windowed) or the full screen, once. 1 on success, 0 on
// failure (also when the display's format has no converter).
int video_open(int width, int height, const char* title);
// picture: width x height pixels 0x00RRGGBB, rows packed. Pumps window
// messages first. 1 if shown (or skipped while inactive), 0 on failure.
int video_present(const uint32_t* picture);
// Sets the window caption; nothing in full screen.
void video_set_title(const char* text);
// Releases the window and switches the screen saver back on.
void video_close();
// The text last given to video_set_title, whatever the mode (for tests and
// headless runs, where there is no caption to look at).
const char* video_last_title();
