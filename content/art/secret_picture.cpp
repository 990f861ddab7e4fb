/*
 * Paints a 640 by 480 scene in floating-point colour and packs it into a finished TGA file in
 * memory. One canvas passes through the painters from back to front: sky, hills, emblem, then
 * lake. The lake comes last because it builds its reflection by reading the rows already painted
 * above it. The file maker then clamps and dithers that canvas down to 32 levels a channel, hands
 * the bytes to the TGA writer and appends the footer.
 */
#include "art/secret_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/tga_write.h"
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
constexpr float kPi = 3.14159265f;
// Hills stop and the lake starts at int(kHorizon) + 8, row 326. Both loops work this out for
// themselves, so change them together or a strip of bare sky shows between them.
constexpr float kHorizon = 318.0f;

float smoothstep(float a, float b, float x)
{
    // Clamping first makes inputs outside the range give exactly 0 or 1. a and b must differ. For
    // 0.2 to 0.8, an input of 0.35 gives t = 0.25 and a result of about 0.16.
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - a) / (b - a)));
    return t * t * (3.0f - 2.0f * t);
}

void paint_sky(Canvas& c)
{
    const Gradient sky = {
        {0.00f, rgb_hex(0x101848)}, {0.35f, rgb_hex(0x243c9a)}, {0.70f, rgb_hex(0x6a54c0)},
        {0.90f, rgb_hex(0xd87ab0)}, {1.00f, rgb_hex(0xffc890)},
    };
    const NoiseTable t = make_noise_table(911);
    const Mask clouds = noise_field(kW, kH, t, 150.0f, FbmParams{5, 2.0f, 0.5f, NoiseKind::gradient}, false, 60.0f);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Reaches 1 at row 318; rows below keep the last gradient colour until hills or lake
            // cover them.
            const float h = std::fmin(1.0f, float(y) / kHorizon);
            Rgb col = gradient_colour(sky, h, true);
            // Thin bands of cloud lit from the horizon.
            const float band = smoothstep(0.55f, 0.8f, clouds.at(x, y)) * smoothstep(0.2f, 0.8f, h);
            col = col + rgb_hex(0xff9ac8) * (0.35f * band);
            c.at(x, y) = col;
        }
    Random rng(912);
    for (int i = 0; i < 900; ++i) {
        // Each star draws position, brightness and tint in that order, so an extra draw here would
        // change all the stars after it.
        const Point p{float(rng.range(0, kW)), float(rng.range(0, kHorizon - 20))};
        const double m = rng.uniform();
        // Squaring favours faint stars: m = 0.5 gives 0.475, not 0.65.
        const float bright = float(0.3 + 0.7 * m * m);
        add_star(c, p, 0.5f + 0.7f * bright, mix(rgb_hex(0xc8d4ff), rgb_hex(0xfff0d0), float(rng.uniform())), bright);
    }
}

// The height of a range of hills at column x (pixels above the horizon).
float hill_height(const NoiseTable& t, float x, float scale, float amplitude)
{
    FbmParams p{5, 2.0f, 0.5f, NoiseKind::gradient};
    return amplitude * (0.55f + 0.45f * fbm(t, x / scale, 3.7f, p)) +
           amplitude * 0.35f * ridged(t, x / (scale * 0.5f), 9.1f, p);
}

void paint_hills(Canvas& c, Mask& land)
{
    const NoiseTable far_t = make_noise_table(913), near_t = make_noise_table(914);
    land = make_mask(kW, kH);
    for (int x = 0; x < kW; ++x) {
        const float far_top = kHorizon - hill_height(far_t, float(x), 220.0f, 70.0f);
        const float near_top = kHorizon + 6.0f - hill_height(near_t, float(x), 140.0f, 40.0f);
        for (int y = 0; y < int(kHorizon) + 8; ++y) {
            const float fy = float(y);
            // The fraction softens the crest: with a top at 250.3, row 250 gets no cover, row 251
            // gets 0.7 and row 252 is solid.
            const float far_cover = std::fmin(1.0f, std::fmax(0.0f, fy - far_top));
            const float near_cover = std::fmin(1.0f, std::fmax(0.0f, fy - near_top));
            if (far_cover > 0) {
                const float depth = smoothstep(far_top, kHorizon, fy);
                const Rgb far_col = mix(rgb_hex(0x5a4a9a), rgb_hex(0x2a2a6a), depth);
                c.at(x, y) = mix(c.at(x, y), far_col, far_cover);
            }
            if (near_cover > 0) {
                const Rgb near_col = mix(rgb_hex(0x3a2c70), rgb_hex(0x181a48), smoothstep(near_top, kHorizon, fy));
                c.at(x, y) = mix(c.at(x, y), near_col, near_cover);
                land.at(x, y) = near_cover;
            }
        }
    }
}

