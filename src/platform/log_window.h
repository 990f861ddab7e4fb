// Inside the platform layer: the log's window (SDL backend only), a small
// window at the lower right of the desktop that shows the newest lines.
#pragma once

#include <cstdint>

// Opens the window; false when it cannot be made.
bool log_window_open();
bool log_window_is_open();
// Appends one line (code page 437 bytes) and redraws.
void log_window_add_line(const char* line);
// Destroys the window; the log file goes on.
void log_window_close();
// True when an SDL window id is the log window's.
bool log_window_owns(uint32_t window_id);
// Draws the lines again (after the window was uncovered).
void log_window_redraw();
