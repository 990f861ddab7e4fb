// Reduction to a palette (for the colour-mapped texture maps): median cut
// over the picture's colours, refined by a few k-means passes, then mapping
// with optional dithering.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/dither.h"

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
};

// At most max_colours entries that represent the pixels (8-bit R, G, B
// triples); a picture with no more colours than that keeps them exactly.
std::vector<Rgb8> quantize_palette(const std::vector<uint8_t>& rgb8, int max_colours, int kmeans_passes = 4);

// Index of the palette entry nearest (squared RGB distance) to the colour.
int nearest_index(const std::vector<Rgb8>& palette, int r, int g, int b);

// Palette indices of every pixel of the canvas, top row first.
std::vector<uint8_t> map_to_palette(const Canvas& canvas, const std::vector<Rgb8>& palette, Dither dither);
