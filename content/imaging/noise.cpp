/*
 * Produces repeatable noise from a seeded table and sums it in octaves into masks.
 * make_noise_table must run first; the basic noises then hash lattice corners through it, fbm and
 * ridged stack them at rising frequency, and the noise_field functions sample those per pixel and
 * clamp to 0..1. The tiled versions follow the same path but wrap the lattice corners at a period,
 * so opposite borders of the picture meet.
 */
#include "imaging/noise.h"

#include <algorithm>
#include <cmath>

#include "random.h"

namespace {

// First and second derivatives are zero at 0 and 1, so neighbouring cells join without a visible
// crease.
inline float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

struct Cell {
    int x0, y0;
    float fx, fy;
};

inline Cell cell_of(float x, float y)
{
    // floor, unlike a cast, also works below zero: x = -0.25 gives cell 255 and fraction 0.75. The
    // & 255 makes the lattice repeat every 256 cells.
    const float fx = std::floor(x), fy = std::floor(y);
    return {int(fx) & 255, int(fy) & 255, x - fx, y - fy};
}

// The inner sum can reach 255 + 255 = 510, which is why perm holds its 256 entries twice. Masking
// here lets callers pass x0 + 1 = 256, which becomes 0.
inline int hash(const NoiseTable& t, int x, int y) { return t.perm[t.perm[x & 255] + (y & 255)]; }

// Brings negative values into 0..period - 1 as well: wrap(-1, 8) is 7. period must be above 0.
inline int wrap(int v, int period) { return ((v % period) + period) % period; }

struct TiledCell {
    int x0, y0, x1, y1;  // lattice corners, wrapped
    float fx, fy;
};

inline TiledCell tiled_cell_of(float x, float y, int period_x, int period_y)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    // The far corners are wrapped separately: with period 8, x = 7.5 lies between corners 7 and 0,
    // so the last cell runs into the first.
    return {wrap(ix, period_x), wrap(iy, period_y), wrap(ix + 1, period_x), wrap(iy + 1, period_y), x - fx, y - fy};
}

// Dividing by the summed amplitudes keeps the result in the noise's own range however many octaves
// run, for gains that are not negative. Gain 0.5 and three octaves divide by 1.75; no octaves give
// 0.
template <typename Noise>
float fbm_with(Noise noise, const FbmParams& p, float x, float y, float lacunarity)
{
    float sum = 0, amp = 1, norm = 0, f = 1;
    for (int o = 0; o < p.octaves; ++o) {
        sum += noise(o, x * f, y * f) * amp;
        norm += amp;
        amp *= p.gain;
        f *= lacunarity;
    }
    return norm > 0 ? sum / norm : 0.0f;
}

}  // namespace

NoiseTable make_noise_table(uint64_t seed)
{
    NoiseTable t;
    Random rng(seed);
    for (int i = 0; i < 256; ++i)
        t.perm[i] = uint8_t(i);
    // Shuffles by swapping from the top down, so the first 256 entries remain a permutation of
    // 0..255.
    for (int i = 255; i > 0; --i) {
        const int j = rng.below(i + 1);
        const uint8_t tmp = t.perm[i];
        t.perm[i] = t.perm[j];
        t.perm[j] = tmp;
    }
    // The copy into the upper half needs the finished shuffle. The order of the random draws is
    // part of the result: adding or moving one changes the noise a seed gives.
    for (int i = 0; i < 256; ++i) {
        t.perm[256 + i] = t.perm[i];
        t.values[i] = float(rng.range(-1.0, 1.0));
        const double a = rng.range(0.0, 6.283185307179586);
        t.grad_x[i] = float(std::cos(a));
        t.grad_y[i] = float(std::sin(a));
    }
    return t;
}

float value_noise(const NoiseTable& t, float x, float y)
{
    const Cell c = cell_of(x, y);
    const float u = fade(c.fx), v = fade(c.fy);
    const float a = t.values[hash(t, c.x0, c.y0)], b = t.values[hash(t, c.x0 + 1, c.y0)];
    const float d = t.values[hash(t, c.x0, c.y0 + 1)], e = t.values[hash(t, c.x0 + 1, c.y0 + 1)];
    // A weighted mean of four corner values, so it stays within the -1..1 they were drawn from.
    return lerp(lerp(a, b, u), lerp(d, e, u), v);
}

