// The TGA writers, read back through the program's readers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "common/bytes.h"
#include "data/tga.h"
#include "formats/tga_write.h"

namespace {

// Noise broken by flat stretches (some longer than a packet) and row-crossing runs.
Bytes test_rgb(int w, int h, uint32_t seed)
{
    Bytes rgb(size_t(w) * size_t(h) * 3);
    for (size_t p = 0; p < size_t(w) * size_t(h); ++p) {
        // Stretches of 150 pixels alternate in threes: noise, flat, noise. Pixels 150 to 299 are
        // flat, then 600 to 749, and so on. A flat stretch is longer than the 128 pixels one
        // packet can hold, so it has to be split.
        bool flat = (p / 150) % 3 == 1;
        for (int c = 0; c < 3; ++c)
            rgb[p * 3 + size_t(c)] = flat ? uint8_t(40 * c + 7) : uint8_t(next_random(seed));
    }
    return rgb;
}

// Gives each test a known 32-bit screen layout with red at bit 16, green at 8 and blue at 0, which
// the expected pixel values rely on: red 0x12, green 0x34, blue 0x56 is 0x123456. The layout is a
// global shared with the rest of the program, so it is put back after each test, even one that an
// ASSERT ended early.
class TgaWrite : public testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to be taken before the first field is overwritten.
        saved = screen_params;
        screen_params.pixel_bits = 32;
        screen_params.red_bits = screen_params.green_bits = screen_params.blue_bits = 8;
        screen_params.red_shift = 16;
        screen_params.green_shift = 8;
        screen_params.blue_shift = 0;
    }
    void TearDown() override { screen_params = saved; }
    ScreenParams saved;
};

struct TrueColorCase {
    int depth;
    bool rle;
};

TEST_F(TgaWrite, TrueColorRoundTrips)
{
    const TrueColorCase cases[] = {{16, false}, {16, true}, {24, false}, {24, true}, {32, false}, {32, true}};
    // A width of 300 needs both bytes of its header field (0x2C, then 0x01) and is too long for a
    // single packet per row.
    const int w = 300, h = 7;
    Bytes rgb = test_rgb(w, h, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << (c.rle ? " rle" : " plain"));
        Bytes file = tga_write_truecolor(rgb.data(), w, h, c.depth, c.rle);
        // The checks below index the header up to byte 17.
        ASSERT_GE(file.size(), 18u);
        // In the TGA format type 2 is plain true colour and type 10 its run-length form.
        EXPECT_EQ(file[2], c.rle ? 10 : 2);
        EXPECT_EQ(file[12] | file[13] << 8, w);
        EXPECT_EQ(file[14] | file[15] << 8, h);
        EXPECT_EQ(file[16], c.depth);
        EXPECT_EQ(file[17], 0);  // bottom-left origin
        // Only a plain file has a size known in advance: at 16 bits it is 18 + 300 * 7 * 2 = 4218
        // bytes. A run-length file depends on the picture.
        if (!c.rle) {
            EXPECT_EQ(file.size(), 18u + size_t(w * h * c.depth / 8));
        }
        std::vector<uint32_t> out(size_t(w * h));
        ASSERT_EQ(decode_tga_picture(file.data(), file.size(), out.data(), w, h), 0);
        // A 16-bit file keeps five bits per channel, and the low three come back as zero: 0xB7
        // returns as 0xB0. The other depths keep the full byte.
        uint8_t keep = c.depth == 16 ? 0xF8 : 0xFF;
        for (size_t p = 0; p < out.size(); ++p) {
            uint32_t expect = uint32_t(rgb[p * 3] & keep) << 16 | uint32_t(rgb[p * 3 + 1] & keep) << 8 |
                              (rgb[p * 3 + 2] & keep);
            // Ends the test at the first wrong pixel, where EXPECT could print 2100 failures for
            // one mistake.
            ASSERT_EQ(out[p], expect) << "pixel " << p;
        }
    }
}

TEST_F(TgaWrite, RunLengthPacketsStayInsideRowsAndShrinkFlatPictures)
{
    const int w = 200, h = 3;
    Bytes flat(size_t(w * h) * 3, 9);
    Bytes file = tga_write_truecolor(flat.data(), w, h, 24, true);
    // Per row: a packet of 128 and one of 72, each a header byte and one pixel.
    EXPECT_EQ(file.size(), 18u + 3 * 2 * 4);
    // The top bit marks a run and the low seven hold its length less one: 127 for 128 pixels, and
    // 71 for 72 in the next packet four bytes on.
    EXPECT_EQ(file[18], 0x80 | 127);
    EXPECT_EQ(file[22], 0x80 | 71);
}

