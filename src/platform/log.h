// The progress log: output.log and the small log window.
#pragma once

void log_open(const char* file_name);
// printf-like; level x 5 blanks of indentation after the time stamp.
void log_message(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log_close();
