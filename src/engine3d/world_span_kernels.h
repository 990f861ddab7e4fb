// The world filler's span kernels: one span of a polygon's row, from the
// texture coordinates at its piece ends to its pixels, in the plain form and
// the SSE2 and AVX2 ones. Only world_filler.cpp includes this; the row walk,
// the forms' entry points and their choice live there.
#pragma once

#include <cstdint>

#include "base/simd.h"
#if TARVOK_SSE2
#include <immintrin.h>
#endif

#include "engine3d/world_filler.h"

namespace world_spans {

// A texture coordinate at a piece end: s/z times z, the sub-texel adjust,
// kept inside the surface.
inline int32_t coordinate(float value_over_z, float z, int32_t adjust, int32_t max)
{
    float f = value_over_z * z;
    // Far outside the surface the product would not fit an integer.
    if (!(f > -1073741824.0f))
        f = -1073741824.0f;
    if (f > 1073741824.0f)
        f = 1073741824.0f;
    int32_t c = int32_t(f) + adjust;
    if (c < 0)
        c = 0;
    if (c > max)
        c = max;
    return c;
}

// The pixels of one piece: n surface reads along the stepped coordinates.
inline void write_piece_plain(uint16_t* dst, int n, int32_t s, int32_t t, int32_t ds, int32_t dt,
                              const SpanGradients& g)
{
    for (int i = 0; i < n; ++i) {
        dst[i] = g.surface[(t >> 16) * g.stride + (s >> 16)];
        s += ds;
        t += dt;
    }
}

// The pixel loop of the fast fill's short spans (and of surfaces whose
// indices do not fit 16 bits, such as scale_bitmap's picture).
inline void write_piece_fast(uint16_t* __restrict dst, int n, int32_t s, int32_t t, int32_t ds, int32_t dt,
                             const SpanGradients& g)
{
    const uint16_t* __restrict surface = g.surface;
    const int stride = g.stride;
    for (int i = 0; i < n; ++i) {
        dst[i] = surface[(t >> 16) * stride + (s >> 16)];
        s += ds;
        t += dt;
    }
}

// ceil(2^32 / m) for the divisors of a last piece, 1 to 31.
struct Reciprocals {
    uint64_t of[32];
    constexpr Reciprocals() : of{}
    {
        for (uint64_t m = 1; m < 32; ++m)
            of[m] = ((uint64_t(1) << 32) + m - 1) / m;
    }
};
constexpr Reciprocals kReciprocals;

// d / m rounded toward zero, for 1 <= m <= 31 and |d| < 2^27 (coordinate
// differences inside a surface are below 2^24): a multiplication by the
// rounded-up reciprocal, whose error stays below one unit in that range.
inline int32_t divide_toward_zero(int32_t d, int m)
{
    const uint64_t magnitude = uint64_t(d < 0 ? -int64_t(d) : int64_t(d));
    const int32_t q = int32_t((magnitude * kReciprocals.of[m]) >> 32);
    return d < 0 ? -q : q;
}

// d / 2^shift rounded toward zero, as a shift.
inline int32_t step_toward_zero(int32_t d, int shift)
{
    return (d + ((d >> 31) & ((1 << shift) - 1))) >> shift;
}

template <bool Fast>
void draw_span(uint16_t* row, int x0, int count, float sz_row, float tz_row, float iz_row,
               const SpanGradients& g, int piece)
{
    uint16_t* dst = row + x0;
    float sz = sz_row + g.sz_dx * float(x0);
    float tz = tz_row + g.tz_dx * float(x0);
    float iz = iz_row + g.iz_dx * float(x0);
    const int shift = piece == 32 ? 5 : 4;
    float z = 65536.0f / iz;
    int32_t s = coordinate(sz, z, g.s_adjust, g.s_max);
    int32_t t = coordinate(tz, z, g.t_adjust, g.t_max);
    iz += float(piece) * g.iz_dx;
    z = 65536.0f / iz;
    int x = x0;
    int remaining = count;
    while (remaining > 0) {
        const int n = remaining < piece ? remaining : piece;
        remaining -= n;
        int32_t s2 = s, t2 = t, ds = 0, dt = 0;
        if (remaining > 0) {
            sz += float(piece) * g.sz_dx;
            tz += float(piece) * g.tz_dx;
            s2 = coordinate(sz, z, g.s_adjust, g.s_max);
            t2 = coordinate(tz, z, g.t_adjust, g.t_max);
            iz += float(piece) * g.iz_dx;
            z = 65536.0f / iz;
            // Divided rather than shifted: a shift rounds a falling step down, and
            // the piece's last pixel would then pass its clamped end value, up
            // to a row or column outside the surface.
            ds = step_toward_zero(s2 - s, shift);
            dt = step_toward_zero(t2 - t, shift);
        } else if (n > 1) {
            sz += float(n - 1) * g.sz_dx;
            tz += float(n - 1) * g.tz_dx;
            const float iz_last = iz_row + g.iz_dx * float(x + n - 1);
            const float z_last = 65536.0f / iz_last;
            s2 = coordinate(sz, z_last, g.s_adjust, g.s_max);
            t2 = coordinate(tz, z_last, g.t_adjust, g.t_max);
            ds = Fast ? divide_toward_zero(s2 - s, n - 1) : (s2 - s) / (n - 1);
            dt = Fast ? divide_toward_zero(t2 - t, n - 1) : (t2 - t) / (n - 1);
        }
        if (Fast)
            write_piece_fast(dst, n, s, t, ds, dt, g);
        else
            write_piece_plain(dst, n, s, t, ds, dt, g);
        dst += n;
        x += n;
        s = s2;
        t = t2;
    }
}

#if TARVOK_SSE2
// The fast fill's forms share one body of code, inlined whole into each
// form's entry point (flatten), so that the AVX2 entry compiles all of it
// with that instruction set (three-operand forms) beside its own pixel loops.
#define TARVOK_AVX2 __attribute__((target("avx2")))

enum class Form { Sse2, Avx2 };

// The 32-bit coordinates of eight pixels from base on in steps of d, in two
// registers of four lanes (wrapping like the pixel loop's additions).
struct Lanes {
    __m128i lo, hi;
};

inline Lanes lanes(int32_t base, int32_t d)
{
    const uint32_t b = uint32_t(base), u = uint32_t(d);
    const __m128i lo = _mm_set_epi32(int32_t(b + 3 * u), int32_t(b + 2 * u), int32_t(b + u), int32_t(b));
    return {lo, _mm_add_epi32(lo, _mm_set1_epi32(int32_t(4 * u)))};
}

// The 16-bit surface indices (row x stride + column) of eight pixels.
inline __m128i indices(const Lanes& s, const Lanes& t, __m128i stride16)
{
    const __m128i col = _mm_packs_epi32(_mm_srai_epi32(s.lo, 16), _mm_srai_epi32(s.hi, 16));
    const __m128i row = _mm_packs_epi32(_mm_srai_epi32(t.lo, 16), _mm_srai_epi32(t.hi, 16));
    return _mm_add_epi16(_mm_mullo_epi16(row, stride16), col);
}

// Reads the eight texels and writes them with one store: the indices leave
// the register four at a time through a general register.
inline void write_eight(uint16_t* dst, const uint16_t* surface, __m128i index)
{
    const uint64_t a = uint64_t(_mm_cvtsi128_si64(index));
    const uint64_t b = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
    __m128i v = _mm_cvtsi32_si128(surface[a & 0xFFFF]);
    v = _mm_insert_epi16(v, surface[(a >> 16) & 0xFFFF], 1);
    v = _mm_insert_epi16(v, surface[(a >> 32) & 0xFFFF], 2);
    v = _mm_insert_epi16(v, surface[a >> 48], 3);
    v = _mm_insert_epi16(v, surface[b & 0xFFFF], 4);
    v = _mm_insert_epi16(v, surface[(b >> 16) & 0xFFFF], 5);
    v = _mm_insert_epi16(v, surface[(b >> 32) & 0xFFFF], 6);
    v = _mm_insert_epi16(v, surface[b >> 48], 7);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
}

// Lane masks: the last n of eight lanes set, for n = 0 to 8.
struct TailMasks {
    uint16_t of[9][8];
    constexpr TailMasks() : of{}
    {
        for (int n = 0; n <= 8; ++n)
            for (int k = 8 - n; k < 8; ++k)
                of[n][k] = 0xFFFF;
    }
};
constexpr TailMasks kTailMasks;

// The pixels of one piece of at least eight: groups of eight, the last one
// moved back to end with the piece (it writes some pixels a second time, with
// the same texels).
inline void write_piece_groups(uint16_t* dst, int n, int32_t s, int32_t t, int32_t ds, int32_t dt,
                               const uint16_t* surface, __m128i stride16)
{
    Lanes sl = lanes(s, ds), tl = lanes(t, dt);
    const __m128i s8 = _mm_set1_epi32(int32_t(8 * uint32_t(ds))), t8 = _mm_set1_epi32(int32_t(8 * uint32_t(dt)));
    int i = 0;
    for (; i + 8 < n; i += 8) {
        write_eight(dst + i, surface, indices(sl, tl, stride16));
        sl = {_mm_add_epi32(sl.lo, s8), _mm_add_epi32(sl.hi, s8)};
        tl = {_mm_add_epi32(tl.lo, t8), _mm_add_epi32(tl.hi, t8)};
    }
    if (i != n - 8) {
        const int back = n - 8;
        sl = lanes(int32_t(uint32_t(s) + uint32_t(back) * uint32_t(ds)), ds);
        tl = lanes(int32_t(uint32_t(t) + uint32_t(back) * uint32_t(dt)), dt);
    }
    write_eight(dst + n - 8, surface, indices(sl, tl, stride16));
}

// The longest span the grouped fill takes (longer ones, on pictures wider
// than that, go pixel by pixel).
constexpr int kGroupSpanLimit = 1024;

// What the grouped spans of one polygon share: the planes' steps along a row
// (s/z, t/z, 1/z, 0) and the coordinate limits as vectors.
struct SpanPlanes {
    __m128 dx;
    __m128i s_adjust, t_adjust, s_max, t_max;
    // (s adjust, t adjust) and (s max, t max), twice.
    __m128i st_adjust, st_max;
    __m128i stride16;
};

inline SpanPlanes span_planes(const SpanGradients& g)
{
    SpanPlanes p;
    p.dx = _mm_setr_ps(g.sz_dx, g.tz_dx, g.iz_dx, 0.0f);
    p.s_adjust = _mm_set1_epi32(g.s_adjust);
    p.t_adjust = _mm_set1_epi32(g.t_adjust);
    p.s_max = _mm_set1_epi32(g.s_max);
    p.t_max = _mm_set1_epi32(g.t_max);
    p.st_adjust = _mm_setr_epi32(g.s_adjust, g.t_adjust, g.s_adjust, g.t_adjust);
    p.st_max = _mm_setr_epi32(g.s_max, g.t_max, g.s_max, g.t_max);
    p.stride16 = _mm_set1_epi16(short(g.stride));
    return p;
}

// coordinate() in four lanes, from the products f = value/z x z: the same
// limits in the same order (a NaN takes the lower one, as maxps returns its
// second operand then), the truncation and the adjust.
inline __m128i coordinates4(__m128 f, __m128i adjust, __m128i max)
{
    f = _mm_max_ps(f, _mm_set1_ps(-1073741824.0f));
    f = _mm_min_ps(f, _mm_set1_ps(1073741824.0f));
    __m128i c = _mm_add_epi32(_mm_cvttps_epi32(f), adjust);
    c = _mm_andnot_si128(_mm_srai_epi32(c, 31), c);
    const __m128i over = _mm_cmpgt_epi32(c, max);
    return _mm_or_si128(_mm_and_si128(over, max), _mm_andnot_si128(over, c));
}

// The same with the integer limits as one signed max and min each.
TARVOK_AVX2 inline __m128i coordinates4_avx2(__m128 f, __m128i adjust, __m128i max)
{
    f = _mm_max_ps(f, _mm_set1_ps(-1073741824.0f));
    f = _mm_min_ps(f, _mm_set1_ps(1073741824.0f));
    const __m128i c = _mm_add_epi32(_mm_cvttps_epi32(f), adjust);
    return _mm_min_epi32(_mm_max_epi32(c, _mm_setzero_si128()), max);
}

template <Form F>
inline __m128i coordinates4(__m128 f, __m128i adjust, __m128i max)
{
    if constexpr (F == Form::Avx2)
        return coordinates4_avx2(f, adjust, max);
    else
        return coordinates4(f, adjust, max);
}

// (0, d, 2d, 3d) from d in every lane, wrapping as the pixel loop's sums do.
inline __m128i ramp(__m128i d)
{
    const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), high = _mm_setr_epi32(0, 0, -1, -1);
    return _mm_add_epi32(_mm_and_si128(d, odd), _mm_and_si128(_mm_add_epi32(d, d), high));
}

