// Value noise and gradient noise on the plane, summed over octaves (fbm),
// ridged, and domain-warped; all deterministic from a seed.
#pragma once

#include <cstdint>

#include "imaging/canvas.h"

struct NoiseTable {
    uint8_t perm[512];   // a permutation of 0..255, twice
    float values[256];   // lattice values of the value noise, -1..1
    float grad_x[256];   // unit gradients of the gradient noise
    float grad_y[256];
};

NoiseTable make_noise_table(uint64_t seed);

// Both about -1..1, smooth, period 256 in x and y.
float value_noise(const NoiseTable& table, float x, float y);
float gradient_noise(const NoiseTable& table, float x, float y);

enum class NoiseKind { value, gradient };

struct FbmParams {
    int octaves = 5;
    float lacunarity = 2.0f;  // frequency step per octave
    float gain = 0.5f;        // amplitude step per octave
    NoiseKind kind = NoiseKind::gradient;
};

// Sum of octaves, divided by the sum of amplitudes: about -1..1.
float fbm(const NoiseTable& table, float x, float y, const FbmParams& params);
// Ridged multifractal: sharp crests where the noise crosses zero, 0..1.
float ridged(const NoiseTable& table, float x, float y, const FbmParams& params);

// Tiling versions for textures that repeat: the lattice wraps every period_x
// units across and period_y down (octave o of fbm_tiled wraps at 2^o times
// those, its frequency being 2^o: lacunarity is 2 here), so
// f(x + period_x, y) = f(x, y + period_y) = f(x, y).
float value_noise_tiled(const NoiseTable& table, float x, float y, int period_x, int period_y);
float gradient_noise_tiled(const NoiseTable& table, float x, float y, int period_x, int period_y);
float fbm_tiled(const NoiseTable& table, float x, float y, int period_x, int period_y, const FbmParams& params);
float ridged_tiled(const NoiseTable& table, float x, float y, int period_x, int period_y, const FbmParams& params);
// A width x height field that tiles seamlessly, with `cells` lattice cells
// across its width and as many down its height as keep the cells about
// square. Mapped to 0..1.
Mask noise_field_tiled(int width, int height, const NoiseTable& table, int cells, const FbmParams& params,
                       bool ridge = false);

// A whole field: fbm (ridged if set) at frequency 1/scale pixels, mapped to
// 0..1. warp > 0 displaces the lookup by a second fbm of that many pixels.
Mask noise_field(int width, int height, const NoiseTable& table, float scale, const FbmParams& params,
                 bool ridge = false, float warp = 0.0f);
