// The two object fillers: their span kernels over the shared rasterisation.
#include "objects/triangle_fill.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/cpu_features.h"
#include "objects/object_scene.h"
#include "objects/triangle_raster.h"

namespace {

constexpr int kBumpShifts[4] = {16, 16, 16, 16};    // u, v, eu, ev in 16.16
constexpr int kShadedShifts[3] = {16, 16, 8};       // u, v in 16.16, intensity in 8.8

uint16_t* row_start(uint16_t* frame, int64_t y)
{
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(frame) + y * screen_params.screen_pitch);
}

struct BumpMaps {
    const uint16_t* texture;
    const uint8_t* environment;
    const uint32_t* palette;
    const uint8_t* bump;
};

BumpMaps bump_maps(const uint8_t* maps)
{
    return {reinterpret_cast<const uint16_t*>(maps + kBumpTextureOffset), maps + kBumpEnvironmentOffset,
            reinterpret_cast<const uint32_t*>(maps + kBumpPaletteOffset), maps + kBumpMapOffset};
}

// The span's two packed words and their per-pixel steps.
struct BumpWords {
    uint32_t texture, texture_step, environment, environment_step;
};

BumpWords bump_words(const raster::Span<4>& s)
{
    BumpWords w;
    w.texture = raster::pack_edge(s.values[0], s.values[1]);
    w.texture_step = raster::pack_gradient(s.gradients[0], s.gradients[1]);
    w.environment = raster::pack_edge(s.values[2], s.values[3]);
    w.environment_step = raster::pack_gradient(s.gradients[2], s.gradients[3]);
    // Clipped pixels at the left are stepped over one by one (a multiple of
    // the step is the same sum modulo 2^32).
    w.texture += w.texture_step * uint32_t(s.skip);
    w.environment += w.environment_step * uint32_t(s.skip);
    return w;
}

struct BumpPlainKernel {
    BumpMaps maps;
    uint16_t* frame;
    void operator()(const raster::Span<4>& s) const
    {
        BumpWords w = bump_words(s);
        uint16_t* row = row_start(frame, s.y);
        for (int64_t x = s.x; x < s.x + s.count; ++x) {
            const uint32_t u = (w.texture >> 8) & 0xFF, v = w.texture >> 24;
            const uint32_t eu = (w.environment >> 8) & 0xFF, ev = w.environment >> 24;
            const uint32_t texel = maps.texture[v * 256 + u];
            const uint32_t b0 = maps.bump[2 * (v * 256 + u)];
            const uint32_t b1 = maps.bump[2 * (v * 256 + u) + 1];
            const uint32_t k = (ev * 256 + eu + b1 * 256 + b0) % 65536;
            const uint32_t colour = maps.palette[maps.environment[k]] & 0xFFFF;
            row[x] = uint16_t((texel + colour) / 2);
            w.texture += w.texture_step;
            w.environment += w.environment_step;
        }
    }
};

struct BumpFastKernel {
    BumpMaps maps;
    uint16_t* frame;
    void operator()(const raster::Span<4>& s) const
    {
        const BumpWords w0 = bump_words(s);
        uint32_t t = w0.texture, e = w0.environment;
        const uint32_t dt = w0.texture_step, de = w0.environment_step;
        const uint16_t* __restrict texture = maps.texture;
        const uint8_t* __restrict environment = maps.environment;
        const uint32_t* __restrict palette = maps.palette;
        const uint8_t* __restrict bump = maps.bump;
        uint16_t* __restrict out = row_start(frame, s.y) + s.x;
        uint16_t* const end = out + s.count;
        while (out < end) {
            // Texel address v:u and environment address ev:eu straight from the packed words.
            const uint32_t ti = ((t >> 16) & 0xFF00u) | ((t >> 8) & 0xFFu);
            uint16_t offset;
            std::memcpy(&offset, bump + 2 * ti, 2);
            const uint16_t k = uint16_t((((e >> 16) & 0xFF00u) | ((e >> 8) & 0xFFu)) + offset);
            *out++ = uint16_t((texture[ti] + uint16_t(palette[environment[k]])) >> 1);
            t += dt;
            e += de;
        }
    }
};

