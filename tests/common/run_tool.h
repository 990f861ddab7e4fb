// Runs one of the project's command-line tools and takes its exit code and
// everything it printed (standard output and error together).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ToolRun {
    int code = -1;       // exit code, -1 if it did not exit normally
    std::string output;  // standard output and error together
};

// program followed by plain words (no quoting is done: tests pass fixed words).
inline ToolRun run_tool(const std::string& program, const std::string& words)
{
    ToolRun run;
    const std::string command = program + " " + words + " 2>&1";
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return run;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        run.output.append(buf, n);
    const int status = pclose(p);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
