/*
 * Fills, blends and combines float pictures and masks held as flat row-major vectors. The two
 * paint functions assert matching sizes, pick the blend mode once, then run a loop compiled for
 * that mode that blends the pixels whose weight is not zero. Blending does not clamp, so added
 * light can pass 1 and stays there until clamp_canvas is called. The mask functions leave their
 * inputs alone and return a new mask, the two-mask ones by way of combine.
 */
#include "imaging/canvas.h"

#include <algorithm>
#include <cassert>

namespace {

// Here a is the weight of s. At a = 0 the four formulas give back d, which is why the painting
// loops may skip zero weights.
template <BlendMode M>
inline Rgb blend_as(Rgb d, Rgb s, float a)
{
    if constexpr (M == BlendMode::over) {
        return {d.r + (s.r - d.r) * a, d.g + (s.g - d.g) * a, d.b + (s.b - d.b) * a};
    } else if constexpr (M == BlendMode::add) {
        return {d.r + s.r * a, d.g + s.g * a, d.b + s.b * a};
    } else if constexpr (M == BlendMode::multiply) {
        // The factor slides from 1 to s as a goes from 0 to 1: d 0.8, s 0.5, a 0.5 gives 0.8 x
        // 0.75 = 0.6.
        return {d.r * (1.0f + (s.r - 1.0f) * a), d.g * (1.0f + (s.g - 1.0f) * a), d.b * (1.0f + (s.b - 1.0f) * a)};
    } else {
        // Multiplies what is left to white, so inputs in 0..1 cannot pass 1, unlike add: d 0.5, s
        // 0.5, a 1 gives 0.75.
        return {1.0f - (1.0f - d.r) * (1.0f - s.r * a), 1.0f - (1.0f - d.g) * (1.0f - s.g * a),
                1.0f - (1.0f - d.b) * (1.0f - s.b * a)};
    }
}

template <BlendMode M>
void paint_mask_as(Canvas& canvas, const Mask& mask, Rgb colour, float opacity)
{
    // The canvas's pixel count drives the loop and the same index reads the mask, so the two must
    // have equal dimensions.
    const size_t n = canvas.pixels.size();
    for (size_t i = 0; i < n; ++i) {
        const float a = mask.values[i] * opacity;
        if (a != 0.0f)
            canvas.pixels[i] = blend_as<M>(canvas.pixels[i], colour, a);
    }
}

template <BlendMode M>
void paint_canvas_as(Canvas& canvas, const Canvas& source, const Mask* mask, float opacity)
{
    const size_t n = canvas.pixels.size();
    for (size_t i = 0; i < n; ++i) {
        // A null mask stands for full coverage, leaving opacity as the whole weight.
        const float a = mask ? mask->values[i] * opacity : opacity;
        if (a != 0.0f)
            canvas.pixels[i] = blend_as<M>(canvas.pixels[i], source.pixels[i], a);
    }
}

// Calls f with a's value first, an order mask_subtract depends on.
template <typename F>
Mask combine(const Mask& a, const Mask& b, F f)
{
    assert(a.width == b.width && a.height == b.height);
    Mask out = make_mask(a.width, a.height);
    for (size_t i = 0; i < out.values.size(); ++i)
        out.values[i] = f(a.values[i], b.values[i]);
    return out;
}

}  // namespace

Canvas make_canvas(int width, int height, Rgb fill)
{
    Canvas c;
    c.width = width;
    c.height = height;
    // Both factors are widened before multiplying, so the product is not formed in int. Negative
    // sizes must not get here: the cast would make them huge.
    c.pixels.assign(size_t(width) * size_t(height), fill);
    return c;
}

Mask make_mask(int width, int height, float value)
{
    Mask m;
    m.width = width;
    m.height = height;
    m.values.assign(size_t(width) * size_t(height), value);
    return m;
}