struct ShadedMaps {
    const uint8_t* texture;
    const uint8_t* shade;
    const uint32_t* palette;
};

ShadedMaps shaded_maps(const uint8_t* image)
{
    return {image, image + kShadedTextureShadeOffset,
            reinterpret_cast<const uint32_t*>(image + kShadedTexturePaletteOffset)};
}

struct ShadedPlainKernel {
    ShadedMaps maps;
    uint16_t* frame;
    void operator()(const raster::Span<3>& s) const
    {
        uint32_t texture = raster::pack_edge(s.values[0], s.values[1]);
        const uint32_t texture_step = raster::pack_gradient(s.gradients[0], s.gradients[1]);
        uint32_t intensity = s.values[2];
        const uint32_t intensity_step = uint32_t(s.gradients[2]);
        for (int64_t k = 0; k < s.skip; ++k) {
            texture += texture_step;
            intensity += intensity_step;
        }
        uint16_t* row = row_start(frame, s.y);
        for (int64_t x = s.x; x < s.x + s.count; ++x) {
            const uint32_t u = (texture >> 8) & 0xFF, v = texture >> 24;
            const uint32_t colour = maps.texture[v * 256 + u];
            const uint32_t level = (intensity >> 8) & 0xFF;
            const uint32_t shaded = maps.shade[level * 256 + colour];
            row[x] = uint16_t(maps.palette[shaded] & 0xFFFF);
            texture += texture_step;
            intensity += intensity_step;
        }
    }
};

struct ShadedFastKernel {
    ShadedMaps maps;
    uint16_t* frame;
    void operator()(const raster::Span<3>& s) const
    {
        const uint32_t dt = raster::pack_gradient(s.gradients[0], s.gradients[1]);
        const uint32_t di = uint32_t(s.gradients[2]);
        uint32_t t = raster::pack_edge(s.values[0], s.values[1]) + dt * uint32_t(s.skip);
        uint32_t i = s.values[2] + di * uint32_t(s.skip);
        const uint8_t* __restrict texture = maps.texture;
        const uint8_t* __restrict shade = maps.shade;
        const uint32_t* __restrict palette = maps.palette;
        uint16_t* __restrict out = row_start(frame, s.y) + s.x;
        uint16_t* const end = out + s.count;
        while (out < end) {
            const uint32_t ti = ((t >> 16) & 0xFF00u) | ((t >> 8) & 0xFFu);
            *out++ = uint16_t(palette[shade[(i & 0xFF00u) | texture[ti]]]);
            t += dt;
            i += di;
        }
    }
};

