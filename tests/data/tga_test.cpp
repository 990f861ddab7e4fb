// TGA pictures and maps as the program reads them, palette conversion and
// the 50% blend. Files are put together byte by byte here so that the
// readers' rules are checked independently of the writers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/program_state.h"
#include "common/bytes.h"
#include "common/scratch_dir.h"
#include "data/archive.h"
#include "data/blend.h"
#include "data/tga.h"
#include "formats/archive_write.h"
#include "formats/tga_write.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The defaults describe a plain true-colour picture of 2 x 2 pixels at 24 bits, so a test names
// only the fields it is about. The fields are wider here than in the file; header() cuts them to
// bytes.
struct Header {
    int id_length = 0;
    int map_type = 0;
    int type = 2;
    int map_first = 0;
    int map_length = 0;
    int map_bits = 0;
    int width = 2;
    int height = 2;
    int depth = 24;
    int descriptor = 0;
};

// Lays out the 18 header bytes in file order, two-byte fields with the low byte first: a width of
// 640 (0x0280) becomes 0x80, 0x02. The four zeros in the middle are the picture's origin, which no
// test here sets.
Bytes header(const Header& h)
{
    return {uint8_t(h.id_length), uint8_t(h.map_type), uint8_t(h.type), uint8_t(h.map_first),
            uint8_t(h.map_first >> 8), uint8_t(h.map_length), uint8_t(h.map_length >> 8), uint8_t(h.map_bits),
            0, 0, 0, 0,
            uint8_t(h.width), uint8_t(h.width >> 8), uint8_t(h.height), uint8_t(h.height >> 8),
            uint8_t(h.depth), uint8_t(h.descriptor)};
}

// Lets a test write a file as a sum of its parts in file order. The left side is taken by value,
// so appending leaves constants such as A and B as they were.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pixels as B, G, R file bytes.
const Bytes A = {10, 20, 30}, B = {40, 50, 60}, C = {70, 80, 90}, D = {100, 110, 120};

// The readers and convert_pal take the pixel layout from the global screen_params, so it is saved
// and put back around each test. Tests that set no layout count on finding 565 there, two bytes a
// pixel.
class Tga : public testing::Test {
protected:
    void SetUp() override { saved = screen_params; }
    void TearDown() override { screen_params = saved; }

    // Gives pixel values of the form 0x00RRGGBB, the same form rgb32() builds, so whole pictures
    // can be compared value by value.
    void use_32_bit_layout()
    {
        screen_params.pixel_bits = 32;
        screen_params.red_bits = screen_params.green_bits = screen_params.blue_bits = 8;
        screen_params.red_shift = 16;
        screen_params.green_shift = 8;
        screen_params.blue_shift = 0;
    }

    // Works out the expected value apart from the reader: A, with file bytes 10, 20, 30, gives
    // 0x1E140A.
    static uint32_t rgb32(const Bytes& bgr) { return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]; }

    // Needs the 32-bit layout set first, because the buffer has four bytes for each pixel. The
    // decoder's own result, 0 for success, goes out through the pointer.
    std::vector<uint32_t> read32(const Bytes& file, int w, int h, int* result)
    {
        // The filler's top byte is 0xDE while an rgb32() value has 0 there, so a pixel the reader
        // leaves out cannot pass for a right one.
        std::vector<uint32_t> out(size_t(w) * size_t(h), 0xDEADBEEF);
        *result = decode_tga_picture(file.data(), file.size(), out.data(), w, h);
        return out;
    }

    ScreenParams saved;
};

