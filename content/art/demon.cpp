// The demon card that opens the karate part: an oni mask in red and black
// lacquer with gold eyes, gilded horns and ivory fangs, lit from the upper
// left with a warm rim light from the right, before a dark crimson haze with a
// faint gold halo and drifting embers.
//
// The mask is a height field built from smooth bumps (dome, brows, eyes,
// nose, cheeks, lips) with a material per pixel; it is painted at twice the
// size and filtered down, so every edge is anti-aliased.
#include "art/pictures.h"

#include <algorithm>
#include <cmath>

#include "imaging/export.h"
#include "imaging/filters.h"
#include "imaging/glow.h"
#include "imaging/gradient.h"
#include "imaging/noise.h"
#include "imaging/relief.h"
#include "random.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kSuper = 2;                  // painted at twice the size
constexpr int kSW = kW * kSuper, kSH = kH * kSuper;
constexpr float kCx = 320.0f, kCy = 262.0f;  // the mask's centre
constexpr float kUnit = 150.0f;            // pixels per mask unit

enum class Material : uint8_t { none, red, black, gold, ivory, mouth, pupil };

float smoothstep(float a, float b, float x)
{
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - a) / (b - a)));
    return t * t * (3.0f - 2.0f * t);
}

float bump(float u, float v, float cu, float cv, float su, float sv, float a)
{
    const float du = (u - cu) / su, dv = (v - cv) / sv;
    return a * std::exp(-(du * du + dv * dv));
}

// A bump stretched along a direction (angle in radians, 0 along u).
float ridge(float u, float v, float cu, float cv, float length, float thickness, float angle, float a)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const float du = u - cu, dv = v - cv;
    const float along = (du * c + dv * s) / length, across = (-du * s + dv * c) / thickness;
    return a * std::exp(-(along * along * along * along + across * across));
}

// Half the face's width at height v (mask units), 0 outside its span.
float face_half_width(float v)
{
    if (v <= -1.22f || v >= 1.18f)
        return 0.0f;
    // Two superellipses that meet with the same width and slope at v = 0,
    // flared a little at the cheeks and drawn in towards a heavy chin.
    float w;
    if (v < 0.0f)
        w = std::pow(1.0f - std::pow(-v / 1.22f, 2.4f), 1.0f / 2.4f);
    else
        w = std::pow(1.0f - std::pow(v / 1.18f, 2.1f), 1.0f / 2.1f) * (1.0f - 0.14f * (v / 1.18f) * (v / 1.18f));
    return 0.9f * w + 0.07f * std::exp(-((v - 0.22f) / 0.32f) * ((v - 0.22f) / 0.32f));
}

float mouth_top(float u) { return 0.54f + 0.13f * (u / 0.62f) * (u / 0.62f); }
float mouth_bottom(float u) { return 0.88f - 0.10f * (u / 0.62f) * (u / 0.62f); }

struct MaskSample {
    float height = 0;  // mask units
    Material material = Material::none;
    float strands = 0;  // fine grooves of hair and brows, 0..1
};

// One tusk or fang: a curved tapered shape from base (bu, bv) towards the tip.
bool in_fang(float u, float v, float bu, float bv, float length, float width, float lean)
{
    const float t = (bv - v) / length;  // 0 at the base, 1 at the tip (towards smaller v when length > 0)
    if (t < 0.0f || t > 1.0f)
        return false;
    const float centre = bu + lean * t * t;
    const float half = width * (1.0f - t) * (0.6f + 0.4f * (1.0f - t));
    return std::fabs(u - centre) < half;
}

