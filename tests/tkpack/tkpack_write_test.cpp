// tkpack add and verify, and verify on the show's own archive.
#include <gtest/gtest.h>

#include "data/archive.h"
#include "tkpack/tkpack_fixture.h"

namespace {

// Returns the row without its newline, or an empty string when the name is not listed.
std::string listed_line(const std::string& listing, const std::string& name)
{
    // The newline in front and the space behind pin the match to a whole name at the start of a
    // row, so song.xm is not found inside mysong.xm. The first line of the output can't match,
    // since no newline precedes it.
    const size_t at = listing.find("\n" + name + " ");
    if (at == std::string::npos)
        return {};
    const size_t end = listing.find('\n', at + 1);
    // If the last row has no newline, end is npos and the count becomes huge; substr then stops at
    // the end of the text.
    return listing.substr(at + 1, end - at - 1);
}

TEST(TkpackAdd, NewFileIsListedAndExtractsToTheSameBytes)
{
    ScratchDir scratch;
    const std::vector<ArchiveFile> files = fixture_files();
    ASSERT_TRUE(write_fixture("a.dat", files).ok);
    const std::vector<uint8_t> song = text_bytes("la la la ", 300);
    ASSERT_TRUE(make_dir("in"));
    ASSERT_TRUE(write_file("in/Song.XM", song));
    const ToolRun add = run_tkpack("add a.dat in/Song.XM");
    ASSERT_EQ(add.code, 0) << add.output;
    const ToolRun list = run_tkpack("list a.dat");
    // The entry's name is the file name alone, without its folder and in lower case: in/Song.XM
    // becomes song.xm.
    const std::string line = listed_line(list.output, "song.xm");
    ASSERT_FALSE(line.empty()) << list.output;
    EXPECT_NE(line.find("compressed"), std::string::npos) << line;
    const ToolRun extract = run_tkpack("extract a.dat -o out");
    ASSERT_EQ(extract.code, 0) << extract.output;
    EXPECT_EQ(read_file("out/song.xm"), song);
    // The old files are still there, unchanged.
    for (const ArchiveFile& f : files)
        EXPECT_EQ(read_file("out/" + f.name), f.data) << f.name;
    EXPECT_EQ(run_tkpack("verify a.dat").code, 0);
}

TEST(TkpackAdd, ReplacesAFileOfTheSameName)
{
    ScratchDir scratch;
    const std::vector<ArchiveFile> files = fixture_files();
    ASSERT_TRUE(write_fixture("a.dat", files).ok);
    const std::vector<uint8_t> fresh = text_bytes("new notes ", 7);
    ASSERT_TRUE(write_file("NOTES.TXT", fresh));
    ASSERT_EQ(run_tkpack("add a.dat NOTES.TXT").code, 0);
    ASSERT_EQ(run_tkpack("extract a.dat -o out").code, 0);
    // An unchanged count shows that the old entry was replaced. A second entry under another case
    // would have added a file.
    EXPECT_EQ(list_dir("out").size(), files.size());
    EXPECT_EQ(read_file("out/notes.txt"), fresh);
}

// All four files are repeated text that packs well, and packed.txt proves it by coming out
// compressed. The others are therefore stored because of their extension or the option, not
// because packing gained nothing.
TEST(TkpackAdd, WorldsAndNfoAreAlwaysStoredAndStoreIsHonoured)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_fixture("a.dat", fixture_files()).ok);
    ASSERT_TRUE(write_file("cave.wrl", text_bytes("world ", 400)));
    ASSERT_TRUE(write_file("path.nfo", text_bytes("points ", 400)));
    ASSERT_TRUE(write_file("plain.txt", text_bytes("plain ", 400)));
    ASSERT_TRUE(write_file("packed.txt", text_bytes("packed ", 400)));
    ASSERT_EQ(run_tkpack("add a.dat cave.wrl path.nfo packed.txt").code, 0);
    ASSERT_EQ(run_tkpack("add a.dat plain.txt --store").code, 0);
    const std::string list = run_tkpack("list a.dat").output;
    struct Case {
        const char* name;
        const char* storage;
    };
    for (const Case& c : {Case{"cave.wrl", "stored"}, Case{"path.nfo", "stored"}, Case{"plain.txt", "stored"},
                          Case{"packed.txt", "compressed"}}) {
        const std::string line = listed_line(list, c.name);
        EXPECT_NE(line.find(std::string(" ") + c.storage + " "), std::string::npos) << c.name << ": " << line;
    }
    // A stored world is where archive_locate says, for the program's piecewise readers.
    ASSERT_EQ(archive_open("a.dat"), ARCHIVE_OK);
    // The location is taken while the archive is open and checked after it is closed. Data starts
    // at byte 40 in these archives, so an offset of 0 can't be a real place.
    const FileLocation loc = archive_locate("cave.wrl");
    archive_close();
    EXPECT_NE(loc.offset, 0u);
}

