/*
 * Makes halo masks and adds points of light to a canvas. The sparkle and the star both visit a box
 * around the point, clipped to the canvas, and add colour times a falloff measured from pixel
 * centres. Nothing is clamped, so overlapping lights build up past 1.
 */
#include "imaging/glow.h"

#include <algorithm>
#include <cmath>

#include "imaging/filters.h"

Mask glow_mask(const Mask& shape, float grow, float sigma)
{
    // Either branch yields a separate mask, so the in-place blur leaves shape untouched. Growing
    // comes first so that the halo still has strength beyond the outline after blurring.
    Mask m = grow > 0.0f ? dilate_mask(shape, grow) : shape;
    blur_mask(m, sigma);
    return m;
}

void add_sparkle(Canvas& canvas, Point p, float size, Rgb colour, float intensity)
{
    // A point far off the canvas makes the range empty and draws nothing. size must be above 0,
    // since the streaks divide by it.
    const int x0 = std::max(0, int(p.x - size)), x1 = std::min(canvas.width - 1, int(p.x + size));
    const int y0 = std::max(0, int(p.y - size)), y1 = std::min(canvas.height - 1, int(p.y + size));
    // The core is a twentieth of the size but at least one pixel: size 10 gives 1, size 40 gives
    // 2.
    const float core = std::max(1.0f, size * 0.05f);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float dx = float(x) + 0.5f - p.x, dy = float(y) + 0.5f - p.y;
            const float r2 = dx * dx + dy * dy;
            const float adx = std::fabs(dx), ady = std::fabs(dy);
            // Streaks: thin across, fading with distance along.
            const float h = std::exp(-ady * ady / 1.2f) * std::pow(std::max(0.0f, 1.0f - adx / size), 3.0f);
            const float v = std::exp(-adx * adx / 1.0f) * std::pow(std::max(0.0f, 1.0f - ady / (0.6f * size)), 3.0f);
            // Offsets turned by 45 degrees (0.7071 is about 1 / sqrt 2), so the diagonals use the
            // same streak formula as the axes.
            const float du = (dx + dy) * 0.7071f, dv = (dx - dy) * 0.7071f;
            const float diag_reach = 0.3f * size;
            const float d1 = std::exp(-dv * dv / 0.8f) * std::pow(std::max(0.0f, 1.0f - std::fabs(du) / diag_reach), 3.0f);
            const float d2 = std::exp(-du * du / 0.8f) * std::pow(std::max(0.0f, 1.0f - std::fabs(dv) / diag_reach), 3.0f);
            // The second Gaussian is three times as wide, the 9 being 3 squared, and forms a faint
            // halo round the core.
            const float glow = std::exp(-r2 / (2.0f * core * core)) + 0.35f * std::exp(-r2 / (2.0f * 9.0f * core * core));
            const float a = intensity * (glow + 0.9f * h + 0.6f * v + 0.35f * (d1 + d2));
            canvas.at(x, y) = canvas.at(x, y) + colour * a;
        }
}

void add_star(Canvas& canvas, Point p, float radius, Rgb colour, float intensity)
{
    // At three radii the Gaussian has dropped to about 0.011, so the box edge hardly shows.
    const float reach = std::max(2.0f, radius * 3.0f);
    const int x0 = std::max(0, int(p.x - reach)), x1 = std::min(canvas.width - 1, int(p.x + reach));
    const int y0 = std::max(0, int(p.y - reach)), y1 = std::min(canvas.height - 1, int(p.y + reach));
    // The width stops shrinking at 0.35: radius 0.1 is drawn with s = 0.35 and a gain of about
    // 0.29.
    const float s = std::max(0.35f, radius);
    // A dot smaller than a pixel keeps its total light: fainter, not smaller.
    const float gain = radius < 0.35f ? radius / 0.35f : 1.0f;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float dx = float(x) + 0.5f - p.x, dy = float(y) + 0.5f - p.y;
            const float a = intensity * gain * std::exp(-(dx * dx + dy * dy) / (2.0f * s * s));
            canvas.at(x, y) = canvas.at(x, y) + colour * a;
        }
}
