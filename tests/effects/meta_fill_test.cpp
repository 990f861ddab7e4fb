// The metaballs' line and textured-triangle fillers: clipping, the pixels of
// a few lines and triangles worked out by hand, and the fast paths (every
// form of the colour-texture filler this processor runs) against their plain
// twins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "driver/frame_services.h"
#include "effects/meta_fill.h"

namespace {

class Fill : public testing::Test {
protected:
    void SetUp() override
    {
        saved = frame_buffer;
        picture.assign(kFramePixels, 0);
        frame_buffer = picture.data();
        // Texel (u, v) holds u ^ v; palette entry i is the pixel 0x100 + i
        // (with high bits the filler must drop).
        texture.assign(kTextureBlockBytes, 0);
        for (int v = 0; v < 256; ++v)
            for (int u = 0; u < 256; ++u)
                texture[size_t(256 * v + u)] = uint8_t(u ^ v);
        uint32_t* palette = reinterpret_cast<uint32_t*>(texture.data() + kTextureTexelBytes);
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xABCD0000u | (0x100 + i);
    }
    void TearDown() override { frame_buffer = saved; }
    uint16_t at(int x, int y) const { return picture[size_t(y) * kFrameWidth + size_t(x)]; }
    int count_set() const
    {
        int n = 0;
        for (uint16_t p : picture)
            n += p != 0;
        return n;
    }
    uint16_t* saved = nullptr;
    std::vector<uint16_t> picture;
    std::vector<uint8_t> texture;
};

TEST(ClipLine, CutsAtTheScreenEdgesOrRejects)
{
    struct Case {
        int32_t x0, y0, x1, y1;
        bool accepted;
        int32_t cx0, cy0, cx1, cy1;  // after clipping (points may come back swapped)
    };
    const Case cases[] = {
        {10, 20, 30, 40, true, 10, 20, 30, 40},
        {-100, 240, 740, 240, true, 0, 240, 639, 240},     // across, cut on both sides
        {320, -50, 320, 530, true, 320, 0, 320, 479},
        {-10, -10, -1, 500, false, 0, 0, 0, 0},            // all left of the screen
        {700, 10, 800, 20, false, 0, 0, 0, 0},
        {-20, 0, 20, 40, true, 0, 20, 20, 40},             // through a corner region
    };
    for (const Case& c : cases) {
        int32_t x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        EXPECT_EQ(clip_line(x0, y0, x1, y1), c.accepted) << c.x0 << "," << c.y0;
        if (!c.accepted)
            continue;
        const bool same = x0 == c.cx0 && y0 == c.cy0 && x1 == c.cx1 && y1 == c.cy1;
        const bool swapped = x0 == c.cx1 && y0 == c.cy1 && x1 == c.cx0 && y1 == c.cy0;
        EXPECT_TRUE(same || swapped) << x0 << "," << y0 << " " << x1 << "," << y1;
    }
}

TEST_F(Fill, LinesDrawBothEndsAndNothingForOnePixel)
{
    draw_line(5, 5, 5, 5, 0x00FF);
    EXPECT_EQ(count_set(), 0);
    draw_line(-50, -50, -10, -10, 0x00FF);  // off the screen
    EXPECT_EQ(count_set(), 0);
    draw_line(10, 7, 14, 9, 0x00FF);  // x major: 5 pixels
    EXPECT_EQ(count_set(), 5);
    EXPECT_EQ(at(10, 7), 0x00FF);
    EXPECT_EQ(at(14, 9), 0x00FF);
    std::fill(picture.begin(), picture.end(), 0);
    draw_line(-100, 100, 800, 100, 0x1234);  // cut at both edges, the whole row drawn
    EXPECT_EQ(count_set(), kFrameWidth);
    EXPECT_EQ(at(0, 100), 0x1234);
    EXPECT_EQ(at(639, 100), 0x1234);
}

TEST_F(Fill, FastLinesMatchPlainLines)
{
    std::vector<uint16_t> plain(kFramePixels);
    uint32_t seed = 1;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 3000; ++i) {
        const int32_t x0 = next(1000) - 180, y0 = next(800) - 160, x1 = next(1000) - 180, y1 = next(800) - 160;
        const uint16_t pixel = uint16_t(1 + next(60000));
        frame_buffer = picture.data();
        draw_line(x0, y0, x1, y1, pixel);
        frame_buffer = plain.data();
        draw_line_plain(x0, y0, x1, y1, pixel);
    }
    frame_buffer = picture.data();
    EXPECT_EQ(std::memcmp(picture.data(), plain.data(), kFrameBytes), 0);
    EXPECT_GT(count_set(), 10000);
}