// The shaded filler for triangles whose positions and values fit 32-bit fixed
// point, which are nearly all of them: fill_triangle's setup and rows with
// 32-bit edges, two divisions per instruction (the same doubles, rounded the
// same way), the vertices read in place, the rows above the picture stepped
// over at once, one pass over the rows of both halves with the edges in one
// SSE2 register, and the pixel loop cut to its lookups.
namespace small {

// Screen positions in [-kPositionLimit, kPositionLimit + 1] and values in
// [-kValueLimit, kValueLimit + 1] (both limits one less than a power of two)
// keep every edge, step and gradient in 32 bits: x differences x 65536 below
// 2^30, value differences x 65536 below 2^31.
constexpr int32_t kPositionLimit = 8191;
constexpr int32_t kValueLimit = 16383;

// Whether every position and value of the three vertices is in range: offset
// by its limit, a value in range has no bit above the limit's.
bool in_range(const ShadedVertex v[3])
{
    constexpr uint32_t p = kPositionLimit, q = kValueLimit;
#if TARVOK_SSE2
    // The 15 words as four loads (the last overlaps the third by one word):
    // x0 y0 u0 v0 | i0 x1 y1 u1 | v1 i1 x2 y2 | y2 u2 v2 i2.
    static_assert(sizeof(ShadedVertex) == 20);
    const auto* base = reinterpret_cast<const uint8_t*>(v);
    const auto load = [&](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offset)); };
    const auto check = [](__m128i words, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const __m128i limits = _mm_set_epi32(int32_t(d), int32_t(c), int32_t(b), int32_t(a));
        const __m128i masks = _mm_set_epi32(int32_t(~(2 * d + 1)), int32_t(~(2 * c + 1)), int32_t(~(2 * b + 1)),
                                            int32_t(~(2 * a + 1)));
        return _mm_and_si128(_mm_add_epi32(words, limits), masks);
    };
    const __m128i bad = _mm_or_si128(_mm_or_si128(check(load(0), p, p, q, q), check(load(16), q, p, p, q)),
                                     _mm_or_si128(check(load(32), q, q, p, p), check(load(44), p, q, q, q)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(bad, _mm_setzero_si128())) == 0xFFFF;
#else
    uint32_t bad = 0;
    for (int k = 0; k < 3; ++k)
        bad |= (((uint32_t(v[k].x) + p) | (uint32_t(v[k].y) + p)) & ~(2 * p + 1)) |
               (((uint32_t(v[k].u) + q) | (uint32_t(v[k].v) + q) | (uint32_t(v[k].i) + q)) & ~(2 * q + 1));
    return bad == 0;
#endif
}

// n0 / d0 and n1 / d1 rounded to nearest, ties to even, as round_div does:
// both are exact in double, their quotients below 2^31.
inline void divide2(double n0, double d0, double n1, double d1, int32_t& q0, int32_t& q1)
{
#if TARVOK_SSE2
    const __m128i q = _mm_cvtpd_epi32(_mm_div_pd(_mm_set_pd(n1, n0), _mm_set_pd(d1, d0)));
    q0 = _mm_cvtsi128_si32(q);
    q1 = _mm_cvtsi128_si32(_mm_srli_si128(q, 4));
#else
    q0 = int32_t(std::llrint(n0 / d0));
    q1 = int32_t(std::llrint(n1 / d1));
#endif
}

// An edge's steps per row: x in 16.16, u and v in 16.16, intensity in 8.8.
struct Steps {
    int32_t dx;
    uint32_t value[3];
};

inline int32_t edge_dx(const ShadedVertex& from, const ShadedVertex& to, int32_t dy)
{
#if TARVOK_SSE2
    return _mm_cvtsd_si32(_mm_set_sd(double(to.x - from.x) * 65536.0 / double(dy)));
#else
    return int32_t(std::llrint(double(to.x - from.x) * 65536.0 / double(dy)));
#endif
}

inline Steps edge_steps(const ShadedVertex& from, const ShadedVertex& to, int32_t dy)
{
    const double d = double(dy);
    int32_t q[4];
    divide2(double(to.x - from.x) * 65536.0, d, double(to.u - from.u) * 65536.0, d, q[0], q[1]);
    divide2(double(to.v - from.v) * 65536.0, d, double(to.i - from.i) * 256.0, d, q[2], q[3]);
    return {q[0], {uint32_t(q[1]), uint32_t(q[2]), uint32_t(q[3])}};
}

// A run of rows that step with the same edges.
struct Phase {
    int32_t rows;
    int32_t left_dx, right_dx;
    uint32_t du, dv, di;
};

