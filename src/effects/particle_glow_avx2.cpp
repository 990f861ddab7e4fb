// The particle glow's kernels for processors with AVX2, BMI1 and BMI2. The
// program is built for plain x86-64: these functions alone are compiled for
// them and only called when the processor has them (glow_kernel_forms).
#include "effects/particle_glow_kernels.h"

#include "base/simd.h"

#if TARVOK_SSE2
#include <immintrin.h>

__attribute__((target("avx2,bmi,bmi2"))) void glow_splat_avx2(const GlowScene& glow, int x, int y, uint16_t* intensity)
{
    const int steps = glow.wide_steps;
    if (steps == 0) {
        glow_splat_sse2(glow, x, y, intensity);
        return;
    }
    // Every step adds one aligned group of sixteen values (when the buffer
    // is on a 32-byte boundary): a later splat's load over the same group
    // reads back exactly what this one stored. The same number of steps for
    // every shift keeps the loop's end predictable.
    const int shift = x & 15;
    uint16_t* d = intensity + size_t(y) * size_t(glow.width) + size_t(x - shift);
    const int32_t* offset = glow.wide_offset + size_t(shift) * size_t(steps);
    const uint8_t* bytes = glow.wide_bytes + 16 * size_t(shift) * size_t(steps);
    for (int k = 0; k < steps; k += 4, offset += 4, bytes += 64) {
        __m256i* at0 = reinterpret_cast<__m256i*>(d + offset[0]);
        __m256i* at1 = reinterpret_cast<__m256i*>(d + offset[1]);
        __m256i* at2 = reinterpret_cast<__m256i*>(d + offset[2]);
        __m256i* at3 = reinterpret_cast<__m256i*>(d + offset[3]);
        const __m256i add0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
        const __m256i add1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)));
        const __m256i add2 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 32)));
        const __m256i add3 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 48)));
        _mm256_storeu_si256(at0, _mm256_add_epi16(_mm256_loadu_si256(at0), add0));
        _mm256_storeu_si256(at1, _mm256_add_epi16(_mm256_loadu_si256(at1), add1));
        _mm256_storeu_si256(at2, _mm256_add_epi16(_mm256_loadu_si256(at2), add2));
        _mm256_storeu_si256(at3, _mm256_add_epi16(_mm256_loadu_si256(at3), add3));
    }
}

namespace {

__attribute__((target("avx2,bmi,bmi2"))) inline __m256i load(const uint16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2,bmi,bmi2"))) inline void store(uint16_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace

__attribute__((target("avx2,bmi,bmi2"))) void glow_tiles_avx2(uint16_t* at, size_t width, const uint8_t* blob,
                                                                size_t stride, const int32_t* entry, const int* first,
                                                                const int* span, int tiles)
{
    constexpr int rows = kGlowTileRows;
    static_assert(rows <= 8, "a register a row, and room to widen");
    for (int c = 0; c < tiles; ++c, at += 16, blob += 16) {
        const int begin = first[span[2 * c]], end = first[span[2 * c + 1]];
        if (begin == end)
            continue;  // no blob reaches the tile: it is not even read
        __m256i sum[rows];
#pragma GCC unroll 8
        for (int i = 0; i < rows; ++i)
            sum[i] = load(at + size_t(i) * width);
        for (int k = begin; k < end; ++k) {
            // The blob's bytes widened as they are read: half the bytes of
            // a widened copy, and fewer reads that straddle cache lines.
            // (Measured and left out: widening by a broadcast and a byte
            // shuffle, or some rows by multiplies against 1, 0, 1, 0 ...,
            // two blobs a step, and the tile's sums not even loaded all
            // left this loop's time as it was: the widening is not what
            // holds it back. Nor are the adds: without the reads the loop
            // takes under half its time. A copy of the blob for each of
            // the sixteen shifts, its columns in blocks of sixteen with the
            // rows of a block one after another, its values over five
            // (they are multiples of five up to fifty), so that a tile
            // sums up to 25 blobs in bytes four 32-byte reads a blob and
            // widens once, gained about a tenth of this loop: the 52 KB of
            // copies do not stay in the first-level cache.)
            const uint8_t* s = blob + entry[k];
#pragma GCC unroll 8
            for (int i = 0; i < rows; ++i)
                sum[i] = _mm256_add_epi16(
                    sum[i], _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(i) * stride))));
        }
#pragma GCC unroll 8
        for (int i = 0; i < rows; ++i)
            store(at + size_t(i) * width, sum[i]);
    }
}

namespace {

// Two pixels' entries of a mixed table in one register, their indices the
// words at bits First and First + 16 of indices.
template <unsigned First>
__attribute__((target("avx2,bmi,bmi2"))) inline __m128i entry_pair(const uint64_t* mix, uint64_t indices)
{
    // One instruction an index: a word moved down, or the top word shifted.
    const uint64_t i = First == 0 ? (indices & 0xFFFF) : _bextr_u64(indices, First, 16);
    const uint64_t j = First + 16 == 48 ? indices >> 48 : _bextr_u64(indices, First + 16, 16);
    const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mix + i)));
    return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(mix + j)));
}

