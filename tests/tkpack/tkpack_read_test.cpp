// tkpack list, extract and show on archives made in the test.
#include <gtest/gtest.h>

#include <sstream>

#include "tkpack/tkpack_fixture.h"

namespace {

// One row of the listing. The columns arrive as name, size, storage, packed, offset, which is not
// the order of the fields here.
struct ListedLine {
    std::string name, storage;
    unsigned size = 0, packed = 0, offset = 0;
};

// A line that does not yield all five values is dropped silently, so a caller has to compare the
// number of rows with the number of files. Words are split at spaces, so a name containing one
// would not parse.
std::vector<ListedLine> parse_list(const std::string& out)
{
    std::vector<ListedLine> lines;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        std::istringstream words(line);
        ListedLine l;
        if (words >> l.name >> l.size >> l.storage >> l.packed >> l.offset)
            lines.push_back(l);
    }
    return lines;
}

TEST(TkpackList, ShowsEveryEntryWithSizeStorageAndPackedBytes)
{
    ScratchDir scratch;
    const std::vector<ArchiveFile> files = fixture_files();
    const ArchiveWriteResult w = write_fixture("a.dat", files);
    ASSERT_TRUE(w.ok) << w.error;
    const ToolRun run = run_tkpack("list a.dat");
    ASSERT_EQ(run.code, 0) << run.output;
    const std::vector<ListedLine> lines = parse_list(run.output);
    ASSERT_EQ(lines.size(), files.size()) << run.output;
    // Streams must lie back to back in the order of the files, the first at byte 40. Packed sizes
    // of 100 and 50 would give offsets 40 and 140.
    unsigned offset = 40;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(lines[i].name, files[i].name);
        EXPECT_EQ(lines[i].size, files[i].data.size());
        const bool stored = files[i].name == "blob.bin" || files[i].name == "room.wrl";
        EXPECT_EQ(lines[i].storage, stored ? "stored" : "compressed");
        EXPECT_EQ(lines[i].packed, w.packed[i]);
        EXPECT_EQ(lines[i].offset, offset);
        offset += w.packed[i];
    }
    // The loop leaves offset at the end of the last stream, so the free space is what remains up
    // to 4425492. An end of 190 would leave 4425302.
    EXPECT_NE(run.output.find(std::to_string(4425492 - offset) + " bytes free"), std::string::npos) << run.output;
}

// Wrong contents, a file of only 10 bytes and a missing file all have to exit with 1, because 2 is
// kept for wrong usage.
TEST(TkpackList, RefusesWhatIsNotAnArchive)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_file("bad.dat", std::vector<uint8_t>(100, 'x')));
    ASSERT_TRUE(write_file("short.dat", std::vector<uint8_t>(10, 0)));
    for (const char* name : {"bad.dat", "short.dat", "missing.dat"}) {
        const ToolRun run = run_tkpack(std::string("list ") + name);
        EXPECT_EQ(run.code, 1) << name << ": " << run.output;
    }
}

TEST(TkpackExtract, AllFilesByDefaultWithTheirBytes)
{
    ScratchDir scratch;
    const std::vector<ArchiveFile> files = fixture_files();
    ASSERT_TRUE(write_fixture("a.dat", files).ok);
    ASSERT_TRUE(make_dir("here"));
    // Without -o the files go to the working directory, which the tool inherits from this process.
    // The test steps back out before checking the exit code, so the paths below resolve from the
    // scratch folder again.
    ASSERT_EQ(chdir("here"), 0);
    const ToolRun run = run_tkpack("extract ../a.dat");
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(list_dir("here").size(), files.size());
    for (const ArchiveFile& f : files)
        EXPECT_EQ(read_file("here/" + f.name), f.data) << f.name;
}

TEST(TkpackExtract, NamedFilesIntoAFolder)
{
    ScratchDir scratch;
    const std::vector<ArchiveFile> files = fixture_files();
    ASSERT_TRUE(write_fixture("a.dat", files).ok);
    // Names are found as the program finds them: case folded.
    const ToolRun run = run_tkpack("extract a.dat -o out NOTES.TXT pic.tga");
    ASSERT_EQ(run.code, 0) << run.output;
    // The files on disk take the archive's spelling of a name, not the one typed: NOTES.TXT comes
    // out as notes.txt.
    EXPECT_EQ(list_dir("out"), (std::set<std::string>{"notes.txt", "pic.tga"}));
    EXPECT_EQ(read_file("out/notes.txt"), files[0].data);
    EXPECT_EQ(read_file("out/pic.tga"), files[3].data);
}

