/*
 * Drives the headless platform and checks that its clock follows the program's actions: presenting
 * a picture adds one frame time and sleeping adds the time asked. Presenting also pumps input at
 * the time before that step, which is where scheduled key presses are latched or become a quit
 * request. Pictures dumped as PNG files are read back through libpng and compared. Clock, keys and
 * video are shared by the whole process, so a test starts the platform with its own config before
 * it measures.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/program_state.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

PlatformConfig headless(int fps = 60)
{
    PlatformConfig config;
    config.headless = true;
    config.fps = fps;
    return config;
}

// Returns void because the ASSERT macros need it; a failure here leaves this helper but does not
// stop the calling test.
void start(const PlatformConfig& config)
{
    std::string error;
    ASSERT_TRUE(platform_start(config, error)) << error;
    ASSERT_TRUE(platform_is_headless());
    ASSERT_EQ(video_open(640, 480, "test"), 1);
    // The flag is a global that outlives a test, so a quit request from an earlier one must be
    // cleared.
    quit_requested = false;
}

// Built once and shared; its size must match the 640 by 480 that start() opens.
const std::vector<uint32_t>& black_picture()
{
    static const std::vector<uint32_t> picture(640 * 480, 0);
    return picture;
}

void present(int frames)
{
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(video_present(black_picture().data()), 1);
}

TEST(HeadlessClock, StartsAtZeroAndSixtyFramesAreOneSecond)
{
    start(headless(60));
    EXPECT_EQ(tick_ms(), 0u);
    present(1);
    EXPECT_EQ(tick_ms(), 16u);  // 16.67 ms, truncated
    present(59);
    EXPECT_EQ(tick_ms(), 1000u);
    // This brings the total to 3600 frames. Adding a truncated 16 ms for each would give 57600
    // instead of 60000.
    present(60 * 59);
    EXPECT_EQ(tick_ms(), 60000u);  // no drift from rounded frame times
}

TEST(HeadlessClock, FrameTimeFollowsTheFrameRate)
{
    const struct {
        int fps;
        int frames;
        uint32_t ms;
    } cases[] = {{10, 1, 100}, {10, 25, 2500}, {25, 3, 120}, {30, 31, 1033}, {1000, 7, 7}};
    for (const auto& c : cases) {
        // Starting again sets the clock back to zero, so a case does not inherit the time of the
        // one before.
        start(headless(c.fps));
        present(c.frames);
        EXPECT_EQ(tick_ms(), c.ms) << c.fps << " fps";
    }
}

TEST(HeadlessClock, AFractionalRateKeepsExactTime)
{
    PlatformConfig config = headless(60000);
    config.fps_den = 1001;
    start(config);
    present(60000);
    EXPECT_EQ(tick_ms(), 1001000u);  // 60000 frames at 59.94 fps: 1001 s exactly
    // One more frame adds 16.68 ms, truncated to 16.
    present(1);
    EXPECT_EQ(tick_ms(), 1001016u);
}

TEST(HeadlessClock, FrameRatesOutsideOneToAThousandAreRefused)
{
    // The last two rates are 0.5 and 1000.0005 fps: the limits apply to the exact fraction, and an
    // integer division would let the second one through as 1000.
    for (auto [fps, den] : {std::pair{0, 1}, {1001, 1}, {1, 2}, {2000001, 2000}}) {
        PlatformConfig config = headless(fps);
        config.fps_den = den;
        std::string error;
        EXPECT_FALSE(platform_start(config, error)) << fps << "/" << den;
    }
}

TEST(HeadlessClock, SleepMovesTheClockOn)
{
    start(headless(60));
    sleep_ms(250);
    EXPECT_EQ(tick_ms(), 250u);
    present(3);
    sleep_ms(1);
    // 250 ms of sleep, three frames of exactly 50 ms together and 1 ms more; frames truncated one
    // by one would give 299.
    EXPECT_EQ(tick_ms(), 301u);
}

TEST(HeadlessBackend, RejectsBadFrameRates)
{
    for (int fps : {0, -5, 1001}) {
        std::string error;
        EXPECT_FALSE(platform_start(headless(fps), error)) << fps;
        EXPECT_FALSE(error.empty());
    }
}

TEST(HeadlessBackend, PresentBeforeOpenFails)
{
    std::string error;
    ASSERT_TRUE(platform_start(headless(), error));
    // Earlier tests leave the video open in this process, so it is closed here to get the unopened
    // state.
    video_close();
    EXPECT_EQ(video_present(black_picture().data()), 0);
}

TEST(HeadlessBackend, TitleIsRememberedOnly)
{
    start(headless());
    video_set_title("Tarvok win32 ::  60 fps  ::  Song pos: 70010 ");
    EXPECT_STREQ(video_last_title(), "Tarvok win32 ::  60 fps  ::  Song pos: 70010 ");
    std::string why;
    // With nobody to ask, the answer is No, and the empty reason shows that this is not reported
    // as an error.
    EXPECT_EQ(platform_ask_yes_no("caption", "question", why), Answer::No);
    EXPECT_EQ(why, "");
}

TEST(HeadlessKeys, PressIsSeenOnceAfterItsTimeThenCleared)
{
    PlatformConfig config = headless(10);  // 100 ms per frame
    config.presses = {{KEY_F1, 0.25}};
    start(config);
    present(3);  // pumped at 0, 100 and 200 ms
    EXPECT_EQ(key_state(KEY_F1), 0);
    present(1);  // pumped at 300 ms
    // Reading a key clears its latch, so the second read below gives 0 with no frame in between.
    EXPECT_NE(key_state(KEY_F1), 0);
    EXPECT_EQ(key_state(KEY_F1), 0) << "the press is latched once, like a press and release";
    present(5);
    EXPECT_EQ(key_state(KEY_F1), 0);
    EXPECT_FALSE(quit_requested);
}

TEST(HeadlessKeys, PressesAreLatchedPerKeyInTimeOrder)
{
    PlatformConfig config = headless(10);
    // Deliberately out of time order, with one key listed twice. The reads between the frames
    // consume the first K press, so the later one can be told apart from it.
    config.presses = {{KEY_K, 0.5}, {KEY_SPACE, 0.0}, {KEY_K, 0.1}};
    start(config);
    present(1);  // 0 ms
    EXPECT_NE(key_state(KEY_SPACE), 0);
    EXPECT_EQ(key_state(KEY_K), 0);
    present(1);  // 100 ms
    EXPECT_NE(key_state(KEY_K), 0);
    present(3);  // 200, 300, 400 ms
    EXPECT_EQ(key_state(KEY_K), 0);
    present(1);  // 500 ms
    EXPECT_NE(key_state(KEY_K), 0);
    EXPECT_EQ(key_state(KEY_SPACE), 0);
}

TEST(HeadlessKeys, EscapePressSetsTheQuitRequestInThePump)
{
    PlatformConfig config = headless(10);
    config.presses = {{KEY_ESCAPE, 1.0}};
    start(config);
    present(10);  // pumped at 0..900 ms
    EXPECT_FALSE(quit_requested);
    // The eleventh frame pumps at 1000 ms, the time of the press. The request appears without a
    // call to key_state.
    present(1);
    EXPECT_TRUE(quit_requested);
}

// Names match exactly, including case. KEY_COUNT stands for an unknown, empty or null name, and
// key_state accepts it and returns 0.
TEST(Keys, NamesOfTheCommandLine)
{
    const struct {
        const char* name;
        Key key;
    } cases[] = {
        {"esc", KEY_ESCAPE}, {"f1", KEY_F1},       {"k", KEY_K},           {"space", KEY_SPACE},
        {"up", KEY_UP},      {"pagedown", KEY_PAGEDOWN}, {"kp_plus", KEY_KP_PLUS}, {"kp_minus", KEY_KP_MINUS},
        {"F1", KEY_COUNT},   {"escape", KEY_COUNT}, {"", KEY_COUNT},       {nullptr, KEY_COUNT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_from_name(c.name), c.key) << (c.name ? c.name : "null");
    EXPECT_EQ(key_state(KEY_COUNT), 0);
}

// Reads a PNG back as 0x00RRGGBB pixels.
std::vector<uint32_t> read_png(const std::string& path, int& width, int& height)
{
    std::vector<uint32_t> pixels;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A failed read returns no pixels and leaves width and height alone, so the caller's zeros
    // fail its size checks before it indexes the result.
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 tells libpng that the rows are packed without padding.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return pixels;
    width = int(image.width);
    height = int(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    return pixels;
}

TEST(HeadlessDump, EveryNthFrameIsWrittenByItsIndex)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time apart. Leftovers are removed first because
    // the listing below must match exactly.
    fs::path dir = fs::temp_directory_path() / ("tarvok_dump_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    PlatformConfig config = headless();
    config.dump_dir = dir.string();
    config.every = 3;
    start(config);
    std::vector<uint32_t> picture(640 * 480);
    for (int frame = 0; frame < 7; ++frame) {
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = uint32_t(frame) << 16 | uint32_t(i % 640) << 8 | uint32_t(i / 640 % 256);
        ASSERT_EQ(video_present(picture.data()), 1);
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame000000.png", "frame000003.png", "frame000006.png"}));

    int width = 0, height = 0;
    // A frame other than the first shows that the number in the name belongs to the picture
    // inside: red is 3.
    std::vector<uint32_t> back = read_png((dir / "frame000003.png").string(), width, height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    EXPECT_EQ(back[0], 0x030000u);
    // Index 641 is column 1 of row 1, which gives green 1 and blue 1.
    EXPECT_EQ(back[641], 0x030101u);
    EXPECT_EQ(back[640 * 479 + 639], uint32_t(3) << 16 | uint32_t(639 % 256) << 8 | 479 % 256);
    fs::remove_all(dir);
}

}  // namespace
