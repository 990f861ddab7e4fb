// The screenshot file: size, header, row order and colours in each layout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "common/scratch_dir.h"
#include "data/screenshot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// screen_params is program-wide and the tests overwrite it, so the fixture keeps a copy and puts
// it back for whichever test runs next.
class Screenshot : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the assertion, because TearDown runs even when SetUp fails and would
        // otherwise restore an unset value.
        saved = screen_params;
        ASSERT_FALSE(dir.path.empty());
    }
    void TearDown() override { screen_params = saved; }

    // The file's pixel (x, y) counted from the file's first row, as B, G, R.
    static Bytes file_pixel(const Bytes& file, int x, int file_row, int width)
    {
        // 18 header bytes, then rows of 3-byte pixels without padding. Pixel (639, 479) at width
        // 640 is at 18 + (306560 + 639) * 3 = 921615, the last three bytes of a 921618-byte file.
        size_t at = 18 + (size_t(file_row) * size_t(width) + size_t(x)) * 3;
        return Bytes(file.begin() + long(at), file.begin() + long(at) + 3);
    }

    ScreenParams saved;
    ScratchDir dir;
};

TEST_F(Screenshot, Rgb565PictureFileLayout)
{
    // This test sets no layout of its own and relies on the starting screen_params being 640 by
    // 480 in 5-6-5 format.
    std::vector<uint16_t> picture(640 * 480, 0);
    picture[479 * 640 + 0] = 0xF800;  // bottom-left: pure red
    picture[479 * 640 + 1] = 0xFFFF;
    picture[479 * 640 + 2] = 0x07E0;
    picture[0 * 640 + 639] = 0x001F;  // top-right: pure blue
    write_tga_screenshot(picture.data(), "tarvok00.tga");
    Bytes file = read_file("tarvok00.tga");
    ASSERT_EQ(file.size(), 921618u);
    // Type 2 is an uncompressed true-colour picture. Width and height are stored low byte first:
    // 0x0280 is 640 and 0x01E0 is 480. 24 is the bits per pixel.
    const Bytes header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0xE0, 0x01, 24, 0};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 18), header);
    // The first row of the file is the bottom row of the screen.
    EXPECT_EQ(file_pixel(file, 0, 0, 640), (Bytes{0, 0, 248}));
    // Channels are only shifted up: 31 << 3 is 248 and 63 << 2 is 252, so white does not reach
    // 255.
    EXPECT_EQ(file_pixel(file, 1, 0, 640), (Bytes{248, 252, 248}));  // no bit replication
    EXPECT_EQ(file_pixel(file, 2, 0, 640), (Bytes{0, 252, 0}));
    EXPECT_EQ(file_pixel(file, 639, 479, 640), (Bytes{248, 0, 0}));
    EXPECT_EQ(file_pixel(file, 3, 0, 640), (Bytes{0, 0, 0}));
}

