// The particle glow's kernel forms that the baseline build runs: one value
// or pixel at a time, and SSE2; and the table of every form.
#include "effects/particle_glow_kernels.h"

#include <cstring>

#include "base/cpu_features.h"
#include "base/simd.h"

namespace {

// One row of a splat: the groups of eight bytes widened and added, Groups
// of them (0: groups, not known when compiled), by SSE2 or one at a time.
template <int Groups, bool Sse2>
inline void add_groups(uint16_t* d, const uint8_t* s, int groups)
{
    const int n = Groups > 0 ? Groups : groups;
#if TARVOK_SSE2
    if constexpr (Sse2) {
        const __m128i zero = _mm_setzero_si128();
        __m128i* at = reinterpret_cast<__m128i*>(d);
        for (int g = 0; g < n; ++g) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8 * g));
            _mm_store_si128(at + g, _mm_add_epi16(_mm_load_si128(at + g), _mm_unpacklo_epi8(bytes, zero)));
        }
        return;
    }
#endif
    for (int k = 0; k < 8 * n; ++k)
        d[k] = uint16_t(d[k] + s[k]);
}

// The rows of one splat.
template <int Groups, bool Sse2>
void add_rows(uint16_t* d, const uint8_t* s, int rows, int groups, size_t width)
{
    for (int i = 0; i < rows; ++i, s += 8 * groups, d += width)
        add_groups<Groups, Sse2>(d, s, groups);
}

// The splat through the shifted blob's groups of eight.
template <bool Sse2>
void splat_groups(const GlowScene& glow, int x, int y, uint16_t* intensity)
{
    // The aligned groups need whole groups a row and a buffer on a 16-byte boundary.
    if (!glow.shifted || glow.width % 8 != 0 || reinterpret_cast<uintptr_t>(intensity) % 16 != 0) {
        splat_blob_plain(glow, x, y, intensity);
        return;
    }
    const int shift = x & 7;
    const int groups = glow.shifted_groups[shift];
    const size_t width = size_t(glow.width);
    uint16_t* d = intensity + size_t(y + glow.blob_first_row) * width + size_t(x - shift + 8 * glow.shifted_first[shift]);
    const uint8_t* s = glow.shifted + glow.shifted_offset[shift];
    const int rows = glow.blob_last_row - glow.blob_first_row + 1;
    // The screen's own blob is five or six groups wide: their loops unrolled.
    if (groups == 6)
        add_rows<6, Sse2>(d, s, rows, groups, width);
    else if (groups == 5)
        add_rows<5, Sse2>(d, s, rows, groups, width);
    else
        add_rows<0, Sse2>(d, s, rows, groups, width);
}

void splat_portable(const GlowScene& glow, int x, int y, uint16_t* intensity)
{
    splat_groups<false>(glow, x, y, intensity);
}

}  // namespace

#if TARVOK_SSE2
void glow_splat_sse2(const GlowScene& glow, int x, int y, uint16_t* intensity)
{
    splat_groups<true>(glow, x, y, intensity);
}
#endif

namespace {

// The pixels from p to end one at a time.
void compose_tail(const GlowScene& glow, uint16_t* picture, size_t p, size_t end)
{
    for (; p < end; ++p) {
        const uint32_t ia = glow.a.intensity[p], ib = glow.b.intensity[p];
        if ((ia | ib) == 0)
            continue;
        picture[p] = glow_mixed_colour(glow, ia, ib);
        glow.a.intensity[p] = uint16_t(ia >> 1);
        glow.b.intensity[p] = uint16_t(ib >> 1);
    }
}

// Eight pixels a step, dark groups skipped, the rest through the mixed tables.
void compose_portable(const GlowScene& glow, uint16_t* picture, size_t begin, size_t end)
{
    uint16_t* __restrict a = glow.a.intensity;
    uint16_t* __restrict b = glow.b.intensity;
    uint16_t* __restrict out = picture;
    size_t p = begin;
    for (; p + 8 <= end; p += 8) {
        uint64_t qa[2], qb[2];
        std::memcpy(qa, a + p, 16);
        std::memcpy(qb, b + p, 16);
        if ((qa[0] | qa[1] | qb[0] | qb[1]) == 0)
            continue;  // eight dark pixels: the picture keeps what it had
        for (size_t k = p; k < p + 8; ++k) {
            const uint32_t ia = a[k], ib = b[k];
            // Unlit pixels keep their colour, without a branch.
            const uint32_t lit = 0u - uint32_t((ia | ib) != 0);
            out[k] = uint16_t((glow_mixed_colour(glow, ia, ib) & lit) | (out[k] & ~lit));
            a[k] = uint16_t(ia >> 1);
            b[k] = uint16_t(ib >> 1);
        }
    }
    compose_tail(glow, picture, p, end);
}

}  // namespace

