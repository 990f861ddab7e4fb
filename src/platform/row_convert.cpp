// The six row converters from 0x00RRGGBB pictures to the display's pixel
// format, each fast version beside its plain twin. The fast versions store
// through memcpy, so destinations need no alignment; they assume a
// little-endian machine, as the byte layouts of the formats do.
#include "platform/video.h"

#include <cstring>

namespace {

inline uint32_t swap_red_blue(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

inline uint16_t pack_rgb565(uint32_t p)
{
    return uint16_t((((p >> 16) & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | ((p & 0xFF) >> 3));
}

inline uint16_t pack_bgr565(uint32_t p)
{
    return uint16_t(((p & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | (((p >> 16) & 0xFF) >> 3));
}

// Four pixels whose low three bytes are to be stored in order become three words.
inline void store_four_as_24(uint8_t* d, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3)
{
    uint32_t w[3] = {
        (p0 & 0xFFFFFF) | (p1 << 24),
        ((p1 >> 8) & 0xFFFF) | (p2 << 16),
        ((p2 >> 16) & 0xFF) | (p3 << 8),
    };
    std::memcpy(d, w, 12);
}

}  // namespace

void convert_row_xrgb8888(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = reinterpret_cast<const uint8_t*>(source);
    size_t bytes = size_t(count > 0 ? count : 0) * 4;
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64)  // 64 bytes per step
        std::memcpy(d + i, s + i, 64);
    std::memcpy(d + i, s + i, bytes - i);
}

void convert_row_xbgr8888(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t w[4] = {swap_red_blue(source[i]), swap_red_blue(source[i + 1]), swap_red_blue(source[i + 2]),
                         swap_red_blue(source[i + 3])};
        std::memcpy(d + size_t(i) * 4, w, 16);
    }
    for (; i < count; ++i) {
        uint32_t w = swap_red_blue(source[i]);
        std::memcpy(d + size_t(i) * 4, &w, 4);
    }
}

void convert_row_bgr24(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    int i = 0;
    for (; i + 4 <= count; i += 4, d += 12)
        store_four_as_24(d, source[i], source[i + 1], source[i + 2], source[i + 3]);
    for (; i < count; ++i, d += 3) {
        d[0] = uint8_t(source[i]);
        d[1] = uint8_t(source[i] >> 8);
        d[2] = uint8_t(source[i] >> 16);
    }
}

void convert_row_rgb24(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    int i = 0;
    for (; i + 4 <= count; i += 4, d += 12)
        store_four_as_24(d, swap_red_blue(source[i]), swap_red_blue(source[i + 1]), swap_red_blue(source[i + 2]),
                         swap_red_blue(source[i + 3]));
    for (; i < count; ++i, d += 3) {
        d[0] = uint8_t(source[i] >> 16);
        d[1] = uint8_t(source[i] >> 8);
        d[2] = uint8_t(source[i]);
    }
}

void convert_row_rgb565(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    int i = 0;
    for (; i + 4 <= count; i += 4) {  // four pixels in one 64-bit store
        uint64_t w = uint64_t(pack_rgb565(source[i])) | uint64_t(pack_rgb565(source[i + 1])) << 16 |
                     uint64_t(pack_rgb565(source[i + 2])) << 32 | uint64_t(pack_rgb565(source[i + 3])) << 48;
        std::memcpy(d + size_t(i) * 2, &w, 8);
    }
    for (; i < count; ++i) {
        uint16_t w = pack_rgb565(source[i]);
        std::memcpy(d + size_t(i) * 2, &w, 2);
    }
}

void convert_row_bgr565(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t w = uint64_t(pack_bgr565(source[i])) | uint64_t(pack_bgr565(source[i + 1])) << 16 |
                     uint64_t(pack_bgr565(source[i + 2])) << 32 | uint64_t(pack_bgr565(source[i + 3])) << 48;
        std::memcpy(d + size_t(i) * 2, &w, 8);
    }
    for (; i < count; ++i) {
        uint16_t w = pack_bgr565(source[i]);
        std::memcpy(d + size_t(i) * 2, &w, 2);
    }
}

void convert_row_xrgb8888_plain(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        d[i * 4 + 0] = uint8_t(p);
        d[i * 4 + 1] = uint8_t(p >> 8);
        d[i * 4 + 2] = uint8_t(p >> 16);
        d[i * 4 + 3] = uint8_t(p >> 24);
    }
}

void convert_row_xbgr8888_plain(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        d[i * 4 + 0] = uint8_t(p >> 16);  // red
        d[i * 4 + 1] = uint8_t(p >> 8);   // green
        d[i * 4 + 2] = uint8_t(p);        // blue
        d[i * 4 + 3] = 0;
    }
}

void convert_row_bgr24_plain(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i) {
        d[i * 3 + 0] = uint8_t(source[i]);
        d[i * 3 + 1] = uint8_t(source[i] >> 8);
        d[i * 3 + 2] = uint8_t(source[i] >> 16);
    }
}

void convert_row_rgb24_plain(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i) {
        d[i * 3 + 0] = uint8_t(source[i] >> 16);
        d[i * 3 + 1] = uint8_t(source[i] >> 8);
        d[i * 3 + 2] = uint8_t(source[i]);
    }
}

void convert_row_rgb565_plain(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i) {
        uint32_t r = (source[i] >> 16) & 0xFF, g = (source[i] >> 8) & 0xFF, b = source[i] & 0xFF;
        uint16_t v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        d[i * 2 + 0] = uint8_t(v);
        d[i * 2 + 1] = uint8_t(v >> 8);
    }
}

void convert_row_bgr565_plain(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i) {
        uint32_t r = (source[i] >> 16) & 0xFF, g = (source[i] >> 8) & 0xFF, b = source[i] & 0xFF;
        uint16_t v = uint16_t((b >> 3) << 11 | (g >> 2) << 5 | (r >> 3));
        d[i * 2 + 0] = uint8_t(v);
        d[i * 2 + 1] = uint8_t(v >> 8);
    }
}

RowConverter select_row_converter(int bit_count, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask)
{
    struct Choice {
        int bits;
        uint32_t red, green, blue;
        RowConverter convert;
    };
    static const Choice choices[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, convert_row_xrgb8888},
        {32, 0xFF, 0xFF00, 0xFF0000, convert_row_xbgr8888},
        {24, 0xFF0000, 0xFF00, 0xFF, convert_row_bgr24},
        {24, 0xFF, 0xFF00, 0xFF0000, convert_row_rgb24},
        {16, 0xF800, 0x7E0, 0x1F, convert_row_rgb565},
        {16, 0x1F, 0x7E0, 0xF800, convert_row_bgr565},
    };
    for (const Choice& c : choices)
        if (c.bits == bit_count && c.red == red_mask && c.green == green_mask && c.blue == blue_mask)
            return c.convert;
    return nullptr;  // 5-5-5 and every other layout
}