// The texel index v:u from a packed word, bits 8-15 and 24-31. With Extract,
// one bit-extraction instruction (BMI2, used only where the caller finds it
// fast), written as assembly since its intrinsic would need the whole filler
// built for BMI2; in its 64-bit form, with a mask that has no bits above the
// word's, what lies above the word in its register does not matter and the
// index comes out ready to address with.
template <bool Extract>
inline size_t texel_index(uint32_t t)
{
#if TARVOK_SSE2
    if constexpr (Extract) {
        size_t index;
        asm("pextq %2, %q1, %0" : "=r"(index) : "r"(t), "r"(size_t(0xFF00FF00u)));
        return index;
    }
#endif
    return ((t >> 16) & 0xFF00u) | ((t >> 8) & 0xFFu);
}

// Returns false when the triangle is not for this path.
template <bool Extract>
[[gnu::always_inline]] inline bool fill(const ShadedVertex vertices[3], const uint8_t* image, uint16_t* frame)
{
    ShadedMaps maps = shaded_maps(image);
#if TARVOK_SSE2
    // The shade table in a register of its own rather than as an offset from
    // the texture added at every pixel.
    asm("" : "+r"(maps.shade));
#endif
    const int32_t width = screen_params.screen_width;
    const int32_t height = screen_params.screen_height;
    if (!in_range(vertices))
        return false;
    const ShadedVertex* p = vertices;
    const int32_t min_x = std::min(p[0].x, std::min(p[1].x, p[2].x));
    const int32_t max_x = std::max(p[0].x, std::max(p[1].x, p[2].x));
    {
        const int32_t min_y = std::min(p[0].y, std::min(p[1].y, p[2].y));
        const int32_t max_y = std::max(p[0].y, std::max(p[1].y, p[2].y));
        if (max_x < 0 || min_x > width || min_y >= height || max_y < 0)
            return true;
    }
    // fill_triangle's three exchanges: b before a unless a is strictly higher.
    int ia = 0, ib = 1, ic = 2;
    if (!(p[ia].y < p[ib].y))
        std::swap(ia, ib);
    if (!(p[ia].y < p[ic].y))
        std::swap(ia, ic);
    if (!(p[ib].y < p[ic].y))
        std::swap(ib, ic);
    const ShadedVertex& top = p[ia];
    const ShadedVertex& middle = p[ib];
    const ShadedVertex& bottom = p[ic];
    int32_t dy_long = bottom.y - top.y;
    if (dy_long == 0)
        dy_long = 1;
    const int32_t dy_top = middle.y - top.y;
    const int32_t dy_bottom = dy_long - dy_top;

    // Rows [0, dy_top) step with the first pair of edges, the rest with the second.
    Steps left_first, left_second;
    int32_t right_first, right_second;
    const ShadedVertex* start_left = &top;
    const ShadedVertex* start_right = &top;
    const ShadedVertex* gl;
    const ShadedVertex* gr;
    ShadedVertex split;
    if (dy_top == 0) {
        const bool top_left = top.x <= middle.x;
        start_left = top_left ? &top : &middle;
        start_right = top_left ? &middle : &top;
        left_first = left_second = edge_steps(*start_left, bottom, dy_long);
        right_first = right_second = edge_dx(*start_right, bottom, dy_long);
        gl = start_left;
        gr = start_right;
    } else if (dy_bottom == 0) {
        const bool middle_left = middle.x <= bottom.x;
        gl = middle_left ? &middle : &bottom;
        gr = middle_left ? &bottom : &middle;
        left_first = left_second = edge_steps(top, *gl, dy_long);
        right_first = right_second = edge_dx(top, *gr, dy_long);
    } else {
        // The long edge's point on the middle row.
        const double dl = double(dy_long), dt = double(dy_top);
        int32_t q[4];
        divide2(double(bottom.x - top.x) * dt, dl, double(bottom.u - top.u) * dt, dl, q[0], q[1]);
        divide2(double(bottom.v - top.v) * dt, dl, double(bottom.i - top.i) * dt, dl, q[2], q[3]);
        split = {top.x + q[0], middle.y, top.u + q[1], top.v + q[2], top.i + q[3]};
        if (split.x == middle.x)
            return true;
        if (split.x > middle.x) {
            left_first = edge_steps(top, middle, dy_top);
            left_second = edge_steps(middle, bottom, dy_bottom);
            right_first = right_second = edge_dx(top, bottom, dy_long);
            gl = &middle;
            gr = &split;
        } else {
            left_first = left_second = edge_steps(top, bottom, dy_long);
            divide2(double(middle.x - top.x) * 65536.0, dt, double(bottom.x - middle.x) * 65536.0,
                    double(dy_bottom), right_first, right_second);
            gl = &split;
            gr = &middle;
        }
    }
    int32_t g[4];
    {
        const double divisor = double(gr->x - gl->x + 2);
        divide2(double(gr->u - gl->u) * 256.0, divisor, double(gr->v - gl->v) * 256.0, divisor, g[0], g[1]);
        divide2(double(gr->i - gl->i) * 256.0, divisor, 0.0, 1.0, g[2], g[3]);
    }
    const uint32_t dt = raster::pack_gradient(g[0], g[1]);
    const uint32_t di = uint32_t(g[2]);
    int32_t left_x = start_left->x * 65536 + 32768;
    int32_t right_x = start_right->x * 65536 + 32768;
    uint32_t u = uint32_t(start_left->u) << 16;
    uint32_t v = uint32_t(start_left->v) << 16;
    uint32_t i = uint32_t(start_left->i) << 8;

    // The visible rows [first, end) of [0, dy_long); those above are stepped
    // over, rows [0, dy_top) with the first edges and the rest with the second.
    const int32_t first = std::min(std::max(-top.y, 0), dy_long);
    const int32_t end = std::max(std::min(dy_long, height - top.y), first);
    const int32_t skip_first = std::min(first, dy_top);
    const int32_t stop = std::max(std::min(end, dy_top), first);
    const Phase phases[2] = {
        {stop - first, left_first.dx, right_first, left_first.value[0], left_first.value[1], left_first.value[2]},
        {end - stop, left_second.dx, right_second, left_second.value[0], left_second.value[1], left_second.value[2]},
    };
    if (first > 0) {
        const uint32_t skipped[2] = {uint32_t(skip_first), uint32_t(first - skip_first)};
        for (const int k : {0, 1}) {
            const Phase& s = phases[k];
            const uint32_t n = skipped[k];
            left_x += int32_t(uint32_t(s.left_dx) * n);
            right_x += int32_t(uint32_t(s.right_dx) * n);
            u += s.du * n;
            v += s.dv * n;
            i += s.di * n;
        }
    }
    const bool clip = min_x < 0 || max_x >= width;
    const int64_t pitch = screen_params.screen_pitch;
    uint8_t* line = reinterpret_cast<uint8_t*>(frame) + int64_t(top.y + first) * pitch;
#if TARVOK_SSE2
    // Both edges' x and the left edge's u and v in one register, stepped by
    // one addition per row.
    __m128i edges = _mm_set_epi32(int32_t(v), int32_t(u), right_x, left_x);
#endif
    for (const Phase& s : phases) {
#if TARVOK_SSE2
        const __m128i steps = _mm_set_epi32(int32_t(s.dv), int32_t(s.du), s.right_dx, s.left_dx);
#endif
        for (int32_t rows = s.rows; rows > 0; --rows, line += pitch) {
#if TARVOK_SSE2
            const __m128i whole = _mm_srai_epi32(edges, 16);
            int32_t x = _mm_cvtsi128_si32(whole);
            int32_t last = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
            // pack_edge: bits 8-23 of u and of v, words 4 and 6 once shifted
            // right by 8, side by side in the third word.
            const __m128i shifted = _mm_shufflehi_epi16(_mm_srli_epi32(edges, 8), _MM_SHUFFLE(3, 2, 2, 0));
            uint32_t t = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(shifted, 2)));
#else
            int32_t x = left_x >> 16;
            int32_t last = right_x >> 16;
            uint32_t t = raster::pack_edge(u, v);
#endif
            uint32_t k = i;
            if (clip) {
                const int32_t x0 = x;
                x = std::max(x0, 0);
                last = std::min(last, width - 1);
                const uint32_t skip = uint32_t(x - x0);
                t += dt * skip;
                k += di * skip;
            }
            uint16_t* out = reinterpret_cast<uint16_t*>(line) + x;
            for (int32_t n = last - x + 1; n > 0; --n) {
                const uint32_t colour = maps.texture[texel_index<Extract>(t)];
                *out++ = uint16_t(maps.palette[maps.shade[(k & 0xFF00u) | colour]]);
                t += dt;
                k += di;
            }
#if TARVOK_SSE2
            edges = _mm_add_epi32(edges, steps);
#else
            left_x += s.left_dx;
            right_x += s.right_dx;
            u += s.du;
            v += s.dv;
#endif
            i += s.di;
        }
    }
    return true;
}

}  // namespace small

