#include "engine3d/zoom_blend.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint16_t kHalvingMask = 0xF7DF;

inline uint16_t blend(uint16_t a, uint16_t b)
{
    return uint16_t(((a & kHalvingMask) + (b & kHalvingMask)) >> 1);
}

int source_row(const ZoomParameters& z, int r)
{
    return z.source_row_offset / z.pitch + ((230 * (r + 1)) >> 8);
}

void blend_row_plain(uint16_t* dst_row, const uint16_t* src_row, const ZoomParameters& z)
{
    for (int d = z.destination_start_column, s = z.source_start_column; d >= 0; d -= 10, s -= 9)
        for (int j = 0; j < 10; ++j)
            dst_row[d - j] = blend(src_row[s - j], dst_row[d - j]);
}

}  // namespace

ZoomParameters init_zoom(int w, int h, int pitch)
{
    ZoomParameters z;
    z.source_start_column = int((w - 1) - 0.45 * (w * 1.1111111111111112 - w));
    z.source_row_offset = int(0.45 * (h * 1.1111111111111112 - h)) * pitch;
    z.destination_start_column = w - (w % 10) - 1;
    z.width = w;
    z.height = h;
    z.pitch = pitch;
    return z;
}

void zoom_blend_plain(uint16_t* picture, const ZoomParameters& z)
{
    const int pixels_per_row = z.pitch / 2;
    for (int r = 0; r < z.height; ++r)
        blend_row_plain(picture + r * pixels_per_row, picture + source_row(z, r) * pixels_per_row, z);
}

void zoom_blend(uint16_t* picture, const ZoomParameters& z)
{
    const int pixels_per_row = z.pitch / 2;
    for (int r = 0; r < z.height; ++r) {
        uint16_t* dst_row = picture + r * pixels_per_row;
        const uint16_t* src_row = picture + source_row(z, r) * pixels_per_row;
        // Reading its own row, a block may read what earlier blocks wrote:
        // that row keeps the pixel-by-pixel order.
        if (src_row == dst_row) {
            blend_row_plain(dst_row, src_row, z);
            continue;
        }
        for (int d = z.destination_start_column, s = z.source_start_column; d >= 0; d -= 10, s -= 9) {
            uint16_t* dp = dst_row + d - 9;
            const uint16_t* sp = src_row + s - 9;
#if defined(__SSE2__)
            const __m128i mask = _mm_set1_epi16(short(kHalvingMask));
            __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sp)), mask);
            __m128i y = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dp)), mask);
            // The halved sum without a 17th bit: common bits plus half the differing ones.
            __m128i m = _mm_add_epi16(_mm_and_si128(x, y), _mm_srli_epi16(_mm_xor_si128(x, y), 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), m);
            dp[8] = blend(sp[8], dp[8]);
            dp[9] = blend(sp[9], dp[9]);
#else
            for (int j = 0; j < 10; ++j)
                dp[j] = blend(sp[j], dp[j]);
#endif
        }
    }
}
