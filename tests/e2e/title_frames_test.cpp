// The title part as it is presented: two white frames, then the title picture.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

#include "data/archive.h"
#include "data/tga.h"
#include "e2e/run_program.h"

namespace {

// The picture as 0x00RRGGBB, or empty when it cannot be read.
std::vector<uint32_t> read_png(const std::string& path, int& width, int& height)
{
    png_image image{};
    // libpng checks this field when the reading begins, so it has to be set first; the {} above
    // clears the rest.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. libpng then converts to three bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    // Set on success alone; after a failure the caller keeps its own values.
    width = int(image.width);
    height = int(image.height);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return pixels;
}

TEST(TitleFrames, TwoWhiteFramesThenTheTitlePicture)
{
    std::string dir = make_scratch_dir();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat"));
    ProgramRun r = run_program(TARVOK_BIN,
                               {"--headless", "--fps", "10", "--part", "title", "--dump-frames", dir + "/frames",
                                "--press", "esc@0.5"},
                               dir, 120);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;

    // The title picture as the show reads it, widened the way presenting does.
    int opened = archive_open(TARVOK_DAT);
    // Another test in the same process may have opened the archive already, which serves as well.
    ASSERT_TRUE(opened == ARCHIVE_OK || opened == ARCHIVE_ALREADY_OPEN);
    std::vector<uint16_t> title(640 * 480);
    ASSERT_EQ(read_tga_picture("title.tga", title.data(), 640, 480), 0);

    // Escape comes at 0.5 s, about five frames at 10 per second, so the first four are there to
    // compare.
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        char name[64];
        std::snprintf(name, sizeof name, "/frames/frame%06d.png", n);
        int width = 0, height = 0;
        std::vector<uint32_t> frame = read_png(dir + name, width, height);
        // Also stops on an unreadable frame, whose width is still 0.
        ASSERT_EQ(width, 640);
        ASSERT_EQ(height, 480);
        size_t differ = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            uint32_t p = title[i];
            // Shifts 5, 6 and 5 bits to the top of their bytes and leaves the low bits zero.
            // White, 0xFFFF, thus becomes 0xF8FCF8, not 0xFFFFFF.
            uint32_t expected = n < 2 ? 0xF8FCF8u : ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x001F) << 3);
            differ += frame[i] != expected;
        }
        EXPECT_EQ(differ, 0u);
    }
    remove_tree(dir);
}

}  // namespace