TEST_F(Tga, RefusesPicturesOfAnotherKind)
{
    // This is enough data for every case below at its own size and depth, so a refusal has to come
    // from the header and not from running out of bytes.
    Bytes pixels(640 * 480 * 3, 0);
    const struct {
        const char* name;
        Header h;
    } cases[] = {
        {"320x200 when 640x480 is asked", {.width = 320, .height = 200}},
        {"width differs", {.width = 639, .height = 480}},
        {"colour-mapped", {.map_type = 1, .type = 1, .map_length = 0, .width = 640, .height = 480}},
        {"black and white", {.type = 3, .width = 640, .height = 480}},
        {"8 bits a pixel", {.width = 640, .height = 480, .depth = 8}},
        {"15 bits a pixel", {.width = 640, .height = 480, .depth = 15}},
    };
    std::vector<uint16_t> out(640 * 480);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = header(c.h) + pixels;
        EXPECT_EQ(decode_tga_picture(file.data(), file.size(), out.data(), 640, 480), 1);
    }
    // The same pixels under a fitting header decode, which ties the refusals above to the header
    // fields.
    Bytes ok = header({.width = 640, .height = 480}) + pixels;
    EXPECT_EQ(decode_tga_picture(ok.data(), ok.size(), out.data(), 640, 480), 0);
    EXPECT_EQ(decode_tga_picture(ok.data(), 17, out.data(), 640, 480), 1);  // not even a header
}

TEST_F(Tga, FirstFileRowIsTheLastPictureRowWhateverTheDescriptor)
{
    // The file holds the row A B and then the row C D, and the picture must come out as C D, A B
    // under both descriptors.
    use_32_bit_layout();
    for (int descriptor : {0x00, 0x20}) {  // bit 5: top-left origin, not looked at
        SCOPED_TRACE(descriptor);
        int result = 1;
        auto out = read32(header({.width = 2, .height = 2, .descriptor = descriptor}) + A + B + C + D, 2, 2, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(out, (std::vector<uint32_t>{rgb32(C), rgb32(D), rgb32(A), rgb32(B)}));
    }
}

// In a packet byte the top bit marks a run and the low seven bits hold the count less one: 0x83 is
// a run of 4, 0x01 is two raw pixels. The run's fourth pixel belongs to the second file row, so
// the decoder has to carry the rest of a packet over the change of row.
TEST_F(Tga, RunPacketsCrossRowEnds)
{
    use_32_bit_layout();
    // Run of 4 A, raw C D: A A A / A C D read bottom row first.
    Bytes file = header({.type = 10, .width = 3, .height = 2}) + Bytes{0x83} + A + Bytes{0x01} + C + D;
    int result = 1;
    auto out = read32(file, 3, 2, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{rgb32(A), rgb32(C), rgb32(D), rgb32(A), rgb32(A), rgb32(A)}));
}

// The picture's size ends the decoding, not the packet's count. 0x04 announces five raw pixels but
// only three follow; that is still a success, because the third one fills the picture. In the last
// case the closing 0x00 announces a pixel that isn't there, and it must not be read.
TEST_F(Tga, PacketRunningPastTheLastPixelIsCut)
{
    use_32_bit_layout();
    const struct {
        const char* name;
        Bytes packets;
    } cases[] = {
        {"run of 128 for 3 pixels", Bytes{0xFF} + B},
        {"raw packet of 5 with 3 pixels in the file", Bytes{0x04} + B + B + B},
        {"more packets after the last pixel", Bytes{0x82} + B + Bytes{0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 1;
        auto out = read32(header({.type = 10, .width = 3, .height = 1}) + c.packets, 3, 1, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, std::vector<uint32_t>(3, rgb32(B)));
    }
}

TEST_F(Tga, DataEndingBeforeThePictureFails)
{
    // The default 2 x 2 picture needs 12 pixel bytes. The plain case has 11, the packet 0x81
    // covers two of the four pixels, and an ID of 200 bytes reaches past the 12 bytes that follow
    // the header.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"plain, one byte short", header({}) + A + B + C + Bytes{1, 2}},
        {"run packet without its pixel", header({.type = 10}) + Bytes{0x83}},
        {"run packet with half a pixel", header({.type = 10}) + Bytes{0x83, 1, 2}},
        {"raw packet cut", header({.type = 10}) + Bytes{0x03} + A + B},
        {"packets end early", header({.type = 10}) + Bytes{0x81} + A},
        {"ID field longer than the file", header({.id_length = 200}) + A + B + C + D},
    };
    // Only the result is checked; the test sets no rule for what a failed decode leaves in this
    // buffer.
    std::vector<uint16_t> out(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_tga_picture(c.file.data(), c.file.size(), out.data(), 2, 2), 1);
    }
}

