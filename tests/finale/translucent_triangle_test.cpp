// The blanket's triangle mapper: which rows and columns it covers, the blend
// with its lost red carry, and the fast mapper against its plain twin.
#include <gtest/gtest.h>

#include <vector>

#include "base/program_state.h"
#include "common/bytes.h"
#include "driver/frame_services.h"
#include "finale/translucent_triangle.h"

namespace {

constexpr int kW = 640, kH = 480;

struct Canvas565 {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kW) * kH, 0);
    uint16_t* saved = frame_buffer;
    Canvas565() { frame_buffer = pixels.data(); }
    ~Canvas565() { frame_buffer = saved; }
    uint16_t at(int x, int y) const { return pixels[size_t(y) * kW + size_t(x)]; }
};

// Every texel the same palette entry.
struct FlatTexture {
    std::vector<uint8_t> indices = std::vector<uint8_t>(65536, 1);
    std::vector<uint32_t> palette = std::vector<uint32_t>(256, 0);
    explicit FlatTexture(uint16_t colour) { palette[1] = colour & 0xF7DF; }
    BlanketTexture texture() const { return {indices.data(), palette.data()}; }
};

TEST(TranslucentTriangle, CoversTheRowsFromTheTopUpToButNotIncludingTheBottom)
{
    Canvas565 c;
    FlatTexture t(0xFFFF);
    draw_textured_triangle({10, 0, 0, 0}, {20, 10, 0, 0}, {0, 10, 0, 0}, t.texture());
    for (int y = 0; y < 10; ++y) {
        int covered = 0;
        for (int x = 0; x < kW; ++x)
            covered += c.at(x, y) != 0;
        EXPECT_GT(covered, 0) << "row " << y;
    }
    for (int x = 0; x < kW; ++x)
        EXPECT_EQ(c.at(x, 10), 0) << "column " << x;
}

TEST(TranslucentTriangle, SpanBetweenEdgesAtFiveAndAHalfAndTwelveAndAHalfCoversColumnsFourToEleven)
{
    // A flat top from x = 5 to x = 12: the edges start half a pixel in.
    Canvas565 c;
    FlatTexture t(0xFFFF);
    draw_textured_triangle({5, 0, 0, 0}, {12, 0, 0, 0}, {5, 10, 0, 0}, t.texture());
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(c.at(x, 0) != 0, x >= 4 && x <= 11) << "column " << x;
}

TEST(TranslucentTriangle, BlendsHalfOverTheFrameAndLosesTheRedCarryOnASecondLayer)
{
    Canvas565 c;
    FlatTexture t(0xF800);  // full red, masked to 0xF000
    const TexVertex a{100, 100, 0, 0}, b{200, 100, 0, 0}, d{100, 200, 0, 0};
    draw_textured_triangle(a, b, d, t.texture());
    EXPECT_EQ(c.at(120, 110), 0xF000 >> 1);
    draw_textured_triangle(a, b, d, t.texture());
    // (0x7000 + 0xF000) overflows 16 bits: 0x6000 >> 1, darker than one layer.
    EXPECT_EQ(c.at(120, 110), 0x3000);
}

TEST(TranslucentTriangle, DrawsNothingWhenTheLongEdgeMeetsTheMiddleVertex)
{
    Canvas565 c;
    FlatTexture t(0xFFFF);
    draw_textured_triangle({0, 0, 0, 0}, {10, 5, 0, 0}, {20, 10, 0, 0}, t.texture());
    for (uint16_t p : c.pixels)
        ASSERT_EQ(p, 0);
}

TEST(TranslucentTriangle, MapsTheTextureAcrossTheTriangle)
{
    // Texel (u, v) has index u; a triangle from u = 0 to u = 255 along x
    // shows rising indices from left to right.
    Canvas565 c;
    std::vector<uint8_t> indices(65536);
    std::vector<uint32_t> palette(256);
    for (int i = 0; i < 65536; ++i)
        indices[size_t(i)] = uint8_t(i & 255);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = uint32_t(i / 8) & 0xF7DF;  // blue 0..31
    draw_textured_triangle({0, 0, 0, 0}, {256, 0, 255, 0}, {0, 256, 0, 255}, {indices.data(), palette.data()});
    EXPECT_LT(c.at(10, 5), c.at(120, 5));
    EXPECT_LT(c.at(120, 5), c.at(240, 5));
}

TEST(TranslucentTriangle, FastAndPlainMappersDrawTheSamePicture)
{
    std::vector<uint8_t> indices(65536);
    std::vector<uint32_t> palette(256);
    uint32_t seed = 77;
    for (uint8_t& i : indices)
        i = uint8_t(next_random(seed));
    for (uint32_t& p : palette)
        p = next_random(seed) & 0xF7DF;
    const BlanketTexture texture{indices.data(), palette.data()};
    Canvas565 fast;
    std::vector<uint16_t> plain(size_t(kW) * kH, 0);
    for (int n = 0; n < 1500; ++n) {
        TexVertex v[3];
        // Mostly on screen, some across its edges, a few far outside.
        const int spread = n % 10 == 0 ? 3000 : (n % 3 == 0 ? 900 : 640);
        for (TexVertex& p : v) {
            p.x = int32_t(next_random(seed) % uint32_t(spread)) - (spread - 640) / 2;
            p.y = int32_t(next_random(seed) % uint32_t(spread)) - (spread - 480) / 2;
            p.u = int32_t(next_random(seed) % 256);
            p.v = int32_t(next_random(seed) % 256);
        }
        frame_buffer = fast.pixels.data();
        draw_textured_triangle(v[0], v[1], v[2], texture);
        frame_buffer = plain.data();
        draw_textured_triangle_plain(v[0], v[1], v[2], texture);
    }
    frame_buffer = fast.pixels.data();
    EXPECT_EQ(fast.pixels, plain);
}

TEST(TranslucentTriangle, CornersBeyondTheFixedPointRangeAreNotDrawn)
{
    Canvas565 c;
    FlatTexture t(0xFFFF);
    draw_textured_triangle({-2000000000, 0, 0, 0}, {600, 10, 0, 0}, {600, 400, 0, 0}, t.texture());
    for (uint16_t p : c.pixels)
        ASSERT_EQ(p, 0);
}

}  // namespace