MaskSample sample_face(float u, float v, const NoiseTable& grain)
{
    MaskSample s;
    const float half = face_half_width(v);
    const float edge = half - std::fabs(u);
    if (half <= 0.0f || edge <= 0.0f) {
        // A mane of black lacquered hair framing the head, in wavy locks.
        if (v > -1.3f && v < 0.62f) {
            const float base = face_half_width(std::fmax(v, -1.1f) * 0.92f);
            const float wave = 0.05f * std::sin(v * 13.0f + 2.0f * gradient_noise(grain, u * 3.0f, v * 3.0f));
            const float reach = (0.26f + wave) * smoothstep(0.62f, 0.2f, v) * smoothstep(-1.3f, -1.05f, v);
            const float out = std::fabs(u) - base;
            if (out > -0.05f && out < reach) {
                const float t = std::fmax(0.0f, out) / std::fmax(reach, 0.01f);
                s.material = Material::black;
                s.height = 0.16f * (1.0f - t * t) + 0.03f * std::sin(v * 50.0f + u * 20.0f);
                s.strands = 0.5f + 0.5f * std::sin((v * 3.0f - std::fabs(u) * 1.5f) * 60.0f);
            }
        }
        return s;
    }
    // The dome, rounded off towards the outline.
    const float w = std::fabs(u) / half;
    float h = 0.42f * std::sqrt(std::fmax(0.0f, 1.0f - w * w)) + 0.08f * smoothstep(0.0f, 0.08f, edge);
    h -= 0.06f * v * v;
    s.material = Material::red;

    // Forehead furrows between the brows, and the frown knot above the nose.
    const float furrow = smoothstep(-1.05f, -0.8f, v) * (1.0f - smoothstep(-0.62f, -0.5f, v)) *
                         (1.0f - smoothstep(0.15f, 0.45f, std::fabs(u)));
    h += 0.03f * std::sin((v + 0.08f * u * u) * 46.0f) * furrow;
    h += bump(u, v, 0.0f, -0.5f, 0.12f, 0.1f, 0.08f);

    // Cheekbones and the jaw muscles.
    for (int side = -1; side <= 1; side += 2) {
        const float su = float(side);
        h += bump(u, v, 0.62f * su, 0.16f, 0.24f, 0.17f, 0.2f);
        h += bump(u, v, 0.7f * su, 0.72f, 0.2f, 0.25f, 0.1f);
    }

    // Eye sockets, then the bulging gold eyes with black pupils.
    bool eye = false;
    for (int side = -1; side <= 1; side += 2) {
        const float su = float(side);
        h -= bump(u, v, 0.4f * su, -0.2f, 0.25f, 0.16f, 0.14f);
        const float eu = (u - 0.4f * su) / 0.175f, ev = (v + 0.19f) / 0.12f;
        const float r2 = eu * eu + ev * ev;
        if (r2 < 1.0f) {
            eye = true;
            h += 0.16f * std::sqrt(1.0f - r2) + 0.02f;
            const float pu = (u - 0.36f * su) / 0.062f, pv = (v + 0.18f) / 0.07f;
            s.material = pu * pu + pv * pv < 1.0f ? Material::pupil : Material::gold;
        }
    }

    // Brows: heavy black ridges, low at the nose and flaring up outwards.
    if (!eye) {
        for (int side = -1; side <= 1; side += 2) {
            const float su = float(side);
            const float b = ridge(u, v, 0.44f * su, -0.42f, 0.34f, 0.11f, -0.45f * su, 1.0f);
            h += 0.3f * b;
            if (b > 0.45f) {
                s.material = Material::black;
                // Grooves that run along the brow, like carved hair.
                const float c = std::cos(-0.45f * su), sn = std::sin(-0.45f * su);
                const float across = -(u - 0.44f * su) * sn + (v + 0.42f) * c;
                s.strands = 0.5f + 0.5f * std::sin(across * 160.0f + 3.0f * gradient_noise(grain, u * 9.0f, v * 9.0f));
            }
        }
    }

    // Snarl creases from the nose to the corners of the mouth.
    for (int side = -1; side <= 1; side += 2) {
        const float su = float(side);
        h += ridge(u, v, 0.4f * su, 0.4f, 0.2f, 0.045f, 0.95f * su, 0.1f);
        h -= ridge(u, v, 0.45f * su, 0.36f, 0.2f, 0.035f, 0.95f * su, 0.06f);
    }

    // A broad flared nose with dark nostrils.
    h += bump(u, v, 0.0f, 0.14f, 0.2f, 0.15f, 0.3f);
    h += bump(u, v, 0.0f, -0.1f, 0.08f, 0.22f, 0.12f);
    for (int side = -1; side <= 1; side += 2) {
        const float su = float(side);
        h += bump(u, v, 0.17f * su, 0.2f, 0.1f, 0.08f, 0.1f);
        const float n = bump(u, v, 0.11f * su, 0.24f, 0.055f, 0.035f, 1.0f);
        h -= 0.18f * n;
        if (n > 0.5f && !eye)
            s.material = Material::mouth;
    }

    // The open mouth: lips as a raised rim round a dark cavity, a row of
    // upper teeth, two lower tusks and two upper fangs.
    if (std::fabs(u) < 0.66f) {
        const float top = mouth_top(u), bottom = mouth_bottom(u);
        const float margin = 0.62f - std::fabs(u);
        const float inside = std::fmin(std::fmin(v - top, bottom - v), margin * 0.4f);
        if (inside > 0.0f) {
            h -= 0.1f + 0.2f * smoothstep(0.0f, 0.08f, inside);
            s.material = Material::mouth;
            if (v < top + 0.09f && std::fabs(u) < 0.44f) {
                const float tooth = std::fmod(u + 0.44f, 0.11f) / 0.11f;  // 0..1 across each tooth
                if (tooth > 0.06f && tooth < 0.94f) {
                    s.material = Material::ivory;
                    h += 0.14f + 0.02f * std::sin(tooth * 3.14159f);
                }
            }
        } else if (inside > -0.06f) {
            h += 0.1f * std::cos(inside / 0.06f * 1.5708f);  // the lips
        }
        for (int side = -1; side <= 1; side += 2) {
            const float su = float(side);
            if (in_fang(u, v, 0.4f * su, mouth_bottom(0.4f) + 0.03f, 0.4f, 0.085f, 0.06f * su)) {
                s.material = Material::ivory;
                h = std::fmax(h, 0.3f) + 0.04f;
            }
            if (in_fang(u, v, 0.2f * su, mouth_top(0.2f) - 0.02f, -0.21f, 0.05f, -0.02f * su)) {
                s.material = Material::ivory;
                h = std::fmax(h, 0.28f) + 0.03f;
            }
        }
    }
    s.height = h;
    return s;
}

