// The title card. Layers, back to front: a deep-space gradient, a warped
// nebula kept faint around the centre (a vase turns there in the next part),
// stars, the logo's shadow and glow, its dark rim, the chrome letters with
// highlights and sparkles, and a small-caps subtitle between two hairlines.
#include "art/pictures.h"

#include <cmath>

#include "imaging/export.h"
#include "imaging/filters.h"
#include "imaging/glow.h"
#include "imaging/gradient.h"
#include "imaging/noise.h"
#include "imaging/relief.h"
#include "imaging/shapes.h"
#include "imaging/text.h"
#include "random.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr float kLogoBaseline = 168.0f;
constexpr const char* kLogoFont = "DejaVuSans-Bold.ttf";

float smoothstep(float a, float b, float x)
{
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - a) / (b - a)));
    return t * t * (3.0f - 2.0f * t);
}

// The limb of a large planet along the bottom edge: a dark body with faint
// banded clouds, lit from the upper left, under a thin bright atmosphere.
void paint_planet(Canvas& c)
{
    const Point centre{250.0f, 1720.0f};
    const float radius = 1290.0f;
    const Mask body = circle_mask(kW, kH, centre, radius);
    const NoiseTable t = make_noise_table(303);
    FbmParams bands;
    bands.octaves = 4;
    Canvas surface = make_canvas(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (body.at(x, y) <= 0.0f)
                continue;
            const float dx = float(x) - centre.x, dy = float(y) - centre.y;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float depth = (radius - r) / 60.0f;  // 0 on the limb, 1 well inside
            // Bands follow the curve of the limb, stretched along it.
            const float along = std::atan2(dx, -dy) * radius;
            const float n = 0.5f + 0.5f * fbm(t, along / 90.0f, r / 14.0f, bands);
            const float light = smoothstep(-500.0f, 300.0f, -dx) * std::exp(-depth * 0.9f);
            const Rgb base = mix(rgb_hex(0x05081a), rgb_hex(0x1a2a5a), n);
            surface.at(x, y) = base * (0.35f + 1.4f * light) + rgb_hex(0x2a5ab0) * (0.5f * light * n);
        }
    paint_canvas(c, surface, &body);
    // Atmosphere: a thin rim just outside the limb and a soft haze above it.
    Mask rim = make_mask(kW, kH);
    Mask haze = make_mask(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = float(x) + 0.5f - centre.x, dy = float(y) + 0.5f - centre.y;
            const float d = std::sqrt(dx * dx + dy * dy) - radius;  // outside > 0
            const float lit = 0.35f + 0.65f * smoothstep(-600.0f, 200.0f, -dx);
            rim.at(x, y) = lit * std::exp(-(d - 1.0f) * (d - 1.0f) / 3.0f);
            haze.at(x, y) = d > -3.0f ? lit * std::exp(-std::fmax(d, 0.0f) / 16.0f) : 0.0f;
        }
    paint_mask(c, haze, rgb_hex(0x2050c0), 0.45f, BlendMode::add);
    paint_mask(c, rim, rgb_hex(0x9ad0ff), 0.9f, BlendMode::add);
}