float gradient_noise(const NoiseTable& t, float x, float y)
{
    const Cell c = cell_of(x, y);
    auto dot = [&](int cx, int cy, float dx, float dy) {
        const int h = hash(t, cx, cy);
        return t.grad_x[h] * dx + t.grad_y[h] * dy;
    };
    const float u = fade(c.fx), v = fade(c.fy);
    // The offsets are measured from each corner, hence the - 1 on the far side. At a lattice point
    // the offset is zero and so is the noise.
    const float a = dot(c.x0, c.y0, c.fx, c.fy), b = dot(c.x0 + 1, c.y0, c.fx - 1, c.fy);
    const float d = dot(c.x0, c.y0 + 1, c.fx, c.fy - 1), e = dot(c.x0 + 1, c.y0 + 1, c.fx - 1, c.fy - 1);
    // 2D gradient noise with unit gradients stays within about +-0.71: scale to +-1.
    return 1.41f * lerp(lerp(a, b, u), lerp(d, e, u), v);
}

float fbm(const NoiseTable& table, float x, float y, const FbmParams& p)
{
    float sum = 0, amp = 1, norm = 0, f = 1;
    for (int o = 0; o < p.octaves; ++o) {
        // Each octave is offset so that the lattices of the octaves do not line up.
        const float ox = float(o) * 17.31f, oy = float(o) * 9.73f;
        const float n = p.kind == NoiseKind::value ? value_noise(table, x * f + ox, y * f + oy)
                                                   : gradient_noise(table, x * f + ox, y * f + oy);
        sum += n * amp;
        norm += amp;
        amp *= p.gain;
        f *= p.lacunarity;
    }
    return norm > 0 ? sum / norm : 0.0f;
}

float ridged(const NoiseTable& table, float x, float y, const FbmParams& p)
{
    float sum = 0, amp = 1, norm = 0, f = 1, weight = 1;
    for (int o = 0; o < p.octaves; ++o) {
        const float ox = float(o) * 17.31f, oy = float(o) * 9.73f;
        const float n = p.kind == NoiseKind::value ? value_noise(table, x * f + ox, y * f + oy)
                                                   : gradient_noise(table, x * f + ox, y * f + oy);
        // Crests lie where the noise crosses zero: n = 0 gives 1, while n = 0.5 or -0.5 gives 0.25
        // after squaring.
        float r = 1.0f - std::fabs(n);
        r *= r;
        // Finer octaves show mostly along the crests of the coarser ones.
        r *= weight;
        // Carries this octave's height, already weighted, into the next one: a height of 0.25
        // leaves the next octave a quarter of its strength.
        weight = r < 1.0f ? r : 1.0f;
        sum += r * amp;
        norm += amp;
        amp *= p.gain;
        f *= p.lacunarity;
    }
    return norm > 0 ? sum / norm : 0.0f;
}

float value_noise_tiled(const NoiseTable& t, float x, float y, int period_x, int period_y)
{
    const TiledCell c = tiled_cell_of(x, y, period_x, period_y);
    const float u = fade(c.fx), v = fade(c.fy);
    const float a = t.values[hash(t, c.x0, c.y0)], b = t.values[hash(t, c.x1, c.y0)];
    const float d = t.values[hash(t, c.x0, c.y1)], e = t.values[hash(t, c.x1, c.y1)];
    return lerp(lerp(a, b, u), lerp(d, e, u), v);
}

float gradient_noise_tiled(const NoiseTable& t, float x, float y, int period_x, int period_y)
{
    const TiledCell c = tiled_cell_of(x, y, period_x, period_y);
    auto dot = [&](int cx, int cy, float dx, float dy) {
        const int h = hash(t, cx, cy);
        return t.grad_x[h] * dx + t.grad_y[h] * dy;
    };
    const float u = fade(c.fx), v = fade(c.fy);
    const float a = dot(c.x0, c.y0, c.fx, c.fy), b = dot(c.x1, c.y0, c.fx - 1, c.fy);
    const float d = dot(c.x0, c.y1, c.fx, c.fy - 1), e = dot(c.x1, c.y1, c.fx - 1, c.fy - 1);
    return 1.41f * lerp(lerp(a, b, u), lerp(d, e, u), v);
}

