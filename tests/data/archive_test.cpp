// The archive reader: opening, finding names, extracting, loose files and the
// loose copies of hidden mode 2. Every test runs in its own scratch directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/program_state.h"
#include "common/bytes.h"
#include "common/scratch_dir.h"
#include "data/archive.h"
#include "data/lzari.h"
#include "formats/archive_write.h"
#include "platform/log.h"

namespace {

// No zero byte is added, so "plain stored text" gives exactly 17 bytes, the length that the
// past-the-end cases count on.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A linear congruential step drives each byte: when the seed shifted right by 16 divides by 7 the
// byte comes from bits 8 to 15, otherwise it is 'k'. Long stretches of 'k' give the encoder
// something to compress, and the same n and seed give the same bytes in every run.
Bytes noise(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (auto& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t((seed >> 16) % 7 == 0 ? seed >> 8 : 'k');
    }
    return b;
}

// Writes the low byte first, the order used by the directory fields and by the size at the head of
// a compressed stream. It overwrites in place and does not grow the vector, so at + 3 must already
// lie inside it.
void put_u32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The tests patch entry fields relative to this offset: the name takes bytes 0 to 23, the size is
// at 24, the stored or compressed flag at 28 and the data offset at 32.
size_t entry_at(int index)
{
    return kArchiveDirectoryOffset + size_t(index) * kArchiveEntrySize;
}

// The whole field is cleared first, so no tail of a longer old name survives. The name is copied
// without its zero byte and its length is not checked: up to 23 characters leave a terminator,
// more than 24 would run into the size field.
void set_entry_name(Bytes& archive, int index, const char* name)
{
    std::memset(&archive[entry_at(index)], 0, 24);
    std::memcpy(&archive[entry_at(index)], name, std::strlen(name));
}

// The open archive and hidden_mode_2 are program-wide state, so both are reset before and after
// each test. An archive left open would make the next archive_open return ARCHIVE_ALREADY_OPEN.
class Archive : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing is written without a
        // scratch directory.
        ASSERT_FALSE(scratch.path.empty());
        archive_close();
        hidden_mode_2 = false;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the archive is closed while
        // scratch still exists.
        archive_close();
        hidden_mode_2 = false;
    }

    // The standard test archive: a stored and a compressed file, a stored
    // world and a file inside a folder.
    std::vector<ArchiveFile> files = {
        {"karate.cam", noise(3000, 1), true},
        {"start.wrl", noise(2500, 2), true},
        {"notes.txt", text("plain stored text"), false},
        {"sub/deep.bin", noise(700, 3), true},
    };

    // Packs files as it stands at the call, so a test that adds an entry must do so first. EXPECT
    // is used because ASSERT only works in a function returning void.
    Bytes build() const
    {
        ArchiveWriteResult r = archive_write(files);
        EXPECT_TRUE(r.ok) << r.error;
        return r.bytes;
    }

    // The length comes from a second lookup under the same name. A null result turns into empty
    // Bytes, which looks the same as an empty file, so tests that expect a refusal call
    // archive_extract directly.
    Bytes extract(const char* name)
    {
        Buffer data(archive_extract(name));
        if (!data)
            return {};
        return Bytes(data.get(), data.get() + archive_file_size(name));
    }

    ScratchDir scratch;
};

TEST_F(Archive, OpensAndExtractsStoredAndCompressedFiles)
{
    ASSERT_TRUE(write_file("test.dat", build()));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    for (const ArchiveFile& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(archive_file_size(f.name.c_str()), f.data.size());
        EXPECT_EQ(extract(f.name.c_str()), f.data);
    }
}

TEST_F(Archive, OpenLogsTheLoadedLine)
{
    ASSERT_TRUE(write_file("test.dat", build()));
    log_open("output.log");
    EXPECT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    // The log is closed before it is read back, so the line is looked for in a finished file.
    log_close();
    Bytes log = read_file("output.log");
    std::string s(log.begin(), log.end());
    // The search starts at the closing bracket, which leaves whatever stands before it on the line
    // unchecked.
    EXPECT_NE(s.find("] 'test.dat' loaded with 4 files\n"), std::string::npos) << s;
}

