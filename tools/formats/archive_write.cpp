/*
 * Builds a complete archive image in memory from a list of files. archive_write first checks the
 * count, names and sizes, then has pack_all compress on worker threads, adds up the space used,
 * and finally lays out header, data area and directory at a fixed offset. Names are folded to one
 * form for checking and for writing, so both see the same string. stores_compressed is asked again
 * at each stage instead of keeping a flag, so its answer must depend on nothing but the file.
 */
#include "formats/archive_write.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>
#include <thread>

#include "data/archive.h"
#include "formats/bytes.h"
#include "formats/lzari_encode.h"

namespace {

// One byte of the field is kept for the terminating zero that the padding in ByteWriter::text
// supplies.
constexpr size_t kMaxNameLength = sizeof(ArchiveEntry::name) - 1;  // 23

bool ends_with(const std::string& s, const char* tail)
{
    // The length test must come first: for a name shorter than the tail, the unsigned subtraction
    // would wrap.
    std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The name as the program's directory holds it: lower case, backslashes.
std::string archive_name(const std::string& name)
{
    // ASCII letters alone are folded, independent of the locale; "Data/A.TGA" becomes
    // "data\a.tga".
    std::string out = name;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (c == '/')
            c = '\\';
    }
    return out;
}

// Sizes, data and the directory's flag all follow this answer; if they disagreed, an entry would
// describe the wrong kind of bytes.
bool stores_compressed(const ArchiveFile& file)
{
    // An empty file is always stored: a stream of size 0 decodes to nothing.
    return file.compress && !file.data.empty() && !archive_name_must_be_stored(file.name);
}

// Compresses the files on a few threads; each file's stream depends only on
// its own bytes, so the output is the same whatever the scheduling.
std::vector<std::vector<uint8_t>> pack_all(const std::vector<ArchiveFile>& files)
{
    // One slot per input file, sized before any thread starts, so threads write to different
    // elements without a lock. Slots of stored files stay empty.
    std::vector<std::vector<uint8_t>> packed(files.size());
    // hardware_concurrency may return 0 when the count is unknown; the outer max turns that into
    // 1.
    unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<size_t> order;
    for (size_t i = 0; i < files.size(); ++i)
        if (stores_compressed(files[i]))
            order.push_back(i);
    // Largest first, so the threads finish close together.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return files[a].data.size() > files[b].data.size(); });
    // Worker w takes every workers-th position: with 3 workers and 7 files, worker 1 encodes
    // positions 1 and 4. The stride is read through a reference, so workers must not change while
    // a thread runs.
    auto work = [&](unsigned w) {
        for (size_t k = w; k < order.size(); k += workers) {
            const ArchiveFile& f = files[order[k]];
            packed[order[k]] = lzari_encode(f.data.data(), f.data.size());
        }
    };
    if (workers == 1 || order.size() < 2) {
        workers = 1;
        work(0);
    } else {
        std::vector<std::thread> threads;
        try {
            for (unsigned w = 0; w < workers; ++w)
                threads.emplace_back(work, w);
        } catch (const std::system_error&) {
            // No more threads: finish what was started, then do it all here.
            for (auto& t : threads)
                t.join();
            // Safe to change only after the joins above. With stride 1, work(0) covers the whole
            // list, and encoding a finished file again gives the same bytes.
            workers = 1;
            work(0);
            return packed;
        }
        for (auto& t : threads)
            t.join();
    }
    return packed;
}

// Sorts indices rather than sizes so that each size still finds its file name, and lists at most
// five, with equal sizes in input order.
std::string too_big_message(const std::vector<ArchiveFile>& files, const std::vector<uint32_t>& packed,
                            uint64_t total)
{
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return packed[a] > packed[b]; });
    char line[160];
    std::snprintf(line, sizeof line, "the files take %llu bytes but the data area holds %u;",
                  (unsigned long long)total, unsigned(kArchiveDirectoryOffset - kArchiveHeaderSize));
    std::string msg = line;
    msg += " largest:";
    for (size_t k = 0; k < order.size() && k < 5; ++k) {
        std::snprintf(line, sizeof line, "%s %s %u", k ? "," : "", files[order[k]].name.c_str(),
                      unsigned(packed[order[k]]));
        msg += line;
    }
    return msg;
}

}  // namespace

