/*
 * Checks the conversion of 16-bit 5-6-5 pixels to 32-bit ones, where a fast routine must give the
 * same result as a plain one. A small table fixes the right values first; after that the plain
 * routine serves as the reference for all 65536 pixel values and for many lengths and offsets.
 * Buffers are prefilled with a marker and written from their second element, so a stray write on
 * either side shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/widen.h"

namespace {

TEST(Widen, ChannelsLandHighInTheirBytes)
{
    struct Case {
        uint16_t p;
        uint32_t wide;
    };
    // Channels move to the top of their bytes and the low bits stay 0, so full white is F8FCF8 and
    // not FFFFFF. 0x0821 has 1 in each channel: 1 x 8, 1 x 4 and 1 x 8 give 080408.
    const Case cases[] = {
        {0x0000, 0x000000}, {0xFFFF, 0xF8FCF8}, {0xF800, 0xF80000}, {0x07E0, 0x00FC00},
        {0x001F, 0x0000F8}, {0x0821, 0x080408}, {0x8410, 0x808080},
    };
    for (const Case& c : cases) {
        uint32_t plain = 0, fast = 0;
        widen_565_to_xrgb_plain(&c.p, &plain, 1);
        widen_565_to_xrgb(&c.p, &fast, 1);
        EXPECT_EQ(plain, c.wide) << std::hex << c.p;
        EXPECT_EQ(fast, c.wide) << std::hex << c.p;
    }
}

TEST(Widen, FastMatchesPlainForEveryPixelValue)
{
    std::vector<uint16_t> source(65536);
    // The factor is odd, so modulo 65536 no two values of i give the same pixel. For i = 2 the
    // product 81006 wraps to 15470.
    for (uint32_t i = 0; i < 65536; ++i)
        source[i] = uint16_t(i * 40503u);  // every value once, in a scrambled order
    std::vector<uint32_t> plain(65536), fast(65536);
    widen_565_to_xrgb_plain(source.data(), plain.data(), source.size());
    widen_565_to_xrgb(source.data(), fast.data(), source.size());
    EXPECT_EQ(plain, fast);
}

TEST(Widen, FastHandlesAnyLengthAndAlignmentWithoutWritingPastTheEnd)
{
    std::vector<uint16_t> source(64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint16_t(0x9E37u * (i + 1));
    // Each step of start moves the source by two bytes. The loop includes a count of 0, which must
    // write nothing.
    for (size_t start = 0; start < 3; ++start) {
        for (size_t count = 0; count + start <= 40; ++count) {
            SCOPED_TRACE(testing::Message() << "start " << start << " count " << count);
            // Output fills elements 1 to count, at most 40, so element count + 1 always exists.
            // The marker has a nonzero top byte, unlike the widened values in the table above.
            std::vector<uint32_t> plain(48, 0xDEADBEEF), fast(48, 0xDEADBEEF);
            widen_565_to_xrgb_plain(source.data() + start, plain.data() + 1, count);
            widen_565_to_xrgb(source.data() + start, fast.data() + 1, count);
            EXPECT_EQ(plain, fast);
            // Comparing the two buffers would miss a stray write that both routines make alike, so
            // the markers are checked directly.
            EXPECT_EQ(fast[0], 0xDEADBEEF);
            EXPECT_EQ(fast[count + 1], 0xDEADBEEF);
        }
    }
}

// present_frame's one pass: the copy is the picture, the widening is the
// plain one, whatever the length and alignment, and nothing is written past
// either end.
TEST(Widen, CopyAndWidenMatchesACopyAndThePlainWidening)
{
    std::vector<uint16_t> source(80);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint16_t(0x9E37u * (i + 1));
    for (size_t start = 0; start < 3; ++start) {
        for (size_t count = 0; count + start <= 70; ++count) {
            SCOPED_TRACE(testing::Message() << "start " << start << " count " << count);
            // Starting at element 1 puts the copy two bytes and the widened pixels four bytes past
            // the start of their buffers, so the two outputs are offset differently.
            std::vector<uint16_t> copy_plain(80, 0xBEEF), copy_fast(80, 0xBEEF);
            std::vector<uint32_t> plain(80, 0xDEADBEEF), fast(80, 0xDEADBEEF);
            copy_and_widen_565_plain(source.data() + start, copy_plain.data() + 1, plain.data() + 1, count);
            copy_and_widen_565(source.data() + start, copy_fast.data() + 1, fast.data() + 1, count);
            EXPECT_EQ(copy_fast, copy_plain);
            EXPECT_EQ(fast, plain);
            // Compares with the source itself, which catches a copying mistake shared by both
            // routines.
            EXPECT_TRUE(std::equal(source.begin() + long(start), source.begin() + long(start + count),
                                   copy_fast.begin() + 1));
            EXPECT_EQ(copy_fast[count + 1], 0xBEEF);
            EXPECT_EQ(fast[count + 1], 0xDEADBEEF);
        }
    }
}

}  // namespace