// A horn: a tapered curve from the forehead sweeping out and up.
struct Horn {
    Point points[48];
    float width[48];
};

Horn make_horn(float side)
{
    Horn horn;
    for (int i = 0; i < 48; ++i) {
        const float t = float(i) / 47.0f;
        horn.points[i] = {side * (0.34f + 0.62f * t + 0.18f * t * t), -0.98f - 0.78f * t + 0.55f * t * t * t};
        horn.width[i] = 0.15f * (1.0f - t) + 0.012f;
    }
    return horn;
}

// Distance from (u, v) to the horn's centre line: true when inside, with the
// position along it (0..1) and across it (-1..1).
bool in_horn(const Horn& horn, float u, float v, float& along, float& across)
{
    float best = 1e9f;
    int best_i = 0;
    float best_t = 0, best_side = 0;
    for (int i = 0; i < 47; ++i) {
        const Point a = horn.points[i], b = horn.points[i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        float t = ((u - a.x) * dx + (v - a.y) * dy) / (dx * dx + dy * dy);
        t = std::fmin(1.0f, std::fmax(0.0f, t));
        const float px = a.x + t * dx - u, py = a.y + t * dy - v;
        const float d2 = px * px + py * py;
        if (d2 < best) {
            best = d2;
            best_i = i;
            best_t = t;
            best_side = (px * dy - py * dx) > 0 ? 1.0f : -1.0f;
        }
    }
    const float width = horn.width[best_i] + (horn.width[best_i + 1] - horn.width[best_i]) * best_t;
    const float d = std::sqrt(best);
    if (d >= width)
        return false;
    along = (float(best_i) + best_t) / 47.0f;
    across = best_side * d / width;
    return true;
}

Rgb shade(Material m, Vec3f n, float strands, float along)
{
    const Vec3f key = normalized({-0.55f, -0.7f, 0.62f});
    const Vec3f rim = normalized({0.85f, -0.05f, 0.3f});
    const float diffuse = std::fmax(0.0f, n.x * key.x + n.y * key.y + n.z * key.z);
    // Reflection of the view ray (straight into the picture) about the normal.
    const Vec3f r{2.0f * n.z * n.x, 2.0f * n.z * n.y, 2.0f * n.z * n.z - 1.0f};
    const float spec_dot = std::fmax(0.0f, r.x * key.x + r.y * key.y + r.z * key.z);
    const float rim_dot = std::fmax(0.0f, n.x * rim.x + n.y * rim.y + n.z * rim.z);
    const Rgb warm = rgb_hex(0xff7a30);
    switch (m) {
    case Material::red: {
        const Rgb base = mix(rgb_hex(0x5a0406), rgb_hex(0xd0201c), diffuse);
        return base * (0.25f + 0.9f * diffuse) + Rgb{1.0f, 0.86f, 0.8f} * (0.85f * std::pow(spec_dot, 60.0f)) +
               Rgb{1, 0.6f, 0.5f} * (0.18f * std::pow(spec_dot, 6.0f)) + warm * (0.35f * std::pow(rim_dot, 4.0f));
    }
    case Material::black: {
        const Rgb base = mix(rgb_hex(0x050304), rgb_hex(0x2a1a14), diffuse * (0.5f + 0.5f * strands));
        return base + Rgb{0.95f, 0.8f, 0.55f} * (0.7f * std::pow(spec_dot, 40.0f) * (0.4f + 0.6f * strands)) +
               rgb_hex(0xc89a40) * (0.25f * strands * diffuse) + warm * (0.3f * std::pow(rim_dot, 5.0f));
    }
    case Material::gold: {
        // Metal: the colour is mostly what it mirrors: bright above, dark below.
        const float sky = smoothstep(-0.7f, 0.6f, -r.y);
        const Rgb env = mix(rgb_hex(0x3a1a02), rgb_hex(0xffc848), sky);
        return env * (0.35f + 0.75f * diffuse) + Rgb{1, 0.95f, 0.8f} * (1.1f * std::pow(spec_dot, 30.0f)) +
               warm * (0.4f * std::pow(rim_dot, 3.0f));
    }
    case Material::ivory: {
        const Rgb base = mix(rgb_hex(0x8a7a5a), rgb_hex(0xfff4dc), diffuse);
        return base * (0.5f + 0.7f * diffuse) + Rgb{1, 1, 1} * (0.6f * std::pow(spec_dot, 25.0f)) +
               warm * (0.2f * rim_dot);
    }
    case Material::mouth:
        return mix(rgb_hex(0x0a0000), rgb_hex(0x3a0204), diffuse * 0.6f) +
               Rgb{1, 0.5f, 0.4f} * (0.25f * std::pow(spec_dot, 30.0f));
    case Material::pupil:
        return rgb_hex(0x020101) + Rgb{1, 1, 1} * (0.9f * std::pow(spec_dot, 80.0f));
    case Material::none:
        break;
    }
    (void)along;
    return {};
}

Canvas paint_background()
{
    Canvas c = radial_gradient(kW, kH, kCx, kCy - 20.0f, 460.0f, 400.0f,
                               {{0.0f, rgb_hex(0x3a0608)}, {0.45f, rgb_hex(0x1c0306)}, {1.0f, rgb_hex(0x040102)}});
    const NoiseTable t1 = make_noise_table(611), t2 = make_noise_table(612);
    FbmParams smoke;
    smoke.octaves = 6;
    const Mask haze = noise_field(kW, kH, t1, 170.0f, smoke, false, 110.0f);
    const Mask wisps = noise_field(kW, kH, t2, 90.0f, FbmParams{5, 2.0f, 0.5f, NoiseKind::gradient}, true, 60.0f);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float rise = 1.0f - float(y) / float(kH);
            const float h = smoothstep(0.45f, 0.85f, haze.at(x, y));
            const float w = smoothstep(0.7f, 0.95f, wisps.at(x, y)) * h;
            c.at(x, y) = c.at(x, y) + rgb_hex(0x6a0a0c) * (0.35f * h) + rgb_hex(0xc0401a) * (0.22f * w * (0.4f + rise));
        }
    // A faint gilded halo behind the head.
    Mask halo = make_mask(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = float(x) - kCx, dy = float(y) - (kCy - 40.0f);
            const float d = std::sqrt(dx * dx + dy * dy) - 232.0f;
            halo.at(x, y) = std::exp(-d * d / 6.0f) * 0.8f + std::exp(-d * d / 900.0f) * 0.25f;
        }
    paint_mask(c, halo, rgb_hex(0xb07a2a), 0.55f, BlendMode::add);
    // Embers rising through the haze.
    Random rng(613);
    for (int i = 0; i < 140; ++i) {
        const Point p{float(rng.range(0, kW)), float(rng.range(0, kH))};
        const double m = rng.uniform();
        const float bright = float(0.2 + 0.8 * m * m);
        add_star(c, p, 0.5f + 1.2f * bright, mix(rgb_hex(0xff5a1a), rgb_hex(0xffc060), float(rng.uniform())),
                 0.8f * bright);
    }
    return c;
}

}  // namespace

