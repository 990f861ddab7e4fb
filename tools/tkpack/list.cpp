// tkpack list ARCHIVE: one line per file in directory order.
#include <cstdio>
#include <cstdlib>

#include "data/archive.h"
#include "data/lzari.h"
#include "tkpack/commands.h"
#include "tkpack/tkpack_util.h"

namespace {

const char kUsage[] =
    "usage: tkpack list ARCHIVE\n"
    "Lists every file: name, size, stored or compressed, packed size (bytes up to\n"
    "the next file's data; for the last file in the data area the bytes its data\n"
    "really takes, the rest being free space) and offset.\n";

// Bytes the last file of the data area takes: its size when stored, the
// length of its stream when compressed (the extent when it cannot be decoded).
uint32_t last_file_bytes(const TkArchive& archive, const TkEntry& e)
{
    if (!e.compressed)
        return e.size < e.extent ? e.size : e.extent;
    // Checked: stops at the end of the entry's bytes, and refuses a size
    // those bytes cannot code before allocating it.
    size_t consumed = 0;
    uint8_t* data = lzari_decode_memory_checked(archive.bytes.data() + e.offset, e.extent, e.size, &consumed);
    std::free(data);
    return data ? uint32_t(consumed) : e.extent;
}

}  // namespace

int tkpack_list(int argc, char** argv)
{
    if (int code = tk_check_words(argc, argv, kUsage, 1); code >= 0)
        return code;
    TkArchive archive;
    if (!tk_load_archive_or_say(argv[0], archive))
        return 1;
    std::printf("%-24s %10s  %-10s %10s %10s\n", "name", "size", "storage", "packed", "offset");
    uint32_t last_offset = 0;
    for (const TkEntry& e : archive.entries)
        if (e.offset < kArchiveDirectoryOffset && e.offset > last_offset)
            last_offset = e.offset;
    uint64_t total_size = 0, total_packed = 0, free_bytes = 0;
    for (const TkEntry& e : archive.entries) {
        uint32_t packed = e.extent;
        if (e.offset == last_offset && e.extent > 0) {
            packed = last_file_bytes(archive, e);
            free_bytes = e.extent - packed;
        }
        std::printf("%-24s %10u  %-10s %10u %10u\n", tk_printable(e.name).c_str(), unsigned(e.size),
                    e.compressed ? "compressed" : "stored", unsigned(packed), unsigned(e.offset));
        total_size += e.size;
        total_packed += packed;
    }
    if (archive.entries.empty())
        free_bytes = kArchiveDirectoryOffset - kArchiveHeaderSize;
    std::printf("%zu files, %llu bytes, %llu packed, %llu bytes free below the directory\n", archive.entries.size(),
                (unsigned long long)total_size, (unsigned long long)total_packed, (unsigned long long)free_bytes);
    return 0;
}
