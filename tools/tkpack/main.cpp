// tkpack: the archive tool. Lists, extracts, adds, verifies and shows the
// files of a tarvok.dat, and times its music modules against the show.
#include <cstdio>
#include <cstring>

#include "tkpack/commands.h"

namespace {

// Dispatches the first word of the command line to the function registered for it in a table and
// returns that function's result as the exit code. The same table feeds the usage text, so one new
// row makes a command both callable and listed. Help asked for goes to stdout with code 0, while a
// missing or unknown command prints the usage to stderr with code 2.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const Command kCommands[] = {
    {"list", tkpack_list, "list ARCHIVE                     name, size, storage, packed size and offset of every file"},
    {"extract", tkpack_extract, "extract ARCHIVE [-o DIR] [NAME...]  write files (all by default) into DIR or here"},
    {"add", tkpack_add, "add ARCHIVE FILE... [--store]    add or replace files (LZARI unless --store)"},
    {"verify", tkpack_verify, "verify ARCHIVE                   check the header, directory and every entry"},
    {"show", tkpack_show, "show ARCHIVE NAME OUT.png        a picture as the program reads it, as PNG"},
    {"timeline", tkpack_timeline, "timeline ARCHIVE-OR-MODULE [NAME]  a module's pattern times against the parts"},
    {"render", tkpack_render, "render ARCHIVE-OR-MODULE [NAME] OUT.wav  a module rendered to WAV"},
};

void usage(std::FILE* f)
{
    std::fprintf(f, "usage: tkpack COMMAND ARGS...   (tkpack COMMAND --help for one command)\n");
    for (const Command& c : kCommands)
        std::fprintf(f, "  tkpack %s\n", c.usage);
    std::fprintf(f, "Exit codes: 0 success, 1 failure, 2 wrong usage.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        usage(stdout);
        return 0;
    }
    // Handlers get only the words after the command name: for tkpack list a.dat, argc is 1 and
    // argv[0] is a.dat.
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "tkpack: unknown command '%s'\n", argv[1]);
    usage(stderr);
    return 2;
}
