// The progress log: output.log and the small log window.
#pragma once

// Turns the log on: creates (or empties) the file, opens the window when
// there is a display. Nothing if already on; stays off if the file cannot be made.
void log_open(const char* file_name);
// printf-like; level x 5 blanks of indentation after the time stamp.
void log_message(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Turns the log off: closes the file and the window.
void log_close();
