/*
 * Plays small modules built in memory on the headless platform and checks which pattern and row
 * the player reports after a given time. The fixture starts the platform and then the sound; a
 * test loads a module, plays it, moves the clock with sleep_ms and reads the position. Rows last
 * 120 ms and patterns 1920 ms, so each expected position can be worked out by division. Most waits
 * end 60 ms into a row, half a row away from either edge, so small rounding in the clock cannot
 * change the answer. The last test needs no sound and checks the error texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/xm.h"
#include "platform/input.h"
#include "platform/music.h"
#include "platform/platform.h"

namespace {

constexpr int ROWS = 16;
constexpr int ROW_MS = 120;  // speed 6 at 125 BPM: 6 ticks of 20 ms

// A module of three 16-row patterns, a short looped square note at the
// start of each; orders as given (pattern numbers in play order).
std::vector<uint8_t> test_module(std::vector<uint8_t> orders = {0, 1, 2})
{
    XmModule m;
    m.name = "clock";
    m.channels = 2;
    m.tempo = 6;
    m.bpm = 125;
    XmSample s;
    s.name = "square";
    for (int i = 0; i < 64; ++i)
        s.data.push_back(int16_t(i < 32 ? 12000 : -12000));
    s.loop = XmLoop::Forward;
    s.loop_start = 0;
    s.loop_length = 64;
    m.instruments.push_back(xm_single_sample_instrument("square", s));
    for (int p = 0; p < 3; ++p) {
        XmPattern pattern = m.make_pattern(ROWS);
        // Row 0, channel 0. Instruments count from 1 in a pattern, so 1 means the first one in the
        // list.
        pattern.at(0, 0, m.channels).note = xm_note(4, p);
        pattern.at(0, 0, m.channels).instrument = 1;
        m.patterns.push_back(pattern);
    }
    m.orders = std::move(orders);
    EXPECT_EQ(xm_check(m), "");
    return xm_write(m);
}

class HeadlessMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformConfig config;
        config.headless = true;
        std::string error;
        ASSERT_TRUE(platform_start(config, error)) << error;
        // Init returns 0 on failure. A failed assertion in SetUp makes the test body be skipped,
        // so the tests can rely on sound being on.
        ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    }
    void TearDown() override { FSOUND_Close(); }

    static FMUSIC_MODULE* load(const std::vector<uint8_t>& file, unsigned int mode = MUSIC_MODE_LOOPING)
    {
        return FMUSIC_LoadSongEx(file.data(), 0, int(file.size()), mode, nullptr, 0);
    }
    // Pattern and row, read as the frame services read them (row first).
    static std::pair<int, int> position(FMUSIC_MODULE* m)
    {
        int row = FMUSIC_GetRow(m);
        return {FMUSIC_GetPattern(m), row};
    }
};

TEST_F(HeadlessMusic, PositionFollowsTheVirtualClock)
{
    FMUSIC_MODULE* m = load(test_module());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(position(m), std::make_pair(0, 0));
    // Had the clock run from loading, 1000 ms would have brought it to row 8.
    sleep_ms(1000);  // before PlaySong the music does not move
    EXPECT_EQ(position(m), std::make_pair(0, 0));
    ASSERT_NE(FMUSIC_PlaySong(m), 0);
    // Times count from PlaySong, and the loop sleeps just the difference to the last one. For
    // example, 2500 ms is 580 ms into the second pattern, and 580 / 120 gives row 4; the last
    // entry, 4500 ms, is 660 ms into the third, so row 5.
    const struct {
        int at_ms;
        int pattern, row;
    } checks[] = {
        {60, 0, 0}, {ROW_MS + 10, 0, 1}, {500, 0, 4}, {1000, 0, 8},
        {ROWS * ROW_MS + 60, 1, 0}, {2500, 1, 4}, {2 * ROWS * ROW_MS + 5 * ROW_MS + 60, 2, 5},
    };
    int now = 0;
    for (const auto& c : checks) {
        sleep_ms(uint32_t(c.at_ms - now));
        now = c.at_ms;
        EXPECT_EQ(position(m), std::make_pair(c.pattern, c.row)) << "at " << c.at_ms << " ms";
    }
    EXPECT_EQ(FMUSIC_FreeSong(m), 1);
}

TEST_F(HeadlessMusic, PatternIsTheNumberOfThePatternNotTheOrderPosition)
{
    FMUSIC_MODULE* m = load(test_module({2, 0, 1}));
    ASSERT_NE(m, nullptr);
    FMUSIC_PlaySong(m);
    EXPECT_EQ(FMUSIC_GetPattern(m), 2);
    // 2340 ms is 420 ms past the first pattern, so row 3 of the second order, which holds pattern
    // 0. A player that gave the order position would report 1.
    sleep_ms(ROWS * ROW_MS + 3 * ROW_MS + 60);
    EXPECT_EQ(position(m), std::make_pair(0, 3));
    FMUSIC_FreeSong(m);
}

TEST_F(HeadlessMusic, SetOrderMovesToThePatternOfThatOrderAtRowZero)
{
    FMUSIC_MODULE* m = load(test_module({0, 2, 1}));
    ASSERT_NE(m, nullptr);
    FMUSIC_PlaySong(m);
    sleep_ms(7 * ROW_MS + 60);
    EXPECT_EQ(position(m), std::make_pair(0, 7));
    // At 900 ms row 7 is 60 ms old, and the jump must drop those 60 ms. If they were kept, the 420
    // ms slept next would add up to 480 and give row 4 instead of 3.
    FMUSIC_SetOrder(m, 1);
    EXPECT_EQ(position(m), std::make_pair(2, 0));
    sleep_ms(3 * ROW_MS + 60);
    EXPECT_EQ(position(m), std::make_pair(2, 3));
    FMUSIC_SetOrder(m, 0);
    EXPECT_EQ(position(m), std::make_pair(0, 0));
    FMUSIC_FreeSong(m);
}

TEST_F(HeadlessMusic, LoopingModuleStartsAgainAndTheOtherStopsAtItsEnd)
{
    const int song_ms = 3 * ROWS * ROW_MS;
    FMUSIC_MODULE* looping = load(test_module(), MUSIC_MODE_LOOPING);
    FMUSIC_MODULE* once = load(test_module(), MUSIC_MODE_NO_LOOPING);
    ASSERT_NE(looping, nullptr);
    ASSERT_NE(once, nullptr);
    FMUSIC_PlaySong(looping);
    // The song lasts 5760 ms, so this wait of 6060 ms ends 300 ms into the second round, at row 2.
    sleep_ms(song_ms + 2 * ROW_MS + 60);
    EXPECT_EQ(position(looping), std::make_pair(0, 2));
    FMUSIC_StopSong(looping);

    FMUSIC_PlaySong(once);
    sleep_ms(song_ms + 2 * ROW_MS + 60);
    EXPECT_EQ(position(once), std::make_pair(2, ROWS - 1)) << "a module without looping stays at its end";
    FMUSIC_FreeSong(looping);
    FMUSIC_FreeSong(once);
}

TEST_F(HeadlessMusic, StopSongHoldsThePosition)
{
    FMUSIC_MODULE* m = load(test_module());
    FMUSIC_PlaySong(m);
    sleep_ms(3 * ROW_MS + 60);
    EXPECT_EQ(FMUSIC_StopSong(m), 1);
    std::pair<int, int> stopped = position(m);
    EXPECT_EQ(stopped, std::make_pair(0, 3));
    // 1200 ms is ten rows, enough to show up if the clock were still running.
    sleep_ms(10 * ROW_MS);
    EXPECT_EQ(position(m), stopped);
    FMUSIC_FreeSong(m);
}

TEST_F(HeadlessMusic, PlayerKeepsItsOwnCopyOfTheData)
{
    std::vector<uint8_t> file = test_module();
    FMUSIC_MODULE* m = load(file);
    ASSERT_NE(m, nullptr);
    // Overwriting comes before freeing, so a player still reading this buffer would meet spoilt
    // bytes even if the memory stayed readable.
    std::fill(file.begin(), file.end(), 0xEE);
    file.clear();
    file.shrink_to_fit();
    FMUSIC_PlaySong(m);
    sleep_ms(ROWS * ROW_MS + 2 * ROW_MS + 60);
    EXPECT_EQ(position(m), std::make_pair(1, 2));
    FMUSIC_FreeSong(m);
}

TEST_F(HeadlessMusic, OffsetSelectsWhereTheModuleStarts)
{
    std::vector<uint8_t> file(5, 0x11);
    std::vector<uint8_t> module = test_module();
    file.insert(file.end(), module.begin(), module.end());
    // The length is that of the module alone, counted from the offset, not that of the whole
    // buffer.
    FMUSIC_MODULE* m = FMUSIC_LoadSongEx(file.data(), 5, int(module.size()), MUSIC_MODE_LOOPING, nullptr, 0);
    ASSERT_NE(m, nullptr);
    FMUSIC_FreeSong(m);
}

TEST_F(HeadlessMusic, BadDataFailsWithAnErrorCode)
{
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 7 + 3);
    EXPECT_EQ(load(garbage), nullptr);
    // 10 is "Unknown file format" in the table of texts below. The cases after it ask just for
    // some error, so their exact code is left open.
    EXPECT_EQ(FSOUND_GetError(), 10);

    std::vector<uint8_t> module = test_module();
    std::vector<uint8_t> cut(module.begin(), module.begin() + 70);  // the header only, cut short
    EXPECT_EQ(load(cut), nullptr);
    EXPECT_NE(FSOUND_GetError(), 0);

    EXPECT_EQ(FMUSIC_LoadSongEx(nullptr, 0, 100, MUSIC_MODE_LOOPING, nullptr, 0), nullptr);
    EXPECT_NE(FSOUND_GetError(), 0);
    EXPECT_EQ(FMUSIC_LoadSongEx(module.data(), 0, 0, MUSIC_MODE_LOOPING, nullptr, 0), nullptr);
    EXPECT_NE(FSOUND_GetError(), 0);
}

TEST_F(HeadlessMusic, NullModuleCallsFail)
{
    EXPECT_EQ(FMUSIC_StopSong(nullptr), 0);
    EXPECT_EQ(FMUSIC_FreeSong(nullptr), 0);
    EXPECT_EQ(FMUSIC_PlaySong(nullptr), 0);
    // For these two, 0 is also a valid answer, the start of a song, so a caller cannot tell a null
    // module from its result.
    EXPECT_EQ(FMUSIC_GetPattern(nullptr), 0);
    EXPECT_EQ(FMUSIC_GetRow(nullptr), 0);
}

TEST_F(HeadlessMusic, InitTwiceFailsAndInitAfterCloseWorks)
{
    // SetUp has already started the sound, so this is the second Init. It must leave the first one
    // running, and Close is needed before a new start.
    EXPECT_EQ(FSOUND_Init(44100, 32, 0), 0);
    EXPECT_EQ(FSOUND_GetError(), 1);
    FSOUND_Close();
    std::vector<uint8_t> module = test_module();
    EXPECT_EQ(load(module), nullptr);
    EXPECT_EQ(FSOUND_GetError(), 2);
    ASSERT_NE(FSOUND_Init(44100, 32, 0), 0);
    // A successful Init clears the error 2 left by the failed load.
    EXPECT_EQ(FSOUND_GetError(), 0);
    FMUSIC_MODULE* m = load(module);
    ASSERT_NE(m, nullptr);
    FMUSIC_PlaySong(m);
    sleep_ms(ROW_MS + 60);
    EXPECT_EQ(position(m), std::make_pair(0, 1));
    FMUSIC_FreeSong(m);
}

// Texts are compared to the last character, with the double blanks and the blank at the end of
// text 12. Codes outside the table, negative ones too, share the text of 19.
TEST(MusicErrorText, TextsByCode)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "No errors"},
        {1, "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first."},
        {2, "This command failed because FSOUND_Init was not called"},
        {3, "Error initializing output device."},
        {6, "Soundcard does not support the features needed for this soundsystem (16bit stereo output)"},
        {9, "File not found"},
        {10, "Unknown file format"},
        {11, "Error loading file"},
        {12, "Not enough memory "},
        {14, "An invalid parameter was passed to this function"},
        {15, "Tried to use an EAX command on a non EAX enabled channel or output."},
        {18, "Required Mediaplayer codec is not installed"},
        {19, "Unknown error"},
        {-1, "Unknown error"},
        {1000, "Unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(music_error_text(c.code), c.text) << c.code;
}

}  // namespace
