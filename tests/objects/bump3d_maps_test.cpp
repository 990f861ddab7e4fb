#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "data/tga.h"
#include "objects/bump3d_maps.h"

namespace {

TEST(BumpMaps, IntensityTableAndEnvironmentMap)
{
    uint8_t f[256];
    make_intensity_table(f);
    EXPECT_EQ(f[0], 25);
    EXPECT_EQ(f[75], 70);
    EXPECT_EQ(f[255], 255);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(f[i], f[i - 1]) << i;
    std::vector<uint8_t> map(65536);
    make_environment_map(f, map.data());
    EXPECT_EQ(map[128 * 256 + 128], 255);  // centre
    EXPECT_EQ(map[0], 25);                 // corner (0, 0)
    EXPECT_EQ(map[0 * 256 + 128], f[75]);  // middle of the top row
}

TEST(BumpMaps, TintsScaleTheIntensityPerChannel)
{
    uint8_t f[256];
    make_intensity_table(f);
    uint32_t tints[kTintCount][256];
    make_tint_palettes(f, tints);
    uint8_t bytes[4];
    std::memcpy(bytes, &tints[4][255], 4);  // red 1, green 0.1, blue 0.2
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 51);   // blue
    EXPECT_EQ(bytes[2], 25);   // green
    EXPECT_EQ(bytes[3], 255);  // red
    std::memcpy(bytes, &tints[1][255], 4);  // cyan: no red
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[2], 255);
}

// A texture of grey levels: brightness follows the chosen 6-bit level.
uint16_t grey565(int level6)
{
    return uint16_t(((level6 / 2) << 11) | (level6 << 5) | (level6 / 2));
}

TEST(BumpMaps, BumpPairsAreFourTimesTheNeighbourDifferenceClamped)
{
    std::vector<uint16_t> texture(65536, grey565(20));
    // Around texel (10, 10): left/right neighbours differ by a brightness of 16
    // (a grey step of 16/sqrt(3) in each channel is not exact, so measure it).
    texture[10 * 256 + 9] = grey565(40);
    texture[10 * 256 + 11] = grey565(20);
    // Texel (100, 50): its upper neighbour much brighter than the lower one.
    texture[49 * 256 + 100] = grey565(62);
    texture[51 * 256 + 100] = grey565(0);
    // Wrapping: texel (0, 200) has its left neighbour at column 255.
    texture[200 * 256 + 255] = grey565(24);
    std::vector<int8_t> bump(131072);
    make_bump_map(texture.data(), 16, bump.data());
    const auto br = [](uint16_t p) {
        const int r = ((p >> 11) & 31) * 2, g = (p >> 5) & 63, b = (p & 31) * 2;
        return int(std::sqrt(double(r * r + g * g + b * b)));
    };
    const int step = br(grey565(40)) - br(grey565(20));
    EXPECT_EQ(bump[2 * (10 * 256 + 10)], std::min(64, 4 * step));
    EXPECT_EQ(bump[2 * (10 * 256 + 10) + 1], 0);
    EXPECT_EQ(bump[2 * (50 * 256 + 100) + 1], 64);  // clamped
    EXPECT_EQ(bump[2 * (50 * 256 + 100)], 0);
    EXPECT_EQ(bump[2 * (200 * 256 + 0)], 4 * (br(grey565(24)) - br(grey565(20))));
    EXPECT_EQ(bump[2 * (128 * 256 + 128)], 0);  // flat neighbourhood
    EXPECT_EQ(bump[2 * (10 * 256 + 12)], 4 * (br(grey565(20)) - br(grey565(20))));
    // An exact difference of 16 gives 64.
    std::vector<uint16_t> exact(65536, 0);
    exact[5 * 256 + 4] = uint16_t(16 << 5);  // green 16: brightness 16
    make_bump_map(exact.data(), 16, bump.data());
    EXPECT_EQ(bump[2 * (5 * 256 + 5)], 64);
    EXPECT_EQ(bump[2 * (5 * 256 + 3)], -64);
}

TEST(BumpMaps, HalvingMaskAndFilters)
{
    EXPECT_EQ(halving_mask(16), 0xF7DF);
    EXPECT_EQ(halving_mask(15), 0xFBDF);
    uint32_t palette[256];
    for (uint32_t& p : palette)
        p = 0xFFFFFFFFu;
    filter_palette(palette, 0xF7DF);
    EXPECT_EQ(palette[3], 0xF7DFF7DFu);
}

struct FadeFixture : ::testing::Test {
    PaletteFade fade = {};
    uint32_t target[256];
    uint32_t palette[256] = {};
    void SetUp() override
    {
        for (int i = 0; i < 256; ++i) {
            const uint8_t bytes[4] = {0, uint8_t(i), 100, 255};  // blue i, green 100, red 255
            std::memcpy(&target[i], bytes, 4);
        }
    }
    uint8_t current_red(int entry) const { return uint8_t(fade.current[entry][2] >> 16); }
};

TEST_F(FadeFixture, TwentyStepsFromBlackLandOnTheTargetOrJustBelow)
{
    start_palette_fade(fade, target);
    for (int k = 0; k < 20; ++k)
        step_palette_fade(fade, 1.4f, palette, 0xF7DF);
    EXPECT_EQ(fade.steps, 20);
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(current_red(i), 254);
        EXPECT_LE(int(fade.current[i][0] >> 16), i);
        EXPECT_GE(int(fade.current[i][0] >> 16), i - 1);
    }
    // The palette holds the converted, masked colour of the current values.
    for (int i : {7, 255}) {
        const uint32_t b = uint32_t(fade.current[i][0] >> 16), g = uint32_t(fade.current[i][1] >> 16);
        EXPECT_EQ(palette[i] & 0xFFFF, encode_pixel(b, g, uint32_t(current_red(i))) & 0xF7DF);
    }
    EXPECT_EQ(fade.current[7][0] >> 16, 6);  // 7 x 65536 / 20 truncated, twenty times
    // One more due frame ends the fade without moving it: the counter goes back to 0.
    const int32_t before = fade.current[10][2];
    step_palette_fade(fade, 1.0f, palette, 0xF7DF);
    EXPECT_EQ(fade.steps, 0);
    EXPECT_EQ(fade.current[10][2], before);
}

TEST_F(FadeFixture, NothingDueMovesNothingAndALargeBacklogEndsTheFade)
{
    start_palette_fade(fade, target);
    step_palette_fade(fade, 0.9f, palette, 0xF7DF);
    EXPECT_EQ(fade.steps, 0);
    EXPECT_EQ(fade.current[7][2], 0);
    step_palette_fade(fade, 5.0f, palette, 0xF7DF);
    EXPECT_EQ(fade.steps, 5);
    // The sequence has ended and the accumulator keeps growing: the rest of
    // the fade happens in one frame.
    step_palette_fade(fade, 300.0f, palette, 0xF7DF);
    EXPECT_EQ(fade.steps, 0);
    EXPECT_GE(current_red(0), 254);
}

}  // namespace
