// Fuzz target: the archive reader on a whole archive file, opened by name and
// read entry by entry as the program reads it.
//
// The directory sits at a fixed offset far into the file, so an input is the
// archive without the zero gap before its directory: the header and data
// area, then the directory (the last count x 36 bytes, count from byte 37).
// The harness lays the two pieces out at their offsets in a memory file and
// hands its name to archive_open. An input too short to hold its directory
// is written as it is: a directory cut short.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/archive.h"
#include "data/lzari.h"

namespace {

// The names the program asks the archive for.
const char* const kShowNames[] = {
    "back.tga", "title.tga", "fandor.xm", "fandor2.xm", "start.wrl", "cueva.wrl", "tatami.wrl", "start.cam",
    "cueva.cam", "karate.cam", "bump.cam", "jarron.tkm", "karate.tkm", "jarron.seq", "karate.seq", "bump.tga",
    "demon.tga", "iso.dat", "ruta0.dat", "metal7.tga", "newdone.tga", "light.pth", "mainligt.tga", "ruta.nfo",
    "manta.tga", "credit.tga",
};

constexpr uint32_t kLongestDecode = 64 * 1024;

int memory_file = -1;
char memory_path[64];

bool lay_out(const uint8_t* data, size_t size)
{
    if (memory_file < 0) {
        memory_file = memfd_create("archive_fuzz", 0);
        if (memory_file < 0)
            return false;
        std::snprintf(memory_path, sizeof memory_path, "/proc/self/fd/%d", memory_file);
    }
    if (ftruncate(memory_file, 0) != 0)
        return false;
    size_t directory = size >= kArchiveHeaderSize ? size_t(data[37]) * kArchiveEntrySize : 0;
    if (size >= kArchiveHeaderSize + directory && directory > 0) {
        size_t head = size - directory;
        if (pwrite(memory_file, data, head, 0) != ssize_t(head) ||
            pwrite(memory_file, data + head, directory, kArchiveDirectoryOffset) != ssize_t(directory))
            return false;
    } else if (size > 0 && pwrite(memory_file, data, size, 0) != ssize_t(size)) {
        return false;
    }
    return true;
}

uint32_t u32_at(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// directory: the input's directory bytes, for the entry the reader found.
void read_entry(const char* name, const uint8_t* directory, uint64_t file_size)
{
    // Only names the archive holds: a miss would read a loose file of that
    // name from wherever the fuzzer runs.
    int index = archive_find(name);
    if (index < 0)
        return;
    uint32_t size = archive_file_size(name);
    FileLocation where = archive_locate(name);
    (void)where;
    // A compressed entry claiming a large size that its bytes could code
    // decodes on through the free space before the directory: seconds under
    // the sanitizers, and only more of the decoder's steps (the LZARI target
    // covers those). Such entries are sized and located, not extracted.
    const uint8_t* raw = directory + size_t(index) * kArchiveEntrySize;
    uint32_t offset = u32_at(raw + 32);
    uint64_t packed = file_size > offset ? file_size - offset : 0;
    if (u32_at(raw + 28) != 0 && size > kLongestDecode && size <= lzari_max_decoded_size(packed))
        return;
    uint8_t* file = archive_extract(name);
    if (file && size > 0) {
        // Touch the ends: the buffer must hold the size the archive gives.
        volatile uint8_t sink = file[0] ^ file[size - 1];
        (void)sink;
    }
    std::free(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!lay_out(data, size))
        return 0;
    if (archive_open(memory_path) != ARCHIVE_OK)
        return 0;
    size_t directory = size >= kArchiveHeaderSize ? size_t(data[37]) * kArchiveEntrySize : 0;
    const uint8_t* raw = data + size - directory;
    uint64_t file_size = kArchiveDirectoryOffset + directory;
    for (size_t i = 0; i < directory / kArchiveEntrySize; ++i) {
        char name[sizeof(ArchiveEntry::name)];
        std::memcpy(name, raw + i * kArchiveEntrySize, sizeof name);
        name[sizeof name - 1] = '\0';
        read_entry(name, raw, file_size);
    }
    for (const char* name : kShowNames)
        read_entry(name, raw, file_size);
    archive_close();
    return 0;
}
