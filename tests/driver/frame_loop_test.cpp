// The frame loops of the title part and the stand-in parts, run on the
// headless platform with a small module: 10 patterns of 16 rows, one row per
// frame at 50 frames per second.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/program_state.h"
#include "common/scratch_dir.h"
#include "driver/frame_services.h"
#include "driver/stand_in_frame.h"
#include "driver/title_part.h"
#include "formats/xm.h"
#include "platform/music.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

std::vector<uint8_t> small_module()
{
    XmModule m;
    m.channels = 2;
    m.tempo = 1;
    m.bpm = 125;  // a tick lasts 20 ms, a row one tick
    for (int i = 0; i < 10; ++i) {
        m.patterns.push_back(m.make_pattern(16));
        m.orders.push_back(uint8_t(i));
    }
    XmInstrument instrument;
    instrument.name = "silence";
    XmSample sample;
    sample.name = "silence";
    sample.data.assign(256, 0);
    instrument.samples.push_back(sample);
    m.instruments.push_back(instrument);
    return xm_write(m);
}

class FrameLoop : public testing::Test {
protected:
    // Starts a fresh headless clock with the given presses and plays the
    // module from the given pattern.
    void start(int pattern, std::vector<KeyPress> presses = {})
    {
        PlatformConfig config;
        config.headless = true;
        config.fps = 50;
        config.presses = std::move(presses);
        std::string error;
        ASSERT_TRUE(platform_start(config, error)) << error;
        static uint16_t* made = lib_set_mode(kFrameWidth, kFrameHeight, 16);
        frame_buffer = made;
        ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
        static const std::vector<uint8_t> module = small_module();
        music_song = FMUSIC_LoadSongEx(module.data(), 0, int(module.size()), MUSIC_MODE_LOOPING, nullptr, 0);
        ASSERT_NE(music_song, nullptr);
        FMUSIC_PlaySong(music_song);
        FMUSIC_SetOrder(music_song, pattern);
        base_pattern = 0;
        base_row = 0;
        quit_requested = false;
        logo.assign(kFramePixels, 0);
        for (uint32_t i = 0; i < kFramePixels; ++i)
            logo[i] = uint16_t(i * 7u);
    }
    void TearDown() override
    {
        if (music_song)
            FMUSIC_FreeSong(music_song);
        music_song = nullptr;
        FSOUND_Close();
        base_pattern = 0;
        base_row = 0;
    }
    bool previous_is(const uint16_t* picture) const
    {
        return std::memcmp(previous_frame, picture, kFrameBytes) == 0;
    }
    std::vector<uint16_t> logo;
};

TEST_F(FrameLoop, TitleShowsTwoWhiteFramesThenTheLogoUntilPatternSeven)
{
    start(5);
    title(logo.data());
    uint32_t position = song_position();
    EXPECT_GE(position, 0x70000u);
    EXPECT_LT(position, 0x70002u);  // it stops at the first frame at the mark
    EXPECT_TRUE(previous_is(logo.data()));
    EXPECT_EQ(std::memcmp(frame_buffer, logo.data(), kFrameBytes), 0);  // the picture stays for the next part
}

TEST_F(FrameLoop, TitlePastItsMarkPresentsOnlyTheWhiteFrames)
{
    start(8);
    title(logo.data());
    std::vector<uint16_t> white(kFramePixels, 0xFFFF);
    EXPECT_TRUE(previous_is(white.data()));
    EXPECT_EQ(std::memcmp(frame_buffer, logo.data(), kFrameBytes), 0);
}

TEST_F(FrameLoop, StandInRunsUntilItsMark)
{
    start(1);
    run_stand_in_loop("test", 0x30008, nullptr);
    uint32_t position = song_position();
    EXPECT_GE(position, 0x30008u);
    EXPECT_LT(position, 0x3000Au);
    EXPECT_FALSE(previous_is(logo.data()));
}

// Stand-in loops that find their mark passed at the first frame and end
// without presenting anything.
struct EndsAtOnceCase {
    const char* name;
    int pattern;
    int32_t base_pattern;
    uint32_t mark;
};

class FrameLoopEndsAtOnce : public FrameLoop, public testing::WithParamInterface<EndsAtOnceCase> {};

TEST_P(FrameLoopEndsAtOnce, PresentsNothing)
{
    const EndsAtOnceCase& c = GetParam();
    start(c.pattern);
    base_pattern = c.base_pattern;
    std::memcpy(previous_frame, logo.data(), kFrameBytes);
    run_stand_in_loop("test", c.mark, nullptr);
    EXPECT_TRUE(previous_is(logo.data()));
}

const EndsAtOnceCase kEndsAtOnceCases[] = {
    {"StandInPastItsMark", 4, 0, 0x30000},
    // As the finale counts the second module: the pattern below the base
    // wraps to a huge position.
    {"APatternBelowTheBaseWraps", 2, 32, 0x140000},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameLoopEndsAtOnce, testing::ValuesIn(kEndsAtOnceCases),
                         [](const testing::TestParamInfo<EndsAtOnceCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

TEST_F(FrameLoop, F1SavesAScreenshotOfTheFrameBuffer)
{
    ScratchDir scratch;  // the working folder until the test ends
    ASSERT_FALSE(scratch.path.empty());
    start(0, {{KEY_F1, 0.05}});
    run_stand_in_loop("test", 0x10000, nullptr);
    EXPECT_TRUE(file_exists(scratch.path + "/tarvok00.tga"));
    EXPECT_FALSE(file_exists(scratch.path + "/tarvok01.tga"));  // one press, one picture
}

// At 50 frames per second the clock moves 20 ms per frame: the caption waits
// for a difference of more than 1000 ms, so the 52nd frame sets it, counting
// the 51 frames before it.
TEST_F(FrameLoop, HiddenModeOneCaptionComesAfterMoreThanASecond)
{
    start(0);
    hidden_mode_1 = true;
    video_set_title("unchanged");
    for (int k = 0; k <= 50; ++k)
        present_frame(frame_buffer);
    EXPECT_STREQ(video_last_title(), "unchanged");
    present_frame(frame_buffer);
    hidden_mode_1 = false;
    std::string caption = video_last_title();
    const std::string head = "Tarvok win32 ::  51 fps  ::  Song pos: ";
    EXPECT_EQ(caption.substr(0, head.size()), head);
    EXPECT_EQ(caption.back(), ' ');
}

TEST_F(FrameLoop, WithoutHiddenModeOneTheCaptionNeverChanges)
{
    start(0);
    video_set_title("unchanged");
    for (int k = 0; k < 200; ++k)
        present_frame(frame_buffer);
    EXPECT_STREQ(video_last_title(), "unchanged");
}

TEST_F(FrameLoop, QuitRequestEndsTheProgramWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start(0, {{KEY_ESCAPE, 0.1}});
            run_stand_in_loop("test", 0xFFFFFFFFu, nullptr);
            std::exit(3);  // not reached: Escape ends the program inside the loop
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