// A full piece of Piece pixels from its start coordinates and steps, each in
// every lane: the lanes of write_piece_groups, made without leaving the
// vector registers.
template <int Piece>
inline void write_full_piece(uint16_t* dst, __m128i s, __m128i t, __m128i ds, __m128i dt, const uint16_t* surface,
                             __m128i stride16)
{
    Lanes sl, tl;
    sl.lo = _mm_add_epi32(s, ramp(ds));
    sl.hi = _mm_add_epi32(sl.lo, _mm_slli_epi32(ds, 2));
    tl.lo = _mm_add_epi32(t, ramp(dt));
    tl.hi = _mm_add_epi32(tl.lo, _mm_slli_epi32(dt, 2));
    const __m128i s8 = _mm_slli_epi32(ds, 3), t8 = _mm_slli_epi32(dt, 3);
    #pragma GCC unroll 4
    for (int i = 0; i < Piece; i += 8) {
        write_eight(dst + i, surface, indices(sl, tl, stride16));
        sl = {_mm_add_epi32(sl.lo, s8), _mm_add_epi32(sl.hi, s8)};
        tl = {_mm_add_epi32(tl.lo, t8), _mm_add_epi32(tl.hi, t8)};
    }
}

// Lane j (0 to 3) of v in every lane.
inline __m128i broadcast(__m128i v, int j)
{
    __m128i x = _mm_and_si128(v, _mm_cmpeq_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(j)));
    x = _mm_or_si128(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_or_si128(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
}

TARVOK_AVX2 inline __m128i broadcast_avx2(__m128i v, int j)
{
    return _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(v), _mm_set1_epi32(j)));
}