// The lake: the sky and hills mirrored below the horizon, rippled and darkened.
void paint_lake(Canvas& c)
{
    const NoiseTable t = make_noise_table(915);
    const int top = int(kHorizon) + 8;
    for (int y = top; y < kH; ++y) {
        const float depth = float(y - top) / float(kH - top);
        for (int x = 0; x < kW; ++x) {
            // Noise runs ten times faster down than across, which draws the ripples out into flat
            // streaks.
            const float wave = 3.0f * fbm(t, float(x) / 40.0f, float(y) / 4.0f, FbmParams{3, 2.0f, 0.5f, NoiseKind::gradient});
            // Without a wave, row 326 reads row 318 and row 479 reads row 165. The wave's pull
            // grows almost fourfold towards the viewer.
            int sy = int(2.0f * kHorizon + 8.0f - float(y) + wave * (1.0f + 3.0f * depth));
            // Keeps the source above the lake, so a ripple never samples water this loop has
            // already darkened.
            sy = std::max(0, std::min(top - 1, sy));
            int sx = std::max(0, std::min(kW - 1, x + int(wave * 2.0f)));
            const Rgb mirrored = c.at(sx, sy);
            c.at(x, y) = mix(mirrored * 0.8f, rgb_hex(0x0c1436), 0.25f + 0.5f * depth);
        }
    }
}

// The show's emblem in the sky: an eight-pointed star in a ring, with the
// name under it, glowing.
void paint_emblem(Canvas& c)
{
    const Point mid{430.0f, 150.0f};
    Mask ring = mask_subtract(circle_mask(kW, kH, mid, 86.0f), circle_mask(kW, kH, mid, 78.0f));
    const Mask star = rasterize(star_path(mid, 70.0f, 29.0f, 8, kPi / 8.0f), kW, kH);
    const Mask letters = text_mask_centred(kW, kH, "DejaVuSerif-Bold.ttf", "TARVOK", 30.0f, mid.x, 282.0f, 8.0f);
    const Mask all = mask_max(mask_max(ring, star), letters);
    // Both glows go down before the solid shapes, which would otherwise be tinted by the added
    // light.
    paint_mask(c, glow_mask(all, 3.0f, 18.0f), rgb_hex(0x8a70ff), 0.7f, BlendMode::add);
    paint_mask(c, glow_mask(all, 0.0f, 50.0f), rgb_hex(0x4a3ab0), 0.6f, BlendMode::add);

    const NormalField n = height_normals(bevel_height(star, 9.0f), 8.0f);
    const Mask lit = emboss(n, {-0.5f, -0.7f, 0.6f});
    const Mask shine = specular(n, {-0.5f, -0.7f, 0.6f}, 20.0f);
    Canvas metal = make_canvas(kW, kH);
    // Metal is shaded over the whole canvas; the star mask passed to paint_canvas cuts it to
    // shape. The added shine can push a channel above 1.
    for (size_t i = 0; i < metal.pixels.size(); ++i)
        metal.pixels[i] = mix(rgb_hex(0x7a4a18), rgb_hex(0xffe0a0), lit.values[i]) + Rgb{1, 1, 1} * shine.values[i];
    paint_canvas(c, metal, &star);
    paint_mask(c, ring, rgb_hex(0xf0d8a0));
    paint_mask(c, letters, rgb_hex(0xfff0d8));
    add_sparkle(c, {mid.x, mid.y - 70.0f}, 60.0f, rgb_hex(0xfff0e0), 0.9f);
}

// The 8x8 Bayer threshold at (x, y), in (0, 1).
float ordered_threshold(int x, int y)
{
    int value = 0;
    for (int bit = 0; bit < 3; ++bit) {
        const int bx = (x >> bit) & 1, by = (y >> bit) & 1;
        // Each pass sets two bits, the lowest coordinate bits landing highest, so neighbouring
        // pixels get distant thresholds: (0,0) gives 0, (1,0) 32, (1,1) 16 and (0,1) 48.
        value |= ((bx ^ by) << (5 - 2 * bit)) | (by << (4 - 2 * bit));
    }
    // The half step keeps the result between 0.008 and 0.992, so pure black stays level 0 and full
    // white stays 31.
    return (float(value) + 0.5f) / 64.0f;
}

std::vector<uint8_t> footer_tga2()
{
    // No extension or developer area; then the signature that marks TGA 2.0.
    std::vector<uint8_t> footer(8, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    footer.insert(footer.end(), signature, signature + sizeof signature);  // with its zero byte
    return footer;
}

}  // namespace

Canvas paint_secret_picture()
{
    Canvas c = make_canvas(kW, kH);
    paint_sky(c);
    Mask land;
    paint_hills(c, land);
    paint_emblem(c);
    paint_lake(c);
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> make_secret_picture_tga()
{
    const Canvas c = paint_secret_picture();
    // Five bits a channel with an ordered dither; each level stored in the
    // top bits of its byte, which is all a 5-5-5 file keeps.
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgb& p = c.at(x, y);
            // One threshold serves all three channels, so a grey pixel rounds alike in each and
            // stays grey.
            const float threshold = ordered_threshold(x, y);
            const float channel[3] = {p.r, p.g, p.b};
            for (int k = 0; k < 3; ++k) {
                // A channel of 0.5 scales to 15.5: half the thresholds lift it to 16 and the rest
                // leave it at 15, averaging out to the right tone.
                const int level = std::min(31, int(channel[k] * 31.0f + threshold));
                rgb[(size_t(y) * kW + size_t(x)) * 3 + size_t(k)] = uint8_t(level << 3);
            }
        }
    std::vector<uint8_t> file = tga_write_truecolor(rgb.data(), kW, kH, 16, true);
    const std::vector<uint8_t> footer = footer_tga2();
    file.insert(file.end(), footer.begin(), footer.end());
    return file;
}