TEST_F(Tga, PixelDataStartsAfterIdAndColourMapLengthInBytes)
{
    // The pixel is expected at byte 18 + 3 + 2 = 23. The map length is skipped even though the map
    // type is 0, and the filler values 9 and 7 would show up in the result if either part were not
    // stepped over.
    use_32_bit_layout();
    // The colour-map length field counts bytes here (true-colour files have none).
    Bytes file = header({.id_length = 3, .map_length = 2, .width = 1, .height = 1}) + Bytes{9, 9, 9, 7, 7} + D;
    int result = 1;
    auto out = read32(file, 1, 1, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(out[0], rgb32(D));
}

TEST_F(Tga, SourceDepthsAndLayouts)
{
    // One pixel, red 0xC8 green 0x64 blue 0x32, in each source depth; the
    // 16-bit source has only 5 bits a channel.
    const uint16_t w555 = (0xC8 >> 3) << 10 | (0x64 >> 3) << 5 | (0x32 >> 3);
    // The 16-bit pixel is 25 << 10 | 12 << 5 | 6 = 0x6586, stored low byte first. Setting its top
    // bit gives 0xE586, which must decode to the same colour.
    const struct {
        const char* name;
        int depth;
        Bytes pixel;
    } sources[] = {
        {"16", 16, {uint8_t(w555), uint8_t(w555 >> 8)}},
        {"16 with the top bit set", 16, {uint8_t(w555), uint8_t((w555 >> 8) | 0x80)}},
        {"24", 24, {0x32, 0x64, 0xC8}},
        {"32 (first byte ignored)", 32, {0xAB, 0x32, 0x64, 0xC8}},
    };
    // Five-bit channels go back to eight bits by a plain shift, with zeros below: green 0x64
    // becomes 12 and then 0x60, blue 0x32 becomes 6 and then 0x30. That is why 888 expects
    // 0xC86432 from the deep sources but 0xC86030 from the 16-bit one. In 555 the lost bits don't
    // matter, so both expected values are equal. The empty ScreenParams stands for 565.
    const struct {
        const char* name;
        ScreenParams layout;
        int bytes;
        uint32_t expect24, expect16;  // from the 24/32-bit and from the 16-bit source
    } layouts[] = {
        {"565", {}, 2, (0xC8 & 0xF8) << 8 | (0x64 & 0xFC) << 3 | 0x32 >> 3, (0xC8 & 0xF8) << 8 | (0x60 & 0xFC) << 3 | 0x30 >> 3},
        {"555 in 15 bits", {.red_bits = 5, .green_bits = 5, .blue_bits = 5, .red_shift = 10, .green_shift = 5, .blue_shift = 0, .pixel_bits = 15},
         2, 0xC8u >> 3 << 10 | 0x64u >> 3 << 5 | 0x32u >> 3, 0xC8u >> 3 << 10 | 0x64u >> 3 << 5 | 0x32u >> 3},
        {"888 in 3 bytes", {.red_bits = 8, .green_bits = 8, .blue_bits = 8, .red_shift = 16, .green_shift = 8, .blue_shift = 0, .pixel_bits = 24},
         3, 0xC86432, 0xC86030},
        {"888 blue high in 4 bytes", {.red_bits = 8, .green_bits = 8, .blue_bits = 8, .red_shift = 0, .green_shift = 8, .blue_shift = 24, .pixel_bits = 32},
         4, 0x320064C8, 0x300060C8},
    };
    for (const auto& l : layouts) {
        for (const auto& s : sources) {
            SCOPED_TRACE(std::string(l.name) + " from " + s.name);
            // The layout has to be in place before the decode, since the reader gets it from this
            // global and not as an argument.
            screen_params = l.layout;
            Bytes file = header({.width = 2, .height = 1, .depth = s.depth}) + s.pixel + s.pixel;
            // Two pixels of at most four bytes, and one guard byte behind them. With smaller
            // pixels the guard is the first byte after the second pixel.
            uint8_t out[8 + 1];
            std::memset(out, 0xEE, sizeof out);
            ASSERT_EQ(decode_tga_picture(file.data(), file.size(), out, 2, 1), 0);
            uint32_t expect = s.depth == 16 ? l.expect16 : l.expect24;
            for (int px = 0; px < 2; ++px) {
                // Puts the pixel together from its bytes, lowest first, so that one loop serves
                // pixels of 2, 3 and 4 bytes.
                uint32_t v = 0;
                for (int i = 0; i < l.bytes; ++i)
                    v |= uint32_t(out[px * l.bytes + i]) << (8 * i);
                EXPECT_EQ(v, expect) << "pixel " << px;
            }
            EXPECT_EQ(out[2 * l.bytes], 0xEE);  // nothing written beyond width x height pixels
        }
    }
}

TEST_F(Tga, LayoutTheReaderCannotWriteFails)
{
    // Only the screen's depth is changed. The file is a complete 2 x 2 picture, so the failure
    // must come from the layout.
    screen_params.pixel_bits = 8;
    Bytes file = header({}) + A + B + C + D;
    uint8_t out[16];
    EXPECT_EQ(decode_tga_picture(file.data(), file.size(), out, 2, 2), 1);
}

// A 256x256 map: the colour map, then the given index data.
Bytes map_file(int type, int entry_bits, const Bytes& indices, Header h = {})
{
    // The type, entry size, depth and map type set here win over whatever the caller put in h. A
    // map length of 0 and a width or height of 2, the Header defaults, count as not given and
    // become 256, so this helper cannot build a map that is 2 pixels wide or high.
    h.map_type = 1;
    h.type = type;
    h.map_length = h.map_length ? h.map_length : 256;
    h.map_bits = entry_bits;
    h.width = h.width == 2 ? 256 : h.width;
    h.height = h.height == 2 ? 256 : h.height;
    h.depth = 8;
    Bytes map;
    for (int i = 0; i < h.map_length; ++i) {
        // A 32-bit entry has its extra byte in front of blue, green and red. The values differ
        // from entry to entry and wrap at 256: entry 77 is 237, 77, 231, 178, and without the
        // extra byte 77, 231, 178.
        if (entry_bits == 32)
            map.push_back(uint8_t(0xA0 + i));
        map.push_back(uint8_t(i));
        map.push_back(uint8_t(i * 3));
        map.push_back(uint8_t(255 - i));
    }
    return header(h) + map + indices;
}

TEST_F(Tga, MapPaletteEntries)
{
    Bytes rows(65536, 0);
    // Both outputs have fixed sizes that the caller must provide, 65536 index bytes and 256
    // palette entries; decode_tga_map is given no lengths for them.
    std::vector<uint8_t> pixels(65536);
    uint32_t palette[256];
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        Bytes file = map_file(1, bits, rows);
        ASSERT_EQ(decode_tga_map(file.data(), file.size(), pixels.data(), palette), 0);
        for (int i : {0, 1, 77, 255}) {
            // The entry is compared as bytes in memory, so the check doesn't depend on the
            // processor's byte order. The palette array starts out unset, so the reader has to
            // write the 0 in front of a 24-bit entry itself.
            uint8_t e[4];
            std::memcpy(e, &palette[i], 4);
            // 24-bit entries move up a byte; 32-bit ones keep their file bytes.
            EXPECT_EQ(e[0], bits == 32 ? uint8_t(0xA0 + i) : 0) << i;
            EXPECT_EQ(e[1], uint8_t(i));
            EXPECT_EQ(e[2], uint8_t(i * 3));
            EXPECT_EQ(e[3], uint8_t(255 - i));
        }
    }
}

