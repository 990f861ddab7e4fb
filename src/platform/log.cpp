// The progress log: lines "[hh:mm] " + level x 5 blanks + message, written
// to the log file (flushed line by line, so nothing is lost however the
// program ends) and shown in the log window when there is a display.
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/log_window.h"

namespace {

bool log_on = false;
std::FILE* log_file = nullptr;

}  // namespace

void log_open(const char* file_name)
{
    if (log_on)
        return;
    log_file = std::fopen(file_name, "w");
    if (!log_file)
        return;  // the log stays off, silently
    log_on = true;
    if (platform_sdl_video_ready() && !log_window_open())
        log_message(0, "Can't create Window Log");
}

void log_message(int level, const char* format, ...)
{
    if (!log_on)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);

    char message[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    std::fprintf(log_file, "[%2d:%02d] %*s%s\n", local.tm_hour, local.tm_min, level * 5, "", message);
    std::fflush(log_file);

    if (log_window_is_open()) {
        char line[200];  // the window's line, stamp included, fits 200 bytes
        int stamp = std::snprintf(line, sizeof line, "[%2d:%02d] %*s", local.tm_hour, local.tm_min, level * 5, "");
        if (stamp >= 0 && size_t(stamp) < sizeof line) {
            size_t length = strnlen(message, sizeof line - 1 - size_t(stamp));
            std::memcpy(line + stamp, message, length);
            line[size_t(stamp) + length] = '\0';
            log_window_add_line(line);
        }
    }
}

void log_close()
{
    if (!log_on)
        return;
    log_on = false;
    std::fclose(log_file);
    log_file = nullptr;
    log_window_close();
}
