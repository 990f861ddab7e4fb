// The six row converters from 0x00RRGGBB pictures to the display's pixel
// format, each fast version beside its plain twin. The fast versions do four
// pixels per step (SSE2 where the machine has it, 64-bit words for the
// 24-bit packing) and finish the remainder one pixel at a time; they store
// unaligned, and assume a little-endian machine, as the formats' byte
// layouts do.
#include "platform/row_convert.h"

#include <cstring>
#include "base/simd.h"

namespace {

// Exchanges bytes 0 and 2, keeps byte 1 and clears the top byte: 0x00112233 becomes 0x00332211.
inline uint32_t swap_red_blue(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

// Keeps the top 5, 6 and 5 bits of red, green and blue, cutting rather than rounding. For
// 0x00FF8040: red 31 << 11 is 0xF800, green 32 << 5 is 0x0400, blue is 8, together 0xFC08.
inline uint16_t pack_rgb565(uint32_t p)
{
    return uint16_t((((p >> 16) & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | ((p & 0xFF) >> 3));
}

// As pack_rgb565 with red and blue exchanged: 0x00FF8040 gives 0x4000 | 0x0400 | 0x1F = 0x441F.
inline uint16_t pack_bgr565(uint32_t p)
{
    return uint16_t(((p & 0xFF) >> 3) << 11 | (((p >> 8) & 0xFF) >> 2) << 5 | (((p >> 16) & 0xFF) >> 3));
}

// Four pixels, two to a 64-bit word (q01 = p0 | p1 << 32, q23 likewise),
// whose low three bytes are stored in order: 12 bytes.
inline void store_four_as_24(uint8_t* d, uint64_t q01, uint64_t q23)
{
    // p0 fills bits 0-23, p1 moves down from bit 32 to bits 24-47, and the low two bytes of p2
    // fill bits 48-63. The masks drop the unused top byte of p0 and p1.
    uint64_t low = (q01 & 0xFFFFFF) | ((q01 >> 8) & 0xFFFFFF000000) | (q23 << 48);
    // The third byte of p2 comes first, then the three bytes of p3. The second mask clears the low
    // byte because after the shift by 24 the top byte of p2 lies there.
    uint32_t high = uint32_t(((q23 >> 16) & 0xFF) | ((q23 >> 24) & 0xFFFFFF00));
    std::memcpy(d, &low, 8);
    std::memcpy(d + 8, &high, 4);
}

#if TARVOK_SSE2
// Must give the same result per lane as swap_red_blue, which finishes the pixels left over after
// the groups of four.
inline __m128i swap_red_blue4(__m128i p)
{
    const __m128i low = _mm_set1_epi32(0xFF), middle = _mm_set1_epi32(0xFF00);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(p, middle)),
                        _mm_and_si128(_mm_srli_epi32(p, 16), low));
}

// Four 16-bit values held in 32-bit lanes, stored as 8 bytes. The values are
// sign-extended first so that the signed pack keeps their bits.
inline void store_four_as_16(uint8_t* d, __m128i v)
{
    // For example 0xF800 becomes 0xFFFFF800, that is -2048, which the pack stores as 0xF800. Left
    // as 63488 it would saturate to 0x7FFF.
    v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    // The pack puts the four values in both halves; only the low 8 bytes are stored, so nothing
    // past the four pixels is written.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packs_epi32(v, v));
}
#endif

}  // namespace

void convert_row_xrgb8888(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = reinterpret_cast<const uint8_t*>(source);
    // A negative count becomes 0 here; cast straight to size_t it would turn into a huge length.
    size_t bytes = size_t(count > 0 ? count : 0) * 4;
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64)  // 64 bytes per step
        std::memcpy(d + i, s + i, 64);
    // Copies the last 0 to 63 bytes. With 18 pixels (72 bytes) the loop takes one step and 8 bytes
    // remain.
    std::memcpy(d + i, s + i, bytes - i);
}

