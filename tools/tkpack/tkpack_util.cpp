/*
 * Reads and writes whole files, parses an archive's directory into entries, and gives commands
 * their shared handling of names and arguments. tk_load_archive_or_say wraps tk_load_archive,
 * which pulls the file into memory through tk_read_file, checks signature and directory bounds,
 * then decodes the entries and works out how much space each one has. Functions that can fail
 * return false, and only the argument check and the _or_say wrapper print. No state is kept
 * between calls.
 */
#include "tkpack/tkpack_util.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/archive.h"

namespace {

// Little-endian whatever the host's byte order: 10 02 00 00 in hex gives 528. The casts come
// before the shifts because a top byte of 0x80 or more would not fit a signed int when shifted by
// 24.
uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

bool tk_read_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool tk_write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Being in the same directory keeps the rename within one file system, where it replaces the
    // target in one step. The process id keeps two running processes from sharing a temporary
    // file.
    const std::string tmp = path + ".tmp" + std::to_string(long(getpid()));
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered data may only reach the disk there. The rename runs only if both
    // went well, so a failure leaves the old file at path untouched.
    if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// On failure archive may already hold the new bytes beside older entries, so use it only after
// true.
bool tk_load_archive(const std::string& path, TkArchive& archive, std::string& error)
{
    if (!tk_read_file(path, archive.bytes)) {
        error = "cannot read " + path;
        return false;
    }
    const std::vector<uint8_t>& b = archive.bytes;
    if (b.size() < kArchiveHeaderSize) {
        error = "shorter than the archive header (" + std::to_string(b.size()) + " bytes)";
        return false;
    }
    if (std::memcmp(b.data(), kArchiveSignature, kArchiveSignatureSize) != 0) {
        error = "not a Tarvok archive (wrong signature)";
        return false;
    }
    const uint32_t count = b[kArchiveSignatureSize];
    // The count is a single byte, so at most 255 entries. The sum is done in 64 bits so that it
    // cannot wrap before it is compared with the file size.
    const uint64_t dir_end = uint64_t(kArchiveDirectoryOffset) + uint64_t(count) * kArchiveEntrySize;
    if (dir_end > b.size()) {
        error = "the directory of " + std::to_string(count) + " entries at " + std::to_string(kArchiveDirectoryOffset) +
                " runs past the end of the file (" + std::to_string(b.size()) + " bytes): the file is cut short";
        return false;
    }
    archive.entries.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* raw = b.data() + kArchiveDirectoryOffset + size_t(i) * kArchiveEntrySize;
        TkEntry e;
        // The search stops at the field's end because a name may fill it with no zero. A zero at
        // index 5 gives a five-character name; none gives the whole field, with name_terminated
        // false.
        const void* zero = std::memchr(raw, 0, sizeof(ArchiveEntry::name));
        e.name_terminated = zero != nullptr;
        e.name.assign(reinterpret_cast<const char*>(raw),
                      zero ? size_t(static_cast<const uint8_t*>(zero) - raw) : sizeof(ArchiveEntry::name));
        e.size = read_u32(raw + 24);
        e.compressed = read_u32(raw + 28);
        e.offset = read_u32(raw + 32);
        archive.entries.push_back(e);
    }
    // Each entry's extent reaches to the next larger offset, or the directory.
    std::vector<uint32_t> offsets;
    for (const TkEntry& e : archive.entries)
        offsets.push_back(e.offset);
    std::sort(offsets.begin(), offsets.end());
    for (TkEntry& e : archive.entries) {
        // upper_bound finds the first strictly larger offset, so entries sharing an offset get the
        // same extent rather than 0. With offsets 100, 100 and 250 and the directory further on,
        // both first entries get 150.
        const auto next = std::upper_bound(offsets.begin(), offsets.end(), e.offset);
        const uint32_t end = next != offsets.end() ? std::min(*next, kArchiveDirectoryOffset) : kArchiveDirectoryOffset;
        // An offset at or beyond the directory gets 0, where the unsigned subtraction would wrap
        // to a huge extent.
        e.extent = end > e.offset ? end - e.offset : 0;
    }
    return true;
}

std::string tk_printable(const std::string& name)
{
    std::string out;
    for (char ch : name) {
        // Plain char may be signed, and a byte such as 0xE9 would then compare as negative. A
        // newline comes out as \x0a, four characters plus the terminator in hex.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(c));
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

bool tk_has_control_characters(const std::string& name)
{
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Narrower than the test in tk_printable: a byte such as 0xE9 is escaped there but
        // accepted here.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            return true;
    }
    return false;
}

// Compares byte ranges instead of calling tolower, so the result does not depend on the locale and
// bytes from 0x80 up stay as they are.
std::string tk_fold_name(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool tk_wants_help(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

// Help is looked for before the count, so --help among any number of words still gives 0. Callers
// go on only when the result is negative.
int tk_check_words(int argc, char** argv, const char* usage, int word_count)
{
    if (tk_wants_help(argc, argv)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != word_count) {
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}

bool tk_load_archive_or_say(const std::string& path, TkArchive& archive)
{
    std::string error;
    if (tk_load_archive(path, archive, error))
        return true;
    std::fprintf(stderr, "tkpack: %s: %s\n", path.c_str(), error.c_str());
    return false;
}
