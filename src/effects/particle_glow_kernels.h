// The particle glow's kernel forms, shared between the scene, the file that
// holds the baseline forms and the one compiled for AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/particle_glow.h"

// The first of glow_kernel_forms that this processor runs.
const GlowKernels* glow_chosen_kernels();

// The aligned groups of eight (SSE2; the blob at every byte when the buffer
// is not on a 16-byte boundary or its rows are not whole groups).
void glow_splat_sse2(const GlowScene& glow, int x, int y, uint16_t* intensity);
// Eight pixels a step, the table entries looked up one by one.
void glow_compose_sse2(const GlowScene& glow, uint16_t* picture, size_t begin, size_t end);

// Sixteen values a step through the wide blob (glow_splat_sse2 without it).
void glow_splat_avx2(const GlowScene& glow, int x, int y, uint16_t* intensity);
// Each tile's rows in registers, every blob's rows added to them.
void glow_tiles_avx2(uint16_t* at, size_t width, const uint8_t* blob, size_t stride, const int32_t* entry,
                     const int* first, const int* span, int tiles);
// Sixteen pixels a step, the table entries looked up one by one, or taken
// from the block tables by byte shuffles when all sixteen are that low.
void glow_compose_avx2(const GlowScene& glow, uint16_t* picture, size_t begin, size_t end);

// One pixel of both ramps through the mixed tables: the colour that every
// form gives.
inline uint16_t glow_mixed_colour(const GlowScene& glow, uint32_t ia, uint32_t ib)
{
    const uint32_t last = uint32_t(kGlowRampSize - 1);
    const uint64_t sum = glow.mix_a[ia < last ? ia : last] + glow.mix_b[ib < last ? ib : last];
    const uint32_t blue = uint32_t(sum & 0xFFFF) >> 8;
    const uint32_t green = (uint32_t((sum >> 16) & 0xFFFF) >> 3) & 0x7E0;
    const uint32_t red = (uint32_t((sum >> 32) & 0xFFFF) << 3) & 0xF800;
    return uint16_t(red + green + blue);
}