TEST(TkpackAdd, MakesTheArchiveWhenMissing)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_file("one.txt", text_bytes("one ", 50)));
    ASSERT_EQ(run_tkpack("add new.dat one.txt").code, 0);
    ASSERT_EQ(run_tkpack("verify new.dat").code, 0);
    ASSERT_EQ(run_tkpack("extract new.dat -o out").code, 0);
    EXPECT_EQ(read_file("out/one.txt"), text_bytes("one ", 50));
}

// Each failed add has to leave the archive identical byte for byte. The name is refused for its
// length, 30 characters where 23 is the limit.
TEST(TkpackAdd, FailureLeavesTheArchiveAsItWas)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_fixture("a.dat", fixture_files()).ok);
    const std::vector<uint8_t> before = read_file("a.dat");
    ASSERT_TRUE(write_file("a_name_much_longer_than_23.txt", text_bytes("x", 10)));
    EXPECT_EQ(run_tkpack("add a.dat a_name_much_longer_than_23.txt").code, 1);
    EXPECT_EQ(run_tkpack("add a.dat does_not_exist.txt").code, 1);
    // More than the data area holds.
    ASSERT_TRUE(write_file("huge.bin", std::vector<uint8_t>(kArchiveDirectoryOffset, 0x55)));
    // Packing would shrink the repeated byte to almost nothing and the file would fit, so it has
    // to be stored for the add to fail.
    const ToolRun huge = run_tkpack("add a.dat huge.bin --store");
    EXPECT_EQ(huge.code, 1);
    EXPECT_NE(huge.output.find("huge.bin"), std::string::npos) << huge.output;
    EXPECT_EQ(read_file("a.dat"), before);
    // The exact set of names also shows that a failed add leaves no temporary file behind.
    EXPECT_EQ(list_dir("."), (std::set<std::string>{"a.dat", "a_name_much_longer_than_23.txt", "huge.bin"}));
}

TEST(TkpackVerify, PassesOnAGoodArchive)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_fixture("a.dat", fixture_files()).ok);
    const ToolRun run = run_tkpack("verify a.dat");
    EXPECT_EQ(run.code, 0) << run.output;
}

// Each case damages its own copy of the good bytes, so a failure points at one kind of damage.
TEST(TkpackVerify, FindsDamagedAndCutArchives)
{
    ScratchDir scratch;
    const std::vector<ArchiveFile> files = fixture_files();
    const ArchiveWriteResult w = write_fixture("a.dat", files);
    ASSERT_TRUE(w.ok);
    const std::vector<uint8_t> good = w.bytes;
    const uint32_t notes = 40;                                            // first entry, compressed
    // Streams follow each other without gaps, so the fifth starts after the packed sizes of the
    // four before it.
    const uint32_t map = 40 + w.packed[0] + w.packed[1] + w.packed[2] + w.packed[3];  // last, compressed
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* entry;  // named in the message, or null
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        for (uint32_t i = 0; i < 4; ++i)
            b[notes + w.packed[0] / 2 + i] ^= 0xA5;
        cases.push_back({"bytes flipped in the middle of a stream", b, "notes.txt"});
    }
    {
        std::vector<uint8_t> b = good;
        // Starting 8 bytes in leaves the size field at the head of the stream intact, so the
        // damage has to be found in the packed data itself.
        for (uint32_t i = 0; i < 3; ++i)
            b[map + 8 + i] ^= 0x3C;
        cases.push_back({"bytes flipped in the last stream", b, "map.tga"});
    }
    {
        std::vector<uint8_t> b = good;
        // Flipping the lowest bit changes the size by one, the smallest disagreement with the
        // directory.
        b[notes] ^= 1;  // the stream's size field
        cases.push_back({"size field changed", b, "notes.txt"});
    }
    {
        std::vector<uint8_t> b = good;
        // The offset is little-endian, so these two bytes make it at least 0x7F0000FF. The top bit
        // stays clear, which keeps it positive even when read as signed.
        b[kArchiveDirectoryOffset + 32] = 0xFF;  // first entry's offset, far beyond the data area
        b[kArchiveDirectoryOffset + 35] = 0x7F;
        cases.push_back({"offset outside the data area", b, "notes.txt"});
    }
    cases.push_back({"file cut in the directory", std::vector<uint8_t>(good.begin(), good.end() - 20), nullptr});
    cases.push_back({"file cut in the data", std::vector<uint8_t>(good.begin(), good.begin() + 3000), nullptr});
    {
        std::vector<uint8_t> b = good;
        b[0] = 'X';
        cases.push_back({"signature", b, nullptr});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file("bad.dat", c.bytes));
        const ToolRun run = run_tkpack("verify bad.dat");
        EXPECT_EQ(run.code, 1) << run.output;
        // Damage to the file as a whole belongs to no single entry, so only the exit code is
        // checked then.
        if (c.entry) {
            EXPECT_NE(run.output.find(c.entry), std::string::npos) << run.output;
        }
    }
}

// No scratch folder is needed, as verify only reads. TARVOK_DAT has to be a string literal, since
// it is joined to the command at compile time.
TEST(TkpackVerify, TheShowsArchivePasses)
{
    const ToolRun verify = run_tkpack("verify " TARVOK_DAT);
    EXPECT_EQ(verify.code, 0) << verify.output;
}

}  // namespace