TEST_F(Tga, MapIndicesPlainAndRunLength)
{
    // Each row starts 7 higher than the one before. As 7 and 256 have no common factor, the 256
    // rows all start with different values, and a row put in the wrong place is noticed.
    Bytes plain(65536);
    for (size_t t = 0; t < plain.size(); ++t)
        plain[t] = uint8_t(t / 256 * 7 + t % 256);
    // Run-length: 300 x 5 (across the end of the first row), then raw bytes 1, 2, 3,
    // then runs of 9 up to the last pixel, and a packet too many that is never read.
    Bytes rle = {0xFF, 5, 0xFF, 5, 0xAB, 5, 0x02, 1, 2, 3};
    // The packets so far cover 128 + 128 + 44 = 300 pixels and 3 raw ones. The 65233 left over
    // take 509 full runs of 128 and a last run of 81, whose packet byte is 0xD0.
    size_t left = 65536 - 303;
    while (left) {
        size_t n = std::min<size_t>(left, 128);
        rle.push_back(uint8_t(0x80 | (n - 1)));
        rle.push_back(9);
        left -= n;
    }
    // A run packet without its index byte: reading it would run off the end of the file.
    rle.push_back(0x85);
    std::vector<uint8_t> pixels(65536);
    uint32_t palette[256];

    Bytes file1 = map_file(1, 24, plain, {.map_first = 5});  // the first index field is not looked at
    ASSERT_EQ(decode_tga_map(file1.data(), file1.size(), pixels.data(), palette), 0);
    // These are the corners of the first row, the start of the second, a pixel in the middle and
    // the last one. Pixel 40000 is file row 156, column 64, so it is looked up in row 99 of the
    // output.
    for (size_t t : {size_t(0), size_t(255), size_t(256), size_t(40000), size_t(65535)})
        EXPECT_EQ(pixels[(255 - t / 256) * 256 + t % 256], plain[t]) << t;

    Bytes file9 = map_file(9, 32, rle);
    ASSERT_EQ(decode_tga_map(file9.data(), file9.size(), pixels.data(), palette), 0);
    // File row 0 is output row 255. The second row begins at pixel 256, which puts pixel 299 at
    // column 43 of output row 254 and the raw bytes 1, 2, 3 at columns 44 to 46.
    EXPECT_EQ(pixels[255 * 256 + 0], 5);
    EXPECT_EQ(pixels[255 * 256 + 255], 5);
    EXPECT_EQ(pixels[254 * 256 + 43], 5);  // pixel 299
    EXPECT_EQ(pixels[254 * 256 + 44], 1);
    EXPECT_EQ(pixels[254 * 256 + 46], 3);
    EXPECT_EQ(pixels[254 * 256 + 47], 9);
    EXPECT_EQ(pixels[0 * 256 + 255], 9);
}

