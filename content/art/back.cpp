// Backdrop of the metaballs part: a dark blue-violet field of slow, warped
// clouds, faint light rays from above, a few glowing threads of light near the
// edges and a fine grain; the middle is kept low in contrast so that a moving
// chrome surface reads clearly over it.
#include "art/pictures.h"

#include <cmath>

#include "imaging/export.h"
#include "imaging/filters.h"
#include "imaging/glow.h"
#include "imaging/gradient.h"
#include "imaging/noise.h"
#include "imaging/shapes.h"
#include "random.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr float kPi = 3.14159265f;

float smoothstep(float a, float b, float x)
{
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - a) / (b - a)));
    return t * t * (3.0f - 2.0f * t);
}

// 0 in the middle of the picture, 1 towards its edges.
float edge_weight(int x, int y)
{
    const float dx = (float(x) - 320.0f) / 320.0f, dy = (float(y) - 240.0f) / 240.0f;
    return smoothstep(0.3f, 1.15f, std::sqrt(dx * dx + dy * dy));
}

void paint_clouds(Canvas& c)
{
    const NoiseTable t1 = make_noise_table(301), t2 = make_noise_table(302);
    FbmParams soft;
    soft.octaves = 5;
    soft.gain = 0.55f;
    const Mask flow = noise_field(kW, kH, t1, 260.0f, soft, false, 120.0f);
    const Mask tint = noise_field(kW, kH, t2, 380.0f, FbmParams{3, 2.0f, 0.5f, NoiseKind::gradient}, false, 60.0f);
    const Rgb deep = rgb_hex(0x1b1e5a), violet = rgb_hex(0x3c1a62), glow = rgb_hex(0x3a4aa0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float e = edge_weight(x, y);
            const float f = flow.at(x, y);
            const Rgb col = mix(deep, violet, smoothstep(0.3f, 0.75f, tint.at(x, y)));
            // Contrast of the clouds grows towards the edges.
            const float amount = (0.35f + 0.65f * e) * smoothstep(0.35f, 0.8f, f);
            c.at(x, y) = c.at(x, y) + col * (0.7f * amount) + glow * (0.25f * e * smoothstep(0.62f, 0.9f, f));
        }
}

void paint_rays(Canvas& c)
{
    const NoiseTable t = make_noise_table(303);
    const Point source{430.0f, -160.0f};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = float(x) - source.x, dy = float(y) - source.y;
            const float angle = std::atan2(dx, dy);
            const float dist = std::sqrt(dx * dx + dy * dy);
            // Rays: noise along the angle only, sharpened; they fade downwards.
            const float n = 0.5f + 0.5f * fbm(t, angle * 26.0f, 3.3f, FbmParams{3, 2.1f, 0.5f, NoiseKind::gradient});
            const float ray = std::pow(smoothstep(0.45f, 0.85f, n), 2.0f);
            const float fade = std::exp(-(dist - 160.0f) / 420.0f) * smoothstep(0.0f, 200.0f, dist);
            c.at(x, y) = c.at(x, y) + rgb_hex(0x5a70d0) * (0.16f * ray * fade);
        }
}

// Threads of light: slow curves near the top and bottom edges, with a glow.
void paint_threads(Canvas& c)
{
    Random rng(304);
    Mask threads = make_mask(kW, kH);
    for (int i = 0; i < 7; ++i) {
        const bool top = i < 3;
        const float base = top ? float(rng.range(30, 95)) : float(rng.range(385, 460));
        const float amp = float(rng.range(12, 34));
        const float freq = float(rng.range(1.1, 2.4));
        const float phase = float(rng.range(0, 2 * kPi));
        const float tilt = float(rng.range(-30, 30));
        std::vector<Point> pts;
        for (int k = 0; k <= 80; ++k) {
            const float x = -20.0f + 680.0f * float(k) / 80.0f;
            const float u = x / 640.0f;
            pts.push_back({x, base + tilt * (u - 0.5f) + amp * std::sin(u * freq * 2 * kPi + phase)});
        }
        const Mask line = thick_line_mask(kW, kH, pts, float(rng.range(0.8, 1.6)));
        const float strength = float(rng.range(0.35, 0.8));
        for (size_t j = 0; j < threads.values.size(); ++j)
            threads.values[j] = std::fmax(threads.values[j], line.values[j] * strength);
    }
    // The threads thin out towards the middle of the picture.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            threads.at(x, y) *= 0.25f + 0.75f * edge_weight(x, y);
    const Mask halo = glow_mask(threads, 1.0f, 6.0f);
    paint_mask(c, halo, rgb_hex(0x4a3cc0), 0.6f, BlendMode::add);
    paint_mask(c, threads, rgb_hex(0x9a9cff), 0.55f, BlendMode::add);
}

void paint_grain(Canvas& c)
{
    const NoiseTable t = make_noise_table(305);
    FbmParams fine;
    fine.octaves = 2;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // A fine woven grain, barely above the 565 step.
            const float g = fbm(t, float(x) * 0.45f, float(y) * 0.11f, fine);
            c.at(x, y) = c.at(x, y) * (1.0f + 0.06f * g);
        }
}

}  // namespace

Canvas paint_back()
{
    Canvas c = radial_gradient(kW, kH, 320.0f, 220.0f, 470.0f, 380.0f,
                               {{0.0f, rgb_hex(0x161a44)}, {0.6f, rgb_hex(0x0d0e2e)}, {1.0f, rgb_hex(0x05051a)}});
    paint_clouds(c);
    paint_rays(c);
    paint_threads(c);
    paint_grain(c);
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> make_back_tga() { return canvas_to_tga_565(paint_back(), Dither::ordered); }