template <Form F>
inline __m128i broadcast(__m128i v, int j)
{
    if constexpr (F == Form::Avx2)
        return broadcast_avx2(v, j);
    else
        return broadcast(v, j);
}

// The steps of four full pieces: the difference from each start to the next
// one (starts holds the four, following the four after them), divided by the
// piece length toward zero.
template <int Shift>
inline __m128i piece_steps(__m128i starts, __m128i following)
{
    const __m128i d = _mm_sub_epi32(_mm_or_si128(_mm_srli_si128(starts, 4), _mm_slli_si128(following, 12)), starts);
    return _mm_srai_epi32(_mm_add_epi32(d, _mm_and_si128(_mm_srai_epi32(d, 31), _mm_set1_epi32((1 << Shift) - 1))),
                          Shift);
}

// 1/m rounded up, for the divisors of a last piece's steps, 1 to 31: the
// smallest multiple of 2^-52 at least 1/m.
struct StepReciprocals {
    double of[32];
    constexpr StepReciprocals() : of{}
    {
        for (uint64_t m = 1; m < 32; ++m)
            of[m] = double(((uint64_t(1) << 52) + m - 1) / m) / double(uint64_t(1) << 52);
    }
};
constexpr StepReciprocals kStepReciprocals;

// The differences in lanes 0 and 1 divided by m (1 to 31) toward zero, in
// lanes 0 and 1: the integer division's quotients exactly. A difference is
// an integer below 2^24 and its product with the rounded-up reciprocal lies
// at most 2^-27 above the true quotient and never below it (nor, rounded,
// below an integer quotient); a quotient that is no integer lies at least
// 1/31 below the next one, so the truncation lands on the right integer.
inline __m128i last_steps(__m128i differences, int m)
{
    return _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(differences), _mm_set1_pd(kStepReciprocals.of[m])));
}

