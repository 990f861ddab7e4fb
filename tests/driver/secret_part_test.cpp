// The secret part: its stars, its kernels against their plain twins, and the
// picture built into the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "base/program_state.h"
#include "common/bytes.h"
#include "data/tga.h"
#include "driver/frame_services.h"
#include "driver/random.h"
#include "driver/secret_part.h"
#include "driver/secret_picture.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

constexpr int kW = 640, kH = 480;

std::vector<uint32_t> random_picture(uint32_t seed)
{
    std::vector<uint32_t> p(size_t(kW) * kH);
    for (uint32_t& v : p)
        v = next_random(seed) & 0xFFFFFF;
    return p;
}

TEST(SecretPart, StarsComeFromTheProgramsGeneratorInRange)
{
    std::vector<SecretStar> stars(kSecretStars);
    make_secret_stars(stars.data());
    int distinct_columns = 0;
    std::vector<bool> seen(640, false);
    for (const SecretStar& s : stars) {
        ASSERT_GE(s.column, 240);
        ASSERT_LE(s.column, 619);
        ASSERT_GE(s.row, 0);
        ASSERT_LE(s.row, 79);
        ASSERT_GE(s.phase, 0);
        ASSERT_LE(s.phase, 4999);
        if (!seen[size_t(s.column)])
            ++distinct_columns, seen[size_t(s.column)] = true;
    }
    EXPECT_GT(distinct_columns, 370);
}

TEST(SecretPart, AStarFallsFromItsRowBaseAndSways)
{
    std::vector<uint32_t> effect(size_t(kW) * kH, 0);
    std::vector<SecretStar> stars(kSecretStars, SecretStar{300, 10, 0});
    draw_secret_stars(stars.data(), 0, effect.data());
    EXPECT_EQ(effect[10 * kW + 300], 0xFFFFFFu);
    std::fill(effect.begin(), effect.end(), 0);
    // 2500 ms later: half-way down its 380 rows, and sin(25) to the side.
    draw_secret_stars(stars.data(), 2500, effect.data());
    const int x = int(10.0f * std::sin(25.0f) + 300.0f), y = int(2500.0f * 0.0002f * 380.0f + 10.0f);
    EXPECT_EQ(effect[size_t(y) * kW + size_t(x)], 0xFFFFFFu);
}

TEST(SecretPart, KernelsMatchTheirPlainTwins)
{
    for (uint32_t seed : {1u, 99u}) {
        std::vector<uint32_t> a = random_picture(seed), b = a;
        zoom_smear(a.data());
        zoom_smear_plain(b.data());
        EXPECT_EQ(a, b) << "zoom_smear";
        blur_fade(a.data());
        blur_fade_plain(b.data());
        EXPECT_EQ(a, b) << "blur_fade";

        std::vector<uint16_t> picture(size_t(kW) * kH);
        uint32_t s = seed;
        for (uint16_t& p : picture)
            p = uint16_t(next_random(s));
        std::vector<uint32_t> lit(a.size()), lit_plain(a.size());
        light_secret_picture(picture.data(), a.data(), lit.data());
        light_secret_picture_plain(picture.data(), a.data(), lit_plain.data());
        EXPECT_EQ(lit, lit_plain) << "light";
    }
}

TEST(SecretPart, BlurFadeDarkensAndBlacksOutTheEdgeRows)
{
    std::vector<uint32_t> p(size_t(kW) * kH, 0x402010);
    blur_fade(p.data());
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[479 * kW + 5], 0u);
    // The neighbours above and to the left are already one level down when
    // they are read: (0x3F + 0x40 + 0x3F + 0x40) / 4, then one level less.
    EXPECT_EQ(p[240 * kW + 320], 0x3E1E0Eu);
    // Channels at 0 stay at 0.
    std::vector<uint32_t> q(size_t(kW) * kH, 0x000100);
    blur_fade(q.data());
    EXPECT_EQ(q[240 * kW + 321], 0u);
}

TEST(SecretPart, ZoomSmearPullsFromFartherFromTheBottomCentre)
{
    std::vector<uint32_t> p(size_t(kW) * kH, 0);
    // A bright dot at row 15, column 10: row 1 column 0 pulls from it.
    p[15 * kW + 10] = 0xFEFEFE;
    zoom_smear(p.data());
    EXPECT_EQ(p[1 * kW + 0], 0x7F7F7Fu);
    EXPECT_EQ(p[0], 0u);  // row 0 untouched
}

TEST(SecretPart, LightScalesEachChannelByTheEffectsRed)
{
    std::vector<uint16_t> pic(size_t(kW) * kH, 0xFFFF);
    std::vector<uint32_t> effect(size_t(kW) * kH, 0x800000), out(size_t(kW) * kH);
    light_secret_picture(pic.data(), effect.data(), out.data());
    // 248 x 128 / 256 = 124, 252 x 128 / 256 = 126.
    EXPECT_EQ(out[0], uint32_t(124 << 16 | 126 << 8 | 124));
}

TEST(SecretPicture, IsA640x480RunLengthTgaWithItsFooterThatTheReaderTakes)
{
    const uint8_t* file = secret_picture_file();
    const size_t size = secret_picture_file_size();
    ASSERT_GT(size, 18u + 26u);
    EXPECT_EQ(file[2], 10);   // run-length true colour
    EXPECT_EQ(file[16], 16);  // 5-5-5
    EXPECT_EQ(file[12] | file[13] << 8, 640);
    EXPECT_EQ(file[14] | file[15] << 8, 480);
    EXPECT_EQ(std::memcmp(file + size - 18, "TRUEVISION-XFILE.", 18), 0);
    std::vector<uint16_t> picture(size_t(kW) * kH);
    ASSERT_EQ(decode_tga_picture(file, size, picture.data(), kW, kH), 0);
    // A night picture with light in it: dark at the top, not black.
    uint64_t sum = 0;
    for (uint16_t p : picture)
        sum += (p >> 11) + ((p >> 5) & 63) / 2 + (p & 31);
    EXPECT_GT(sum / picture.size(), 10u);
}

}  // namespace

// ---- The whole part on the headless platform.

namespace {

// Starts a fresh headless clock at fps frames per second.
void start_headless(int fps)
{
    PlatformConfig config;
    config.headless = true;
    config.fps = fps;
    std::string error;
    ASSERT_TRUE(platform_start(config, error)) << error;
    static uint16_t* made = lib_set_mode(kFrameWidth, kFrameHeight, 16);
    frame_buffer = made;
}

TEST(SecretPartRun, EndsAtTheFirstFrameFiveSecondsInThenFadesFiftyFrames)
{
    struct Case {
        int fps;
        uint32_t total_ms;  // frames to t >= 5000, then 50 x (a frame + 50 ms)
    };
    const Case cases[] = {{50, 5020 + 50 * 70}, {10, 5100 + 50 * 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        start_headless(c.fps);
        start_tick = tick_ms();
        secret_part();
        EXPECT_EQ(tick_ms() - start_tick, c.total_ms);
    }
}

TEST(SecretPartRun, ShowsItsOwnCaptionInHiddenModeOne)
{
    start_headless(50);
    video_set_title("Tarvok win32");
    hidden_mode_1 = true;
    start_tick = tick_ms();
    secret_part();
    hidden_mode_1 = false;
    const std::string title = video_last_title();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(title, m, std::regex("Tarvok win32 :: ([0-9]+) fps"))) << title;
    EXPECT_NEAR(std::stoi(m[1]), 50, 2);
}

}  // namespace