TEST_F(Tga, RefusesMapsOfAnotherKind)
{
    // The wrong-kind files carry a full set of 65536 indices, so they cannot fail for want of
    // data. The last three files have a fitting header and fail only by length: one index short, a
    // raw packet of 128 with two bytes behind it, and a colour map of 1023 bytes instead of 1024.
    Bytes rows(65536, 1);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"true-colour type", map_file(2, 24, rows)},
        {"255 wide", map_file(1, 24, rows, {.width = 255})},
        {"128 high", map_file(1, 24, rows, {.height = 128})},
        {"16-bit colour map", map_file(1, 16, rows)},
        {"128 colours", map_file(1, 24, rows, {.map_length = 128})},
        {"indices cut short", map_file(1, 24, Bytes(65535, 1))},
        {"run-length data cut short", map_file(9, 24, Bytes{0xFF, 1, 0x7F, 1, 2})},
        {"colour map cut short", [] { Bytes f = map_file(1, 32, {}); f.pop_back(); return f; }()},
    };
    std::vector<uint8_t> pixels(65536);
    uint32_t palette[256];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_tga_map(c.file.data(), c.file.size(), pixels.data(), palette), 1);
    }
}

TEST_F(Tga, ConvertPalReplacesEachEntryByItsPixelValue)
{
    // Entries as bytes: unused, blue, green, red.
    auto entry = [](uint8_t b, uint8_t g, uint8_t r) {
        // The first byte gets a non-zero value so that it would be seen if the conversion mixed it
        // into the pixel.
        uint8_t e[4] = {0x5A, b, g, r};
        uint32_t v;
        std::memcpy(&v, e, 4);
        return v;
    };
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = entry(uint8_t(i), uint8_t(i), uint8_t(i));
    palette[0] = entry(255, 255, 255);
    palette[1] = entry(8, 4, 8);
    // In 565 this is red 30 >> 3 = 3, green 20 >> 2 = 5 and blue 10 >> 3 = 1, so 3 << 11 | 5 << 5
    // | 1 = 0x18A1.
    palette[2] = entry(10, 20, 30);
    convert_pal(palette);
    EXPECT_EQ(palette[0], 0xFFFFu);
    EXPECT_EQ(palette[1], 0x0821u);
    EXPECT_EQ(palette[2], 0x18A1u);
    EXPECT_EQ(palette[128], 0x8410u);

    use_32_bit_layout();
    // The first conversion overwrote the palette in place, so an entry must be filled again before
    // it is converted for another layout. The others now go through a second time and their values
    // mean nothing.
    palette[3] = entry(10, 20, 30);
    convert_pal(palette);
    EXPECT_EQ(palette[3], 0x1E140Au);
}