TEST_F(TgaWrite, MappedRoundTrips)
{
    Bytes indices(65536);
    uint32_t seed = 8;
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = (i / 97) % 2 ? uint8_t(i / 97) : uint8_t(next_random(seed));
    Bytes palette(256 * 3);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint8_t(next_random(seed));
    for (int depth : {24, 32}) {
        for (bool rle : {false, true}) {
            SCOPED_TRACE(testing::Message() << depth << (rle ? " rle" : " plain"));
            Bytes file = tga_write_mapped(indices.data(), 256, 256, palette.data(), 256, depth, rle);
            EXPECT_EQ(file[1], 1);
            EXPECT_EQ(file[2], rle ? 9 : 1);
            // The depth under test belongs to the palette entries; the pixels stay 8-bit indices
            // either way.
            EXPECT_EQ(file[7], depth);
            EXPECT_EQ(file[16], 8);
            std::vector<uint8_t> pixels(65536);
            uint32_t pal[256];
            ASSERT_EQ(decode_tga_map(file.data(), file.size(), pixels.data(), pal), 0);
            EXPECT_EQ(pixels, indices);
            for (int i = 0; i < 256; ++i) {
                uint8_t e[4];
                // Copied to bytes because the reader's palette is checked by its order in memory
                // (unused, blue, green, red), not as a number.
                std::memcpy(e, &pal[i], 4);
                EXPECT_EQ(e[0], 0);
                EXPECT_EQ(e[1], palette[size_t(i) * 3 + 2]);  // blue
                EXPECT_EQ(e[2], palette[size_t(i) * 3 + 1]);
                EXPECT_EQ(e[3], palette[size_t(i) * 3 + 0]);  // red
            }
            // Rewrites the palette in place, so it must follow the byte checks above. Entry 5
            // comes from palette bytes 15 to 17.
            convert_pal(pal);
            EXPECT_EQ(pal[5], uint32_t(palette[15]) << 16 | uint32_t(palette[16]) << 8 | palette[17]);
        }
    }
}

TEST_F(TgaWrite, ArgumentsOutsideTheFormatGiveNothing)
{
    Bytes rgb(4 * 4 * 3, 1), indices(16, 0), palette(3, 2);
    EXPECT_TRUE(tga_write_truecolor(rgb.data(), 4, 4, 8, false).empty());
    EXPECT_TRUE(tga_write_truecolor(rgb.data(), 4, 4, 15, true).empty());
    EXPECT_TRUE(tga_write_truecolor(rgb.data(), 0, 4, 24, false).empty());
    EXPECT_TRUE(tga_write_mapped(indices.data(), 4, 4, palette.data(), 1, 16, false).empty());
    EXPECT_TRUE(tga_write_mapped(indices.data(), 4, -1, palette.data(), 1, 24, false).empty());
    // Same arguments as the refused 16-bit call except for the depth, which shows that the
    // one-colour palette was not the reason for that refusal.
    EXPECT_FALSE(tga_write_mapped(indices.data(), 4, 4, palette.data(), 1, 24, false).empty());
}

TEST_F(TgaWrite, EveryCutOfAWrittenFileIsRefused)
{
    // The writers emit no byte the readers do not need, so any shorter copy
    // must fail rather than read past its end.
    const int w = 16, h = 4;
    // A small picture keeps it practical to try each length: the largest plain file is 18 + 16 * 4
    // * 4 = 274 bytes.
    Bytes rgb = test_rgb(w, h, 5);
    std::vector<uint32_t> out(size_t(w * h));
    for (int depth : {16, 24, 32})
        for (bool rle : {false, true}) {
            Bytes file = tga_write_truecolor(rgb.data(), w, h, depth, rle);
            // Stops one short of the full size, since the complete file is valid and would return
            // 0.
            for (size_t n = 0; n < file.size(); ++n)
                ASSERT_EQ(decode_tga_picture(file.data(), n, out.data(), w, h), 1) << depth << " " << rle << " " << n;
        }
    Bytes indices(65536, 3);
    // One different pixel breaks the even surface, so the run-length file holds more than full
    // runs.
    indices[100] = 4;
    Bytes palette(256 * 3, 1);
    std::vector<uint8_t> pixels(65536);
    uint32_t pal[256];
    for (bool rle : {false, true}) {
        Bytes file = tga_write_mapped(indices.data(), 256, 256, palette.data(), 256, 24, rle);
        // Each length is tried for the short run-length file. The plain file has a byte for each
        // of its 65536 pixels, so only every 997th length is tried there.
        for (size_t n = 0; n < file.size(); n += rle ? 1 : 997)
            ASSERT_EQ(decode_tga_map(file.data(), n, pixels.data(), pal), 1) << rle << " " << n;
    }
}

}  // namespace