// The file lies in the working directory under the very name asked for, so a lookup that fell back
// to the disk would succeed here.
TEST(TkpackExtract, ANameNotInTheArchiveFailsEvenWithALooseFile)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_fixture("a.dat", fixture_files()).ok);
    ASSERT_TRUE(write_file("loose.txt", text_bytes("on disk", 1)));
    const ToolRun run = run_tkpack("extract a.dat -o out loose.txt");
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_FALSE(file_exists("out/loose.txt"));
}

// A refused name must not stop the rest: the good entry after the two bad ones is still written,
// and only the exit code tells that something was left out.
TEST(TkpackExtract, BackslashNamesGoToSubfoldersAndUnsafeNamesAreRefused)
{
    ScratchDir scratch;
    std::vector<ArchiveFile> files = {
        {"maps\\sky.raw", text_bytes("sky", 10), true},
        {"..\\escape.txt", text_bytes("no", 3), false},
        {"c:boot.txt", text_bytes("no", 3), false},
        {"ok.txt", text_bytes("yes", 3), false},
    };
    ASSERT_TRUE(write_fixture("a.dat", files).ok);
    ASSERT_TRUE(make_dir("out"));
    const ToolRun run = run_tkpack("extract a.dat -o out");
    EXPECT_EQ(run.code, 1) << run.output;  // some names were refused
    EXPECT_EQ(read_file("out/maps/sky.raw"), files[0].data);
    EXPECT_EQ(read_file("out/ok.txt"), files[3].data);
    // Resolved from out, the name with two dots would land here in the scratch folder, one level
    // above the target.
    EXPECT_FALSE(file_exists("escape.txt"));
    EXPECT_FALSE(file_exists("out/c:boot.txt"));
    EXPECT_EQ(list_dir("out"), (std::set<std::string>{"maps", "ok.txt"}));
    EXPECT_NE(run.output.find("refusing"), std::string::npos) << run.output;
}

TEST(TkpackShow, WritesPicturesAtTheirSizeThroughTheProgramsReaders)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_fixture("a.dat", fixture_files()).ok);
    struct Case {
        const char* name;
        uint32_t width, height;
    };
    for (const Case& c : {Case{"pic.tga", 40, 30}, Case{"map.tga", 256, 256}}) {
        SCOPED_TRACE(c.name);
        const ToolRun run = run_tkpack(std::string("show a.dat ") + c.name + " out.png");
        ASSERT_EQ(run.code, 0) << run.output;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(png_size(read_file("out.png"), w, h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // Without this the second pass could read the first picture and hide a run that wrote
        // nothing.
        std::remove("out.png");
    }
}

TEST(TkpackShow, FailsOnWhatIsNotAPicture)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_fixture("a.dat", fixture_files()).ok);
    // The first name is in the archive but is no picture; the second looks like a picture but is
    // not in the archive.
    for (const char* name : {"notes.txt", "nothing.tga"}) {
        const ToolRun run = run_tkpack(std::string("show a.dat ") + name + " out.png");
        EXPECT_EQ(run.code, 1) << name << ": " << run.output;
        EXPECT_FALSE(file_exists("out.png"));
    }
}

TEST(Tkpack, WrongUsageExitsWithTwo)
{
    ScratchDir scratch;
    ASSERT_TRUE(write_fixture("a.dat", fixture_files()).ok);
    // Usage has to be judged before any file is touched. In the last case x does not exist, which
    // alone would give 1, but the unknown option makes it 2.
    for (const char* words : {"", "frobnicate a.dat", "list", "list a.dat b.dat", "extract", "extract a.dat -o",
                              "extract a.dat --bogus", "add a.dat", "add", "verify", "show a.dat pic.tga",
                              "add a.dat x --bogus"}) {
        const ToolRun run = run_tkpack(words);
        EXPECT_EQ(run.code, 2) << "'" << words << "': " << run.output;
    }
}

TEST(Tkpack, HelpListsEveryCommand)
{
    const ToolRun run = run_tkpack("--help");
    ASSERT_EQ(run.code, 0);
    // The trailing space makes the search match the whole command word, not just the start of a
    // longer one.
    for (const char* c : {"list", "extract", "add", "verify", "show", "timeline", "render"})
        EXPECT_NE(run.output.find(std::string("tkpack ") + c + " "), std::string::npos) << c;
    for (const char* c : {"list", "extract", "add", "verify", "show"}) {
        const ToolRun one = run_tkpack(std::string(c) + " --help");
        EXPECT_EQ(one.code, 0) << c;
        EXPECT_NE(one.output.find(std::string("usage: tkpack ") + c), std::string::npos) << one.output;
    }
}

}  // namespace
