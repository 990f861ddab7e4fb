#include "driver/widen.h"

#include <cstring>

#include "base/simd.h"

namespace {

inline uint32_t widen_pixel(uint32_t p)
{
    return ((p & 0xF800u) << 8) | ((p & 0x07E0u) << 5) | ((p & 0x001Fu) << 3);
}

#if TARVOK_SSE2
// Eight pixels on 16-bit lanes: the low half of each wide pixel (green and
// blue bytes) and the high half (red byte) are made with shifts and masks on
// the pixels as they are, then interleaved into four 32-bit pixels twice.
inline void widen8(__m128i p, uint32_t* destination)
{
    const __m128i green = _mm_set1_epi16(short(0x07E0));
    const __m128i blue = _mm_set1_epi16(0x001F);
    const __m128i red = _mm_set1_epi16(0x00F8);
    __m128i low = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(p, green), 5), _mm_slli_epi16(_mm_and_si128(p, blue), 3));
    __m128i high = _mm_and_si128(_mm_srli_epi16(p, 8), red);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), _mm_unpacklo_epi16(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 4), _mm_unpackhi_epi16(low, high));
}
#endif

}  // namespace

void widen_565_to_xrgb(const uint16_t* source, uint32_t* destination, size_t count)
{
    size_t i = 0;
#if TARVOK_SSE2
    for (; i + 8 <= count; i += 8)
        widen8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)), destination + i);
#endif
    widen_565_to_xrgb_plain(source + i, destination + i, count - i);
}

void copy_and_widen_565(const uint16_t* source, uint16_t* copy, uint32_t* destination, size_t count)
{
    size_t i = 0;
#if TARVOK_SSE2
    // One read of the picture feeds both outputs.
    for (; i + 16 <= count; i += 16) {
        __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i), p0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i + 8), p1);
        widen8(p0, destination + i);
        widen8(p1, destination + i + 8);
    }
#endif
    for (; i < count; ++i) {
        uint16_t p = source[i];
        copy[i] = p;
        destination[i] = widen_pixel(p);
    }
}

void copy_and_widen_565_plain(const uint16_t* source, uint16_t* copy, uint32_t* destination, size_t count)
{
    std::memcpy(copy, source, count * sizeof *source);
    widen_565_to_xrgb_plain(source, destination, count);
}

void widen_565_to_xrgb_plain(const uint16_t* source, uint32_t* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = widen_pixel(source[i]);
}