Rgb blend(Rgb dst, Rgb src, float alpha, BlendMode mode)
{
    switch (mode) {
    case BlendMode::over: return blend_as<BlendMode::over>(dst, src, alpha);
    case BlendMode::add: return blend_as<BlendMode::add>(dst, src, alpha);
    case BlendMode::multiply: return blend_as<BlendMode::multiply>(dst, src, alpha);
    case BlendMode::screen: return blend_as<BlendMode::screen>(dst, src, alpha);
    }
    // Reached only if mode holds a value outside the four enumerators; the pixel then stays as it
    // was.
    return dst;
}

void paint_mask(Canvas& canvas, const Mask& mask, Rgb colour, float opacity, BlendMode mode)
{
    assert(mask.width == canvas.width && mask.height == canvas.height);
    // The mode is chosen once per call, never per pixel.
    switch (mode) {
    case BlendMode::over: paint_mask_as<BlendMode::over>(canvas, mask, colour, opacity); break;
    case BlendMode::add: paint_mask_as<BlendMode::add>(canvas, mask, colour, opacity); break;
    case BlendMode::multiply: paint_mask_as<BlendMode::multiply>(canvas, mask, colour, opacity); break;
    case BlendMode::screen: paint_mask_as<BlendMode::screen>(canvas, mask, colour, opacity); break;
    }
}

void paint_canvas(Canvas& canvas, const Canvas& source, const Mask* mask, float opacity, BlendMode mode)
{
    assert(source.width == canvas.width && source.height == canvas.height);
    assert(!mask || (mask->width == canvas.width && mask->height == canvas.height));
    switch (mode) {
    case BlendMode::over: paint_canvas_as<BlendMode::over>(canvas, source, mask, opacity); break;
    case BlendMode::add: paint_canvas_as<BlendMode::add>(canvas, source, mask, opacity); break;
    case BlendMode::multiply: paint_canvas_as<BlendMode::multiply>(canvas, source, mask, opacity); break;
    case BlendMode::screen: paint_canvas_as<BlendMode::screen>(canvas, source, mask, opacity); break;
    }
}

void clamp_canvas(Canvas& canvas)
{
    for (Rgb& p : canvas.pixels) {
        p.r = std::clamp(p.r, 0.0f, 1.0f);
        p.g = std::clamp(p.g, 0.0f, 1.0f);
        p.b = std::clamp(p.b, 0.0f, 1.0f);
    }
}

Rgb canvas_mean(const Canvas& canvas)
{
    // Sums are kept in double because adding small floats to a large float total would lose their
    // low bits.
    double r = 0, g = 0, b = 0;
    for (const Rgb& p : canvas.pixels) {
        r += p.r;
        g += p.g;
        b += p.b;
    }
    // An empty canvas divides by 1 and yields black instead of NaN.
    const double n = canvas.pixels.empty() ? 1.0 : double(canvas.pixels.size());
    return {float(r / n), float(g / n), float(b / n)};
}

Mask mask_max(const Mask& a, const Mask& b)
{
    return combine(a, b, [](float x, float y) { return std::max(x, y); });
}

Mask mask_multiply(const Mask& a, const Mask& b)
{
    return combine(a, b, [](float x, float y) { return x * y; });
}

Mask mask_subtract(const Mask& a, const Mask& b)
{
    return combine(a, b, [](float x, float y) { return std::max(0.0f, x - y); });
}

Mask mask_scaled(const Mask& a, float scale, float offset)
{
    Mask out = a;
    // Works on the copy. A scale of -1 with offset 1 inverts a mask: 0.25 becomes 0.75.
    for (float& v : out.values)
        v = std::clamp(v * scale + offset, 0.0f, 1.0f);
    return out;
}

Mask mask_shifted(const Mask& a, int dx, int dy)
{
    Mask out = make_mask(a.width, a.height);
    for (int y = 0; y < a.height; ++y) {
        // Looks backwards from the destination to its source. With dx = 2, column 2 reads column
        // 0, while columns 0 and 1 have no source and keep the zero from make_mask.
        const int sy = y - dy;
        if (sy < 0 || sy >= a.height)
            continue;
        for (int x = 0; x < a.width; ++x) {
            const int sx = x - dx;
            if (sx >= 0 && sx < a.width)
                out.at(x, y) = a.at(sx, sy);
        }
    }
    return out;
}
