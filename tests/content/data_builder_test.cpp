// tarvok-data as a program: the same archive every run, entries equal to the
// generators' output, --only and --preview, errors and their exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/archive.h"
#include "common/run_tool.h"
#include "common/scratch_dir.h"
#include "manifest.h"

namespace {

// Runs the data builder as a separate process inside a scratch directory and judges it by its exit
// code, its printed text and the files it leaves. Archives are checked both as raw bytes and
// through the program's own reader. The exit codes expected are 0 for success, 1 for a failed
// write and 2 for wrong usage.
ToolRun run_data_builder(const std::string& words) { return run_tool(TARVOK_DATA_BIN, words); }

TEST(DataBuilder, WritesTheSameArchiveEveryRunHoldingEveryEntry)
{
    ScratchDir scratch;
    const ToolRun a = run_data_builder("a.dat");
    ASSERT_EQ(a.code, 0) << a.output;
    const ToolRun b = run_data_builder("b.dat");
    ASSERT_EQ(b.code, 0) << b.output;
    const std::vector<uint8_t> first = read_file("a.dat");
    ASSERT_GT(first.size(), size_t(kArchiveDirectoryOffset));
    EXPECT_TRUE(first == read_file("b.dat"));
    EXPECT_NE(a.output.find("bytes left below the directory"), std::string::npos) << a.output;
    // No temporary file is left behind.
    EXPECT_EQ(list_dir("."), (std::set<std::string>{"a.dat", "b.dat"}));

    // Each file reads back, through the program's reader, as its generator makes it.
    ASSERT_EQ(archive_open("a.dat"), ARCHIVE_OK);
    for (const ManifestEntry& e : show_manifest()) {
        SCOPED_TRACE(e.name);
        const std::vector<uint8_t> want = e.make();
        // The sizes must agree before the contents are compared, since std::equal reads
        // want.size() bytes from got.
        ASSERT_EQ(archive_file_size(e.name), want.size());
        uint8_t* got = archive_extract(e.name);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got));
        std::free(got);
    }
    archive_close();
}

TEST(DataBuilder, OnlyBuildsTheNamedEntriesAndPreviewsPictures)
{
    ScratchDir scratch;
    const ToolRun r = run_data_builder("one.dat --only back.tga --preview prev");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::vector<uint8_t> bytes = read_file("one.dat");
    ASSERT_GT(bytes.size(), size_t(kArchiveDirectoryOffset));
    EXPECT_EQ(bytes[37], 1);  // one entry
    // The directory begins with the first entry's name, read here up to its zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[kArchiveDirectoryOffset])), "back.tga");
    EXPECT_EQ(list_dir("prev"), (std::set<std::string>{"back.tga", "back.tga.png"}));
    const std::vector<uint8_t> png = read_file("prev/back.tga.png");
    // 24 bytes reach to the end of the height: 8 of signature, 8 of chunk length and type, then 4
    // each for width and height.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png[1], 'P');
    // PNG stores numbers with the high byte first: 640 is 0, 0, 2, 128, and 480 is 0, 0, 1, 224.
    EXPECT_EQ((png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19], 640);
    EXPECT_EQ((png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23], 480);
}

TEST(DataBuilder, WrongUsageExitsWithTwo)
{
    ScratchDir scratch;
    // In order: no output name, an unknown option, an unknown entry, two output names, and an
    // option without its value.
    for (const char* words : {"", "--bogus x.dat", "x.dat --only nothing.tga", "x.dat y.dat", "x.dat --preview"}) {
        const ToolRun r = run_data_builder(words);
        EXPECT_EQ(r.code, 2) << "'" << words << "': " << r.output;
    }
    // Wrong usage must be noticed before any file is created.
    EXPECT_TRUE(list_dir(".").empty());
    const ToolRun help = run_data_builder("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("title.tga"), std::string::npos) << help.output;
}

TEST(DataBuilder, AnArchiveThatCannotBeWrittenFailsCleanly)
{
    ScratchDir scratch;
    const ToolRun r = run_data_builder("missing/dir/x.dat --only back.tga");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
    EXPECT_TRUE(list_dir(".").empty());
}

}  // namespace
