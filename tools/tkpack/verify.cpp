// tkpack verify ARCHIVE: checks what the program relies on. The signature and
// a directory inside the file; for every entry a terminated name, data inside
// the data area and, for a compressed entry, an LZARI stream whose size field
// matches and which decodes to exactly that many bytes using exactly the
// bytes up to the next entry (the last one: without reading past the end of
// the file). LZARI carries no checksum, so a damaged stream is found only when
// it no longer lines up with its neighbours, which is almost always.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/archive.h"
#include "data/lzari.h"
#include "tkpack/commands.h"
#include "tkpack/tkpack_util.h"

namespace {

const char kUsage[] =
    "usage: tkpack verify ARCHIVE\n"
    "Checks the signature, the directory and every entry; prints a line per bad\n"
    "entry and exits with 1 if there is any.\n";

uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Empty when the entry is good; otherwise what is wrong with it.
std::string check_entry(const TkArchive& archive, const TkEntry& e, bool last_in_file)
{
    char msg[200];
    if (!e.name_terminated)
        return "the name has no terminating zero within its 24 bytes";
    if (e.name.empty())
        return "empty name";
    if (e.offset < kArchiveHeaderSize || e.offset >= kArchiveDirectoryOffset) {
        std::snprintf(msg, sizeof msg, "offset %u is outside the data area (%u..%u)", unsigned(e.offset),
                      unsigned(kArchiveHeaderSize), unsigned(kArchiveDirectoryOffset - 1));
        return msg;
    }
    if (!e.compressed) {
        if (uint64_t(e.offset) + e.size > kArchiveDirectoryOffset) {
            std::snprintf(msg, sizeof msg, "%u bytes at %u run into the directory", unsigned(e.size), unsigned(e.offset));
            return msg;
        }
        return {};
    }
    if (e.size == 0)
        return "compressed entry of size 0: the program's decoder refuses it";
    const uint8_t* stream = archive.bytes.data() + e.offset;
    const size_t available = last_in_file ? archive.bytes.size() - e.offset : e.extent;
    if (available < 4)
        return "no room for the stream's size field";
    const uint32_t head = read_u32(stream);
    if (head != e.size) {
        std::snprintf(msg, sizeof msg, "the stream says %u bytes, the directory %u", unsigned(head), unsigned(e.size));
        return msg;
    }
    if (e.size > lzari_max_decoded_size(available)) {
        std::snprintf(msg, sizeof msg, "%u bytes are more than the %zu bytes of its stream can hold", unsigned(e.size),
                      available);
        return msg;
    }
    // Checked: the decoder stops at the first byte it would need beyond
    // the entry's space, so a wrong size costs no more than the stream.
    size_t consumed = 0;
    uint8_t* data = lzari_decode_memory_checked(stream, available, e.size, &consumed);
    std::free(data);
    if (!data) {
        std::snprintf(msg, sizeof msg, "the stream needs bytes beyond %s",
                      last_in_file ? "the end of the file" : "its space (damaged stream)");
        return msg;
    }
    if (!last_in_file && consumed != e.extent) {
        std::snprintf(msg, sizeof msg, "the stream ends %u bytes before the next entry (damaged stream)",
                      unsigned(e.extent - consumed));
        return msg;
    }
    if (last_in_file) {
        // The writer fills the rest of the data area with zeros: data there
        // means the stream ended early.
        for (size_t i = e.offset + consumed; i < kArchiveDirectoryOffset && i < archive.bytes.size(); ++i)
            if (archive.bytes[i] != 0) {
                std::snprintf(msg, sizeof msg, "the stream ends %u bytes before the directory, over data (damaged stream)",
                              unsigned(kArchiveDirectoryOffset - (e.offset + consumed)));
                return msg;
            }
    }
    return {};
}

}  // namespace

int tkpack_verify(int argc, char** argv)
{
    if (int code = tk_check_words(argc, argv, kUsage, 1); code >= 0)
        return code;
    TkArchive archive;
    if (!tk_load_archive_or_say(argv[0], archive))
        return 1;
    uint32_t last_offset = 0;
    for (const TkEntry& e : archive.entries)
        if (e.offset < kArchiveDirectoryOffset && e.offset > last_offset)
            last_offset = e.offset;
    int bad = 0;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        const TkEntry& e = archive.entries[i];
        const std::string problem = check_entry(archive, e, e.offset == last_offset);
        if (!problem.empty()) {
            std::fprintf(stderr, "tkpack: %s: entry %zu '%s': %s\n", argv[0], i, tk_printable(e.name).c_str(),
                         problem.c_str());
            ++bad;
        }
    }
    if (bad) {
        std::fprintf(stderr, "tkpack: %s: %d of %zu entries are bad\n", argv[0], bad, archive.entries.size());
        return 1;
    }
    std::printf("%s: ok, %zu files\n", argv[0], archive.entries.size());
    return 0;
}
