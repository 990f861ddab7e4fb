// Frame hashes and the contact sheet.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_dir.h"
#include "platform/capture_progress.h"
#include "platform/contact_sheet.h"
#include "platform/frame_hashes.h"

namespace {

// Equal pictures must give equal hashes even from separate buffers, so the hash depends on pixel
// values and not on addresses.
TEST(FrameHashes, ChangeWithOnePixelAndFormatAsALine)
{
    std::vector<uint32_t> a(640 * 480, 0x102030), b = a;
    EXPECT_EQ(frame_hash(a.data(), a.size()), frame_hash(b.data(), b.size()));
    b[640 * 479 + 639] ^= 1;  // the last pixel counts too
    EXPECT_NE(frame_hash(a.data(), a.size()), frame_hash(b.data(), b.size()));

    char line[128];
    // The line holds a frame index padded to six digits, the time to four decimals, the part name
    // and sixteen lowercase hex digits, closed by a newline.
    format_hash_line(line, sizeof line, 120, 2.0, "start", 0x9f3a0c2b5d4e6f70ull);
    EXPECT_STREQ(line, "000120 2.0000 start 9f3a0c2b5d4e6f70\n");
    // A null part name prints as a dash, which keeps four fields on the line; 0.1166666 rounds to
    // 0.1167.
    format_hash_line(line, sizeof line, 7, 0.1166666, nullptr, 0x1ull);
    EXPECT_STREQ(line, "000007 0.1167 - 0000000000000001\n");
}

TEST(ContactSheet, TilesAreShrunkPicturesInRowsWithLabels)
{
    const int w = 64, h = 48;
    ContactSheet sheet;
    // Three tiles per row, shrunk by 4: a 64 by 48 picture becomes 16 by 12. With gaps of 4 and a
    // label strip of 18, the sheet is 64 wide and 72 high.
    contact_sheet_start(sheet, w, h, 3, 4);
    std::vector<uint32_t> red(w * h, 0xFF0000), blue(w * h, 0x0000FF);
    for (int i = 0; i < 4; ++i)
        contact_sheet_add(sheet, i % 2 ? blue.data() : red.data(), w, h, "ray", i * 2.0);
    EXPECT_EQ(sheet.tiles, 4);
    const int sw = contact_sheet_width(sheet), sh = contact_sheet_height(sheet);
    EXPECT_EQ(sw, 3 * (16 + 4) + 4);
    EXPECT_EQ(sh, 2 * (12 + 18 + 4) + 4);  // four tiles need two rows
    // The sheet stores three bytes per pixel, row by row, red first, so index 0 reads red and
    // index 2 blue.
    auto pixel = [&](int x, int y) { return &sheet.rgb[(size_t(y) * sw + size_t(x)) * 3]; };
    // Centre of the first tile is red, of the second blue, of the fourth (first of the second row) blue.
    EXPECT_EQ(pixel(4 + 8, 4 + 6)[0], 255);
    EXPECT_EQ(pixel(4 + 20 + 8, 4 + 6)[2], 255);
    EXPECT_EQ(pixel(4 + 8, 4 + 34 + 6)[2], 255);
    // Some label ink under the first tile.
    int ink = 0;
    // The label strip covers rows 16 to 33, straight below the tile.
    for (int y = 4 + 12; y < 4 + 12 + 18; ++y)
        for (int x = 4; x < 4 + 16; ++x)
            ink += pixel(x, y)[0] > 100;
    EXPECT_GT(ink, 0);

    ScratchDir dir;
    std::string error;
    EXPECT_TRUE(contact_sheet_write(sheet, (dir.path + "/sheet.png").c_str(), error)) << error;
    EXPECT_FALSE(contact_sheet_write(sheet, "/nonexistent-dir/sheet.png", error));
    // A sheet that was started but got no tiles is refused, even though the directory exists.
    ContactSheet empty;
    contact_sheet_start(empty, w, h);
    EXPECT_FALSE(contact_sheet_write(empty, (dir.path + "/empty.png").c_str(), error));
}

}  // namespace

namespace {

TEST(CaptureProgress, BarTimeAndSpeedFitTheLine)
{
    // Speed is show time over wall time, 100 / 50 = 2, so the remaining 300 show seconds need 150
    // real ones, printed as 2:30. The frame rate uses wall time: 6000 / 50 = 120.
    CaptureProgress p;
    p.show_s = 100;
    p.total_s = 400;
    p.wall_s = 50;      // twice real time
    p.frames = 6000;    // 120 fps
    p.part = "ray";
    char line[256];
    const int n = format_capture_progress(line, sizeof line, p, 80);
    EXPECT_EQ(n, 80) << line;
    EXPECT_NE(std::strstr(line, "ray"), nullptr);
    EXPECT_NE(std::strstr(line, " 100.0 / 400.0 s"), nullptr) << line;
    EXPECT_NE(std::strstr(line, " 120 fps"), nullptr) << line;
    EXPECT_NE(std::strstr(line, "2:30 left"), nullptr) << line;  // 300 show s at 2x
    const char* bar = std::strchr(line, '[');
    const char* end = std::strchr(line, ']');
    // Both brackets must be found before counting, since std::count would otherwise walk from a
    // null pointer.
    ASSERT_TRUE(bar && end);
    const long hashes = std::count(bar, end, '#'), dots = std::count(bar, end, '.');
    // A bar of whole characters can only come near 100 / 400, hence the tolerance.
    EXPECT_NEAR(double(hashes) / double(hashes + dots), 0.25, 0.05);

    p.total_s = 0;  // unknown total: no bar, no estimate
    format_capture_progress(line, sizeof line, p, 80);
    EXPECT_EQ(std::strchr(line, '['), nullptr);
    EXPECT_EQ(std::strstr(line, "left"), nullptr);
}

}  // namespace
