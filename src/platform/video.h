// The main window (or full screen) and presentation of 32-bit pictures.
#pragma once

#include <cstdint>

// Converts one row of 0x00RRGGBB pixels into the display's own format.
using RowConverter = void (*)(const uint32_t* source, void* destination, int count);

void convert_row_xrgb8888(const uint32_t* source, void* destination, int count);  // 32 bits, red high
void convert_row_xbgr8888(const uint32_t* source, void* destination, int count);  // 32 bits, red low
void convert_row_bgr24(const uint32_t* source, void* destination, int count);     // 24 bits: B, G, R bytes
void convert_row_rgb24(const uint32_t* source, void* destination, int count);     // 24 bits: R, G, B bytes
void convert_row_rgb565(const uint32_t* source, void* destination, int count);    // 16 bits, red high
void convert_row_bgr565(const uint32_t* source, void* destination, int count);    // 16 bits, red low

// Plain one-pixel-at-a-time twins of the converters above, kept as the
// reference the fast ones are tested and measured against.
void convert_row_xrgb8888_plain(const uint32_t* source, void* destination, int count);
void convert_row_xbgr8888_plain(const uint32_t* source, void* destination, int count);
void convert_row_bgr24_plain(const uint32_t* source, void* destination, int count);
void convert_row_rgb24_plain(const uint32_t* source, void* destination, int count);
void convert_row_rgb565_plain(const uint32_t* source, void* destination, int count);
void convert_row_bgr565_plain(const uint32_t* source, void* destination, int count);

// The converter for a display format, or null when there is none.
RowConverter select_row_converter(int bit_count, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);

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