raster::Vertex<4> bump_vertex(const BumpVertex& v)
{
    return {v.x, v.y, {v.u, v.v, v.eu, v.ev}};
}

raster::Vertex<3> shaded_vertex(const ShadedVertex& v)
{
    return {v.x, v.y, {v.u, v.v, v.i}};
}

}  // namespace

void fill_bump_triangle(const BumpVertex vertices[3], const uint8_t* maps, uint16_t* frame)
{
    BumpFastKernel kernel{bump_maps(maps), frame};
    raster::fill_triangle<4, true>(bump_vertex(vertices[0]), bump_vertex(vertices[1]), bump_vertex(vertices[2]),
                                   kBumpShifts, kernel);
}

void fill_bump_triangle_plain(const BumpVertex vertices[3], const uint8_t* maps, uint16_t* frame)
{
    BumpPlainKernel kernel{bump_maps(maps), frame};
    raster::fill_triangle<4, false>(bump_vertex(vertices[0]), bump_vertex(vertices[1]), bump_vertex(vertices[2]),
                                    kBumpShifts, kernel);
}

namespace {

// The triangles outside the 32-bit path's range, out of line.
[[gnu::noinline]] void fill_shaded_large(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame)
{
    ShadedFastKernel kernel{shaded_maps(texture), frame};
    raster::fill_triangle<3, true>(shaded_vertex(vertices[0]), shaded_vertex(vertices[1]), shaded_vertex(vertices[2]),
                                   kShadedShifts, kernel);
}

template <bool Extract>
[[gnu::always_inline]] inline void fill_shaded(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame)
{
    if (!small::fill<Extract>(vertices, texture, frame))
        fill_shaded_large(vertices, texture, frame);
}

// The vertices of a queued triangle as the fillers take them.
inline void gather_shaded(const TriItem& t, ShadedVertex v[3])
{
    const Object3D& o = *t.object;
    for (int k = 0; k < 3; ++k) {
        const int i = t.face[k];
        v[k] = {o.screen[i].x, o.screen[i].y, o.mapping[2 * i], o.mapping[2 * i + 1], o.intensity[i]};
    }
}

// What the gather of a queued triangle will read, fetched ahead into the cache.
inline void prefetch_vertices(const TriItem& t)
{
    const Object3D& o = *t.object;
    for (int k = 0; k < 3; ++k) {
        const int i = t.face[k];
        __builtin_prefetch(&o.screen[i]);
        __builtin_prefetch(&o.mapping[2 * i]);
        __builtin_prefetch(&o.intensity[i]);
    }
}

// The list walked with the filler inlined: no call, no entry and exit, and no
// choice of form per triangle. The sorted list visits the vertices in no
// order the cache foresees, so each triangle fetches ahead: the item three
// places on, the face of the one after next (its item fetched a triangle
// ago) and the vertices of the next (its face fetched a triangle ago).
//
// Measured and left out, each with the forms taking turns in one process on
// the figure's recorded frames: setting up four triangles at once (AVX2
// lanes of doubles, the same roundings, every case computed and picked by
// masks, each four set up before the four before them are drawn, fetching
// six to twelve items ahead) costs a quarter less than this setup on its
// own, yet the whole fill came out equal (0.99 to 1.03 of this walk): this
// setup already runs in the shadow of the rows. Its portable form, four
// doubles in two SSE2 registers, took 2.2 times as long. Fetching further
// ahead in this walk did not help either (1.01); nor did the range test on
// scalars instead of the overlapping loads (1.02). Rows of one to four pixels
// drawn as four lookups without a branch on their length were slower (1.17
// to 1.19), whether the word was put back over the row's neighbours (wide
// loads over the narrow stores of the triangle before) or the pixels past
// the end went to a scratch word. So was one table of finished colours per
// material (shade and palette in one lookup: 1.04 to 1.05, twice the shade
// table's cache footprint), fetching the next triangle's corner texels ahead
// (1.00), and a triangle's rows of up to 24 drawn as one run of pixels that
// moves to the next row by selects instead of a loop per row (1.19 with
// the compiler's branch, 1.46 without any): the pixel loop is bound by its
// own work, not by the row ends it mispredicts.
template <bool Extract>
void fill_list(const TriItem* head, Material* const* materials, uint32_t material_count, uint16_t* frame)
{
    for (const TriItem* t = head; t; t = t->next) {
        if (const TriItem* n1 = t->next) {
            prefetch_vertices(*n1);
            if (const TriItem* n2 = n1->next) {
                __builtin_prefetch(n2->face);
                __builtin_prefetch(n2->next);
            }
        }
        const uint8_t m = t->material;
        if (m == 0 || m > material_count)
            continue;
        ShadedVertex v[3];
        gather_shaded(*t, v);
        fill_shaded<Extract>(v, materials[m - 1]->texture, frame);
    }
}

// Whether the fillers take the bit-extraction form: asked once, at the
// first call.
bool bit_extract_is_fast()
{
#if TARVOK_SSE2
    static const bool fast = has_fast_bit_extract();
    return fast;
#else
    return false;
#endif
}

}  // namespace