// Four pixels of both tables added: the pixels of the indices' words 0-1
// in the low lane, words 2-3 in the high one.
__attribute__((target("avx2,bmi,bmi2"))) inline __m256i entry_quad(const GlowScene& glow, uint64_t a, uint64_t b)
{
    const __m128i low = _mm_add_epi16(entry_pair<0>(glow.mix_a, a), entry_pair<0>(glow.mix_b, b));
    const __m128i high = _mm_add_epi16(entry_pair<32>(glow.mix_a, a), entry_pair<32>(glow.mix_b, b));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Sixteen pixels: the two tables' packed channels looked up one by one and
// added (gathers are slower here than loads from indices moved to general
// registers four at a time), split into blue, green and red lanes, shifted
// into place and merged. (Measured and left out: a shorter path for groups
// that only one system lights was slower, too few groups of sixteen are;
// one that takes a system whose sixteen pixels are all low from its block
// tables and looks up only the other's gained nothing, and measured again
// (either system from its block tables) was slower; gathering each system's
// RGB565 colours from its ramp, four gathers a group, and weighting the
// channels sixteen at a time was slower by a tenth; summing the entries
// in general registers and reading the sums back from the stack was
// slower by a fifth, the reads waiting on four stores each; reading the
// indices back from the stack instead of moving them out gained nothing;
// computing the channels instead, each ramp segment's linear step with its
// division made a 16-bit multiplication (exact for every entry, the
// segment's constants picked by byte shuffles), was no faster for either
// system or both, about 90 vector operations a group against the lookups.)
__attribute__((target("avx2,bmi,bmi2"))) inline __m256i mixed_colours(const GlowScene& glow, __m256i ia, __m256i ib)
{
    const __m128i a_low = _mm256_castsi256_si128(ia), a_high = _mm256_extracti128_si256(ia, 1);
    const __m128i b_low = _mm256_castsi256_si128(ib), b_high = _mm256_extracti128_si256(ib, 1);
    // v0 holds pixels 0-1 and 2-3 (low and high lane), v1 4-7, v2 8-11, v3 12-15.
    const __m256i v0 = entry_quad(glow, uint64_t(_mm_cvtsi128_si64(a_low)), uint64_t(_mm_cvtsi128_si64(b_low)));
    const __m256i v1 =
        entry_quad(glow, uint64_t(_mm_extract_epi64(a_low, 1)), uint64_t(_mm_extract_epi64(b_low, 1)));
    const __m256i v2 =
        entry_quad(glow, uint64_t(_mm_cvtsi128_si64(a_high)), uint64_t(_mm_cvtsi128_si64(b_high)));
    const __m256i v3 =
        entry_quad(glow, uint64_t(_mm_extract_epi64(a_high, 1)), uint64_t(_mm_extract_epi64(b_high, 1)));
    const __m256i t0 = _mm256_unpacklo_epi16(v0, v1), t1 = _mm256_unpackhi_epi16(v0, v1);
    const __m256i t2 = _mm256_unpacklo_epi16(v2, v3), t3 = _mm256_unpackhi_epi16(v2, v3);
    const __m256i u0 = _mm256_unpacklo_epi16(t0, t1), u1 = _mm256_unpackhi_epi16(t0, t1);
    const __m256i u2 = _mm256_unpacklo_epi16(t2, t3), u3 = _mm256_unpackhi_epi16(t2, t3);
    const __m256i blue = _mm256_srli_epi16(_mm256_unpacklo_epi64(u0, u2), 8);
    const __m256i green =
        _mm256_and_si256(_mm256_srli_epi16(_mm256_unpackhi_epi64(u0, u2), 3), _mm256_set1_epi16(0x7E0));
    const __m256i red =
        _mm256_and_si256(_mm256_slli_epi16(_mm256_unpacklo_epi64(u1, u3), 3), _mm256_set1_epi16(int16_t(0xF800)));
    // Lane by lane the pixels came out in pairs 0-1, 4-5, 8-9, 12-13 and
    // 2-3, 6-7, 10-11, 14-15.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    return _mm256_permutevar8x32_epi32(_mm256_add_epi16(_mm256_add_epi16(red, green), blue), order);
}

// One channel of sixteen low pixels: both systems' entries for the pixels'
// blocks, picked from eight-entry tables by byte shuffles, and added.
__attribute__((target("avx2,bmi,bmi2"))) inline __m256i block_channel(__m256i table_a, __m256i table_b, __m256i pick_a,
                                                                  __m256i pick_b)
{
    return _mm256_add_epi16(_mm256_shuffle_epi8(table_a, pick_a), _mm256_shuffle_epi8(table_b, pick_b));
}

// The bytes that a shuffle picks for each pixel's block: 2 block and
// 2 block + 1 (intensity / 16, below 8).
__attribute__((target("avx2,bmi,bmi2"))) inline __m256i block_picks(__m256i intensity)
{
    return _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(intensity, 4), _mm256_set1_epi16(0x0202)),
                            _mm256_set1_epi16(0x0100));
}

