#include "data/tga.h"

#include <cstdlib>
#include <cstring>

#include "base/program_state.h"
#include "data/archive.h"

namespace {

constexpr size_t kHeaderSize = 18;

struct TgaHeader {
    uint32_t id_length;
    uint32_t color_map_type;
    uint32_t image_type;
    uint32_t map_first;
    uint32_t map_length;
    uint32_t map_entry_bits;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
};

uint32_t u16_at(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

bool parse_header(const uint8_t* file, size_t size, TgaHeader* h)
{
    if (!file || size < kHeaderSize)
        return false;
    h->id_length = file[0];
    h->color_map_type = file[1];
    h->image_type = file[2];
    h->map_first = u16_at(file + 3);
    h->map_length = u16_at(file + 5);
    h->map_entry_bits = file[7];
    h->width = u16_at(file + 12);
    h->height = u16_at(file + 14);
    h->depth = file[16];
    // The descriptor (byte 17) is never looked at: every picture is taken to
    // be stored bottom row first, so a top-left one reads upside down.
    return true;
}

bool channel_ok(int bits, int shift)
{
    return bits >= 0 && bits <= 8 && shift >= 0 && shift + bits <= 32;
}

// Bytes of one stored pixel in the current layout, or 0 for a layout the
// readers cannot write.
int layout_bytes()
{
    const ScreenParams& s = screen_params;
    if (!channel_ok(s.red_bits, s.red_shift) || !channel_ok(s.green_bits, s.green_shift) ||
        !channel_ok(s.blue_bits, s.blue_shift))
        return 0;
    switch (s.pixel_bits) {
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

void store_pixel(uint8_t* p, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// One source pixel of a true-colour file as a pixel value of the layout.
uint32_t source_pixel(const uint8_t* p, uint32_t depth)
{
    switch (depth) {
    case 16: {
        uint32_t w = u16_at(p);  // 5-5-5, top bit ignored
        return encode_pixel((w & 31) << 3, ((w >> 5) & 31) << 3, ((w >> 10) & 31) << 3);
    }
    case 24:
        return encode_pixel(p[0], p[1], p[2]);
    default:
        return encode_pixel(p[1], p[2], p[3]);  // byte 0 ignored
    }
}

// Hands every source element (pixel or index) of a count-element picture to
// store(t, element) in file order, plain (rle false) or run-length packed.
// A packet running past the last element is cut there. False when the data
// ends before the picture does.
template <class Store>
bool walk_elements(const uint8_t* data, size_t avail, bool rle, size_t bpp, size_t count, Store store)
{
    if (!rle) {
        if (count * bpp > avail)
            return false;
        for (size_t t = 0; t < count; ++t)
            store(t, data + t * bpp);
        return true;
    }
    size_t pos = 0;
    size_t t = 0;
    while (t < count) {
        if (pos >= avail)
            return false;
        uint32_t h = data[pos++];
        size_t n = (h & 0x7F) + 1;
        if (h & 0x80) {
            if (bpp > avail - pos)
                return false;
            const uint8_t* element = data + pos;
            pos += bpp;
            for (size_t k = 0; k < n && t < count; ++k)
                store(t++, element);
        } else {
            for (size_t k = 0; k < n && t < count; ++k) {
                if (bpp > avail - pos)
                    return false;
                store(t++, data + pos);
                pos += bpp;
            }
        }
    }
    return true;
}

}  // namespace

int read_tga_picture(const char* name, void* destination, int width, int height)
{
    uint8_t* file = archive_extract(name);
    if (!file)
        return 1;
    int result = decode_tga_picture(file, archive_file_size(name), destination, width, height);
    std::free(file);
    return result;
}

int read_tga_map(const char* name, uint8_t* pixels, uint32_t* palette)
{
    uint8_t* file = archive_extract(name);
    if (!file)
        return 1;
    int result = decode_tga_map(file, archive_file_size(name), pixels, palette);
    std::free(file);
    return result;
}

int decode_tga_picture(const uint8_t* file, size_t size, void* destination, int width, int height)
{
    TgaHeader h;
    if (!parse_header(file, size, &h))
        return 1;
    if (h.image_type != 2 && h.image_type != 10)
        return 1;
    if (width <= 0 || height <= 0 || h.width != uint32_t(width) || h.height != uint32_t(height))
        return 1;
    if (h.depth != 16 && h.depth != 24 && h.depth != 32)
        return 1;
    int out_bytes = layout_bytes();
    if (out_bytes == 0)
        return 1;
    // The colour-map length field is taken as a byte count here; true-colour
    // pictures have no colour map, so it is 0 in every file the show reads.
    size_t start = kHeaderSize + h.id_length + h.map_length;
    if (start > size)
        return 1;

    auto* out = static_cast<uint8_t*>(destination);
    size_t w = size_t(width);
    size_t rows = size_t(height);
    auto store = [&](size_t t, const uint8_t* src) {
        size_t y = rows - 1 - t / w;  // the first file row is the last picture row
        size_t x = t % w;
        store_pixel(out + (y * w + x) * size_t(out_bytes), source_pixel(src, h.depth), out_bytes);
    };
    bool ok = walk_elements(file + start, size - start, h.image_type == 10, h.depth / 8, w * rows, store);
    return ok ? 0 : 1;
}

int decode_tga_map(const uint8_t* file, size_t size, uint8_t* pixels, uint32_t* palette)
{
    TgaHeader h;
    if (!parse_header(file, size, &h))
        return 1;
    if (h.image_type != 1 && h.image_type != 9)
        return 1;
    if (h.width != 256 || h.height != 256 || h.map_length != 256)
        return 1;
    if (h.map_entry_bits != 24 && h.map_entry_bits != 32)
        return 1;
    size_t entry_bytes = h.map_entry_bits / 8;
    size_t map_start = kHeaderSize + h.id_length;
    size_t index_start = map_start + 256 * entry_bytes;
    if (index_start > size)
        return 1;

    for (size_t i = 0; i < 256; ++i) {
        uint8_t bytes[4] = {0, 0, 0, 0};
        std::memcpy(bytes, file + map_start + i * entry_bytes, entry_bytes);
        // A 24-bit entry B, G, R moves up one byte: unused, B, G, R.
        if (entry_bytes == 3) {
            bytes[3] = bytes[2];
            bytes[2] = bytes[1];
            bytes[1] = bytes[0];
            bytes[0] = 0;
        }
        std::memcpy(&palette[i], bytes, 4);
    }

    auto store = [&](size_t t, const uint8_t* src) {
        size_t y = 255 - t / 256;
        pixels[y * 256 + t % 256] = *src;
    };
    bool ok = walk_elements(file + index_start, size - index_start, h.image_type == 9, 1, 256 * 256, store);
    return ok ? 0 : 1;
}

uint32_t encode_pixel(uint32_t blue, uint32_t green, uint32_t red)
{
    const ScreenParams& s = screen_params;
    auto field = [](uint32_t v, int bits, int shift) -> uint32_t {
        if (!channel_ok(bits, shift) || bits == 0)
            return 0;
        return ((v & 0xFF) >> (8 - bits)) << shift;
    };
    return field(blue, s.blue_bits, s.blue_shift) + field(green, s.green_bits, s.green_shift) +
           field(red, s.red_bits, s.red_shift);
}

void convert_pal(uint32_t* palette)
{
    for (int i = 0; i < 256; ++i) {
        uint8_t bytes[4];
        std::memcpy(bytes, &palette[i], 4);
        palette[i] = encode_pixel(bytes[1], bytes[2], bytes[3]);
    }
}