void convert_row_xbgr8888(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    int i = 0;
#if TARVOK_SSE2
    // Runs only while four whole pixels are left, so neither row is overrun. The loop below
    // carries on from the same i, and does the whole row when SSE2 is absent.
    for (; i + 4 <= count; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + size_t(i) * 4), swap_red_blue4(p));
    }
#endif
    for (; i < count; ++i) {
        uint32_t w = swap_red_blue(source[i]);
        std::memcpy(d + size_t(i) * 4, &w, 4);
    }
}

void convert_row_bgr24(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    int i = 0;
    // In memory a 0x00RRGGBB pixel is already B, G, R, 0, so packing only has to drop each fourth
    // byte: 16 bytes read, 12 written.
    for (; i + 4 <= count; i += 4, d += 12) {
        uint64_t q[2];
        std::memcpy(q, source + i, 16);
        store_four_as_24(d, q[0], q[1]);
    }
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
    for (; i + 4 <= count; i += 4, d += 12) {
        // Both branches leave the same four swapped pixels in q, so the packer used for B, G, R
        // then writes R, G, B.
        uint64_t q[2];
#if TARVOK_SSE2
        __m128i p = swap_red_blue4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), p);
#else
        uint32_t w[4] = {swap_red_blue(source[i]), swap_red_blue(source[i + 1]), swap_red_blue(source[i + 2]),
                         swap_red_blue(source[i + 3])};
        std::memcpy(q, w, 16);
#endif
        store_four_as_24(d, q[0], q[1]);
    }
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
#if TARVOK_SSE2
    const __m128i red = _mm_set1_epi32(0xF800), green = _mm_set1_epi32(0x07E0), blue = _mm_set1_epi32(0x001F);
    for (; i + 4 <= count; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        // The same bits as pack_rgb565, moved in one shift each: red from bits 19-23 to 11-15,
        // green from 10-15 to 5-10, blue from 3-7 to 0-4. The masks remove the neighbouring bits.
        __m128i v = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 8), red),
                                              _mm_and_si128(_mm_srli_epi32(p, 5), green)),
                                 _mm_and_si128(_mm_srli_epi32(p, 3), blue));
        store_four_as_16(d + size_t(i) * 2, v);
    }
#endif
    for (; i < count; ++i) {
        uint16_t w = pack_rgb565(source[i]);
        std::memcpy(d + size_t(i) * 2, &w, 2);
    }
}

void convert_row_bgr565(const uint32_t* source, void* destination, int count)
{
    auto* d = static_cast<uint8_t*>(destination);
    int i = 0;
#if TARVOK_SSE2
    const __m128i high = _mm_set1_epi32(0xF800), green = _mm_set1_epi32(0x07E0), low = _mm_set1_epi32(0x001F);
    for (; i + 4 <= count; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        // Blue goes up from bits 3-7 to 11-15 and red comes down from bits 19-23 to 0-4; green
        // moves as in the other order.
        __m128i v = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_slli_epi32(p, 8), high),
                                              _mm_and_si128(_mm_srli_epi32(p, 5), green)),
                                 _mm_and_si128(_mm_srli_epi32(p, 19), low));
        store_four_as_16(d + size_t(i) * 2, v);
    }
#endif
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
        // The top byte is carried over, not cleared, to match the straight copy of the fast
        // version.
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
        // Zero like the top byte swap_red_blue leaves, so both versions write identical rows.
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
        // Low byte first, the order in which the fast version's 16-bit store lays it out: 0xFC08
        // is written as 08 FC.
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

// The depth and all three masks must match exactly. The depth is the storage size of a pixel, so a
// format with 24 colour bits kept in 4 bytes has to be asked for as 32.
RowConverter select_row_converter(int bit_count, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask)
{
    struct Choice {
        int bits;
        uint32_t red, green, blue;
        RowConverter convert;
    };
    // The masks apply to the pixel read as a little-endian number, so 24 bits with red 0xFF0000
    // means red is the last byte: B, G, R. The video code compares the result with
    // convert_row_xrgb8888 to hand its picture over unconverted, so that entry must keep returning
    // this very function.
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
