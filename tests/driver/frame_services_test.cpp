/*
 * Checks the small services around a frame: the caption text, the song position, screenshots and
 * the two ways the program ends. Caption and position are worked out from plain arguments and
 * compared with tables. The reading of the position goes through two function pointers, so fakes
 * can stand in for the player and note the order of calls in a shared list. The screenshot tests
 * work on real files in a scratch folder, and the ending paths run in child processes because they
 * don't return.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/scratch_dir.h"
#include "driver/frame_services.h"

namespace {

TEST(FpsCaption, PrecisionZeroHexPrintsNothingForZero)
{
    // With a precision of zero, printf writes no digits for the value 0. The first case therefore
    // shows two spaces after the colon, the one before the number and the one behind it.
    struct Case {
        int frames;
        uint32_t position;
        const char* text;
    };
    const Case cases[] = {
        {60, 0, "Tarvok win32 ::  60 fps  ::  Song pos:  "},
        {12, 0x70010, "Tarvok win32 ::  12 fps  ::  Song pos: 70010 "},
        {0, 0x2500D0, "Tarvok win32 ::  0 fps  ::  Song pos: 2500d0 "},
        {1000, 0xFFFFFFFFu, "Tarvok win32 ::  1000 fps  ::  Song pos: ffffffff "},
    };
    for (const Case& c : cases) {
        char caption[128];
        int n = format_fps_caption(caption, sizeof caption, c.frames, c.position);
        EXPECT_STREQ(caption, c.text);
        // The returned length leaves out the terminating zero.
        EXPECT_EQ(n, int(std::string(c.text).size()));
    }
}

TEST(FpsCaption, SmallBufferIsCutAndTerminated)
{
    char caption[16];
    // The text that fits is 15 characters, leaving the 16th byte for the zero. Filling with x
    // first makes a missing terminator show.
    std::memset(caption, 'x', sizeof caption);
    format_fps_caption(caption, sizeof caption, 60, 0x70010);
    EXPECT_STREQ(caption, "Tarvok win32 ::");
}

TEST(SongPosition, PatternAndRowAgainstTheBase)
{
    struct Case {
        int32_t pattern, row, base_pattern, base_row;
        uint32_t position;
    };
    // The pattern difference is counted in steps of 0x10000 and the row difference is added: 52
    // against base 32 gives 20, so 0x140000. A negative row difference borrows from the pattern
    // half, so row 0 against base row 5 gives 0xFFFFFFFB.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {5, 0, 0, 0, 0x50000},
        {37, 208, 0, 0, 0x2500D0},
        {66, 1, 0, 0, 0x420001},
        {52, 0, 32, 0, 0x140000},
        {33, 7, 32, 0, 0x10007},
        // Below the base the position wraps to a huge value: a waiting loop ends at once.
        {31, 63, 32, 0, 0xFFFF003Fu},
        {0, 0, 32, 0, 0xFFE00000u},
        {32, 0, 32, 5, 0xFFFFFFFBu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << ":" << c.row << " base " << c.base_pattern << ":" << c.base_row);
        EXPECT_EQ(song_position_from(c.pattern, c.row, c.base_pattern, c.base_row), c.position);
    }
}

// A player whose pattern changes between the two reads: the row is taken
// while pattern 6 plays its last row, the pattern after pattern 7 has begun.
std::vector<char> reads;
// Notes the call first, so a list of length 1 means this was the first read. The row is then 63,
// and 0 if the pattern was read before it.
int fake_row(FMUSIC_MODULE*)
{
    reads.push_back('r');
    return reads.size() == 1 ? 63 : 0;
}
// Gives the old pattern 6 if it is read first and 7 if the row came before it.
int fake_pattern(FMUSIC_MODULE*)
{
    reads.push_back('p');
    return reads.size() == 1 ? 6 : 7;
}

TEST(SongPosition, ReadsTheRowBeforeThePattern)
{
    // The list is shared between tests and decides what the fakes return, so it must be emptied
    // before each read. Reading in the other order would give pattern 6 with row 0, position
    // 0x60000.
    reads.clear();
    uint32_t position = read_song_position({fake_row, fake_pattern}, nullptr, 0, 0);
    EXPECT_EQ(reads, (std::vector<char>{'r', 'p'}));
    EXPECT_EQ(position, 0x7003Fu);  // new pattern with the old row
}

TEST(SongPosition, ReaderResultIsTakenAgainstTheBase)
{
    reads.clear();
    // Pattern 7 against base 32 is -25, which wraps to 0xFFE70000; the old row 63 adds 0x3F.
    EXPECT_EQ(read_song_position({fake_row, fake_pattern}, nullptr, 32, 0), 0xFFE7003Fu);
}

// A scratch folder that is also the working folder while the test runs.
class ScreenshotFolder : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path;
    }
    ::ScratchDir scratch;
    // Makes an empty file under the n-th screenshot name, so its size of 0 tells it from a written
    // picture. A failed assertion here leaves only this helper; the test itself goes on.
    void touch(int n)
    {
        char name[300];
        std::snprintf(name, sizeof name, "%s/tarvok%02d.tga", dir.c_str(), n);
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::string path(const char* file) const { return dir + "/" + file; }
    std::string dir;
};

using ScreenshotName = ScreenshotFolder;

TEST_F(ScreenshotName, FirstFreeNameFromZero)
{
    char name[300];
    ASSERT_TRUE(find_free_screenshot_name(dir.c_str(), name, sizeof name));
    EXPECT_EQ(std::string(name), path("tarvok00.tga"));
    touch(0);
    ASSERT_TRUE(find_free_screenshot_name(dir.c_str(), name, sizeof name));
    EXPECT_EQ(std::string(name), path("tarvok01.tga"));
}

TEST_F(ScreenshotName, AGapIsFilledFirst)
{
    touch(0);
    touch(1);
    touch(3);
    char name[300];
    ASSERT_TRUE(find_free_screenshot_name(dir.c_str(), name, sizeof name));
    EXPECT_EQ(std::string(name), path("tarvok02.tga"));
}

TEST_F(ScreenshotName, NoneWhenAllHundredExist)
{
    // Leaves 99 as the only free number, so the last name is shown to be usable before the search
    // comes up empty.
    for (int n = 0; n < 99; ++n)
        touch(n);
    char name[300];
    ASSERT_TRUE(find_free_screenshot_name(dir.c_str(), name, sizeof name));
    EXPECT_EQ(std::string(name), path("tarvok99.tga"));
    touch(99);
    EXPECT_FALSE(find_free_screenshot_name(dir.c_str(), name, sizeof name));
}

struct TakeScreenshot : ScreenshotFolder {
    // Presses F1 count times in the scratch folder with picture as the frame buffer.
    void take_screenshots(std::vector<uint16_t>& picture, int count)
    {
        // take_screenshot has no arguments and reads the global frame_buffer, so the global is
        // pointed at the picture and put back afterwards. The picture must hold a whole frame.
        uint16_t* saved = frame_buffer;
        frame_buffer = picture.data();
        for (int i = 0; i < count; ++i)
            take_screenshot();
        frame_buffer = saved;
    }
};

// Returns -1 for a file that doesn't exist, which keeps it apart from an empty one.
long file_size(const std::string& name)
{
    struct stat st {};
    return stat(name.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

TEST_F(TakeScreenshot, WritesTheFrameBufferToTheNextFreeNameInTheWorkingFolder)
{
    std::vector<uint16_t> picture(kFramePixels, 0xF800);
    take_screenshots(picture, 2);
    // 18 header bytes and 640 x 480 pixels of 3 bytes: 18 + 921600 = 921618.
    EXPECT_EQ(file_size(path("tarvok00.tga")), 921618);
    EXPECT_EQ(file_size(path("tarvok01.tga")), 921618);
    EXPECT_EQ(file_size(path("tarvok02.tga")), -1);
}

TEST_F(TakeScreenshot, NothingWhenAllNamesAreTaken)
{
    for (int n = 0; n < 100; ++n)
        touch(n);
    std::vector<uint16_t> picture(kFramePixels, 0);
    take_screenshots(picture, 1);
    EXPECT_EQ(file_size(path("tarvok00.tga")), 0);  // still the empty file made above
    EXPECT_EQ(file_size(path("tarvok100.tga")), -1);
}

// The ending paths are checked in child processes; standard output is sent
// to standard error there so its text can be matched.
TEST(FatalError, PrintsTheFormattedMessageAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static_assert(kFatalMessageSize - 1 <= 255, "the overlong case's pattern counts the characters");
    const struct {
        const char* name;
        // A plain function pointer, so the functions in the table can capture nothing and carry
        // their arguments themselves.
        void (*fail)();
        const char* printed;
    } cases[] = {
        {"formatted", [] { fatal_error("Can't load %s (%d)", "x.tga", 7); },
         "^ Total Tarvok: Can't load x\\.tga \\(7\\)!!$"},
        {"an overlong message is cut to the buffer",
         [] { fatal_error("%s", std::string(4000, 'a').c_str()); }, "^ Total Tarvok: a{255}!!$"},
        {"format characters in arguments stay text", [] { fatal_error("Can't load %s", "%s%n%d.tga"); },
         "^ Total Tarvok: Can't load %s%n%d\\.tga!!$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only standard error is matched. The flush comes before the switch so that text still
        // waiting in the buffer doesn't land there ahead of the message, which the pattern expects
        // at the start of a line.
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                dup2(2, 1);
                c.fail();
            },
            testing::ExitedWithCode(1), c.printed);
    }
}

TEST(DemoExit, EndsWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any output; only the exit code counts.
    EXPECT_EXIT(demo_exit(), testing::ExitedWithCode(0), "");
}

}  // namespace
