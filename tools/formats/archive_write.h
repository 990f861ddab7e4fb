// Writer of the data archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveFile {
    std::string name;            // at most 23 characters
    std::vector<uint8_t> data;   // the file as the program reads it
    bool compress = true;        // LZARI stream; false: stored as is
};

// Names the program reads piece by piece from the archive file itself; they
// are always stored, whatever the caller asks.
bool archive_name_must_be_stored(const std::string& name);

struct ArchiveWriteResult {
    bool ok = false;
    std::string error;                // why it failed: names the largest files and the total
    std::vector<uint8_t> bytes;       // the whole archive file
    std::vector<uint32_t> packed;     // per input file: bytes used in the data area
};

ArchiveWriteResult archive_write(const std::vector<ArchiveFile>& files);