TEST_F(Tga, ColourMapEntryConvertsThroughTheReader)
{
    // Joins the two steps: the byte order decode_tga_map leaves in an entry must be the one
    // convert_pal expects. Without an ID field the colour map starts right after the header, so
    // entry 7 is at byte 39.
    Bytes file = map_file(1, 24, Bytes(65536, 0));
    // Entry 7 gets the file bytes 10, 20, 30 (blue, green, red).
    size_t at = 18 + 7 * 3;
    file[at] = 10;
    file[at + 1] = 20;
    file[at + 2] = 30;
    std::vector<uint8_t> pixels(65536);
    uint32_t palette[256];
    ASSERT_EQ(decode_tga_map(file.data(), file.size(), pixels.data(), palette), 0);
    convert_pal(palette);
    EXPECT_EQ(palette[7], 0x18A1u);
}

TEST_F(Tga, ReadersTakeTheFileFromTheArchiveOrFromDisk)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    // Starts with no archive open, whatever ran before. test.dat and disk.tga are then written
    // with relative names into the scratch folder.
    archive_close();
    use_32_bit_layout();
    Bytes picture = header({.width = 2, .height = 2}) + A + B + C + D;
    Bytes map = map_file(1, 24, Bytes(65536, 4));
    // pic.tga and tex.tga exist only inside the archive and disk.tga only as a loose file, so each
    // successful read below shows which source was used. The names asked for differ in case from
    // the stored ones on purpose.
    ArchiveWriteResult r = archive_write({{"pic.tga", picture, true}, {"tex.tga", map, true}});
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(write_file("test.dat", r.bytes));
    ASSERT_TRUE(write_file("disk.tga", picture));
    ASSERT_EQ(archive_open("test.dat"), ARCHIVE_OK);

    std::vector<uint32_t> out(4);
    EXPECT_EQ(read_tga_picture("PIC.TGA", out.data(), 2, 2), 0);
    EXPECT_EQ(out, (std::vector<uint32_t>{rgb32(C), rgb32(D), rgb32(A), rgb32(B)}));
    // Cleared so that the read from disk cannot pass on the pixels left by the read from the
    // archive.
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(read_tga_picture("disk.tga", out.data(), 2, 2), 0);
    EXPECT_EQ(out[0], rgb32(C));
    // 4 x 1 has as many pixels as the stored 2 x 2, so the refusal has to come from comparing
    // width and height, not the amount of data.
    EXPECT_EQ(read_tga_picture("pic.tga", out.data(), 4, 1), 1);
    EXPECT_EQ(read_tga_picture("absent.tga", out.data(), 2, 2), 1);
    std::vector<uint8_t> pixels(65536);
    uint32_t palette[256];
    EXPECT_EQ(read_tga_map("absent.tga", pixels.data(), palette), 1);
    // This file is found, but it is a true-colour picture and no map.
    EXPECT_EQ(read_tga_map("pic.tga", pixels.data(), palette), 1);
    EXPECT_EQ(read_tga_map("Tex.tga", pixels.data(), palette), 0);
    EXPECT_EQ(pixels[12345], 4);
    archive_close();
}