// The metaballs draw each edge shared by two triangles once, in whichever
// direction it comes first: a line must draw the same pixels both ways round.
TEST_F(Fill, LinesDrawTheSamePixelsEitherWayRound)
{
    std::vector<uint16_t> reversed(kFramePixels);
    uint32_t seed = 3;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 4000; ++i) {
        // Mostly short lines near and across the edges, some long ones; flat and upright ones too.
        const int spread = i % 5 == 0 ? 1400 : 60;
        int32_t x0 = next(800) - 80, y0 = next(640) - 80;
        int32_t x1 = x0 + next(spread) - spread / 2, y1 = y0 + next(spread) - spread / 2;
        if (i % 7 == 0)
            y1 = y0;
        if (i % 11 == 0)
            x1 = x0;
        std::fill(picture.begin(), picture.end(), 0);
        std::fill(reversed.begin(), reversed.end(), 0);
        frame_buffer = picture.data();
        draw_line(x0, y0, x1, y1, 0x00FF);
        frame_buffer = reversed.data();
        draw_line(x1, y1, x0, y0, 0x00FF);
        frame_buffer = picture.data();
        ASSERT_EQ(std::memcmp(picture.data(), reversed.data(), kFrameBytes), 0)
            << x0 << "," << y0 << " " << x1 << "," << y1;
    }
}

TEST_F(Fill, FlatBottomTriangleTakesTheTexelsOfItsRows)
{
    // Top (100, 100); bottom row y = 104 from x 100 to 108. Four rows drawn,
    // the bottom row left out.
    const TexVertex a{100, 100, 10, 20, 0}, b{100, 104, 10, 20, 0}, c{108, 104, 30, 20, 0};
    fill_texture_triangle(a, b, c, texture.data());
    EXPECT_EQ(at(100, 100), 0x100 + (10 ^ 20));
    EXPECT_EQ(at(100, 99), 0);
    EXPECT_EQ(at(100, 104), 0);
    EXPECT_NE(at(105, 103), 0);
    EXPECT_EQ(at(108, 102), 0);  // right of the edge
}

TEST_F(Fill, MiddleCornerOnTheLongEdgeDrawsNothing)
{
    // The middle corner lies on the line from top to bottom.
    const TexVertex a{100, 100, 0, 0, 0}, b{110, 110, 0, 0, 0}, c{120, 120, 0, 0, 0};
    fill_texture_triangle(a, b, c, texture.data());
    fill_texture_triangle_plain(a, b, c, texture.data());
    EXPECT_EQ(count_set(), 0);
}

TEST_F(Fill, RowsLeftOfTheScreenStartAtColumnZeroWithTheTextureAdvanced)
{
    // u runs 1 texel a pixel from x = -20; the row at y = 50 must show u = 20 at x = 0.
    const TexVertex a{-20, 40, 0, 0, 0}, b{-20, 60, 0, 0, 0}, c{100, 60, 118, 0, 0};
    fill_texture_triangle(a, b, c, texture.data());
    // Span gradient: (118 << 8) / (120 + 2) texels a pixel, in 8.8.
    const int step = int((118 * 256 + 61) / 122);
    const int expected_u = (20 * step) >> 8;
    EXPECT_EQ(at(0, 50), 0x100 + expected_u);
}

TEST_F(Fill, UPastTheEndOfTheTextureWrapsToTheStartOfTheRow)
{
    // A flat top row whose u runs from 250 to 280 at v = 0: the texels past
    // the wrap come from u = 0, 1, ... (the carry goes into v's fraction).
    const TexVertex a{10, 10, 250, 0, 0}, b{40, 10, 280, 0, 0}, c{10, 11, 250, 0, 0};
    fill_texture_triangle(a, b, c, texture.data());
    EXPECT_EQ(at(10, 10), 0x100 + 250);
    EXPECT_EQ(at(15, 10), 0x100 + 254);  // 5 steps of 240/256
    EXPECT_EQ(at(16, 10), 0x100 + 255);
    EXPECT_EQ(at(17, 10), 0x100 + 0);
    EXPECT_EQ(at(40, 10), 0x100 + 22);
}