bool archive_name_must_be_stored(const std::string& name)
{
    // Folding first makes "PATH.NFO" match as well.
    std::string n = archive_name(name);
    return ends_with(n, ".wrl") || ends_with(n, ".nfo");
}

// Cheap checks come before the compression. On failure ok stays false, error is set, and bytes and
// packed are empty.
ArchiveWriteResult archive_write(const std::vector<ArchiveFile>& files)
{
    ArchiveWriteResult result;
    if (files.size() > kArchiveMaxEntries) {
        result.error = "too many files: " + std::to_string(files.size()) + " (at most 255)";
        return result;
    }
    std::set<std::string> seen;
    for (const ArchiveFile& f : files) {
        std::string n = archive_name(f.name);
        if (n.empty()) {
            result.error = "a file has an empty name";
            return result;
        }
        if (n.size() > kMaxNameLength) {
            result.error = "name too long (at most 23 characters): " + f.name;
            return result;
        }
        if (n.find('\0') != std::string::npos) {
            result.error = "name holds a zero byte: " + f.name;
            return result;
        }
        // The folded names are compared, so "A/B.tga" and "a\b.TGA" count as duplicates.
        if (!seen.insert(n).second) {
            result.error = "duplicate name: " + f.name;
            return result;
        }
        // The directory holds the unpacked size in 32 bits.
        if (f.data.size() > 0xFFFFFFFFu) {
            result.error = "file too large: " + f.name;
            return result;
        }
    }

    std::vector<std::vector<uint8_t>> streams = pack_all(files);
    result.packed.resize(files.size());
    // 64 bits wide, since the sum of several 32-bit sizes could wrap and slip past the limit
    // below.
    uint64_t total = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        result.packed[i] = uint32_t(stores_compressed(files[i]) ? streams[i].size() : files[i].data.size());
        total += result.packed[i];
    }
    if (total > kArchiveDirectoryOffset - kArchiveHeaderSize) {
        result.error = too_big_message(files, result.packed, total);
        // Cleared only after the message has used the sizes.
        result.packed.clear();
        return result;
    }

    ByteWriter w;
    w.bytes.reserve(kArchiveDirectoryOffset + files.size() * kArchiveEntrySize);
    for (uint32_t i = 0; i < kArchiveSignatureSize; ++i)
        w.u8(uint8_t(kArchiveSignature[i]));  // with its zero byte
    // The count is a single byte, so the entry limit checked at the top must not exceed 255.
    w.u8(uint32_t(files.size()));
    w.u16(0);  // reserved
    std::vector<uint32_t> offsets(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // Counted from the start of the archive, header included, not from the start of the data
        // area.
        offsets[i] = uint32_t(w.size());
        if (stores_compressed(files[i]))
            w.append(streams[i]);
        else
            w.append(files[i].data);
    }
    // Pads with zeros up to the directory. The check on total is what keeps this from cutting off
    // data.
    w.bytes.resize(kArchiveDirectoryOffset, 0);
    // Entries follow the input order, as the data does. Each holds the unpacked size, not the
    // packed one.
    for (size_t i = 0; i < files.size(); ++i) {
        w.text(archive_name(files[i].name), sizeof(ArchiveEntry::name));
        w.u32(uint32_t(files[i].data.size()));
        w.u32(stores_compressed(files[i]) ? 1 : 0);
        w.u32(offsets[i]);
    }
    result.bytes = std::move(w.bytes);
    result.ok = true;
    return result;
}