TEST(Blend, AveragesEachChannelRoundingDown)
{
    // The expected values follow from clearing the lowest red and green bits (mask 0xF7DF) before
    // adding and halving; otherwise the shift would push them into the channel below. Blue has
    // nothing below it and keeps its bit: white with white gives 0xF7DF, with red 30, green 62 and
    // blue 31. The sum can need 17 bits, here 0x1EFBE.
    const struct {
        uint16_t a, b, expect;
    } cases[] = {
        {0xFFFF, 0x0000, 0x7BEF},
        {0xFFFF, 0xFFFF, 0xF7DF},
        {0x0000, 0x0000, 0x0000},
        {0xF800, 0xF800, 0xF000},  // red's lowest bit is lost
        {0x001F, 0x0001, 0x0010},  // blue (31 + 1) / 2
        {0x07E0, 0x0020, 0x03E0},  // green (62 + 0) / 2: both lowest bits cleared first
    };
    for (const auto& c : cases) {
        // The two colours change sides from pixel to pixel, so both orders must give the same
        // value. The last argument of the blend counts bytes: 8 for four pixels.
        uint16_t a[4] = {c.a, c.b, c.a, c.b}, b[4] = {c.b, c.a, c.b, c.a}, d[4], p[4];
        blend_average_565(d, a, b, 8);
        blend_average_565_plain(p, a, b, 8);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d[i], c.expect) << std::hex << c.a << " " << c.b;
            EXPECT_EQ(p[i], c.expect) << std::hex << c.a << " " << c.b;
        }
    }
}

// Every form this processor can run, not only the one blend_average_565 picks.
std::vector<BlendForm> usable_blend_forms()
{
    std::vector<BlendForm> forms;
    // A form without a usable function runs everywhere. The pointer is tested first because
    // calling an empty one would crash.
    for (const BlendForm& form : blend_average_565_forms())
        if (!form.usable || form.usable())
            forms.push_back(form);
    return forms;
}

TEST(Blend, EveryFormAgreesWithThePlainOneOnRandomPictures)
{
    // The fixed seed makes a failure repeatable. The generator runs on through all the cases, so
    // changing the lists of forms, sizes or starts also changes the pictures of the cases after
    // it.
    uint32_t seed = 5;
    auto rnd = [&] { return uint16_t(next_random(seed) >> 4); };
    const std::vector<BlendForm> forms = usable_blend_forms();
    ASSERT_FALSE(forms.empty());
    const uint32_t sizes[] = {2u, 6u, 8u, 12u, 16u, 20u, 28u, 32u, 36u, 60u, 62u, 64u, 66u, 68u, 94u,
                              96u, 100u, 126u, 128u, 130u, 1284u, 614400u};
    // Starts of destination, a and b in pixels from the vectors' (16-byte
    // aligned) beginnings: the same for all three, or each its own, so that
    // the fast forms' aligning head, odd-byte destinations relative to the
    // sources and their unaligned loads are all reached.
    const struct {
        size_t d, a, b;
    } starts[] = {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {15, 15, 15}, {0, 1, 2}, {5, 0, 9}, {16, 7, 3}};
    for (const BlendForm& form : forms) {
        for (uint32_t bytes : sizes) {
            for (const auto& start : starts) {
                SCOPED_TRACE(testing::Message() << form.name << " " << bytes << " bytes, starts " << start.d << " "
                                                << start.a << " " << start.b);
                // The largest start is 16, so at least 32 pixels remain behind the blended range.
                const size_t n = bytes / 2 + 48;  // room for the starts and a guard pixel
                std::vector<uint16_t> a(n), b(n);
                for (size_t i = 0; i < n; ++i) {
                    a[i] = rnd();
                    b[i] = rnd();
                }
                // Both destinations get the same filler, and comparing whole vectors then covers
                // the pixels before the start as well. The separate check of the guard pixel is
                // needed because two forms that overrun alike would still agree.
                std::vector<uint16_t> fast(n, 0x1234), plain(n, 0x1234);
                form.blend(fast.data() + start.d, a.data() + start.a, b.data() + start.b, bytes);
                blend_average_565_plain(plain.data() + start.d, a.data() + start.a, b.data() + start.b, bytes);
                EXPECT_EQ(fast, plain);  // the guard pixels after the count included
                EXPECT_EQ(fast[start.d + bytes / 2], 0x1234);

                // In place: the destination is one of the pictures.
                if (start.d != start.a || start.d != start.b)
                    continue;
                // Each source in turn is also the destination, while the other picture stays
                // untouched. The result must match the blend into a separate buffer, so a form may
                // not read a pixel again after writing it. Only the blended range is compared, as
                // random source pixels lie around it.
                std::vector<uint16_t> in_a = a, in_b = b;
                form.blend(in_a.data() + start.d, in_a.data() + start.d, b.data() + start.d, bytes);
                form.blend(in_b.data() + start.d, a.data() + start.d, in_b.data() + start.d, bytes);
                for (size_t i = start.d; i < start.d + bytes / 2; ++i) {
                    ASSERT_EQ(in_a[i], plain[i]) << i;
                    ASSERT_EQ(in_b[i], plain[i]) << i;
                }
            }
        }
    }
}

