#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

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
}

void log_close()
{
    if (!log_on)
        return;
    log_on = false;
    std::fclose(log_file);
    log_file = nullptr;
}