// A span's coordinates, worked out before its pixels are written: the
// starts and steps of its full pieces, then its last piece.
constexpr int kPlanEnds = kGroupSpanLimit / 16 + 4;
struct SpanPlan {
    uint16_t* dst;
    // Full pieces, then the last piece's pixels (1 to the piece length).
    int full, n;
    // The last piece's start s, t and steps ds, dt.
    alignas(16) int32_t last[4];
    alignas(16) int32_t s_at[kPlanEnds];
    alignas(16) int32_t t_at[kPlanEnds];
    alignas(16) int32_t ds_at[kPlanEnds];
    alignas(16) int32_t dt_at[kPlanEnds];
};

// The same pieces, coordinates and steps as draw_span for a span of 1 to
// kGroupSpanLimit pixels, four piece ends at a time: the running sums of
// s/z, t/z and 1/z are the same additions in the same order (one vector, a
// lane each), and the divisions, products and limits of four ends go
// together, one lane each.
template <Form F, int Piece>
inline void plan_span(SpanPlan& plan, uint16_t* row, int x0, int count, __m128 at_row, const SpanPlanes& planes)
{
    constexpr int shift = Piece == 32 ? 5 : 4;
    const int full = (count - 1) / Piece;
    const int n = count - full * Piece;
    const __m128 step = _mm_mul_ps(planes.dx, _mm_set1_ps(float(Piece)));
    const __m128 scale = _mm_set1_ps(65536.0f);
    __m128 sum = _mm_add_ps(at_row, _mm_mul_ps(planes.dx, _mm_set1_ps(float(x0))));
    plan.dst = row + x0;
    plan.full = full;
    plan.n = n;
    const __m128 at_last = _mm_add_ps(at_row, _mm_mul_ps(planes.dx, _mm_set1_ps(float(x0 + count - 1))));
    if (full == 0) {
        // A span of one piece: its start and end together, (sz, tz, sz, tz)
        // over (iz, iz, iz, iz) at the two ends, in one division.
        const __m128 sums_last = _mm_add_ps(sum, _mm_mul_ps(planes.dx, _mm_set1_ps(float(n - 1))));
        const __m128 z = _mm_div_ps(scale, _mm_shuffle_ps(sum, at_last, _MM_SHUFFLE(2, 2, 2, 2)));
        const __m128i ends =
            coordinates4<F>(_mm_mul_ps(_mm_movelh_ps(sum, sums_last), z), planes.st_adjust, planes.st_max);
        __m128i steps = _mm_setzero_si128();
        if (n > 1)
            steps = last_steps(_mm_sub_epi32(_mm_unpackhi_epi64(ends, ends), ends), n - 1);
        _mm_store_si128(reinterpret_cast<__m128i*>(plan.last), _mm_unpacklo_epi64(ends, steps));
        return;
    }
    // The s/z and t/z sums of the last four ends made, a lane each.
    __m128 sz4, tz4;
    // The coordinates of the next four ends, in s and t.
    auto next_ends = [&](__m128i& s, __m128i& t) {
        __m128 a = sum, b = _mm_add_ps(a, step), c = _mm_add_ps(b, step), d = _mm_add_ps(c, step);
        sum = _mm_add_ps(d, step);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        sz4 = a;
        tz4 = b;
        const __m128 z = _mm_div_ps(scale, c);
        s = coordinates4<F>(_mm_mul_ps(a, z), planes.s_adjust, planes.s_max);
        t = coordinates4<F>(_mm_mul_ps(b, z), planes.t_adjust, planes.t_max);
    };
    auto keep = [&](int k, __m128i s, __m128i t, __m128i ds, __m128i dt) {
        _mm_store_si128(reinterpret_cast<__m128i*>(plan.s_at + k), s);
        _mm_store_si128(reinterpret_cast<__m128i*>(plan.t_at + k), t);
        _mm_store_si128(reinterpret_cast<__m128i*>(plan.ds_at + k), ds);
        _mm_store_si128(reinterpret_cast<__m128i*>(plan.dt_at + k), dt);
    };
    __m128i s4, t4;
    next_ends(s4, t4);
    int k = 0;
    for (; full - k >= 4; k += 4) {
        __m128i s_next, t_next;
        next_ends(s_next, t_next);
        keep(k, s4, t4, piece_steps<shift>(s4, s_next), piece_steps<shift>(t4, t_next));
        s4 = s_next;
        t4 = t_next;
    }
    // The ends of this group's full pieces (0 to 3 of them) lie in the group.
    const int rest = full - k;
    if (rest > 0)
        keep(k, s4, t4, piece_steps<shift>(s4, s4), piece_steps<shift>(t4, t4));
    // The last piece's start (s, t, s, t).
    const __m128i st = _mm_unpacklo_epi32(broadcast<F>(s4, rest), broadcast<F>(t4, rest));
    __m128i steps = _mm_setzero_si128();
    if (n > 1) {
        // The last piece ends at the span's last pixel, its 1/z taken from
        // the row's start rather than summed.
        const __m128 sums_full = _mm_unpacklo_ps(_mm_castsi128_ps(broadcast<F>(_mm_castps_si128(sz4), rest)),
                                                 _mm_castsi128_ps(broadcast<F>(_mm_castps_si128(tz4), rest)));
        const __m128 sums_last = _mm_add_ps(sums_full, _mm_mul_ps(planes.dx, _mm_set1_ps(float(n - 1))));
        const __m128 z_last = _mm_div_ps(scale, _mm_shuffle_ps(at_last, at_last, _MM_SHUFFLE(2, 2, 2, 2)));
        const __m128i st_last = coordinates4<F>(_mm_mul_ps(sums_last, z_last), planes.st_adjust, planes.st_max);
        steps = last_steps(_mm_sub_epi32(st_last, st), n - 1);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.last), _mm_unpacklo_epi64(st, steps));
}

