// The archive writer: layout, what it stores plain, and its errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/lzari.h"
#include "formats/archive_write.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds archives in memory and reads them back by their raw byte layout, so writer and tests do
// not share a directory parser. An archive is a 40-byte header, the file data packed without gaps,
// zeros, and a directory at a fixed offset. Multi-byte numbers are little-endian. Compressed files
// are unpacked again with the program's own decoder and compared with the input; the rest are
// compared byte for byte. The remaining tests cover repeatable output and the lists the writer
// must refuse.
uint32_t u32_at(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

struct DirEntry {
    std::string name;
    uint32_t size, compressed, offset;
};

DirEntry entry_at(const Bytes& archive, int index)
{
    size_t at = kArchiveDirectoryOffset + size_t(index) * kArchiveEntrySize;
    DirEntry e;
    // The length is capped at the 24-byte name field, so a name without a closing zero would not
    // run on into the size.
    e.name = std::string(reinterpret_cast<const char*>(&archive[at]), strnlen(reinterpret_cast<const char*>(&archive[at]), 24));
    e.size = u32_at(archive, at + 24);
    e.compressed = u32_at(archive, at + 28);
    e.offset = u32_at(archive, at + 32);
    return e;
}

// 7 and 23 share no factor, so the bytes repeat every 23 positions with values from 0 to 22; such
// data packs well, which the size check on compressed files relies on.
Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t((i * 7 + seed) % 23);
    return b;
}

TEST(ArchiveWrite, LaysOutHeaderDataAndDirectory)
{
    // The flag only asks for compression: of the four files that set it, just back.tga ends up
    // compressed. The .wrl and .nfo names stay plain whatever the flag says, and so does the empty
    // file.
    std::vector<ArchiveFile> files = {
        {"Back.TGA", pattern(5000, 1), true},
        {"plain.cam", pattern(300, 2), false},
        {"start.wrl", pattern(2000, 3), true},  // always stored
        {"Dir/Ruta.NFO", pattern(100, 4), true},
        {"empty.dat", {}, true},
    };
    ArchiveWriteResult r = archive_write(files);
    ASSERT_TRUE(r.ok) << r.error;
    const Bytes& a = r.bytes;
    // The directory does not move with the amount of data, so the size depends only on the number
    // of files.
    ASSERT_EQ(a.size(), kArchiveDirectoryOffset + files.size() * kArchiveEntrySize);
    EXPECT_EQ(std::memcmp(a.data(), "Tkp Compression / Orv / Tekmorana'97", 37), 0);  // with the zero byte
    // The text fills bytes 0 to 36, the file count is byte 37, and two zeros complete the 40
    // bytes.
    EXPECT_EQ(a[37], files.size());
    EXPECT_EQ(a[38], 0);
    EXPECT_EQ(a[39], 0);

    // Names are stored in lower case with a backslash for each slash, in the order the files were
    // given.
    const char* names[] = {"back.tga", "plain.cam", "start.wrl", "dir\\ruta.nfo", "empty.dat"};
    const uint32_t compressed[] = {1, 0, 0, 0, 0};
    uint32_t expected_offset = kArchiveHeaderSize;
    for (int i = 0; i < int(files.size()); ++i) {
        SCOPED_TRACE(names[i]);
        DirEntry e = entry_at(a, i);
        EXPECT_EQ(e.name, names[i]);
        EXPECT_EQ(e.size, files[size_t(i)].data.size());
        EXPECT_EQ(e.compressed, compressed[i]);
        EXPECT_EQ(e.offset, expected_offset);  // packed one after another from offset 40
        // An entry's size is the unpacked one, so the step to the next file has to come from the
        // packed size in the result.
        expected_offset += r.packed[size_t(i)];
        if (e.compressed) {
            uint32_t size = 0;
            uint8_t* out = lzari_decode_memory(&a[e.offset], r.packed[size_t(i)], &size);
            ASSERT_TRUE(out);
            EXPECT_EQ(Bytes(out, out + size), files[size_t(i)].data);
            // The decoder returns a buffer that the caller owns and releases with free, not
            // delete.
            std::free(out);
            EXPECT_LT(r.packed[size_t(i)], e.size);
        } else {
            EXPECT_EQ(r.packed[size_t(i)], e.size);
            EXPECT_TRUE(std::equal(files[size_t(i)].data.begin(), files[size_t(i)].data.end(), a.begin() + e.offset));
        }
    }
    // Zeros between the last file and the directory.
    for (size_t i = expected_offset; i < kArchiveDirectoryOffset; i += 4099)
        EXPECT_EQ(a[i], 0) << i;
}

