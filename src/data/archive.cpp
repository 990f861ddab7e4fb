#include "data/archive.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "base/program_state.h"
#include "data/lzari.h"
#include "platform/log.h"

namespace {

// The one open archive: kept open for the whole run once archive_open succeeds.
struct OpenArchive {
    bool open = false;
    std::FILE* file = nullptr;
    char name[256] = {};       // as passed to archive_open, for archive_locate
    uint64_t file_size = 0;    // to tell entries that reach past the end
    int count = 0;
    ArchiveEntry* directory = nullptr;
};

OpenArchive archive;

uint32_t read_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

char fold_case(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool read_directory(std::FILE* f, int count, ArchiveEntry* directory)
{
    if (std::fseek(f, long(kArchiveDirectoryOffset), SEEK_SET) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        uint8_t raw[kArchiveEntrySize];
        if (std::fread(raw, 1, sizeof raw, f) != sizeof raw)
            return false;
        ArchiveEntry& e = directory[i];
        std::memcpy(e.name, raw, sizeof e.name);
        e.name[sizeof e.name - 1] = '\0';  // a name filling the field still ends inside it
        for (char& c : e.name)
            c = fold_case(c);
        e.size = read_u32(raw + 24);
        e.compressed = read_u32(raw + 28);
        e.offset = read_u32(raw + 32);
    }
    return true;
}

uint64_t length_of(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    long end = std::ftell(f);
    return end < 0 ? 0 : uint64_t(end);
}

// Loose copies are written only under a plain file name in the working
// directory: no path separator, no drive letter, no "..".
bool is_plain_file_name(const char* name)
{
    if (name[0] == '\0')
        return false;
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':'))
        return false;
    return std::strstr(name, "..") == nullptr;
}

void write_loose_copy(const ArchiveEntry& e, const uint8_t* data)
{
    if (!is_plain_file_name(e.name))
        return;
    std::FILE* out = std::fopen(e.name, "wb");
    if (!out)
        return;  // silently, as when the name cannot be created
    std::fwrite(data, 1, e.size, out);
    std::fclose(out);
}

uint8_t* extract_entry(const ArchiveEntry& e)
{
    std::FILE* f = archive.file;
    if (std::fseek(f, long(e.offset), SEEK_SET) != 0)
        return nullptr;
    if (e.compressed) {
        // The size comes from the directory: no bigger than the bytes left in
        // the file can code, checked before the decoder allocates it.
        uint64_t packed = archive.file_size > e.offset ? archive.file_size - e.offset : 0;
        if (e.size > lzari_max_decoded_size(packed))
            return nullptr;
        return lzari_decode_checked(f, e.size);  // also null for a stream cut by the end of the file
    }
    if (uint64_t(e.offset) + e.size > archive.file_size)
        return nullptr;
    auto* data = static_cast<uint8_t*>(std::malloc(e.size ? e.size : 1));
    if (!data)
        return nullptr;
    if (std::fread(data, 1, e.size, f) != e.size) {
        std::free(data);
        return nullptr;
    }
    return data;
}

uint8_t* read_loose_file(const char* name)
{
    uint32_t size = archive_file_size(name);
    std::FILE* f = std::fopen(name, "rb");
    if (!f)
        return nullptr;
    auto* data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!data) {
        std::fclose(f);
        return nullptr;
    }
    size_t got = std::fread(data, 1, size, f);
    std::fclose(f);
    if (got != size) {
        std::free(data);
        return nullptr;
    }
    return data;
}

}  // namespace

int archive_open(const char* name)
{
    if (archive.open)
        return ARCHIVE_ALREADY_OPEN;
    if (std::strlen(name) >= sizeof archive.name)
        return ARCHIVE_CANNOT_OPEN;  // archive_locate could not name it
    std::FILE* f = std::fopen(name, "rb");
    if (!f)
        return ARCHIVE_CANNOT_OPEN;
    // A folder of that name opens too, but is no archive: not found, not corrupt.
    struct stat info;
    if (fstat(fileno(f), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(f);
        return ARCHIVE_CANNOT_OPEN;
    }

    uint8_t header[kArchiveHeaderSize];
    if (std::fread(header, 1, sizeof header, f) != sizeof header ||
        std::memcmp(header, kArchiveSignature, kArchiveSignatureSize) != 0) {
        std::fclose(f);
        return ARCHIVE_BAD_SIGNATURE;
    }
    int count = header[37];
    auto* directory = static_cast<ArchiveEntry*>(std::malloc(size_t(count ? count : 1) * sizeof(ArchiveEntry)));
    if (!directory) {
        std::fclose(f);
        return ARCHIVE_NO_MEMORY;
    }
    if (!read_directory(f, count, directory)) {
        // A directory cut short is as broken as a wrong signature.
        std::free(directory);
        std::fclose(f);
        return ARCHIVE_BAD_SIGNATURE;
    }

    archive.file = f;
    archive.file_size = length_of(f);
    std::snprintf(archive.name, sizeof archive.name, "%s", name);
    archive.count = count;
    archive.directory = directory;
    archive.open = true;
    log_message(0, "'%s' loaded with %d files", name, count);
    return ARCHIVE_OK;
}

int archive_find(const char* name)
{
    if (!archive.open)
        return -1;
    char key[256];
    size_t len = std::strlen(name);
    // No entry name is longer than its 24-byte field allows.
    if (len >= sizeof(ArchiveEntry::name))
        return -1;
    for (size_t i = 0; i <= len; ++i)
        key[i] = name[i] == '/' ? '\\' : fold_case(name[i]);
    int found = -1;
    for (int i = 0; i < archive.count; ++i)
        if (std::strcmp(archive.directory[i].name, key) == 0)
            found = i;  // the last of equal names wins
    return found;
}

uint8_t* archive_extract(const char* name)
{
    int index = archive_find(name);
    if (index < 0)
        return read_loose_file(name);
    const ArchiveEntry& e = archive.directory[index];
    uint8_t* data = extract_entry(e);
    if (data && hidden_mode_2)
        write_loose_copy(e, data);
    return data;
}

uint32_t archive_file_size(const char* name)
{
    int index = archive_find(name);
    if (index >= 0)
        return archive.directory[index].size;
    std::FILE* f = std::fopen(name, "rb");
    if (!f)
        return 0;
    uint64_t size = length_of(f);
    std::fclose(f);
    return size > 0xFFFFFFFFu ? 0 : uint32_t(size);
}

FileLocation archive_locate(const char* name)
{
    FileLocation loc{};
    int index = archive_find(name);
    if (index >= 0 && !archive.directory[index].compressed) {
        std::snprintf(loc.path, sizeof loc.path, "%s", archive.name);
        loc.offset = archive.directory[index].offset;
    } else if (std::strlen(name) < sizeof loc.path) {
        std::snprintf(loc.path, sizeof loc.path, "%s", name);
        loc.offset = 0;
    }
    // A name too long for the path stays empty: opening it fails, where a cut
    // name could open some other file.
    return loc;
}

void archive_close()
{
    if (!archive.open)
        return;
    std::fclose(archive.file);
    std::free(archive.directory);
    archive = OpenArchive{};
}
