/*
 * Checks the routines that turn rows of 0x00RRGGBB pixels into a display's own format, and the
 * function that picks one from a bit count and colour masks. One table of formats drives most
 * tests and pairs a fast converter with a plain one. Both are held to bytes worked out by hand,
 * then to each other on random rows, so the plain one serves as the reference where no bytes are
 * given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/row_convert.h"

namespace {

// The masks are those of the pixel read as a little-endian number. The 32-bit and 16-bit names run
// from the high bits down, while the 24-bit ones give the order in memory: bgr24 has red in the
// top mask and stores blue first.
struct FormatCase {
    const char* name;
    int bits;
    uint32_t red, green, blue;
    RowConverter fast;
    RowConverter plain;
    int bytes_per_pixel;
};

const FormatCase formats[] = {
    {"xrgb8888", 32, 0xFF0000, 0xFF00, 0xFF, convert_row_xrgb8888, convert_row_xrgb8888_plain, 4},
    {"xbgr8888", 32, 0xFF, 0xFF00, 0xFF0000, convert_row_xbgr8888, convert_row_xbgr8888_plain, 4},
    {"bgr24", 24, 0xFF0000, 0xFF00, 0xFF, convert_row_bgr24, convert_row_bgr24_plain, 3},
    {"rgb24", 24, 0xFF, 0xFF00, 0xFF0000, convert_row_rgb24, convert_row_rgb24_plain, 3},
    {"rgb565", 16, 0xF800, 0x7E0, 0x1F, convert_row_rgb565, convert_row_rgb565_plain, 2},
    {"bgr565", 16, 0x1F, 0x7E0, 0xF800, convert_row_bgr565, convert_row_bgr565_plain, 2},
};

TEST(SelectRowConverter, EachDisplayFormatGetsItsConverter)
{
    for (const FormatCase& f : formats)
        EXPECT_EQ(select_row_converter(f.bits, f.red, f.green, f.blue), f.fast) << f.name;
}

TEST(SelectRowConverter, FormatsWithoutAConverterGiveNull)
{
    struct Other {
        int bits;
        uint32_t red, green, blue;
    };
    // The count and all three masks must match together. The first entry shares its count and blue
    // mask with rgb565, and the last its count and red mask with xrgb8888, yet both must be
    // refused.
    const Other others[] = {
        {16, 0x7C00, 0x3E0, 0x1F},        // 5-5-5
        {16, 0x1F, 0x3E0, 0x7C00},        // 5-5-5, red low
        {15, 0x7C00, 0x3E0, 0x1F},
        {32, 0xFF000000, 0xFF0000, 0xFF00},
        {24, 0xF800, 0x7E0, 0x1F},        // 16-bit masks with a 24-bit count
        {8, 0xE0, 0x1C, 0x3},
        {32, 0xFF0000, 0xFF, 0xFF00},     // green and blue swapped
    };
    for (const Other& o : others)
        EXPECT_EQ(select_row_converter(o.bits, o.red, o.green, o.blue), nullptr) << o.bits << " " << std::hex << o.red;
}

// The 16-bit formats drop low bits without rounding: 3 for red and blue, 2 for green. In the first
// pixel green 4 and blue 8 are the smallest values that still give 1.
struct PixelCase {
    uint32_t source;
    std::vector<uint8_t> expected[6];  // in the order of formats[]
};

// Known pixels and the bytes each format stores for them (little-endian memory order).
const PixelCase pixels[] = {
    {0x00F80408,
     {{0x08, 0x04, 0xF8, 0x00}, {0xF8, 0x04, 0x08, 0x00}, {0x08, 0x04, 0xF8}, {0xF8, 0x04, 0x08},
      {0x21, 0xF8}, {0x3F, 0x08}}},  // 565: red 31, green 1, blue 1: 0xF821; red low: 0x083F
    {0x00FFFFFF,
     {{0xFF, 0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
      {0xFF, 0xFF}, {0xFF, 0xFF}}},
    {0x00000000, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0}, {0, 0}}},
    {0x00123456,
     {{0x56, 0x34, 0x12, 0x00}, {0x12, 0x34, 0x56, 0x00}, {0x56, 0x34, 0x12}, {0x12, 0x34, 0x56},
      {0xAA, 0x11}, {0xA2, 0x51}}},  // 565: red 2, green 13, blue 10: 0x11AA; red low: 0x51A2
};

TEST(RowConverters, KnownPixelsInEveryFormat)
{
    for (const PixelCase& p : pixels) {
        // Seven copies, so both the four-at-a-time part and the remainder are used.
        std::vector<uint32_t> row(7, p.source);
        for (size_t f = 0; f < 6; ++f) {
            const FormatCase& format = formats[f];
            for (RowConverter convert : {format.fast, format.plain}) {
                // No expected byte is 0xAB, so one the converter leaves unwritten shows up as a
                // difference.
                std::vector<uint8_t> out(row.size() * size_t(format.bytes_per_pixel), 0xAB);
                convert(row.data(), out.data(), int(row.size()));
                for (size_t i = 0; i < row.size(); ++i)
                    EXPECT_EQ(std::vector<uint8_t>(out.begin() + long(i) * format.bytes_per_pixel,
                                                   out.begin() + long(i + 1) * format.bytes_per_pixel),
                              p.expected[f])
                        << format.name << (convert == format.fast ? " fast" : " plain") << " pixel " << i
                        << " of 0x" << std::hex << p.source;
            }
        }
    }
}

TEST(RowConverters, SixteenBitFormatsGiveBackRgb565PixelsExactly)
{
    // Pictures widened from RGB565 with zero low bits come back unchanged.
    std::vector<uint32_t> row;
    std::vector<uint16_t> original;
    // The counter needs more than 16 bits, or it would wrap and the loop would not end. As an
    // example, 0x11AA widens to 0x103450; dropping the low bits gives red 2, green 13 and blue 10,
    // which is 0x11AA again.
    for (uint32_t v = 0; v < 65536; v += 7) {
        original.push_back(uint16_t(v));
        row.push_back(((v & 0xF800) << 8) | ((v & 0x07E0) << 5) | ((v & 0x001F) << 3));
    }
    std::vector<uint16_t> out(row.size());
    convert_row_rgb565(row.data(), out.data(), int(row.size()));
    EXPECT_EQ(out, original);
}

TEST(RowConverters, FastAndPlainAgreeOnRandomRowsOfOddLengths)
{
    std::mt19937 random(1234);
    for (const FormatCase& f : formats) {
        // Lengths below 4 use the remainder part alone, and 15, 16 and 17 lie around a multiple of
        // four; 0 must write nothing.
        for (int count : {0, 1, 2, 3, 5, 15, 16, 17, 63, 641}) {
            // The extra pixel keeps the source pointer valid for a count of 0.
            std::vector<uint32_t> row(size_t(count) + 1);
            for (uint32_t& p : row)
                p = random() & 0x00FFFFFF;
            // The destination starts one byte in, so unaligned stores are covered too.
            std::vector<uint8_t> fast(size_t(count) * size_t(f.bytes_per_pixel) + 8, 0x5A);
            std::vector<uint8_t> plain = fast;
            f.fast(row.data(), fast.data() + 1, count);
            f.plain(row.data(), plain.data() + 1, count);
            EXPECT_EQ(fast, plain) << f.name << " count " << count;  // the guard bytes stay untouched in both
            // Comparing the two buffers would miss an overrun that both converters share, so the
            // last guard byte is checked against its fill value as well.
            EXPECT_EQ(fast.back(), 0x5A) << f.name << " wrote past the row, count " << count;
        }
    }
}

}  // namespace
