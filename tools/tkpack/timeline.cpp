// tkpack timeline: when each pattern of a module plays, and when the show's
// parts and marks fall on it.
#include "tkpack/commands.h"

#include "audio/module_timeline.h"
#include "audio/show_timeline.h"
#include "data/archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Shared with render.cpp: reads a module from an archive or a module file.
bool tkpack_is_archive(const char* path);
std::string tkpack_read_module(const char* path, const char* name, std::vector<uint8_t>& module);
const ShowModule* tkpack_show_module_for(const char* path, const char* name, const std::vector<uint8_t>& module);

namespace {

// Returns an empty string on success and the error text otherwise, the convention
// tkpack_read_module passes on to its caller. The old contents of bytes are dropped only once the
// file is open.
std::string read_file(const char* path, std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return std::string("cannot open ") + path;
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells them
    // apart. It has to be asked before fclose, after which f is no longer valid.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::string("cannot read ") + path;
    return {};
}

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The label appears only in the error message. The result is 0 or 1, which tkpack_timeline folds
// into its exit status.
int print_timeline(const char* label, const ShowModule& show, const std::vector<uint8_t>& module)
{
    ShowTimes times;
    if (std::string e = show_times(show, module.data(), module.size(), times); !e.empty()) {
        std::fprintf(stderr, "tkpack: %s: %s\n", label, e.c_str());
        return 1;
    }
    std::fputs(show_times_report(show, times).c_str(), stdout);
    return 0;
}

}  // namespace

// A file that cannot be opened or is shorter than the signature also gives false.
// tkpack_read_module then takes the plain file path, where read_file reports the open error.
bool tkpack_is_archive(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char head[kArchiveSignatureSize];
    const bool is = std::fread(head, 1, sizeof head, f) == sizeof head &&
                    std::memcmp(head, kArchiveSignature, kArchiveSignatureSize) == 0;
    std::fclose(f);
    return is;
}

// An empty result means module is filled. For an archive, name must not be null, since it is
// looked up and put into messages; for a plain module file it is ignored. Once archive_open has
// succeeded, both outcomes run down to the single archive_close, so an early return added in
// between would leave the archive open.
std::string tkpack_read_module(const char* path, const char* name, std::vector<uint8_t>& module)
{
    if (!tkpack_is_archive(path))
        return read_file(path, module);
    const int opened = archive_open(path);
    if (opened != ARCHIVE_OK)
        return std::string("cannot open the archive ") + path;
    std::string error;
    if (archive_find(name) < 0) {
        error = std::string(name) + " is not in " + path;
    } else {
        const uint32_t size = archive_file_size(name);
        uint8_t* data = archive_extract(name);
        if (!data)
            error = std::string("cannot extract ") + name;
        else
            module.assign(data, data + size);
        // The extracted buffer belongs to this function and module holds a copy. free accepts
        // null, so the failed extraction needs no branch of its own.
        std::free(data);
    }
    archive_close();
    return error;
}

// Matches the given name, or else the file's base name, against the known modules without regard
// to case. It never returns null: what matches nothing and does not start at the finale's pattern,
// or cannot be parsed, falls back to show_module_fandor(), so tkpack_timeline can dereference the
// result directly.
const ShowModule* tkpack_show_module_for(const char* path, const char* name, const std::vector<uint8_t>& module)
{
    const char* key = name ? name : base_name(path);
    for (const ShowModule* m : show_modules())
        if (strcasecmp(key, m->file) == 0)
            return m;
    // A module under another name: the finale's order list starts at its base pattern.
    ModuleTimeline t;
    if (module_timeline(module.data(), module.size(), 0, {}, t).empty() && !t.orders.empty() &&
        t.orders[0].pattern == show_module_fandor2().base_pattern)
        return &show_module_fandor2();
    return &show_module_fandor();
}

int tkpack_timeline(int argc, char** argv)
{
    if (argc < 1 || argc > 2) {
        std::fprintf(stderr, "usage: tkpack timeline ARCHIVE-OR-MODULE [NAME]\n");
        return 2;
    }
    const char* path = argv[0];
    const char* name = argc == 2 ? argv[1] : nullptr;
    // A null entry stands for the module file itself, so that one loop serves a named module, a
    // whole archive and a plain file.
    std::vector<const char*> names;
    if (name)
        names.push_back(name);
    else if (tkpack_is_archive(path))
        for (const ShowModule* m : show_modules())
            names.push_back(m->file);
    else
        names.push_back(nullptr);

    int result = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<uint8_t> module;
        // A module that cannot be read ends the run at once, while a failing timeline below only
        // sets the result to 1 and lets the remaining modules print.
        if (std::string e = tkpack_read_module(path, names[i], module); !e.empty()) {
            std::fprintf(stderr, "tkpack: %s\n", e.c_str());
            return 1;
        }
        if (i > 0)
            std::printf("\n");
        const char* label = names[i] ? names[i] : path;
        if (print_timeline(label, *tkpack_show_module_for(path, names[i], module), module) != 0)
            result = 1;
    }
    return result;
}
