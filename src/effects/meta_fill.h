// The two raster primitives of the metaballs: a clipped Bresenham line of one
// pixel value and an affine texture-mapped triangle of 8-bit texels seen
// through a palette. Both draw into the current target picture, frame_buffer,
// with the screen parameters' size and pitch.
#pragma once

#include <cstdint>
#include <span>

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

// The texture block seen through its palette once, at load time: the pixel of
// texel (u, v) at 256 v + u.
inline constexpr uint32_t kColourTextureEntries = 65536;
void make_colour_texture(const uint8_t* texture, uint16_t* colours);

// fill_texture_triangle's pixels, taken from a colour texture (one load a
// pixel instead of a texel and its palette entry).
void fill_colour_triangle(const TexVertex& a, const TexVertex& b, const TexVertex& c, const uint16_t* colours);

using ColourFill = void (*)(const TexVertex& a, const TexVertex& b, const TexVertex& c, const uint16_t* colours);
// One form of fill_colour_triangle: usable tells whether this processor can
// run it (null: any can).
struct ColourFillForm {
    const char* name;
    bool (*usable)();
    ColourFill fill;
};
// The forms this build holds, the preferred first; fill_colour_triangle uses
// the first the processor can run. Each is checked against the plain filler.
std::span<const ColourFillForm> fill_colour_triangle_forms();