// The pixels of a planned span over a surface whose indices fit 16 bits
// (every world surface: at most 256 x 256 pixels), in groups of eight. The
// full pieces come first, then the last one. A last piece shorter than eight
// pixels after a full one is written as one group with the end of the piece
// before it; a span shorter than eight pixels, pixel by pixel.
template <int Piece>
inline void draw_plan_groups_sse2(const SpanPlan& p, const SpanGradients& g, __m128i stride16)
{
    const uint16_t* surface = g.surface;
    uint16_t* dst = p.dst;
    for (int k = 0; k < p.full; ++k, dst += Piece)
        write_full_piece<Piece>(dst, _mm_set1_epi32(p.s_at[k]), _mm_set1_epi32(p.t_at[k]), _mm_set1_epi32(p.ds_at[k]),
                                _mm_set1_epi32(p.dt_at[k]), surface, stride16);
    const int n = p.n;
    if (n >= 8) {
        write_piece_groups(dst, n, p.last[0], p.last[1], p.last[2], p.last[3], surface, stride16);
        return;
    }
    if (p.full == 0) {
        write_piece_fast(dst, n, p.last[0], p.last[1], p.last[2], p.last[3], g);
        return;
    }
    // The group's first 8 - n lanes are the last pixels of the piece before;
    // the rest, this piece's pixels (its lanes before them are not used).
    const int back = 8 - n;
    const uint32_t before = uint32_t(Piece - back);
    const int32_t s_before = p.s_at[p.full - 1], t_before = p.t_at[p.full - 1];
    const int32_t ds_before = p.ds_at[p.full - 1], dt_before = p.dt_at[p.full - 1];
    const __m128i before_index = indices(lanes(int32_t(uint32_t(s_before) + before * uint32_t(ds_before)), ds_before),
                                      lanes(int32_t(uint32_t(t_before) + before * uint32_t(dt_before)), dt_before),
                                      stride16);
    const __m128i new_index =
        indices(lanes(int32_t(uint32_t(p.last[0]) - uint32_t(back) * uint32_t(p.last[2])), p.last[2]),
                lanes(int32_t(uint32_t(p.last[1]) - uint32_t(back) * uint32_t(p.last[3])), p.last[3]), stride16);
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTailMasks.of[n]));
    write_eight(dst - back, surface,
                _mm_or_si128(_mm_and_si128(mask, new_index), _mm_andnot_si128(mask, before_index)));
}

