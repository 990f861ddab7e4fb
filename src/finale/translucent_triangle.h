// The blanket's triangle mapper: affine texture mapping from a 256x256
// colour-mapped texture, each pixel blended 50 percent over the frame.
#pragma once

#include <cstdint>

// A corner of a triangle: screen position in pixels, texture position 0..255.
struct TexVertex {
    int32_t x, y;
    int32_t u, v;
};

// 65536 palette indices (256 per row) and 256 palette entries whose low 16
// bits are an RGB565 pixel already masked with 0xF7DF.
struct BlanketTexture {
    const uint8_t* indices;
    const uint32_t* palette;
};

// Draws into frame_buffer (screen_params gives its size). Nothing can fail.
void draw_textured_triangle(const TexVertex& a, const TexVertex& b, const TexVertex& c, const BlanketTexture& texture);

// The same picture one pixel at a time with every clipping test, kept as the
// reference the fast mapper is tested and measured against.
void draw_textured_triangle_plain(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                                  const BlanketTexture& texture);

// Corners farther than this from the origin cannot be stepped in 16.16 fixed
// point; such triangles are not drawn.
inline constexpr int32_t kTriangleCoordinateLimit = 16383;
