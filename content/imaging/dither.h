// From float pictures to the pixels the program holds: RGB565 (its frame
// format) with ordered or error-diffusion dithering, and 8-bit RGB.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/canvas.h"

enum class Dither {
    none,       // nearest level
    ordered,    // 8x8 Bayer thresholds: regular, and friendly to LZ compression
    diffusion,  // Floyd-Steinberg error diffusion
};

// Threshold of the 8x8 Bayer matrix at (x, y), in (0, 1).
float bayer_threshold(int x, int y);

// RGB565 pixels of the canvas (channels clamped to 0..1), top row first.
std::vector<uint16_t> canvas_to_565(const Canvas& canvas, Dither dither);
// 8-bit RGB of the canvas, rounded.
std::vector<uint8_t> canvas_to_rgb8(const Canvas& canvas);
// What the program makes of 8-bit RGB: each channel truncated to 5-6-5 bits
// (as its picture reader does), widened again for viewing.
std::vector<uint8_t> truncated_565_view(const std::vector<uint8_t>& rgb8);
// The 565 picture as float RGB (for measuring).
Canvas canvas_from_565(const std::vector<uint16_t>& pixels, int width, int height);