// The AVX2 form's pixel loops: the eight lanes of s and of t in one
// register each, and 32-bit surface indices made by one multiply-add of the
// two 16-bit halves (column x 1 + row x stride; every lane lies inside the
// surface, so both halves are small and positive).
// Measured on the karate room's frames, the two ways taking turns in one
// process, and left out: the texels in two chains of four inserts joined at
// the end (1.03 of this), an AVX2 gather of the eight (1.22), and the
// indices stored once and read back one by one instead of taken out of the
// register (1.02); and a span's last piece drawn as a fixed number of
// groups, each lane's coordinates taken from its own piece, with no branch
// on the piece's length (1.2 on all three worlds); and the eight texels,
// when they lie within eight of the lowest one (two thirds of the dojo's
// groups, nineteen in twenty of the cave's), read in one load and put in
// place by a byte shuffle (1.14 to 1.24 on the dojo and the start world,
// 0.97 on the cave).
TARVOK_AVX2 inline void write_eight_avx2(uint16_t* dst, const uint16_t* surface, __m256i s, __m256i t,
                                         __m256i column_row)
{
    const __m256i pairs = _mm256_blend_epi16(_mm256_srli_epi32(s, 16), t, 0xAA);
    const __m256i index = _mm256_madd_epi16(pairs, column_row);
    const __m128i low = _mm256_castsi256_si128(index), high = _mm256_extracti128_si256(index, 1);
    const uint64_t a = uint64_t(_mm_cvtsi128_si64(low)), b = uint64_t(_mm_extract_epi64(low, 1));
    const uint64_t c = uint64_t(_mm_cvtsi128_si64(high)), d = uint64_t(_mm_extract_epi64(high, 1));
    __m128i v = _mm_cvtsi32_si128(surface[uint32_t(a)]);
    v = _mm_insert_epi16(v, surface[a >> 32], 1);
    v = _mm_insert_epi16(v, surface[uint32_t(b)], 2);
    v = _mm_insert_epi16(v, surface[b >> 32], 3);
    v = _mm_insert_epi16(v, surface[uint32_t(c)], 4);
    v = _mm_insert_epi16(v, surface[c >> 32], 5);
    v = _mm_insert_epi16(v, surface[uint32_t(d)], 6);
    v = _mm_insert_epi16(v, surface[d >> 32], 7);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
}