Canvas paint_space()
{
    Canvas c = linear_gradient(kW, kH, 0, 0, 0, kH,
                               {{0.0f, rgb_hex(0x020310)}, {0.55f, rgb_hex(0x080a22)}, {1.0f, rgb_hex(0x160b2a)}});
    const NoiseTable t1 = make_noise_table(101), t2 = make_noise_table(202);
    FbmParams cloud;
    cloud.octaves = 6;
    const Mask density = noise_field(kW, kH, t1, 210.0f, cloud, false, 90.0f);
    const Mask hue = noise_field(kW, kH, t2, 320.0f, FbmParams{3, 2.0f, 0.5f, NoiseKind::gradient});
    FbmParams lanes;
    lanes.octaves = 5;
    const Mask dust = noise_field(kW, kH, t2, 140.0f, lanes, true, 40.0f);
    const Rgb magenta = rgb_hex(0x6a1a62), blue = rgb_hex(0x173c8c), teal = rgb_hex(0x1c7a8a);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = (float(x) - 320.0f) / 320.0f, dy = (float(y) - 270.0f) / 240.0f;
            // Calm where the vase turns, richer towards the corners.
            const float around = 0.25f + 1.1f * smoothstep(0.25f, 1.1f, std::sqrt(dx * dx + dy * dy));
            float d = smoothstep(0.42f, 0.85f, density.at(x, y)) * around;
            d *= 1.0f - 0.55f * dust.at(x, y);
            const float h = hue.at(x, y);
            Rgb col = mix(blue, magenta, smoothstep(0.35f, 0.7f, h));
            col = mix(col, teal, smoothstep(0.6f, 0.95f, density.at(x, y)) * 0.5f);
            c.at(x, y) = c.at(x, y) + col * (d * 0.85f);
        }
    // Stars: many faint, a few bright.
    Random rng(7);
    for (int i = 0; i < 520; ++i) {
        const Point p{float(rng.range(0, kW)), float(rng.range(0, kH))};
        const double m = rng.uniform();
        const float bright = float(0.15 + 0.85 * m * m * m);
        const Rgb tint = mix(rgb_hex(0xaec4ff), rgb_hex(0xfff0d8), float(rng.uniform()));
        add_star(c, p, 0.45f + 0.6f * bright, tint, 0.9f * bright);
    }
    for (int i = 0; i < 5; ++i) {
        const Point p{float(rng.range(20, kW - 20)), float(rng.range(250, kH - 10))};
        add_sparkle(c, p, float(rng.range(10, 22)), rgb_hex(0xc8d8ff), 0.35f);
    }
    paint_planet(c);
    return c;
}

// The logo's outline: wide letters, a little taller at the ends.
Path logo_path(float& top, float& bottom)
{
    // Sized to a fixed width: wide, heavy letters filling most of the line.
    const float stretch = 1.18f, target_width = 548.0f;
    const TextMetrics unit = text_metrics(kLogoFont, "TARVOK", 100.0f, 3.0f);
    const float size = 100.0f * target_width / (unit.advance * stretch);
    TextMetrics m;
    Path p = text_path(kLogoFont, "TARVOK", size, {0, 0}, size * 0.03f, &m);
    const float width = m.advance * stretch;
    const float left = 320.0f - 0.5f * width;
    top = kLogoBaseline - m.cap_height;
    bottom = kLogoBaseline;
    const float cap = m.cap_height;
    return mapped(p, [&](Point q) {
        const float x = left + q.x * stretch;
        // Gentle arch: the letters' tops rise towards both ends.
        const float u = (x - 320.0f) / (0.5f * width);
        const float rise = 10.0f * u * u;
        const float h = -q.y / cap;  // 0 at the baseline, 1 at the cap line
        return Point{x, kLogoBaseline + q.y - rise * h};
    });
}

