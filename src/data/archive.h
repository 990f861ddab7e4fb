// The data archive: one file holding every picture, world, path and module of
// the show, stored plain or as LZARI streams, found by name.
#pragma once

#include <cstdint>

// Fixed layout of the archive file.
inline constexpr char kArchiveSignature[] = "Tkp Compression / Orv / Tekmorana'97";  // + its zero byte: 37 bytes compared
inline constexpr uint32_t kArchiveSignatureSize = 37;
inline constexpr uint32_t kArchiveHeaderSize = 40;
inline constexpr uint32_t kArchiveDirectoryOffset = 4425492;
inline constexpr uint32_t kArchiveEntrySize = 36;
inline constexpr uint32_t kArchiveMaxEntries = 255;

struct ArchiveEntry {
    char name[24];        // zero-terminated, lower case once the directory is read
    uint32_t size;        // full (decoded) size in bytes
    uint32_t compressed;  // 0: stored as is; otherwise one LZARI stream
    uint32_t offset;      // from the start of the archive file
};

struct FileLocation {
    char path[256];
    uint32_t offset;
};

// Results of archive_open.
enum : int {
    ARCHIVE_OK = 0,
    ARCHIVE_CANNOT_OPEN = 1,
    ARCHIVE_BAD_SIGNATURE = 2,  // also a directory cut short
    ARCHIVE_NO_MEMORY = 3,
    ARCHIVE_ALREADY_OPEN = 5,
};

int archive_open(const char* name);
int archive_find(const char* name);
// New heap buffer (free with std::free) of archive_file_size(name) bytes, or null.
uint8_t* archive_extract(const char* name);
uint32_t archive_file_size(const char* name);
FileLocation archive_locate(const char* name);
void archive_close();
