// The 50% mix of two RGB565 pictures: ((a & 0xF7DF) + (b & 0xF7DF)) >> 1 per
// pixel. Clearing the lowest bit of the red and green fields keeps their sums
// from carrying into the next field, so one add and one shift halve all three
// channels at once.
#include "data/blend.h"

#include <cstring>

#include "base/simd.h"

namespace {

constexpr uint32_t kHalvingMask = 0xF7DF;

// The sum of two masked pixels needs 17 bits; (x & y) + ((x ^ y) >> 1) is the
// same halved sum without leaving 16 bits, so packed pixels never carry into
// each other. The mask after the shift drops the bit that each pixel would
// take from its neighbour above.
inline uint64_t blend4(uint64_t a, uint64_t b)
{
    constexpr uint64_t mask = 0xF7DFF7DFF7DFF7DFull;
    constexpr uint64_t low15 = 0x7FFF7FFF7FFF7FFFull;
    uint64_t x = a & mask, y = b & mask;
    return (x & y) + (((x ^ y) >> 1) & low15);
}

inline uint32_t blend2(uint32_t a, uint32_t b)
{
    constexpr uint32_t mask = 0xF7DFF7DFu;
    uint32_t x = a & mask, y = b & mask;
    return (x & y) + (((x ^ y) >> 1) & 0x7FFF7FFFu);
}

}  // namespace

void blend_average_565(void* destination, const void* a, const void* b, uint32_t byte_count)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    uint32_t i = 0;
#if TARVOK_SSE2
    const __m128i mask = _mm_set1_epi16(short(kHalvingMask));
    for (; i + 32 <= byte_count; i += 32) {  // 16 pixels a step
        __m128i x0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i)), mask);
        __m128i y0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i)), mask);
        __m128i x1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i + 16)), mask);
        __m128i y1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i + 16)), mask);
        // 16-bit lanes: the halved sum without a 17th bit, as in blend4.
        __m128i r0 = _mm_add_epi16(_mm_and_si128(x0, y0), _mm_srli_epi16(_mm_xor_si128(x0, y0), 1));
        __m128i r1 = _mm_add_epi16(_mm_and_si128(x1, y1), _mm_srli_epi16(_mm_xor_si128(x1, y1), 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), r1);
    }
#endif
    for (; i + 8 <= byte_count; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        uint64_t r = blend4(x, y);
        std::memcpy(d + i, &r, 8);
    }
    for (; i + 4 <= byte_count; i += 4) {
        uint32_t x, y;
        std::memcpy(&x, pa + i, 4);
        std::memcpy(&y, pb + i, 4);
        uint32_t r = blend2(x, y);
        std::memcpy(d + i, &r, 4);
    }
    if (i + 2 <= byte_count)  // a last single pixel, for counts the show never uses
        blend_average_565_plain(d + i, pa + i, pb + i, 2);
}

void blend_average_565_plain(void* destination, const void* a, const void* b, uint32_t byte_count)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    for (uint32_t i = 0; i + 2 <= byte_count; i += 2) {
        uint16_t x, y;
        std::memcpy(&x, pa + i, 2);
        std::memcpy(&y, pb + i, 2);
        uint16_t r = uint16_t(((x & kHalvingMask) + (y & kHalvingMask)) >> 1);
        std::memcpy(d + i, &r, 2);
    }
}