TEST_F(Archive, OpenResults)
{
    Bytes good = build();
    Bytes bad_zero = good;
    bad_zero[36] = 'x';  // the signature's zero byte is compared too
    Bytes bad_text = good;
    bad_text[0] = 't';
    Bytes cut_directory(good.begin(), good.end() - 1);
    Bytes no_directory(good.begin(), good.begin() + 5000);
    // These 39 bytes equal the good archive's and still include index 36, so only the missing
    // length can cause the refusal.
    Bytes short_header(good.begin(), good.begin() + 39);
    const struct {
        const char* name;
        const Bytes* bytes;  // null: no such file
        int result;
    } cases[] = {
        {"good", &good, ARCHIVE_OK},
        {"missing", nullptr, ARCHIVE_CANNOT_OPEN},
        {"wrong zero byte", &bad_zero, ARCHIVE_BAD_SIGNATURE},
        {"wrong first letter", &bad_text, ARCHIVE_BAD_SIGNATURE},
        {"header cut short", &short_header, ARCHIVE_BAD_SIGNATURE},
        {"directory cut short", &cut_directory, ARCHIVE_BAD_SIGNATURE},
        {"no directory at all", &no_directory, ARCHIVE_BAD_SIGNATURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so "missing" finds no file left by another case.
        std::string name = std::string(c.name) + ".dat";
        if (c.bytes) {
            ASSERT_TRUE(write_file(name, *c.bytes));
        }
        EXPECT_EQ(archive_open(name.c_str()), c.result);
        // A failed open leaves the archive closed: names fall back to loose files.
        if (c.result != ARCHIVE_OK) {
            EXPECT_EQ(archive_find("karate.cam"), -1);
        }
        // The good case leaves its archive open; without this close the next case would get
        // ARCHIVE_ALREADY_OPEN instead of its own result.
        archive_close();
    }
}

TEST_F(Archive, SecondOpenIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(write_file("test.dat", build()));
    // The second archive holds the same name with different contents, so had it replaced the
    // first, the extract below would return "other" instead of the 3000 bytes of files[0].
    ArchiveWriteResult other = archive_write({{"karate.cam", text("other"), false}});
    ASSERT_TRUE(write_file("other.dat", other.bytes));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    EXPECT_EQ(archive_open("other.dat"), ARCHIVE_ALREADY_OPEN);
    EXPECT_EQ(extract("karate.cam"), files[0].data);
    EXPECT_STREQ(archive_locate("notes.txt").path, "test.dat");
}

TEST_F(Archive, FindFoldsCaseAndSlashes)
{
    ASSERT_TRUE(write_file("test.dat", build()));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    // The indices follow the order of files. The refused requests show that only a whole name
    // matches: one letter less, a trailing space, an empty name and a bare folder all give -1.
    const struct {
        const char* request;
        int index;
    } cases[] = {
        {"karate.cam", 0}, {"KARATE.CAM", 0}, {"Karate.Cam", 0},  {"sub/deep.bin", 3}, {"SUB\\DEEP.BIN", 3},
        {"karate.ca", -1}, {"karate.cam ", -1}, {"", -1},         {"sub", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(archive_find(c.request), c.index) << c.request;
    std::string very_long(1000, 'a');
    EXPECT_EQ(archive_find(very_long.c_str()), -1);
    // With no match in the directory the name is tried on disk, where it does not exist either, so
    // the result is still null.
    EXPECT_EQ(archive_extract(very_long.c_str()), nullptr);
}

TEST_F(Archive, DirectoryNamesAreFoldedAndTheLastDuplicateWins)
{
    Bytes a = build();
    set_entry_name(a, 2, "KARATE.CAM");  // notes.txt becomes a second karate.cam
    ASSERT_TRUE(write_file("test.dat", a));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    EXPECT_EQ(archive_find("karate.cam"), 2);
    // Entry 2 keeps its own size and offset after the renaming, so the winner is recognised by its
    // data: 17 bytes of stored text, not karate.cam's 3000.
    EXPECT_EQ(extract("Karate.cam"), files[2].data);
}

TEST_F(Archive, NameFillingItsFieldStaysInsideIt)
{
    Bytes a = build();
    std::memset(&a[entry_at(2)], 'z', 24);  // no zero byte in the field
    ASSERT_TRUE(write_file("test.dat", a));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    // The last byte of the 24-byte field is not used for the name: with no terminator present the
    // entry answers to 23 characters, and a request for all 24 does not match.
    EXPECT_EQ(archive_find(std::string(23, 'z').c_str()), 2);
    EXPECT_EQ(archive_find(std::string(24, 'z').c_str()), -1);
}

TEST_F(Archive, EntriesReachingPastTheEndAreRefused)
{
    Bytes good = build();
    uint32_t end = uint32_t(good.size());
    Bytes stored_past = good;
    // The entry would end at end - 5 + 17, which is 12 bytes past the file.
    put_u32(stored_past, entry_at(2) + 32, end - 5);  // 17 bytes from 5 before the end
    Bytes stored_far = good;
    // An offset with the top bit set would be -256 if taken as a signed 32-bit number, and so
    // would seem to lie before the end.
    put_u32(stored_far, entry_at(2) + 32, 0xFFFFFF00u);
    Bytes huge_size = good;
    put_u32(huge_size, entry_at(2) + 24, 0x7FFFFFFFu);
    Bytes packed_past = good;
    put_u32(packed_past, entry_at(0) + 32, end + 100);
    const struct {
        const char* name;
        const Bytes* bytes;
        const char* file;
    } cases[] = {
        {"stored entry crossing the end", &stored_past, "notes.txt"},
        {"stored entry far beyond the end", &stored_far, "notes.txt"},
        {"stored size beyond the end", &huge_size, "notes.txt"},
        {"compressed entry beyond the end", &packed_past, "karate.cam"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file("test.dat", *c.bytes));
        // Opening succeeds although an entry points outside the file: the range is judged when
        // that entry is extracted, so one bad entry does not cost the others.
        ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
        EXPECT_EQ(archive_extract(c.file), nullptr);
        EXPECT_EQ(extract("sub/deep.bin"), files[3].data);  // the others still read
        archive_close();
    }
}

TEST_F(Archive, CompressedStreamEndingAtTheEndOfTheFile)
{
    // A copy of karate.cam's stream appended after the directory, the entry
    // pointing at it: the last byte of the stream is the last of the file.
    ArchiveWriteResult r = archive_write(files);
    ASSERT_TRUE(r.ok);
    Bytes a = r.bytes;
    uint32_t stream_at = uint32_t(a.size());
    // The source range is in r.bytes rather than in a, because inserting a vector's own elements
    // into itself is not allowed: growing it could move them during the copy.
    a.insert(a.end(), r.bytes.begin() + kArchiveHeaderSize, r.bytes.begin() + kArchiveHeaderSize + r.packed[0]);
    put_u32(a, entry_at(0) + 32, stream_at);
    ASSERT_TRUE(write_file("test.dat", a));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    EXPECT_EQ(extract("karate.cam"), files[0].data);
    archive_close();

    // One byte less and the stream is cut: refused, not decoded from ones.
    a.pop_back();
    ASSERT_TRUE(write_file("test.dat", a));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    EXPECT_EQ(archive_extract("karate.cam"), nullptr);
}

TEST_F(Archive, CompressedEntryWhoseSizeDisagreesWithItsStream)
{
    Bytes a = build();
    // The directory now says 3001 while the stream's own size field still says 3000. Neither is
    // taken over the other; the mismatch itself is the reason for refusal.
    put_u32(a, entry_at(0) + 24, uint32_t(files[0].data.size() + 1));
    ASSERT_TRUE(write_file("test.dat", a));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    EXPECT_EQ(archive_extract("karate.cam"), nullptr);
}

TEST_F(Archive, CompressedSizeBeyondWhatTheBytesCanCodeIsRefused)
{
    // The directory and the stream agree on a size, so only the bytes left
    // in the file can tell it is false; the reader refuses it before it asks
    // for the buffer. The same entry at its true size still reads.
    Bytes a = build();
    ASSERT_TRUE(write_file("test.dat", a));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    EXPECT_EQ(extract("karate.cam"), files[0].data);
    archive_close();

    // The first stream starts right after the header, so the bytes left for it run from there to
    // the end of the file, directory included.
    const uint64_t bound = lzari_max_decoded_size(a.size() - kArchiveHeaderSize);
    // Keeps bound + 1 within 32 bits; otherwise the cast in the loop below could wrap to 0 and
    // test another case altogether.
    ASSERT_LT(bound, 0xFFFFFFFFu);
    // The smallest size that must be refused and the largest a field can hold.
    for (uint32_t claim : {uint32_t(bound + 1), 0xFFFFFFFFu}) {
        SCOPED_TRACE(claim);
        Bytes b = a;
        put_u32(b, entry_at(0) + 24, claim);
        put_u32(b, kArchiveHeaderSize, claim);  // karate.cam's stream is the first
        ASSERT_TRUE(write_file("test.dat", b));
        ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
        // The reported size is the directory's claim, unverified; only extraction finds out that
        // it cannot be true.
        EXPECT_EQ(archive_file_size("karate.cam"), claim);
        EXPECT_EQ(archive_extract("karate.cam"), nullptr);
        EXPECT_EQ(extract("sub/deep.bin"), files[3].data);
        archive_close();
    }
}

TEST_F(Archive, LocateGivesTheArchiveAndOffsetOnlyForStoredFiles)
{
    Bytes a = build();
    ASSERT_TRUE(write_file("test.dat", a));
    ASSERT_TRUE(write_file("loose.bin", text("loose")));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);

    FileLocation world = archive_locate("START.WRL");
    EXPECT_STREQ(world.path, "test.dat");
    // start.wrl is the second file, so its data begins where karate.cam's packed bytes end. It is
    // marked true in files just as karate.cam is, yet the next check finds its bytes raw at this
    // offset, so that mark alone does not decide whether a file is compressed.
    EXPECT_EQ(world.offset, kArchiveHeaderSize + archive_write(files).packed[0]);
    EXPECT_TRUE(std::equal(files[1].data.begin(), files[1].data.end(), a.begin() + world.offset));

    FileLocation packed = archive_locate("Karate.cam");
    // A caller cannot read a compressed file in place, so the request comes back as a loose path,
    // spelled as it was given and not in the directory's lower case.
    EXPECT_STREQ(packed.path, "Karate.cam");
    EXPECT_EQ(packed.offset, 0u);
    FileLocation loose = archive_locate("loose.bin");
    EXPECT_STREQ(loose.path, "loose.bin");
    EXPECT_EQ(loose.offset, 0u);
    std::string very_long(300, 'b');
    FileLocation too_long = archive_locate(very_long.c_str());
    // A name too long to be returned gives an empty path rather than a shortened one, which could
    // name a different file.
    EXPECT_STREQ(too_long.path, "");
    EXPECT_EQ(too_long.offset, 0u);
}

TEST_F(Archive, LooseFilesWhenNotInTheArchiveOrNoArchiveIsOpen)
{
    ASSERT_TRUE(write_file("LOOSE.TXT", text("from disk")));
    ASSERT_TRUE(write_file("karate.cam", text("disk copy")));
    ASSERT_TRUE(write_file("empty.bin", {}));
    // Closed: everything comes from disk.
    EXPECT_EQ(extract("karate.cam"), text("disk copy"));
    EXPECT_EQ(archive_file_size("karate.cam"), 9u);
    // Size 0 stands for an absent file as well as an empty one; only the pointer from
    // archive_extract tells them apart.
    EXPECT_EQ(archive_file_size("absent.bin"), 0u);
    EXPECT_EQ(archive_extract("absent.bin"), nullptr);
    Buffer empty(archive_extract("empty.bin"));
    EXPECT_TRUE(empty);  // an empty loose file is an empty buffer, not a failure

    ASSERT_TRUE(write_file("test.dat", build()));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    EXPECT_EQ(extract("karate.cam"), files[0].data);  // the archive first
    EXPECT_EQ(extract("LOOSE.TXT"), text("from disk"));
    EXPECT_EQ(archive_extract("absent.bin"), nullptr);
}

TEST_F(Archive, EmptyArchiveOpensAndFallsBackToDisk)
{
    ArchiveWriteResult r = archive_write({});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes.size(), kArchiveDirectoryOffset);
    ASSERT_TRUE(write_file("test.dat", r.bytes));
    ASSERT_TRUE(write_file("back.tga", text("disk")));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    EXPECT_EQ(archive_find("back.tga"), -1);
    EXPECT_EQ(extract("back.tga"), text("disk"));
}

TEST_F(Archive, HiddenMode2WritesLooseCopiesOfPlainNamesOnly)
{
    // The mixed-case name must be added before build(), and serves the lower-case check at the
    // end.
    files.push_back({"Other.BIN", noise(90, 4), true});
    Bytes a = build();
    set_entry_name(a, 0, "..\\up_h1_copy.cam");
    set_entry_name(a, 2, "c:notes.txt");
    ASSERT_TRUE(write_file("test.dat", a));
    // With the folder present, a copy of sub/deep.bin could be written if the reader tried, so the
    // empty listing below proves that it did not.
    ASSERT_TRUE(make_dir("sub"));
    ASSERT_TRUE(write_file("LOOSE.TXT", text("from disk")));

    hidden_mode_2 = true;
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
    // Taken after the archive and loose file are in place, so any difference later comes from the
    // extractions. Where a backslash is an ordinary character, a copy of the first name would land
    // in this directory and show up here too.
    std::set<std::string> before = list_dir(".");
    EXPECT_EQ(extract("..\\up_h1_copy.cam"), files[0].data);
    EXPECT_EQ(extract("c:notes.txt"), files[2].data);
    EXPECT_EQ(extract("sub\\deep.bin"), files[3].data);
    EXPECT_EQ(extract("LOOSE.TXT"), text("from disk"));  // from disk: not written out again
    EXPECT_EQ(list_dir("."), before);  // nothing written here ...
    EXPECT_TRUE(list_dir("sub").empty());
    EXPECT_FALSE(file_exists("../up_h1_copy.cam"));  // ... nor above

    // Plain names are written out, under the directory's lower-case name.
    EXPECT_EQ(extract("START.WRL"), files[1].data);
    EXPECT_EQ(read_file("start.wrl"), files[1].data);
    EXPECT_EQ(extract("other.bin"), files[4].data);
    EXPECT_EQ(read_file("other.bin"), files[4].data);
    // Holds only on a file system that tells upper from lower case; elsewhere this would find
    // other.bin.
    EXPECT_FALSE(file_exists("Other.BIN"));
}

}  // namespace

