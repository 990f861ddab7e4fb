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

// Ribbons of light: bundles of thin curves that twist like silk (their
// spacing swings through zero), one near the top, one near the bottom.
struct Ribbon {
    float base, slope;       // centre line: y = base + slope (u - 0.5) + waves
    float amp1, freq1, phase1;
    float amp2, freq2, phase2;
    float width;             // half width of the bundle at its widest
    float twist, twist_phase;
    Rgb colour;
};

void paint_ribbon(Canvas& c, const Ribbon& r, Random& rng)
{
    constexpr int kLines = 14;
    Mask lines = make_mask(kW, kH);
    for (int k = 0; k < kLines; ++k) {
        const float t = float(k) / float(kLines - 1) * 2.0f - 1.0f;  // -1..1 across the bundle
        const float strength = float(rng.range(0.35, 1.0)) * (1.0f - 0.5f * std::fabs(t));
        std::vector<Point> pts;
        for (int i = 0; i <= 96; ++i) {
            const float x = -20.0f + 680.0f * float(i) / 96.0f;
            const float u = x / 640.0f;
            const float centre = r.base + r.slope * (u - 0.5f) + r.amp1 * std::sin(u * r.freq1 * 2 * kPi + r.phase1) +
                                 r.amp2 * std::sin(u * r.freq2 * 2 * kPi + r.phase2);
            const float spread = r.width * std::sin(u * r.twist * 2 * kPi + r.twist_phase);
            pts.push_back({x, centre + spread * t});
        }
        Mask one = thick_line_mask(kW, kH, pts, 0.9f);
        for (size_t j = 0; j < lines.values.size(); ++j)
            lines.values[j] += one.values[j] * strength * 0.5f;
    }
    // The ribbons fade out towards the middle of the picture and at its sides.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float side = smoothstep(-40.0f, 140.0f, float(x)) * smoothstep(680.0f, 500.0f, float(x));
            lines.at(x, y) = std::fmin(1.0f, lines.at(x, y)) * (0.3f + 0.7f * edge_weight(x, y)) * (0.35f + 0.65f * side);
        }
    const Mask halo = glow_mask(lines, 0.0f, 7.0f);
    paint_mask(c, halo, r.colour, 1.6f, BlendMode::add);
    paint_mask(c, lines, mix(r.colour, Rgb{1, 1, 1}, 0.45f), 0.8f, BlendMode::add);
}

void paint_ribbons(Canvas& c)
{
    Random rng(304);
    paint_ribbon(c, {62.0f, 40.0f, 18.0f, 0.8f, 0.4f, 8.0f, 2.3f, 1.7f, 26.0f, 0.7f, 0.6f, rgb_hex(0x4c46d8)}, rng);
    paint_ribbon(c, {418.0f, -50.0f, 22.0f, 0.7f, 2.6f, 7.0f, 2.1f, 0.3f, 30.0f, 0.8f, 2.2f, rgb_hex(0x6a3ad0)}, rng);
}

// Out-of-focus specks of light drifting near the edges: faint discs with a
// slightly brighter rim, as a lens draws them.
void paint_bokeh(Canvas& c)
{
    Random rng(306);
    for (int i = 0; i < 46; ++i) {
        const Point p{float(rng.range(-10, kW + 10)), float(rng.range(-10, kH + 10))};
        const float e = edge_weight(int(p.x), int(p.y));
        if (e < 0.35f)
            continue;  // none over the calm middle
        const float r = float(rng.range(4.0, 17.0));
        const float strength = float(rng.range(0.04, 0.11)) * e;
        Mask disc = circle_mask(kW, kH, p, r);
        const Mask inner = circle_mask(kW, kH, p, r - 1.6f);
        blur_mask(disc, 0.8f);
        const Rgb tint = mix(rgb_hex(0x6a78ff), rgb_hex(0xb06ae0), float(rng.uniform()));
        paint_mask(c, disc, tint, strength, BlendMode::add);
        paint_mask(c, mask_subtract(disc, inner), tint, strength * 0.8f, BlendMode::add);
    }
}

void paint_grain(Canvas& c)
{
    const NoiseTable t = make_noise_table(305);
    FbmParams fine;
    fine.octaves = 2;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // A fine diagonal weave, about one 565 step deep: texture, not noise.
            const float u = (float(x) + float(y)) * 0.5f, v = (float(x) - float(y)) * 0.5f;
            const float g = fbm(t, u * 0.9f, v * 0.08f, fine);
            const float depth = 0.012f + 0.01f * edge_weight(x, y);
            c.at(x, y) = c.at(x, y) + Rgb{0.6f, 0.7f, 1.0f} * (depth * g);
        }
}

}  // namespace

Canvas paint_back()
{
    Canvas c = radial_gradient(kW, kH, 320.0f, 220.0f, 470.0f, 380.0f,
                               {{0.0f, rgb_hex(0x161a44)}, {0.6f, rgb_hex(0x0d0e2e)}, {1.0f, rgb_hex(0x05051a)}});
    paint_clouds(c);
    paint_rays(c);
    paint_bokeh(c);
    paint_ribbons(c);
    paint_grain(c);
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> make_back_tga() { return canvas_to_tga_565(paint_back(), Dither::ordered); }