__attribute__((target("avx2,bmi,bmi2"))) inline __m256i block_table(const uint16_t* entries)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(entries)));
}

}  // namespace

__attribute__((target("avx2,bmi,bmi2"))) void glow_compose_avx2(const GlowScene& glow, uint16_t* picture, size_t begin,
                                                       size_t end)
{
    uint16_t* __restrict a = glow.a.intensity;
    uint16_t* __restrict b = glow.b.intensity;
    uint16_t* __restrict out = picture;
    const __m256i zero = _mm256_setzero_si256();
    // Intensities at most this much are black in both ramps (saturating
    // subtraction leaves zero).
    const __m256i dark = _mm256_set1_epi16(int16_t(glow.mix_dark > 0 ? glow.mix_dark - 1 : 0));
    // (Only worth testing for groups that are not all low: see below.)
    const bool any_dark = glow.mix_dark > glow.block_limit;
    const __m256i last = _mm256_set1_epi16(int16_t(kGlowRampSize - 1));
    // Intensities at most this much are coloured block by block.
    const bool any_blocks = glow.block_limit > 0;
    const __m256i block_top = _mm256_set1_epi16(int16_t(glow.block_limit > 0 ? glow.block_limit - 1 : 0));
    const __m256i blue_a = block_table(glow.block_mix[0][0]), blue_b = block_table(glow.block_mix[1][0]);
    const __m256i green_a = block_table(glow.block_mix[0][1]), green_b = block_table(glow.block_mix[1][1]);
    const __m256i red_a = block_table(glow.block_mix[0][2]), red_b = block_table(glow.block_mix[1][2]);
    const __m256i green_mask = _mm256_set1_epi16(0x7E0), red_mask = _mm256_set1_epi16(int16_t(0xF800));
    size_t p = begin;
    for (; p + 16 <= end; p += 16) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + p));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + p));
        const __m256i either = _mm256_or_si256(va, vb);
        const __m256i unlit = _mm256_cmpeq_epi16(either, zero);
        if (_mm256_movemask_epi8(unlit) == -1)
            continue;  // sixteen dark pixels: the picture keeps what it had
        __m256i* at = reinterpret_cast<__m256i*>(out + p);
        if (any_blocks && _mm256_movemask_epi8(_mm256_cmpeq_epi16(
                              _mm256_subs_epu16(_mm256_max_epu16(va, vb), block_top), zero)) == -1) {
            // Sixteen low pixels: no table lookups at all (more than a third
            // of the lit groups in the part's frames, faint tails among them:
            // one branch fewer pays better than their cheaper path).
            const __m256i pick_a = block_picks(va), pick_b = block_picks(vb);
            const __m256i blue = _mm256_srli_epi16(block_channel(blue_a, blue_b, pick_a, pick_b), 8);
            const __m256i green =
                _mm256_and_si256(_mm256_srli_epi16(block_channel(green_a, green_b, pick_a, pick_b), 3), green_mask);
            const __m256i red =
                _mm256_and_si256(_mm256_slli_epi16(block_channel(red_a, red_b, pick_a, pick_b), 3), red_mask);
            const __m256i colour = _mm256_add_epi16(_mm256_add_epi16(red, green), blue);
            _mm256_storeu_si256(at, _mm256_blendv_epi8(colour, _mm256_loadu_si256(at), unlit));
        } else if (any_dark &&
                   _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_subs_epu16(either, dark), zero)) == -1) {
            // A faint tail: lit pixels turn black, the rest keep their colour.
            _mm256_storeu_si256(at, _mm256_and_si256(_mm256_loadu_si256(at), unlit));
        } else {
            const __m256i ia = _mm256_min_epu16(va, last), ib = _mm256_min_epu16(vb, last);
            const __m256i colour = mixed_colours(glow, ia, ib);
            _mm256_storeu_si256(at, _mm256_blendv_epi8(colour, _mm256_loadu_si256(at), unlit));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + p), _mm256_srli_epi16(va, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + p), _mm256_srli_epi16(vb, 1));
    }
    for (; p < end; ++p) {
        const uint32_t ia = a[p], ib = b[p];
        if ((ia | ib) == 0)
            continue;
        out[p] = glow_mixed_colour(glow, ia, ib);
        a[p] = uint16_t(ia >> 1);
        b[p] = uint16_t(ib >> 1);
    }
}

#endif