Canvas paint_demon()
{
    const NoiseTable grain = make_noise_table(614);
    const Horn horns[2] = {make_horn(-1.0f), make_horn(1.0f)};

    // Heights and materials at twice the size.
    std::vector<MaskSample> samples(size_t(kSW) * kSH);
    std::vector<float> horn_along(samples.size(), -1.0f), horn_across(samples.size(), 0.0f);
    for (int y = 0; y < kSH; ++y)
        for (int x = 0; x < kSW; ++x) {
            const float u = (float(x) / kSuper - kCx) / kUnit, v = (float(y) / kSuper - kCy) / kUnit;
            const size_t i = size_t(y) * kSW + size_t(x);
            samples[i] = sample_face(u, v, grain);
            for (const Horn& horn : horns) {
                float along = 0, across = 0;
                // Horns grow out of the forehead: over the face where they meet it.
                if (in_horn(horn, u, v, along, across) && (samples[i].material == Material::none || along < 0.2f)) {
                    horn_along[i] = along;
                    horn_across[i] = across;
                }
            }
        }

    // The mask's shadow on the haze.
    Canvas c = paint_background();
    Mask cover = make_mask(kW, kH);
    for (int y = 0; y < kSH; ++y)
        for (int x = 0; x < kSW; ++x) {
            const size_t i = size_t(y) * kSW + size_t(x);
            if (samples[i].material != Material::none || horn_along[i] >= 0.0f)
                cover.at(x / kSuper, y / kSuper) += 1.0f / float(kSuper * kSuper);
        }
    Mask shadow = mask_shifted(cover, 14, 18);
    blur_mask(shadow, 14.0f);
    paint_mask(c, shadow, rgb_hex(0x000000), 0.8f);
    Mask glow = cover;
    blur_mask(glow, 30.0f);
    paint_mask(c, glow, rgb_hex(0x801010), 0.35f, BlendMode::add);

    // Light every sample, then average each 2x2 block onto the picture.
    const float depth = kUnit * kSuper;
    Canvas big = make_canvas(kSW, kSH);
    auto height_at = [&](int x, int y) {
        x = std::clamp(x, 0, kSW - 1);
        y = std::clamp(y, 0, kSH - 1);
        return samples[size_t(y) * kSW + size_t(x)].height * depth;
    };
    for (int y = 0; y < kSH; ++y)
        for (int x = 0; x < kSW; ++x) {
            const size_t i = size_t(y) * kSW + size_t(x);
            if (horn_along[i] >= 0.0f) {
                // A horn: round across, ringed along, gold darkening to a pale tip.
                const float a = horn_across[i], t = horn_along[i];
                const float rings = 0.5f + 0.5f * std::sin(t * 70.0f);
                Vec3f n = normalized({a * 0.9f, -0.25f + 0.3f * rings,
                                      std::sqrt(std::fmax(0.05f, 1.0f - a * a))});
                Rgb col = shade(Material::gold, n, 0, t);
                col = mix(col, shade(Material::ivory, n, 0, t), smoothstep(0.6f, 1.0f, t));
                big.pixels[i] = col * (0.8f + 0.2f * rings);
                continue;
            }
            const MaskSample& s = samples[i];
            if (s.material == Material::none) {
                big.pixels[i] = {-1, 0, 0};  // background, filled below
                continue;
            }
            const float dx = height_at(x + 1, y) - height_at(x - 1, y);
            const float dy = height_at(x, y + 1) - height_at(x, y - 1);
            const Vec3f n = normalized({-dx, -dy, 2.0f});
            big.pixels[i] = shade(s.material, n, s.strands, 0);
        }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Rgb sum{};
            for (int sy = 0; sy < kSuper; ++sy)
                for (int sx = 0; sx < kSuper; ++sx) {
                    const Rgb p = big.pixels[size_t(y * kSuper + sy) * kSW + size_t(x * kSuper + sx)];
                    sum = sum + (p.r < 0 ? c.at(x, y) : p);
                }
            c.at(x, y) = sum * (1.0f / float(kSuper * kSuper));
        }
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> make_demon_tga() { return canvas_to_tga_565(paint_demon(), Dither::ordered); }
