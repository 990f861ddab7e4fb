/*
 * Starts a program with posix_spawn, polls it until it exits or its time is up, and hands back its
 * output and exit code. The output travels through two files named after the working folder, which
 * are read once the child has been reaped and then deleted. The other functions prepare what such
 * a run needs: a scratch folder, a changed environment, and file helpers that report failure by
 * return value.
 */
#include "e2e/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& directory, double timeout_seconds,
                       const std::vector<std::string>* environment)
{
    ProgramRun run;
    // Output goes to files beside the folder, so a chatty program never blocks on a pipe.
    std::string out_path = directory + ".stdout";
    std::string err_path = directory + ".stderr";

    // The pointers borrow from program and args, which must stay unchanged until the spawn; the
    // null ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<char*> envp;
    if (environment) {
        for (const std::string& e : *environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order added, so the files are opened after the
    // folder change. The directory should be absolute, or child and parent would resolve the
    // output paths differently.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return run;
    run.started = true;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs. Checking for an exit before the deadline means a
        // program that finished during the last nap is not counted as timed out.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks until the killed child is reaped, so no zombie remains.
            waitpid(pid, &status, 0);
            run.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!run.timed_out && WIFEXITED(status))
        run.exit_code = WEXITSTATUS(status);
    run.out = read_whole_file(out_path);
    run.err = read_whole_file(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}

std::vector<std::string> environment_without(const std::vector<std::string>& names,
                                             const std::vector<std::string>& extra)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Whole names are compared, so removing DISPLAY keeps WAYLAND_DISPLAY.
        std::string name = entry.substr(0, entry.find('='));
        if (std::find(names.begin(), names.end(), name) == names.end())
            result.push_back(entry);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

std::string make_scratch_dir()
{
    // mkdtemp replaces the X's in place, so this must be a writable array. Failure gives an empty
    // string.
    char pattern[] = "/tmp/tarvok_e2e_XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) : std::string();
}

void remove_tree(const std::string& directory)
{
    std::error_code ec;
    // With the error code overload, a path that does not exist is no error.
    std::filesystem::remove_all(directory, ec);
}

std::string read_whole_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

long file_size(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

bool copy_file(const std::string& from, const std::string& to)
{
    std::error_code ec;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
}
