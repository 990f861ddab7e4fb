// Floating-point pictures for the data generators: an RGB canvas, coverage
// masks, and the blend modes used to paint one onto the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One colour; channels are 0..1 for displayable values (sums may exceed 1
// until the picture is clamped).
struct Rgb {
    float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }
// 0xRRGGBB as a colour.
inline Rgb rgb_hex(uint32_t v)
{
    return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f};
}

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row-major, top row first

    Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgb& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Coverage or height values, one float per pixel (0..1 for coverage).
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<float> values;  // row-major, top row first

    float& at(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

Canvas make_canvas(int width, int height, Rgb fill = {});
Mask make_mask(int width, int height, float value = 0);

enum class BlendMode {
    over,      // dst + (src - dst) x alpha
    add,       // dst + src x alpha
    multiply,  // dst x mix(1, src, alpha)
    screen,    // 1 - (1 - dst)(1 - src x alpha)
};

// The blend of one pixel; alpha is the source's weight 0..1.
Rgb blend(Rgb dst, Rgb src, float alpha, BlendMode mode);

// Paints one colour through a mask of the canvas's size, each pixel weighted
// by its coverage x opacity.
void paint_mask(Canvas& canvas, const Mask& mask, Rgb colour, float opacity = 1.0f,
                BlendMode mode = BlendMode::over);
// Paints a picture of the canvas's size onto it, weighted by opacity and, if
// given, by the mask.
void paint_canvas(Canvas& canvas, const Canvas& source, const Mask* mask, float opacity = 1.0f,
                  BlendMode mode = BlendMode::over);

// Channels limited to 0..1.
void clamp_canvas(Canvas& canvas);
// Mean colour of the whole canvas.
Rgb canvas_mean(const Canvas& canvas);

// Mask arithmetic (masks of the same size).
Mask mask_max(const Mask& a, const Mask& b);         // union
Mask mask_multiply(const Mask& a, const Mask& b);    // intersection
Mask mask_subtract(const Mask& a, const Mask& b);    // a without b, clamped at 0
Mask mask_scaled(const Mask& a, float scale, float offset = 0);  // a x scale + offset, clamped to 0..1
// The mask moved by (dx, dy) whole pixels; uncovered pixels become 0.
Mask mask_shifted(const Mask& a, int dx, int dy);
