// tkpack add ARCHIVE FILE... [--store]: adds files to the archive or replaces
// those of the same name (the file's base name in lower case). The whole
// archive is read (compressed entries decoded), then written again through
// the archive writer into a temporary file that replaces the old one, so a
// failure leaves the old archive as it was. Worlds and .nfo files are always
// stored: the program reads them from the archive in place.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/archive.h"
#include "formats/archive_write.h"
#include "tkpack/commands.h"
#include "tkpack/tkpack_util.h"

namespace {

const char kUsage[] =
    "usage: tkpack add ARCHIVE FILE... [--store]\n"
    "Adds each FILE under its base name in lower case, replacing a file of that\n"
    "name; LZARI-compressed unless --store (.wrl and .nfo files are always\n"
    "stored). The archive is made if it does not exist.\n";

std::string base_name(const std::string& path)
{
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool file_exists(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// The archive's files as the program reads them; a repeated name keeps the
// entry the program would use (the last), at the place of the first.
bool read_existing(const std::string& path, std::vector<ArchiveFile>& files)
{
    TkArchive archive;
    std::string error;
    if (!tk_load_archive(path, archive, error)) {
        std::fprintf(stderr, "tkpack: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    if (archive_open(path.c_str()) != ARCHIVE_OK) {
        std::fprintf(stderr, "tkpack: %s: the archive reader cannot open it\n", path.c_str());
        return false;
    }
    for (const TkEntry& e : archive.entries) {
        const std::string name = tk_fold_name(e.name);
        bool seen = false;
        for (const ArchiveFile& f : files)
            seen |= f.name == name;
        if (seen)
            continue;
        const int index = archive_find(name.c_str());
        if (index < 0) {
            std::fprintf(stderr, "tkpack: %s: the reader cannot find the entry %s; nothing changed\n", path.c_str(),
                         tk_printable(name).c_str());
            archive_close();
            return false;
        }
        const TkEntry& used = archive.entries[size_t(index)];
        ArchiveFile f;
        f.name = name;
        f.compress = used.compressed != 0;
        if (used.size > 0) {
            uint8_t* data = archive_extract(name.c_str());
            if (!data) {
                std::fprintf(stderr, "tkpack: %s: %s cannot be read (broken entry); nothing changed\n", path.c_str(),
                             tk_printable(name).c_str());
                archive_close();
                return false;
            }
            f.data.assign(data, data + used.size);
            std::free(data);
        }
        files.push_back(std::move(f));
    }
    archive_close();
    return true;
}

}  // namespace

int tkpack_add(int argc, char** argv)
{
    if (tk_wants_help(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool store = false;
    std::string archive_path;
    std::vector<std::string> inputs;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--store") == 0) {
            store = true;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            std::fprintf(stderr, "tkpack add: unknown option %s\n", argv[i]);
            std::fputs(kUsage, stderr);
            return 2;
        } else if (archive_path.empty()) {
            archive_path = argv[i];
        } else {
            inputs.push_back(argv[i]);
        }
    }
    if (archive_path.empty() || inputs.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<ArchiveFile> files;
    if (file_exists(archive_path) && !read_existing(archive_path, files))
        return 1;
    for (const std::string& input : inputs) {
        ArchiveFile f;
        f.name = tk_fold_name(base_name(input));
        f.compress = !store;
        if (!tk_read_file(input, f.data)) {
            std::fprintf(stderr, "tkpack: cannot read %s; nothing changed\n", input.c_str());
            return 1;
        }
        bool replaced = false;
        for (ArchiveFile& old : files)
            if (old.name == f.name) {
                old = std::move(f);
                replaced = true;
                break;
            }
        const std::string name = replaced ? tk_fold_name(base_name(input)) : f.name;
        if (!replaced)
            files.push_back(std::move(f));
        const bool stored = store || archive_name_must_be_stored(name);
        std::printf("%s %s (%s)\n", replaced ? "replaced" : "added", tk_printable(name).c_str(), stored ? "stored" : "compressed");
    }
    const ArchiveWriteResult result = archive_write(files);
    if (!result.ok) {
        std::fprintf(stderr, "tkpack: %s not changed: %s\n", archive_path.c_str(), result.error.c_str());
        return 1;
    }
    if (!tk_write_file_atomically(archive_path, result.bytes)) {
        std::fprintf(stderr, "tkpack: cannot write %s\n", archive_path.c_str());
        return 1;
    }
    return 0;
}
