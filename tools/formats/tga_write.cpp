#include "formats/tga_write.h"

#include "formats/bytes.h"

namespace {

void write_header(ByteWriter& w, int color_map_type, int image_type, int map_length, int map_depth, int width,
                  int height, int depth)
{
    w.u8(0);  // no image ID
    w.u8(uint32_t(color_map_type));
    w.u8(uint32_t(image_type));
    w.u16(0);  // first colour-map index
    w.u16(uint32_t(map_length));
    w.u8(uint32_t(map_depth));
    w.u16(0);  // x origin
    w.u16(0);  // y origin
    w.u16(uint32_t(width));
    w.u16(uint32_t(height));
    w.u8(uint32_t(depth));
    w.u8(0);  // bottom-left origin, no attribute bits
}

// One true-colour pixel from R, G, B as the program's reader takes it.
void put_pixel(std::vector<uint8_t>& out, const uint8_t* rgb, int depth)
{
    uint8_t r = rgb[0], g = rgb[1], b = rgb[2];
    if (depth == 16) {
        uint32_t w = uint32_t(b >> 3) | uint32_t(g >> 3) << 5 | uint32_t(r >> 3) << 10;
        out.push_back(uint8_t(w));
        out.push_back(uint8_t(w >> 8));
    } else if (depth == 24) {
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
    } else {
        // The reader skips the first byte of a 32-bit pixel and takes B, G, R
        // from the next three.
        out.push_back(0);
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
    }
}

// Run-length packets over one row of pixels of bpp bytes each (packets stay
// inside the row, as TGA viewers expect): a run of 2 or more equal pixels
// becomes a repeat packet, the rest raw packets; at most 128 pixels a packet.
void write_rle_row(ByteWriter& w, const uint8_t* row, int count, int bpp)
{
    auto same = [&](int i, int j) {
        for (int k = 0; k < bpp; ++k)
            if (row[i * bpp + k] != row[j * bpp + k])
                return false;
        return true;
    };
    int i = 0;
    while (i < count) {
        int run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            w.u8(0x80 | uint32_t(run - 1));
            w.append(row + i * bpp, size_t(bpp));
            i += run;
            continue;
        }
        int raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
            ++raw;
        w.u8(uint32_t(raw - 1));
        w.append(row + i * bpp, size_t(raw * bpp));
        i += raw;
    }
}

}  // namespace

std::vector<uint8_t> tga_write_truecolor(const uint8_t* rgb, int width, int height, int depth, bool rle)
{
    if ((depth != 16 && depth != 24 && depth != 32) || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        return {};
    ByteWriter w;
    write_header(w, 0, rle ? 10 : 2, 0, 0, width, height, depth);
    std::vector<uint8_t> row;
    for (int y = height - 1; y >= 0; --y) {
        row.clear();
        for (int x = 0; x < width; ++x)
            put_pixel(row, rgb + (size_t(y) * size_t(width) + size_t(x)) * 3, depth);
        if (rle)
            write_rle_row(w, row.data(), width, depth / 8);
        else
            w.append(row);
    }
    return std::move(w.bytes);
}

std::vector<uint8_t> tga_write_mapped(const uint8_t* indices, int width, int height, const uint8_t* palette_rgb,
                                      int palette_size, int map_depth, bool rle)
{
    if ((map_depth != 24 && map_depth != 32) || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF ||
        palette_size < 0 || palette_size > 0xFFFF)
        return {};
    ByteWriter w;
    write_header(w, 1, rle ? 9 : 1, palette_size, map_depth, width, height, 8);
    for (int i = 0; i < palette_size; ++i) {
        const uint8_t* c = palette_rgb + i * 3;
        if (map_depth == 32)
            w.u8(0);  // the reader keeps the four bytes as they are: unused, B, G, R
        w.u8(c[2]);
        w.u8(c[1]);
        w.u8(c[0]);
    }
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = indices + size_t(y) * size_t(width);
        if (rle)
            write_rle_row(w, row, width, 1);
        else
            w.append(row, size_t(width));
    }
    return std::move(w.bytes);
}