// base + (offset + lane) x d in each of eight lanes, wrapping as the pixel
// loop's sums do.
TARVOK_AVX2 inline __m256i lanes8(int32_t base, int32_t d, int offset)
{
    const __m256i lane = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(offset));
    return _mm256_add_epi32(_mm256_set1_epi32(base), _mm256_mullo_epi32(_mm256_set1_epi32(d), lane));
}

// One piece of n >= 8 pixels as write_piece_groups writes it: groups of
// eight, the last one moved back to end with the piece.
template <int Piece>
TARVOK_AVX2 inline void write_piece_avx2(uint16_t* dst, int n, int32_t s, int32_t t, int32_t ds, int32_t dt,
                                         const uint16_t* surface, __m256i column_row)
{
    __m256i sl = lanes8(s, ds, 0), tl = lanes8(t, dt, 0);
    const __m256i s8 = _mm256_set1_epi32(int32_t(8 * uint32_t(ds))), t8 = _mm256_set1_epi32(int32_t(8 * uint32_t(dt)));
    if (n == Piece) {
        #pragma GCC unroll 4
        for (int i = 0; i < Piece; i += 8) {
            write_eight_avx2(dst + i, surface, sl, tl, column_row);
            sl = _mm256_add_epi32(sl, s8);
            tl = _mm256_add_epi32(tl, t8);
        }
        return;
    }
    for (int i = 0; i + 8 < n; i += 8) {
        write_eight_avx2(dst + i, surface, sl, tl, column_row);
        sl = _mm256_add_epi32(sl, s8);
        tl = _mm256_add_epi32(tl, t8);
    }
    write_eight_avx2(dst + n - 8, surface, lanes8(s, ds, n - 8), lanes8(t, dt, n - 8), column_row);
}

