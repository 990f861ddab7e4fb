/*
 * Converts float canvases to RGB565 or 8-bit RGB, and 565 pixels back to floats. canvas_to_565
 * either hands the picture to diffuse_565, which carries rounding errors on to later pixels, or
 * quantizes pixels independently against a threshold. Both routes clamp to 0..1 before quantizing
 * and pack through pack565.
 */
#include "imaging/dither.h"

#include <algorithm>
#include <cmath>

#include "formats/tga_view.h"

namespace {

constexpr uint8_t kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// levels is the highest code, not the number of codes. For v = 0.5 and 31 levels the product is
// 15.5, so threshold 0.25 gives 15 and 0.75 gives 16. Thresholds below 1 leave exact 0 and 1
// undithered.
inline int level(float v, int levels, float threshold)
{
    const int q = int(std::floor(clamp01(v) * float(levels) + threshold));
    return std::clamp(q, 0, levels);
}

// Nothing is masked here, so r, g and b must already fit 5, 6 and 5 bits.
inline uint16_t pack565(int r, int g, int b) { return uint16_t((r << 11) | (g << 5) | b); }

std::vector<uint16_t> diffuse_565(const Canvas& canvas)
{
    const int w = canvas.width, h = canvas.height;
    std::vector<uint16_t> out(size_t(w) * size_t(h));
    // Error rows: this row and the next, one pixel of margin on each side.
    std::vector<Rgb> cur(size_t(w) + 2), next(size_t(w) + 2);
    const float levels[3] = {31.0f, 63.0f, 31.0f};
    for (int y = 0; y < h; ++y) {
        // After the swap below, next holds the spent row, so it must be zeroed before new errors
        // are added.
        std::fill(next.begin(), next.end(), Rgb{});
        for (int x = 0; x < w; ++x) {
            const Rgb src = canvas.at(x, y);
            // Slot x + 1 belongs to pixel x; the margin slots catch errors pushed past the left
            // and right borders.
            const Rgb want = src + cur[size_t(x) + 1];
            const float in[3] = {want.r, want.g, want.b};
            int q[3];
            float err[3];
            for (int c = 0; c < 3; ++c) {
                q[c] = std::clamp(int(std::lround(clamp01(in[c]) * levels[c])), 0, int(levels[c]));
                // The error is taken from the unclamped value, so a channel at 1.2 stores the top
                // level and passes on 0.2.
                err[c] = in[c] - float(q[c]) / levels[c];
            }
            out[size_t(y) * size_t(w) + size_t(x)] = pack565(q[0], q[1], q[2]);
            const Rgb e{err[0], err[1], err[2]};
            // The four shares, 7, 3, 5 and 1 sixteenths, add up to the whole error. This one lands
            // in the current row and is read by the very next pixel.
            cur[size_t(x) + 2] = cur[size_t(x) + 2] + e * (7.0f / 16.0f);
            next[size_t(x)] = next[size_t(x)] + e * (3.0f / 16.0f);
            next[size_t(x) + 1] = next[size_t(x) + 1] + e * (5.0f / 16.0f);
            next[size_t(x) + 2] = next[size_t(x) + 2] + e * (1.0f / 16.0f);
        }
        std::swap(cur, next);
    }
    return out;
}

}  // namespace

// Adding 0.5 centres the 64 ranks between 0 and 1: rank 0 gives about 0.008, rank 63 about 0.992.
// The & 7 repeats the matrix every eight pixels.
float bayer_threshold(int x, int y) { return (float(kBayer8[y & 7][x & 7]) + 0.5f) / 64.0f; }

std::vector<uint16_t> canvas_to_565(const Canvas& canvas, Dither dither)
{
    if (dither == Dither::diffusion)
        return diffuse_565(canvas);
    const int w = canvas.width, h = canvas.height;
    std::vector<uint16_t> out(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = dither == Dither::ordered ? bayer_threshold(x, y) : 0.5f;
            const Rgb p = canvas.at(x, y);
            out[size_t(y) * size_t(w) + size_t(x)] = pack565(level(p.r, 31, t), level(p.g, 63, t), level(p.b, 31, t));
        }
    return out;
}

std::vector<uint8_t> canvas_to_rgb8(const Canvas& canvas)
{
    std::vector<uint8_t> out(canvas.pixels.size() * 3);
    for (size_t i = 0; i < canvas.pixels.size(); ++i) {
        const Rgb p = canvas.pixels[i];
        out[i * 3 + 0] = uint8_t(std::lround(clamp01(p.r) * 255.0f));
        out[i * 3 + 1] = uint8_t(std::lround(clamp01(p.g) * 255.0f));
        out[i * 3 + 2] = uint8_t(std::lround(clamp01(p.b) * 255.0f));
    }
    return out;
}

std::vector<uint8_t> truncated_565_view(const std::vector<uint8_t>& rgb8)
{
    // The division drops an incomplete pixel at the end.
    std::vector<uint16_t> p(rgb8.size() / 3);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = pack565(rgb8[i * 3] >> 3, rgb8[i * 3 + 1] >> 2, rgb8[i * 3 + 2] >> 3);
    return rgb565_to_rgb8(p);
}

Canvas canvas_from_565(const std::vector<uint16_t>& pixels, int width, int height)
{
    Canvas c = make_canvas(width, height);
    // Stops at the shorter of the two; pixels without input stay black.
    for (size_t i = 0; i < pixels.size() && i < c.pixels.size(); ++i)
        c.pixels[i] = {float(pixels[i] >> 11) / 31.0f, float((pixels[i] >> 5) & 63) / 63.0f,
                       float(pixels[i] & 31) / 31.0f};
    return c;
}
