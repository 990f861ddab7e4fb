#include <gtest/gtest.h>

#include "cp437_font.inc"

namespace {

int ink(unsigned char c)
{
    int count = 0;
    for (unsigned char row : cp437_font[c])
        count += __builtin_popcount(row);
    return count;
}

TEST(Cp437Font, BlanksHaveNoInk)
{
    EXPECT_EQ(ink(0x00), 0);
    EXPECT_EQ(ink(' '), 0);
    EXPECT_EQ(ink(0xFF), 0);  // no-break space
}

TEST(Cp437Font, LettersAccentsGreekAndBoxesHaveInk)
{
    const unsigned char inked[] = {'A', 'g', '0', '%', 0x82 /* e acute */, 0xA4 /* n tilde */, 0xE0 /* alpha */,
                                   0xE1 /* sharp s */, 0x01 /* smiley */, 0xB0 /* light shade */};
    for (unsigned char c : inked)
        EXPECT_GT(ink(c), 4) << std::hex << int(c);
}

TEST(Cp437Font, AccentSitsAboveTheLetter)
{
    // 'e' and e acute (0x82) share their lower rows; the accent adds ink above.
    int top_e = 16, top_acute = 16;
    for (int row = 15; row >= 0; --row) {
        if (cp437_font[int('e')][row])
            top_e = row;
        if (cp437_font[0x82][row])
            top_acute = row;
    }
    EXPECT_LT(top_acute, top_e);
}

TEST(Cp437Font, BoxDrawingLinesReachTheCellEdges)
{
    // Horizontal line (0xC4): a full row of ink from left to right edge.
    bool full_row = false;
    for (unsigned char row : cp437_font[0xC4])
        full_row = full_row || row == 0xFF;
    EXPECT_TRUE(full_row);
    // Vertical line (0xB3) and the cross (0xC5) have ink in the top and bottom rows, so rows join.
    for (int c : {0xB3, 0xC5, 0xBA}) {
        EXPECT_NE(cp437_font[c][0], 0) << std::hex << int(c);
        EXPECT_NE(cp437_font[c][15], 0) << std::hex << int(c);
    }
    // The full block (0xDB) fills the cell.
    EXPECT_EQ(ink(0xDB), 8 * 16);
    // The lower half block (0xDC) has ink below the middle only.
    EXPECT_EQ(cp437_font[0xDC][0], 0);
    EXPECT_EQ(cp437_font[0xDC][15], 0xFF);
}

}  // namespace