TEST_F(Screenshot, ThirtyTwoBitLayoutKeepsEachChannel)
{
    screen_params.pixel_bits = 32;
    screen_params.red_bits = screen_params.green_bits = screen_params.blue_bits = 8;
    screen_params.red_shift = 16;
    screen_params.green_shift = 8;
    screen_params.blue_shift = 0;
    screen_params.screen_width = 4;
    screen_params.screen_height = 2;
    screen_params.screen_pitch = 4 * 4 + 8;  // rows with padding at the end
    // Each row is 24 bytes, 16 of pixels and 8 of padding. The 0xEE fill would show up in the file
    // if padding were taken for pixels.
    std::vector<uint8_t> picture(size_t(screen_params.screen_pitch) * 2, 0xEE);
    const uint32_t top[4] = {0x00123456, 0x00FFFFFF, 0x00010203, 0x00808080};
    const uint32_t bottom[4] = {0x00ABCDEF, 0, 0x00FE0000, 0x000000FE};
    std::memcpy(&picture[0], top, sizeof top);
    // The second row starts at the pitch, byte 24, not right after the first row's 16 bytes of
    // pixels.
    std::memcpy(&picture[size_t(screen_params.screen_pitch)], bottom, sizeof bottom);
    write_tga_screenshot(picture.data(), "shot.tga");
    Bytes file = read_file("shot.tga");
    ASSERT_EQ(file.size(), 18u + 4 * 2 * 3);
    EXPECT_EQ(file[12], 4);
    EXPECT_EQ(file[14], 2);
    // 0x00ABCDEF has red 0xAB, green 0xCD and blue 0xEF, and the file stores blue first.
    EXPECT_EQ(file_pixel(file, 0, 0, 4), (Bytes{0xEF, 0xCD, 0xAB}));
    EXPECT_EQ(file_pixel(file, 2, 0, 4), (Bytes{0x00, 0x00, 0xFE}));
    EXPECT_EQ(file_pixel(file, 0, 1, 4), (Bytes{0x56, 0x34, 0x12}));
    EXPECT_EQ(file_pixel(file, 1, 1, 4), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(file_pixel(file, 2, 1, 4), (Bytes{0x03, 0x02, 0x01}));
}

TEST_F(Screenshot, TwentyFourBitAndFifteenBitLayouts)
{
    screen_params.screen_width = 2;
    screen_params.screen_height = 1;
    // Two 3-byte pixels fill only 6 of the 8 bytes in a row; the same pitch also holds the 15-bit
    // row below.
    screen_params.screen_pitch = 8;

    screen_params.pixel_bits = 24;
    screen_params.red_bits = screen_params.green_bits = screen_params.blue_bits = 8;
    screen_params.red_shift = 0;  // R in the low byte
    screen_params.green_shift = 8;
    screen_params.blue_shift = 16;
    // With red in the low byte the picture's byte order is the reverse of the file's, so 11 22 33
    // must come out as 33 22 11.
    const uint8_t p24[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0};
    write_tga_screenshot(p24, "s24.tga");
    Bytes f24 = read_file("s24.tga");
    ASSERT_EQ(f24.size(), 18u + 6);
    EXPECT_EQ(file_pixel(f24, 0, 0, 2), (Bytes{0x33, 0x22, 0x11}));
    EXPECT_EQ(file_pixel(f24, 1, 0, 2), (Bytes{0x66, 0x55, 0x44}));

    screen_params.pixel_bits = 15;
    screen_params.red_bits = screen_params.green_bits = screen_params.blue_bits = 5;
    screen_params.red_shift = 10;
    screen_params.green_shift = 5;
    screen_params.blue_shift = 0;
    // 0x7C00 sets only the five red bits. 0x03FF sets all green and blue bits, and 31 << 3 gives
    // 248 for both.
    const uint16_t p15[4] = {0x7C00, 0x03FF, 0, 0};
    write_tga_screenshot(p15, "s15.tga");
    Bytes f15 = read_file("s15.tga");
    ASSERT_EQ(f15.size(), 18u + 6);
    EXPECT_EQ(file_pixel(f15, 0, 0, 2), (Bytes{0, 0, 248}));
    EXPECT_EQ(file_pixel(f15, 1, 0, 2), (Bytes{248, 248, 0}));
}

TEST_F(Screenshot, WritesNothingForAnUnknownLayoutOrAnUncreatableFile)
{
    std::vector<uint16_t> picture(640 * 480, 0x1234);
    screen_params.pixel_bits = 8;
    write_tga_screenshot(picture.data(), "none.tga");
    EXPECT_FALSE(file_exists("none.tga"));
    // The valid layout is put back, so the second call can fail only because the folder is
    // missing, and that folder must not be created.
    screen_params = saved;
    write_tga_screenshot(picture.data(), "no_such_dir/shot.tga");
    EXPECT_FALSE(file_exists("no_such_dir"));
}

}  // namespace
