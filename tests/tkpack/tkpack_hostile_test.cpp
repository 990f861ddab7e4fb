// tkpack on hostile archives: sizes taken from the file cost no more than
// the bytes behind them, pictures too large for the show are refused before
// they are allocated, and names never reach the terminal or the disk raw.
#include <gtest/gtest.h>

#include <cstring>

#include "data/archive.h"
#include "tkpack/tkpack_fixture.h"

namespace {

// tkpack under a memory limit and a time limit: a run that goes over either
// fails (the time limit exits 124, an allocation beyond the memory limit
// fails or aborts).
ToolRun run_limited(const std::string& words)
{
    return run_tool("ulimit -v 3000000 && timeout 30 " TKPACK_BIN, words);
}

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

size_t entry_field(int index, int field_offset)
{
    return kArchiveDirectoryOffset + size_t(index) * kArchiveEntrySize + size_t(field_offset);
}

TEST(TkpackHostile, ASizeFieldCostsNoMoreThanTheEntrysBytes)
{
    ScratchDir scratch;
    const std::vector<ArchiveFile> files = fixture_files();
    const ArchiveWriteResult w = write_fixture("a.dat", files);
    ASSERT_TRUE(w.ok);
    const uint32_t notes = 40;  // first entry, compressed
    const uint32_t map = 40 + w.packed[0] + w.packed[1] + w.packed[2] + w.packed[3];  // last, compressed
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* entry;
        // The program's reader (extract) also refuses it: it may decode on
        // into the next entries' bytes, so only a size beyond what the rest
        // of the file can code is refused there.
        bool reader_refuses;
    };
    std::vector<Case> cases;
    for (const auto& [index, at, name] : {std::tuple{0, notes, "notes.txt"}, std::tuple{4, map, "map.tga"}}) {
        // Directory and stream agree on 4 GB: only the bytes can tell.
        std::vector<uint8_t> b = w.bytes;
        put_u32(b, entry_field(index, 24), 0xFFFFFFFF);
        put_u32(b, at, 0xFFFFFFFF);
        cases.push_back({name, b, name, true});
    }
    {
        // The first stream starting with 5 bytes that claim 16 MB: the rest
        // of its space is far too little to code that much.
        std::vector<uint8_t> b = w.bytes;
        const uint8_t tiny[] = {0x00, 0x00, 0x00, 0x01, 0xFF};
        std::copy(tiny, tiny + 5, b.begin() + notes);
        put_u32(b, entry_field(0, 24), 0x01000000);
        cases.push_back({"a stream claiming 16 MB", b, "notes.txt", false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_file("bad.dat", c.bytes));
        const ToolRun verify = run_limited("verify bad.dat");
        EXPECT_EQ(verify.code, 1) << verify.output;
        EXPECT_NE(verify.output.find(c.entry), std::string::npos) << verify.output;
        const ToolRun list = run_limited("list bad.dat");
        EXPECT_EQ(list.code, 0) << list.output;
        EXPECT_NE(list.output.find(c.entry), std::string::npos) << list.output;
        const ToolRun extract = run_limited(std::string("extract bad.dat -o out ") + c.entry);
        EXPECT_EQ(extract.code, c.reader_refuses ? 1 : 0) << extract.output;
    }
}

TEST(TkpackHostile, ShowRefusesPicturesLargerThanTheScreenBeforeAllocatingThem)
{
    ScratchDir scratch;
    std::vector<ArchiveFile> files = fixture_files();
    struct Case {
        const char* name;
        int type, width, height;
    };
    const Case cases[] = {
        {"huge.tga", 2, 65535, 65535},    // 8.6 GB of RGB565 from an 18-byte file
        {"large.tga", 10, 16000, 16000},  // 500 MB, run-length packed
        {"wide.tga", 2, 641, 480},        // one column wider than the screen
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> header(18, 0);
        header[2] = uint8_t(c.type);
        header[12] = uint8_t(c.width), header[13] = uint8_t(c.width >> 8);
        header[14] = uint8_t(c.height), header[15] = uint8_t(c.height >> 8);
        header[16] = 24;
        files.push_back({c.name, header, true});
    }
    ASSERT_TRUE(write_fixture("a.dat", files).ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = run_limited(std::string("show a.dat ") + c.name + " out.png");
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_NE(run.output.find("larger than any picture the show reads (640x480)"), std::string::npos)
            << run.output;
        EXPECT_FALSE(file_exists("out.png"));
    }
    // The full screen itself is still shown (the fixture's own picture is smaller).
    const std::vector<uint8_t> rgb = ramp_rgb(640, 480);
    files.push_back({"full.tga", tga_write_truecolor(rgb.data(), 640, 480, 16, true), true});
    ASSERT_TRUE(write_fixture("b.dat", files).ok);
    const ToolRun full = run_limited("show b.dat full.tga out.png");
    EXPECT_EQ(full.code, 0) << full.output;
}

TEST(TkpackHostile, NamesArePrintedEscapedAndControlCharactersAreNeverExtracted)
{
    ScratchDir scratch;
    const std::vector<ArchiveFile> files = {
        {"title\x1b]0;owned\x07.tga", text_bytes("escape", 40), true},
        {"two\nlines.txt", text_bytes("newline", 3), false},
        {"bell\x7f\x9b.txt", text_bytes("del", 3), false},
        {"ok.txt", text_bytes("fine", 3), false},
    };
    ArchiveWriteResult w = archive_write(files);
    ASSERT_TRUE(w.ok) << w.error;
    put_u32(w.bytes, 40, 12345);  // the first stream's size field: a bad entry for verify
    ASSERT_TRUE(write_file("a.dat", w.bytes));

    auto raw_controls = [](const std::string& out) {
        for (char ch : out) {
            const auto c = static_cast<unsigned char>(ch);
            if ((c < 0x20 && c != '\n') || c >= 0x7F)
                return true;
        }
        return false;
    };
    const ToolRun list = run_tkpack("list a.dat");
    EXPECT_EQ(list.code, 0) << list.output;
    EXPECT_FALSE(raw_controls(list.output)) << list.output;
    EXPECT_NE(list.output.find("title\\x1b]0;owned\\x07.tga"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("\ntwo\\x0alines.txt "), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("bell\\x7f\\x9b.txt"), std::string::npos) << list.output;

    const ToolRun verify = run_tkpack("verify a.dat");
    EXPECT_EQ(verify.code, 1) << verify.output;
    EXPECT_FALSE(raw_controls(verify.output)) << verify.output;
    EXPECT_NE(verify.output.find("title\\x1b]0;owned\\x07.tga"), std::string::npos) << verify.output;

    const ToolRun extract = run_tkpack("extract a.dat -o out");
    EXPECT_EQ(extract.code, 1) << extract.output;
    EXPECT_FALSE(raw_controls(extract.output)) << extract.output;
    EXPECT_NE(extract.output.find("control characters"), std::string::npos) << extract.output;
    EXPECT_EQ(list_dir("out"), (std::set<std::string>{"ok.txt"}));
}

}  // namespace
