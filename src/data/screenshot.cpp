#include "data/screenshot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/program_state.h"

namespace {

// The 8-bit value of one channel field, its low bits left zero.
uint8_t channel(uint32_t value, int bits, int shift)
{
    if (bits <= 0 || bits > 8 || shift < 0 || shift + bits > 32)
        return 0;
    return uint8_t(((value >> shift) & ((1u << bits) - 1)) << (8 - bits));
}

uint32_t read_pixel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

}  // namespace

void write_tga_screenshot(const void* picture, const char* file_name)
{
    const ScreenParams& s = screen_params;
    int bytes;
    switch (s.pixel_bits) {
    case 15:
    case 16:
        bytes = 2;
        break;
    case 24:
        bytes = 3;
        break;
    case 32:
        bytes = 4;
        break;
    default:
        return;  // a layout the writer cannot read: no file
    }
    int width = s.screen_width, height = s.screen_height;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return;
    auto* row = static_cast<uint8_t*>(std::malloc(size_t(width) * 3));
    if (!row)
        return;
    std::FILE* f = std::fopen(file_name, "wb");
    if (!f) {
        std::free(row);
        return;
    }
    const uint8_t header[18] = {
        0, 0, 2,  // no image ID, no colour map, uncompressed true-colour
        0, 0, 0, 0, 0,  // colour-map fields (no map)
        0, 0, 0, 0,  // origin
        uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
        24, 0,  // bits per pixel; bottom-left origin
    };
    std::fwrite(header, 1, sizeof header, f);
    const auto* pixels = static_cast<const uint8_t*>(picture);
    for (int i = 0; i < height; ++i) {
        int y = height - 1 - i;  // bottom row first
        const uint8_t* src = pixels + size_t(y) * size_t(s.screen_pitch);
        for (int x = 0; x < width; ++x) {
            uint32_t v = read_pixel(src + size_t(x) * size_t(bytes), bytes);
            row[x * 3 + 0] = channel(v, s.blue_bits, s.blue_shift);
            row[x * 3 + 1] = channel(v, s.green_bits, s.green_shift);
            row[x * 3 + 2] = channel(v, s.red_bits, s.red_shift);
        }
        std::fwrite(row, 1, size_t(width) * 3, f);
    }
    std::fclose(f);
    std::free(row);
}