TEST_F(Fill, FastTrianglesMatchPlainTriangles)
{
    std::vector<uint16_t> plain(kFramePixels);
    uint32_t seed = 5;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 4000; ++i) {
        // Small and large, inside and across the edges, flat tops and bottoms.
        const int spread = i % 4 == 0 ? 700 : 60;
        const int cx = next(760) - 60, cy = next(600) - 60;
        TexVertex v[3];
        for (TexVertex& p : v)
            p = {cx + next(spread) - spread / 2, cy + next(spread) - spread / 2, next(256), next(256), 0};
        if (i % 7 == 0)
            v[1].y = v[0].y;
        if (i % 11 == 0)
            v[2].y = v[1].y;
        frame_buffer = picture.data();
        fill_texture_triangle(v[0], v[1], v[2], texture.data());
        frame_buffer = plain.data();
        fill_texture_triangle_plain(v[0], v[1], v[2], texture.data());
        ASSERT_EQ(std::memcmp(picture.data(), plain.data(), kFrameBytes), 0) << "triangle " << i;
    }
    frame_buffer = picture.data();
    EXPECT_GT(count_set(), 100000);
}

// The colour texture drops the palette entries' high bits, as the filler does.
TEST_F(Fill, TheColourTextureIsEachTexelThroughThePalette)
{
    std::vector<uint16_t> colours(kColourTextureEntries);
    make_colour_texture(texture.data(), colours.data());
    for (const auto& [u, v] : {std::pair{0, 0}, std::pair{255, 0}, std::pair{0, 255}, std::pair{17, 200}, std::pair{255, 255}})
        EXPECT_EQ(colours[size_t(256 * v + u)], 0x100 + (u ^ v)) << u << "," << v;
}

