// The two raster primitives of the metaballs: a clipped Bresenham line of one
// pixel value and an affine texture-mapped triangle of 8-bit texels seen
// through a palette. Both draw into the current target picture, frame_buffer,
// with the screen parameters' size and pitch.
#pragma once

#include <cstdint>

// A triangle corner: screen position, texel coordinates 0..255, and a word
// nobody reads.
struct TexVertex {
    int32_t x, y;
    int32_t u, v;
    int32_t unused;
};
static_assert(sizeof(TexVertex) == 20, "five words");

// Bytes of a texture block: 256x256 texels, row v at 256 v, then 256 palette
// entries whose low 16 bits are the pixel written for that texel.
inline constexpr uint32_t kTextureTexelBytes = 65536;
inline constexpr uint32_t kTextureBlockBytes = 65536 + 256 * 4;

// Cohen-Sutherland against the screen; moves the end points onto it. False
// when the line misses the screen.
bool clip_line(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

// Clipped line from (x0, y0) to (x1, y1), both ends drawn; a line whose ends
// fall on one pixel draws nothing.
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t pixel);
// The same line one pixel at a time with branches, kept to check the fast one.
void draw_line_plain(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t pixel);

// Affine 16.16 triangle; texture is a texture block.
void fill_texture_triangle(const TexVertex& a, const TexVertex& b, const TexVertex& c, const uint8_t* texture);
// The same triangle always through the clipping path with plain loops, kept
// to check the fast one.
void fill_texture_triangle_plain(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                                 const uint8_t* texture);
