// tkpack extract ARCHIVE [-o DIR] [NAME...]: files out of the archive, read
// by the program's own archive reader.
//
// Names are written as the program folds them (lower case). A backslash in a
// name is the archive's folder separator: such a file goes into the matching
// subfolder of DIR, made as needed. A name that could land outside DIR (a
// forward slash, a ':' drive letter, an empty, "." or ".." part) is refused,
// and so is a name holding control characters. Names are printed escaped.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/archive.h"
#include "tkpack/commands.h"
#include "tkpack/tkpack_util.h"

namespace {

const char kUsage[] =
    "usage: tkpack extract ARCHIVE [-o DIR] [NAME...]\n"
    "Writes the named files (all files by default) into DIR (default: here).\n"
    "A backslash in an archive name becomes a subfolder; names with '/', ':',\n"
    "or empty, '.' or '..' parts are refused.\n";

// The parts of an archive name, or empty when the name is not safe to write.
std::vector<std::string> safe_parts(const std::string& name)
{
    std::vector<std::string> parts;
    if (name.empty() || name.find('/') != std::string::npos || name.find(':') != std::string::npos)
        return {};
    size_t start = 0;
    for (;;) {
        const size_t cut = name.find('\\', start);
        const std::string part = name.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (part.empty() || part == "." || part == "..")
            return {};
        parts.push_back(part);
        if (cut == std::string::npos)
            return parts;
        start = cut + 1;
    }
}

bool write_bytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int tkpack_extract(int argc, char** argv)
{
    if (tk_wants_help(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string archive_path, dir = ".";
    std::vector<std::string> names;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            dir = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            std::fprintf(stderr, "tkpack extract: unknown option %s\n", argv[i]);
            std::fputs(kUsage, stderr);
            return 2;
        } else if (archive_path.empty()) {
            archive_path = argv[i];
        } else {
            names.push_back(argv[i]);
        }
    }
    if (archive_path.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    TkArchive archive;
    std::string error;
    if (!tk_load_archive(archive_path, archive, error)) {
        std::fprintf(stderr, "tkpack: %s: %s\n", archive_path.c_str(), error.c_str());
        return 1;
    }
    if (archive_open(archive_path.c_str()) != ARCHIVE_OK) {
        std::fprintf(stderr, "tkpack: %s: the archive reader cannot open it\n", archive_path.c_str());
        return 1;
    }
    if (names.empty()) {
        for (const TkEntry& e : archive.entries) {
            const std::string n = tk_fold_name(e.name);
            bool seen = false;
            for (const std::string& m : names)
                seen |= m == n;
            if (!seen)
                names.push_back(n);  // a repeated name: the program reads the last entry, once
        }
    }
    mkdir(dir.c_str(), 0777);
    int failures = 0;
    for (const std::string& request : names) {
        const std::string name = tk_fold_name(request);
        if (archive_find(name.c_str()) < 0) {
            // Checked first: the reader would fall back to a loose file of that name.
            std::fprintf(stderr, "tkpack: %s is not in %s\n", tk_printable(request).c_str(), archive_path.c_str());
            ++failures;
            continue;
        }
        std::string stored = name;
        for (char& c : stored)
            if (c == '/')
                c = '\\';
        if (tk_has_control_characters(stored)) {
            std::fprintf(stderr, "tkpack: refusing to write %s: the name holds control characters\n",
                         tk_printable(stored).c_str());
            ++failures;
            continue;
        }
        const std::vector<std::string> parts = safe_parts(stored);
        if (parts.empty()) {
            std::fprintf(stderr, "tkpack: refusing to write %s: it could land outside %s\n", tk_printable(stored).c_str(),
                         dir.c_str());
            ++failures;
            continue;
        }
        std::string path = dir;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            path += "/" + parts[i];
            mkdir(path.c_str(), 0777);
        }
        path += "/" + parts.back();
        const uint32_t size = archive_file_size(name.c_str());
        if (size == 0 && archive_locate(name.c_str()).offset != 0) {
            // An empty stored file: nothing to read (an allocation of 0 bytes may be null).
            if (!write_bytes(path, nullptr, 0)) {
                std::fprintf(stderr, "tkpack: cannot write %s\n", tk_printable(path).c_str());
                ++failures;
            } else {
                std::printf("%s (0 bytes)\n", tk_printable(path).c_str());
            }
            continue;
        }
        uint8_t* data = archive_extract(name.c_str());
        if (!data) {
            std::fprintf(stderr, "tkpack: %s cannot be read from the archive (broken entry?)\n",
                         tk_printable(name).c_str());
            ++failures;
            continue;
        }
        const bool ok = write_bytes(path, data, size);
        std::free(data);
        if (!ok) {
            std::fprintf(stderr, "tkpack: cannot write %s\n", tk_printable(path).c_str());
            ++failures;
            continue;
        }
        std::printf("%s (%u bytes)\n", tk_printable(path).c_str(), unsigned(size));
    }
    return failures ? 1 : 0;
}