void paint_logo(Canvas& c)
{
    float top = 0, bottom = 0;
    const Path outline = logo_path(top, bottom);
    float left = 0, right = 0, ink_top = 0, ink_bottom = 0;
    path_bounds(outline, left, ink_top, right, ink_bottom);
    const Mask shape = rasterize(outline, kW, kH);
    top = ink_top;

    // Shadow and glow behind everything of the logo.
    const Mask rim_shape = dilate_mask(shape, 4.0f);
    Mask shadow = mask_shifted(rim_shape, 6, 9);
    blur_mask(shadow, 5.0f);
    paint_mask(c, shadow, rgb_hex(0x000000), 0.75f);
    const Mask glow = glow_mask(rim_shape, 2.0f, 14.0f);
    paint_mask(c, glow, rgb_hex(0x5a4cff), 0.55f, BlendMode::add);
    const Mask wide = glow_mask(rim_shape, 0.0f, 40.0f);
    paint_mask(c, wide, rgb_hex(0x3a1f8a), 0.5f, BlendMode::add);

    // Dark metal rim with its own small bevel.
    const NormalField rim_n = height_normals(bevel_height(rim_shape, 4.0f), 3.0f);
    const Mask rim_light = emboss(rim_n, {-0.5f, -0.8f, 0.6f});
    Canvas rim = make_canvas(kW, kH);
    for (size_t i = 0; i < rim.pixels.size(); ++i)
        rim.pixels[i] = mix(rgb_hex(0x0a0c22), rgb_hex(0x8e9ad8), rim_light.values[i] * rim_light.values[i]);
    paint_canvas(c, rim, &rim_shape);

    // Chrome face: sky above the horizon line, warm ground below it.
    // The bevel is smoothed a little: the distance field's pixel steps would
    // otherwise show as speckles where the mirror image crosses the horizon.
    Mask bevel = bevel_height(shape, 7.0f);
    blur_mask(bevel, 1.1f);
    const NormalField n = height_normals(bevel, 9.0f);
    Mask face = make_mask(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            face.at(x, y) = (float(y) - top) / (bottom - top);
    const Gradient env = {
        {0.00f, rgb_hex(0x0c1d5e)}, {0.22f, rgb_hex(0x3f74d8)}, {0.46f, rgb_hex(0xd8e8ff)},
        {0.53f, rgb_hex(0xffffff)}, {0.545f, rgb_hex(0x2a1808)}, {0.62f, rgb_hex(0x6a3a14)},
        {0.80f, rgb_hex(0xd99a48)}, {0.93f, rgb_hex(0xffe2a8)}, {1.00f, rgb_hex(0xfff8e8)},
    };
    Canvas metal = chrome(n, face, 0.26f, env);
    const Vec3f light{-0.45f, -0.75f, 0.55f};
    const Mask diffuse = emboss(n, light);
    const Mask highlight = specular(n, light, 28.0f);
    for (size_t i = 0; i < metal.pixels.size(); ++i) {
        const float shade = 0.55f + 0.55f * diffuse.values[i];
        metal.pixels[i] = metal.pixels[i] * shade + Rgb{1, 1, 1} * (0.9f * highlight.values[i]);
    }
    paint_canvas(c, metal, &shape);

    // Sparkles where the light catches the letters' corners.
    add_sparkle(c, {left + 6.0f, top + 12.0f}, 80.0f, rgb_hex(0xe8f0ff), 0.9f);
    add_sparkle(c, {right - 30.0f, bottom - 3.0f}, 40.0f, rgb_hex(0xffe8c8), 0.6f);
}

void paint_subtitle(Canvas& c)
{
    const char* text = "A Real-Time Show";
    const float size = 16.0f, small = 12.5f, tracking = 5.0f, baseline = 214.0f;
    const char* font = "DejaVuSans.ttf";
    const TextMetrics m = small_caps_metrics(font, text, size, small, tracking);
    const Mask letters =
        rasterize(small_caps_path(font, text, size, small, {320.0f - 0.5f * m.advance, baseline}, tracking), kW, kH);
    const Mask glow = glow_mask(letters, 1.0f, 3.0f);
    paint_mask(c, glow, rgb_hex(0x4050c0), 0.6f, BlendMode::add);
    paint_mask(c, letters, rgb_hex(0xc6d0ff));
    // Hairlines left and right of the subtitle, fading outwards.
    const float gap = 18.0f, half = 0.5f * m.advance;
    const float y = baseline - 0.5f * m.cap_height;
    for (int side = -1; side <= 1; side += 2) {
        const float x_in = 320.0f + float(side) * (half + gap);
        const float x_out = 320.0f + float(side) * (half + gap + 110.0f);
        const Mask line = thick_line_mask(kW, kH, {{x_in, y}, {x_out, y}}, 1.2f);
        Mask faded = line;
        for (int yy = 0; yy < kH; ++yy)
            for (int xx = 0; xx < kW; ++xx) {
                const float t = std::fabs((float(xx) - x_in) / (x_out - x_in));
                faded.at(xx, yy) *= std::fmax(0.0f, 1.0f - t);
            }
        paint_mask(c, faded, rgb_hex(0x9aa8ff), 0.9f);
    }
}

}  // namespace

Canvas paint_title()
{
    Canvas c = paint_space();
    paint_logo(c);
    paint_subtitle(c);
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> make_title_tga() { return canvas_to_tga_565(paint_title(), Dither::ordered); }
