// Runs a program in a folder without a shell, with a time limit, and keeps
// what it wrote to standard output and standard error.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    bool started = false;
    bool timed_out = false;  // killed at the time limit
    int exit_code = -1;      // -1 when it did not exit normally (signal, time limit)
    std::string out;
    std::string err;
};

// environment: "NAME=value" entries replacing the test's own environment, or
// null to pass the test's environment on.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& directory, double timeout_seconds,
                       const std::vector<std::string>* environment = nullptr);
// The test's environment without the named variables, plus extra entries.
std::vector<std::string> environment_without(const std::vector<std::string>& names,
                                             const std::vector<std::string>& extra);

// A fresh folder under /tmp, removed with its contents by remove_tree.
std::string make_scratch_dir();
void remove_tree(const std::string& directory);

std::string read_whole_file(const std::string& path);
bool file_exists(const std::string& path);
long file_size(const std::string& path);
bool copy_file(const std::string& from, const std::string& to);