TEST(Blend, TheProgramsBlendIsTheChosenFormOverAWholePicture)
{
    constexpr uint32_t kBytes = 640 * 480 * 2;
    uint32_t seed = 9;
    std::vector<uint16_t> a(kBytes / 2), b(kBytes / 2), d(kBytes / 2), p(kBytes / 2);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = uint16_t(next_random(seed) >> 4);
        b[i] = uint16_t(next_random(seed) >> 4);
    }
    // Calls the function the program itself uses, on 614400 bytes, and not a form taken from the
    // list.
    blend_average_565(d.data(), a.data(), b.data(), kBytes);
    blend_average_565_plain(p.data(), a.data(), b.data(), kBytes);
    EXPECT_EQ(d, p);
}

}  // namespace

namespace {

TEST_F(Tga, DamagedFilesFailOrDecodeWithinTheirBuffers)
{
    // Written files with random header bytes, packet bytes and lengths: each
    // decode either fails or fills the asked picture; the sanitizer build
    // checks that no byte outside the file or the picture is touched.
    uint32_t seed = 99;
    auto rnd = [&] { return next_random(seed); };
    // Few distinct values (0, 60 and 120 here, four indices below) let neighbouring pixels repeat,
    // so the run-length files can hold runs as well as raw pixels.
    Bytes rgb(16 * 8 * 3);
    for (auto& v : rgb)
        v = uint8_t(rnd() % 3 * 60);
    Bytes indices(65536);
    for (auto& v : indices)
        v = uint8_t(rnd() % 4);
    Bytes palette(256 * 3, 5);
    std::vector<Bytes> files;
    // Six true-colour files and two mapped ones, so that damage starts from every depth and
    // packing the writers are asked for here.
    for (int depth : {16, 24, 32})
        for (bool rle : {false, true})
            files.push_back(tga_write_truecolor(rgb.data(), 16, 8, depth, rle));
    for (bool rle : {false, true})
        files.push_back(tga_write_mapped(indices.data(), 256, 256, palette.data(), 256, 32, rle));

    std::vector<uint32_t> picture(16 * 8);
    std::vector<uint8_t> pixels(65536);
    uint32_t pal[256];
    int decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes f = files[rnd() % files.size()];
        int damage = int(rnd() % 4);
        // Changes one to four bytes. Half of the hits are aimed at the 18 header bytes, which
        // random positions in a 65536-pixel map would almost never reach.
        for (int d = 0; d <= damage; ++d) {
            size_t at = rnd() % 2 ? rnd() % 18 : rnd() % f.size();
            f[at] = uint8_t(rnd());
        }
        // The cut comes after the damage, because the positions above are taken modulo the size
        // and a file cut to 0 bytes would make that a division by zero. The + 1 allows both an
        // empty and an uncut file.
        if (rnd() % 2)
            f.resize(rnd() % (f.size() + 1));
        // Exactly sized copies, so that any read past the end is caught.
        auto exact = std::make_unique<uint8_t[]>(f.size());  // a valid pointer even for 0 bytes
        std::copy(f.begin(), f.end(), exact.get());
        // Every file goes to both readers whatever its kind, so each also meets files meant for
        // the other.
        decoded += decode_tga_picture(exact.get(), f.size(), picture.data(), 16, 8) == 0;
        decoded += decode_tga_map(exact.get(), f.size(), pixels.data(), pal) == 0;
    }
    EXPECT_GT(decoded, 0);  // some damage leaves a readable file
}

}  // namespace
