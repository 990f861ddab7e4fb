#include "driver/widen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void widen_565_to_xrgb(const uint16_t* source, uint32_t* destination, size_t count)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i red_mask = _mm_set1_epi32(0xF800);
    const __m128i green_mask = _mm_set1_epi32(0x07E0);
    const __m128i blue_mask = _mm_set1_epi32(0x001F);
    // Eight pixels per step: split into two halves of four 32-bit lanes.
    for (; i + 8 <= count; i += 8) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        __m128i lo = _mm_unpacklo_epi16(p, zero);
        __m128i hi = _mm_unpackhi_epi16(p, zero);
        __m128i out_lo = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(lo, red_mask), 8),
                         _mm_slli_epi32(_mm_and_si128(lo, green_mask), 5)),
            _mm_slli_epi32(_mm_and_si128(lo, blue_mask), 3));
        __m128i out_hi = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(hi, red_mask), 8),
                         _mm_slli_epi32(_mm_and_si128(hi, green_mask), 5)),
            _mm_slli_epi32(_mm_and_si128(hi, blue_mask), 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), out_lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i + 4), out_hi);
    }
#else
    // Four pixels per step, so the compiler can keep them in registers.
    for (; i + 4 <= count; i += 4) {
        uint32_t p0 = source[i], p1 = source[i + 1], p2 = source[i + 2], p3 = source[i + 3];
        destination[i] = ((p0 & 0xF800u) << 8) | ((p0 & 0x07E0u) << 5) | ((p0 & 0x001Fu) << 3);
        destination[i + 1] = ((p1 & 0xF800u) << 8) | ((p1 & 0x07E0u) << 5) | ((p1 & 0x001Fu) << 3);
        destination[i + 2] = ((p2 & 0xF800u) << 8) | ((p2 & 0x07E0u) << 5) | ((p2 & 0x001Fu) << 3);
        destination[i + 3] = ((p3 & 0xF800u) << 8) | ((p3 & 0x07E0u) << 5) | ((p3 & 0x001Fu) << 3);
    }
#endif
    widen_565_to_xrgb_plain(source + i, destination + i, count - i);
}

void widen_565_to_xrgb_plain(const uint16_t* source, uint32_t* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = source[i];
        destination[i] = ((p & 0xF800u) << 8) | ((p & 0x07E0u) << 5) | ((p & 0x001Fu) << 3);
    }
}