TEST_F(Fill, EveryColourFormMatchesThePlainTriangles)
{
    // Texels that differ in u and v everywhere, and palette entries with high
    // bits set.
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            texture[size_t(256 * v + u)] = uint8_t(u * 7 + v * 13 + (u * v >> 5));
    uint32_t* palette = reinterpret_cast<uint32_t*>(texture.data() + kTextureTexelBytes);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x9E3779B9u) | 1;
    std::vector<uint16_t> colours(kColourTextureEntries);
    make_colour_texture(texture.data(), colours.data());

    struct Case {
        const char* what;
        TexVertex a, b, c;
    };
    const Case cases[] = {
        {"inside, long edge right", {100, 100, 10, 20, 0}, {90, 130, 60, 80, 0}, {140, 170, 200, 30, 0}},
        {"inside, long edge left", {300, 50, 200, 10, 0}, {340, 90, 30, 120, 0}, {290, 140, 90, 250, 0}},
        {"flat top", {10, 10, 250, 0, 0}, {40, 10, 280, 0, 0}, {10, 30, 250, 40, 0}},
        {"flat bottom", {320, 200, 128, 128, 0}, {300, 240, 0, 255, 0}, {350, 240, 255, 0, 0}},
        {"u carries into v", {200, 300, 240, 100, 0}, {260, 300, 300, 100, 0}, {230, 340, 250, 130, 0}},
        {"u runs down past 0", {400, 300, 5, 60, 0}, {470, 310, -40, 70, 0}, {420, 350, 20, 90, 0}},
        {"v wraps past 255", {50, 400, 30, 240, 0}, {90, 420, 60, 290, 0}, {60, 470, 40, 330, 0}},
        {"one pixel wide", {500, 100, 1, 2, 0}, {500, 140, 3, 250, 0}, {501, 120, 100, 7, 0}},
        {"thin sliver", {10, 5, 0, 0, 0}, {630, 6, 255, 255, 0}, {320, 7, 128, 30, 0}},
        {"across the left edge", {-40, 100, 0, 0, 0}, {60, 120, 200, 50, 0}, {-10, 190, 30, 250, 0}},
        {"across the right edge", {600, 100, 0, 0, 0}, {700, 150, 250, 60, 0}, {610, 200, 80, 255, 0}},
        {"across the top", {200, -50, 10, 10, 0}, {260, 30, 100, 90, 0}, {180, 60, 200, 250, 0}},
        {"across the bottom", {200, 440, 10, 10, 0}, {260, 520, 100, 90, 0}, {180, 470, 200, 250, 0}},
        {"over the whole screen", {-500, -400, 0, 0, 0}, {1200, 100, 255, 30, 0}, {100, 1100, 40, 255, 0}},
        {"ends on the last column and row", {600, 440, 10, 10, 0}, {639, 479, 250, 200, 0}, {620, 479, 60, 255, 0}},
        // Rows that end on the last column, whose words run on into the next row.
        {"along the right edge", {639, 300, 200, 10, 0}, {610, 330, 20, 90, 0}, {639, 360, 120, 250, 0}},
        {"flat on the last row", {630, 479, 10, 10, 0}, {600, 479, 250, 200, 0}, {639, 479, 60, 255, 0}},
        {"flat on the first row", {0, 0, 10, 10, 0}, {5, 0, 250, 200, 0}, {2, 0, 60, 255, 0}},
        // Far corners and texel coordinates: the widest numerators of the setup's divisions.
        {"far corners", {-1000000, -20000, 0, 0, 0}, {2000000, 300, 255, 40, 0}, {50, 900000, 30, 255, 0}},
        {"far texel coordinates", {100, 100, -70000, 90000, 0}, {160, 180, 120000, -3000, 0}, {90, 200, 5, 65000, 0}},
    };
    std::vector<uint16_t> plain(kFramePixels);
    for (const ColourFillForm& form : fill_colour_triangle_forms()) {
        if (form.usable && !form.usable())
            continue;
        for (const Case& c : cases) {
            // The three corner orders reach the setup's branches differently.
            for (int turn = 0; turn < 3; ++turn) {
                const TexVertex v[3] = {c.a, c.b, c.c};
                const TexVertex &p = v[turn], &q = v[(turn + 1) % 3], &r = v[(turn + 2) % 3];
                std::fill(picture.begin(), picture.end(), uint16_t(0x5A5A));
                std::fill(plain.begin(), plain.end(), uint16_t(0x5A5A));
                frame_buffer = picture.data();
                form.fill(p, q, r, colours.data());
                frame_buffer = plain.data();
                fill_texture_triangle_plain(p, q, r, texture.data());
                frame_buffer = picture.data();
                ASSERT_EQ(std::memcmp(picture.data(), plain.data(), kFrameBytes), 0)
                    << form.name << ": " << c.what << ", turn " << turn;
            }
        }
        // Many small triangles over one picture, as the surface draws them.
        uint32_t seed = 9;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % uint32_t(n));
        };
        std::fill(picture.begin(), picture.end(), uint16_t(0));
        std::fill(plain.begin(), plain.end(), uint16_t(0));
        for (int i = 0; i < 3000; ++i) {
            // Tall ones too: the edges' steps add up over hundreds of rows.
            const int spread = i % 5 == 0 ? 300 : i % 5 == 1 ? 1000 : 40;
            const int cx = next(760) - 60, cy = next(600) - 60;
            TexVertex v[3];
            for (TexVertex& p : v)
                p = {cx + next(spread) - spread / 2, cy + next(spread) - spread / 2, next(300) - 20, next(300) - 20, 0};
            if (i % 7 == 0)
                v[1].y = v[0].y;
            frame_buffer = picture.data();
            form.fill(v[0], v[1], v[2], colours.data());
            frame_buffer = plain.data();
            fill_texture_triangle_plain(v[0], v[1], v[2], texture.data());
        }
        frame_buffer = picture.data();
        EXPECT_EQ(std::memcmp(picture.data(), plain.data(), kFrameBytes), 0) << form.name;
        EXPECT_GT(count_set(), 100000) << form.name;
    }
    // The form the filler picks draws the same.
    std::fill(picture.begin(), picture.end(), uint16_t(0));
    std::fill(plain.begin(), plain.end(), uint16_t(0));
    for (const Case& c : cases) {
        frame_buffer = picture.data();
        fill_colour_triangle(c.a, c.b, c.c, colours.data());
        frame_buffer = plain.data();
        fill_texture_triangle_plain(c.a, c.b, c.c, texture.data());
    }
    frame_buffer = picture.data();
    EXPECT_EQ(std::memcmp(picture.data(), plain.data(), kFrameBytes), 0);
}

}  // namespace