TEST(ArchiveWrite, SameInputSameBytes)
{
    std::vector<ArchiveFile> files;
    // Sizes run from 1000 to 34000 bytes, each with its own seed, so the repeat covers a range of
    // compressed lengths.
    for (int i = 0; i < 12; ++i)
        files.push_back({"f" + std::to_string(i) + ".bin", pattern(size_t(1000 + i * 3000), uint8_t(i)), true});
    ArchiveWriteResult a = archive_write(files);
    ArchiveWriteResult b = archive_write(files);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.packed, b.packed);
}

TEST(ArchiveWrite, MustBeStoredNames)
{
    // The whole ending counts, dot included, in either case and only at the very end: x.nfo.tga
    // ends in .tga, wrl has no dot, and the last four letters of b.info are info, not .nfo.
    const struct {
        const char* name;
        bool stored;
    } cases[] = {
        {"start.wrl", true}, {"CUEVA.WRL", true}, {"ruta2.nfo", true}, {"x.nfo.tga", false},
        {"wrl", false},      {"karate.cam", false}, {"a.wr", false},   {"b.info", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(archive_name_must_be_stored(c.name), c.stored) << c.name;
}

struct ErrorCase {
    const char* name;
    std::vector<ArchiveFile> files;
    // Only this fragment is looked for, so the rest of the message may be reworded freely.
    const char* message_part;
};

TEST(ArchiveWrite, RefusesBadFileLists)
{
    std::vector<ArchiveFile> many;
    for (int i = 0; i < 256; ++i)
        many.push_back({"f" + std::to_string(i), Bytes(1, 1), false});
    const ErrorCase cases[] = {
        {"duplicate after case folding", {{"a.tga", Bytes(3), false}, {"A.TGA", Bytes(4), false}}, "duplicate"},
        {"name of 24 characters", {{"abcdefghijklmnopqrst.tga", Bytes(3), false}}, "too long"},
        {"empty name", {{"", Bytes(3), false}}, "empty"},
        {"256 files", many, "too many"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriteResult r = archive_write(c.files);
        EXPECT_FALSE(r.ok);
        // A refused list must not leave a partly written archive behind.
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_NE(r.error.find(c.message_part), std::string::npos) << r.error;
    }
    // 255 files and a 23-character name are fine.
    many.pop_back();
    // 19 letters and .tga make 23 characters, which leaves one byte of the 24 for the closing
    // zero.
    many[0].name = "abcdefghijklmnopqrs.tga";
    EXPECT_TRUE(archive_write(many).ok);
}

TEST(ArchiveWrite, TooMuchDataNamesTheFiveLargestAndTheTotal)
{
    // Stored files of 700000 + i x 1000 bytes: seven of them overflow the
    // 4425452 bytes of the data area.
    std::vector<ArchiveFile> files;
    for (int i = 0; i < 7; ++i)
        files.push_back({"big" + std::to_string(i) + ".raw", Bytes(size_t(700000 + i * 1000), 0), false});
    ArchiveWriteResult r = archive_write(files);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("4921000"), std::string::npos) << r.error;  // the total
    // Sizes grow with i, so the five largest are big2 to big6, 702000 to 706000 bytes, each listed
    // as its name, a space and its size.
    for (int i = 2; i < 7; ++i) {
        std::string expect = "big" + std::to_string(i) + ".raw " + std::to_string(700000 + i * 1000);
        EXPECT_NE(r.error.find(expect), std::string::npos) << r.error;
    }
    // The two smallest must be absent, which shows that the list is cut at five and not merely
    // sorted.
    EXPECT_EQ(r.error.find("big1.raw"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("big0.raw"), std::string::npos) << r.error;

    // Exactly the data area is fine.
    ArchiveWriteResult full = archive_write({{"full.raw", Bytes(kArchiveDirectoryOffset - kArchiveHeaderSize, 7), false}});
    EXPECT_TRUE(full.ok) << full.error;
    ArchiveWriteResult over =
        archive_write({{"full.raw", Bytes(kArchiveDirectoryOffset - kArchiveHeaderSize + 1, 7), false}});
    // A single byte more would reach into the directory, so it is refused.
    EXPECT_FALSE(over.ok);
}

}  // namespace