namespace {

TEST_F(Archive, RandomDirectoriesNeverReadOutsideTheFile)
{
    Bytes good = build();
    // A fixed seed makes the 60 damaged archives the same in every run, so a failure can be
    // repeated.
    uint32_t seed = 4;
    auto rnd = [&] { return next_random(seed); };
    for (int round = 0; round < 60; ++round) {
        // Each round starts from the good archive, so damage does not pile up. Every field then
        // has an even chance of being left alone, which mixes valid and false values within one
        // entry.
        Bytes a = good;
        for (int e = 0; e < 4; ++e) {
            size_t at = entry_at(e);
            if (rnd() % 2)
                put_u32(a, at + 24, rnd() % 2 ? rnd() % 20000 : rnd() << 8);  // size
            if (rnd() % 2)
                put_u32(a, at + 28, rnd() % 2);  // stored or compressed
            if (rnd() % 2)
                put_u32(a, at + 32, rnd() % 2 ? rnd() % uint32_t(a.size() + 100) : rnd() << 8);  // offset
        }
        ASSERT_TRUE(write_file("test.dat", a));
        ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);
        for (const ArchiveFile& f : files) {
            uint8_t* data = archive_extract(f.name.c_str());
            uint32_t size = archive_file_size(f.name.c_str());
            // A refusal is as acceptable as data here. Size 0 must be left out because size - 1
            // would wrap to 0xFFFFFFFF.
            if (data && size > 0) {
                // Whatever came out is the entry's size long.
                volatile uint8_t last = data[size - 1];
                (void)last;
            }
            // archive_extract hands over memory from the C heap; freeing null does nothing, so
            // refused entries need no test.
            std::free(data);
        }
        archive_close();
    }
}

}  // namespace