void fill_shaded_triangle(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame)
{
    const bool extract = bit_extract_is_fast();
    if (extract)
        fill_shaded<true>(vertices, texture, frame);
    else
        fill_shaded<false>(vertices, texture, frame);
}

void fill_shaded_triangle_baseline(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame)
{
    fill_shaded<false>(vertices, texture, frame);
}

void fill_shaded_list(const TriItem* head, Material* const* materials, uint32_t material_count, uint16_t* frame)
{
    const bool extract = bit_extract_is_fast();
    if (extract)
        fill_list<true>(head, materials, material_count, frame);
    else
        fill_list<false>(head, materials, material_count, frame);
}

void fill_shaded_list_baseline(const TriItem* head, Material* const* materials, uint32_t material_count,
                               uint16_t* frame)
{
    fill_list<false>(head, materials, material_count, frame);
}

void fill_shaded_list_plain(const TriItem* head, Material* const* materials, uint32_t material_count,
                            uint16_t* frame)
{
    for (const TriItem* t = head; t; t = t->next) {
        const uint8_t m = t->material;
        if (m == 0 || m > material_count)
            continue;
        ShadedVertex v[3];
        gather_shaded(*t, v);
        fill_shaded_triangle_plain(v, materials[m - 1]->texture, frame);
    }
}

void fill_shaded_triangle_plain(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame)
{
    ShadedPlainKernel kernel{shaded_maps(texture), frame};
    raster::fill_triangle<3, false>(shaded_vertex(vertices[0]), shaded_vertex(vertices[1]), shaded_vertex(vertices[2]),
                                    kShadedShifts, kernel);
}