// draw_plan_groups_sse2 in the AVX2 form.
template <int Piece>
TARVOK_AVX2 inline void draw_plan_groups_avx2(const SpanPlan& p, const SpanGradients& g)
{
    const uint16_t* surface = g.surface;
    const __m256i column_row = _mm256_set1_epi32(int32_t(uint32_t(g.stride) << 16 | 1));
    uint16_t* dst = p.dst;
    for (int k = 0; k < p.full; ++k, dst += Piece)
        write_piece_avx2<Piece>(dst, Piece, p.s_at[k], p.t_at[k], p.ds_at[k], p.dt_at[k], surface, column_row);
    const int n = p.n;
    if (n >= 8) {
        write_piece_avx2<Piece>(dst, n, p.last[0], p.last[1], p.last[2], p.last[3], surface, column_row);
        return;
    }
    if (p.full == 0) {
        write_piece_fast(dst, n, p.last[0], p.last[1], p.last[2], p.last[3], g);
        return;
    }
    // The group's first 8 - n lanes are the last pixels of the piece before,
    // the rest this piece's pixels.
    const int back = 8 - n;
    const int k = p.full - 1;
    const __m256i mine = _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(back - 1));
    const __m256i sl =
        _mm256_blendv_epi8(lanes8(p.s_at[k], p.ds_at[k], Piece - back), lanes8(p.last[0], p.last[2], -back), mine);
    const __m256i tl =
        _mm256_blendv_epi8(lanes8(p.t_at[k], p.dt_at[k], Piece - back), lanes8(p.last[1], p.last[3], -back), mine);
    write_eight_avx2(dst - back, surface, sl, tl, column_row);
}

template <Form F, int Piece>
inline void draw_plan_groups(const SpanPlan& p, const SpanGradients& g, __m128i stride16)
{
    if constexpr (F == Form::Avx2)
        draw_plan_groups_avx2<Piece>(p, g);
    else
        draw_plan_groups_sse2<Piece>(p, g, stride16);
}

// The pixels of a planned span over any surface, pixel by pixel.
template <int Piece>
inline void draw_plan_pixels(const SpanPlan& p, const SpanGradients& g)
{
    uint16_t* dst = p.dst;
    for (int k = 0; k < p.full; ++k, dst += Piece)
        write_piece_fast(dst, Piece, p.s_at[k], p.t_at[k], p.ds_at[k], p.dt_at[k], g);
    write_piece_fast(dst, p.n, p.last[0], p.last[1], p.last[2], p.last[3], g);
}
#endif

}  // namespace world_spans