float fbm_tiled(const NoiseTable& table, float x, float y, int period_x, int period_y, const FbmParams& p)
{
    // The frequency is fixed at doubling and p.lacunarity is not used, because the periods double
    // by shifting. With period 4, octave 2 samples at x * 4 over 16 cells, again a whole tile.
    return fbm_with(
        [&](int o, float px, float py) {
            // Whole-number offsets keep every octave on its wrapped lattice.
            const float ox = float(o * 17), oy = float(o * 9);
            const int per_x = period_x << o, per_y = period_y << o;
            return p.kind == NoiseKind::value ? value_noise_tiled(table, px + ox, py + oy, per_x, per_y)
                                              : gradient_noise_tiled(table, px + ox, py + oy, per_x, per_y);
        },
        p, x, y, 2.0f);
}

float ridged_tiled(const NoiseTable& table, float x, float y, int period_x, int period_y, const FbmParams& p)
{
    // Keeps its own loop because weight passes from octave to octave, which fbm_with has no place
    // for. The offsets and doubled periods must match the sampling frequency as in fbm_tiled.
    float sum = 0, amp = 1, norm = 0, f = 1, weight = 1;
    for (int o = 0; o < p.octaves; ++o) {
        const float ox = float(o * 17), oy = float(o * 9);
        const int per_x = period_x << o, per_y = period_y << o;
        const float n = p.kind == NoiseKind::value ? value_noise_tiled(table, x * f + ox, y * f + oy, per_x, per_y)
                                                   : gradient_noise_tiled(table, x * f + ox, y * f + oy, per_x, per_y);
        float r = 1.0f - std::fabs(n);
        r *= r * weight;
        weight = r < 1.0f ? r : 1.0f;
        sum += r * amp;
        norm += amp;
        amp *= p.gain;
        f *= 2.0f;
    }
    return norm > 0 ? sum / norm : 0.0f;
}

Mask noise_field_tiled(int width, int height, const NoiseTable& table, int cells, const FbmParams& params, bool ridge)
{
    Mask m = make_mask(width, height);
    // Picks the row count that keeps cells nearly square: 256x128 with 8 cells across gets 4 down.
    // Rounding to a whole number, at least 1, lets the pattern close vertically. width and cells
    // must be above 0.
    const int cells_y = std::max(1, int(std::lround(float(height) * float(cells) / float(width))));
    const float sx = float(cells) / float(width), sy = float(cells_y) / float(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float px = float(x) * sx, py = float(y) * sy;
            // Fbm is centred on 0 and is moved to 0..1 here; ridged values are already not
            // negative.
            const float v = ridge ? ridged_tiled(table, px, py, cells, cells_y, params)
                                  : 0.5f + 0.5f * fbm_tiled(table, px, py, cells, cells_y, params);
            m.at(x, y) = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
    return m;
}

Mask noise_field(int width, int height, const NoiseTable& table, float scale, const FbmParams& params,
                 bool ridge, float warp)
{
    Mask m = make_mask(width, height);
    // scale is the size in pixels of a first-octave cell and must not be 0.
    const float inv = 1.0f / scale;
    FbmParams warp_params = params;
    // The warp uses at most three octaves, which bounds the cost of the two extra fbm calls per
    // pixel.
    warp_params.octaves = params.octaves < 3 ? params.octaves : 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float px = float(x) * inv, py = float(y) * inv;
            if (warp > 0.0f) {
                // Both shifts are read before px or py changes, at different offsets so that they
                // do not move in step.
                const float wx = fbm(table, px + 31.7f, py + 11.3f, warp_params);
                const float wy = fbm(table, px + 5.2f, py + 47.9f, warp_params);
                // warp is in pixels and inv turns it into cells: warp 10, scale 50 and wx 0.5 move
                // the sample by 0.1 cell, or 5 pixels.
                px += wx * warp * inv;
                py += wy * warp * inv;
            }
            const float v = ridge ? ridged(table, px, py, params) : 0.5f + 0.5f * fbm(table, px, py, params);
            m.at(x, y) = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
    return m;
}