#if TARVOK_SSE2
void glow_compose_sse2(const GlowScene& glow, uint16_t* picture, size_t begin, size_t end)
{
    const uint64_t* __restrict mix_a = glow.mix_a;
    const uint64_t* __restrict mix_b = glow.mix_b;
    uint16_t* __restrict a = glow.a.intensity;
    uint16_t* __restrict b = glow.b.intensity;
    uint16_t* __restrict out = picture;
    size_t p = begin;
    const __m128i zero = _mm_setzero_si128();
    // Intensities at most this much are black in both ramps (saturating
    // subtraction leaves zero).
    const __m128i dark = _mm_set1_epi16(int16_t(glow.mix_dark > 0 ? glow.mix_dark - 1 : 0));
    const bool any_dark = glow.mix_dark > 0;
    const __m128i last = _mm_set1_epi16(int16_t(kGlowRampSize - 1));
    const __m128i green_mask = _mm_set1_epi16(0x7E0), red_mask = _mm_set1_epi16(int16_t(0xF800));
    for (; p + 8 <= end; p += 8) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + p));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p));
        const __m128i either = _mm_or_si128(va, vb);
        const __m128i unlit = _mm_cmpeq_epi16(either, zero);
        if (_mm_movemask_epi8(unlit) == 0xFFFF)
            continue;  // eight dark pixels: the picture keeps what it had
        if (any_dark && _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(either, dark), zero)) == 0xFFFF) {
            // A faint tail: lit pixels turn black, the rest keep their colour.
            __m128i* at = reinterpret_cast<__m128i*>(out + p);
            _mm_storeu_si128(at, _mm_and_si128(_mm_loadu_si128(at), unlit));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a + p), _mm_srli_epi16(va, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(b + p), _mm_srli_epi16(vb, 1));
            continue;
        }
        // The ramp entries are looked up one by one; the rest runs on all
        // eight pixels at once: the packed sums are split into their blue,
        // green and red lanes, shifted into place and merged.
        const __m128i ia = _mm_sub_epi16(va, _mm_subs_epu16(va, last));
        const __m128i ib = _mm_sub_epi16(vb, _mm_subs_epu16(vb, last));
        // The indices go to general registers four at a time: cheaper than
        // extracting them one by one or reading them back from memory.
        const uint64_t a03 = uint64_t(_mm_cvtsi128_si64(ia)), a47 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ia, ia)));
        const uint64_t b03 = uint64_t(_mm_cvtsi128_si64(ib)), b47 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ib, ib)));
        // Two pixels' entries of a table in one register, the two tables added.
        auto pair = [](const uint64_t* mix, uint64_t k, int lane) {
            const size_t i = size_t((k >> (16 * lane)) & 0xFFFF), j = size_t((k >> (16 * lane + 16)) & 0xFFFF);
            const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mix + i)));
            return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(mix + j)));
        };
        const __m128i v0 = _mm_add_epi16(pair(mix_a, a03, 0), pair(mix_b, b03, 0));
        const __m128i v1 = _mm_add_epi16(pair(mix_a, a03, 2), pair(mix_b, b03, 2));
        const __m128i v2 = _mm_add_epi16(pair(mix_a, a47, 0), pair(mix_b, b47, 0));
        const __m128i v3 = _mm_add_epi16(pair(mix_a, a47, 2), pair(mix_b, b47, 2));
        const __m128i t0 = _mm_unpacklo_epi16(v0, v1), t1 = _mm_unpackhi_epi16(v0, v1);
        const __m128i t2 = _mm_unpacklo_epi16(v2, v3), t3 = _mm_unpackhi_epi16(v2, v3);
        const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
        const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
        const __m128i blue = _mm_srli_epi16(_mm_unpacklo_epi64(u0, u2), 8);
        const __m128i green = _mm_and_si128(_mm_srli_epi16(_mm_unpackhi_epi64(u0, u2), 3), green_mask);
        const __m128i red = _mm_and_si128(_mm_slli_epi16(_mm_unpacklo_epi64(u1, u3), 3), red_mask);
        const __m128i colour = _mm_or_si128(_mm_or_si128(red, green), blue);
        __m128i* at = reinterpret_cast<__m128i*>(out + p);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(unlit, _mm_loadu_si128(at)), _mm_andnot_si128(unlit, colour)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + p), _mm_srli_epi16(va, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + p), _mm_srli_epi16(vb, 1));
    }
    compose_tail(glow, picture, p, end);
}
#endif

namespace {

#if TARVOK_SSE2
bool has_avx2_and_bmi2()
{
    return has_avx2() && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#endif

const GlowKernels kForms[] = {
#if TARVOK_SSE2
    {"avx2", has_avx2_and_bmi2, glow_splat_avx2, glow_compose_avx2, glow_tiles_avx2},
    {"sse2", nullptr, glow_splat_sse2, glow_compose_sse2, nullptr},
#endif
    {"portable", nullptr, splat_portable, compose_portable, nullptr},
};

}  // namespace

std::span<const GlowKernels> glow_kernel_forms()
{
    return kForms;
}

const GlowKernels* glow_chosen_kernels()
{
    return &first_usable_form(std::span<const GlowKernels>(kForms));
}
