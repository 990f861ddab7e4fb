// The floor, glow and flare pictures of the ray part.
//
// The floor is shown brightened by the light (up to 74 grey levels and 50
// more in a flash) with one 32-bit addition, so its channels stay below
// about 150 of 255: brighter texels would carry into the next channel. The
// texture repeats every 320 x 240 units and is mirrored left of x = 0, so
// the medallion sits on the corner, left-right symmetric, wrapped round all
// four edges: whole medallions appear where the copies meet.
//
// The glow and flare pictures are added to the picture; black is
// transparent, so each one fades to exact black before its border.
#include "art/ray_pictures.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "imaging/export.h"
#include "imaging/noise.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kFloorW = 320, kFloorH = 240, kTile = 40;

float smoothstep(float a, float b, float x)
{
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - a) / (b - a)));
    return t * t * (3.0f - 2.0f * t);
}

// Signed distance-like value of a regular hexagon of "radius" 1 (corners left
// and right): below 1 inside.
float hexagon(float x, float y)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    return std::fmax(ay / 0.8660254f, ax + ay * 0.57735f);
}

// Coverage of an eight-pointed star of the given radii at (x, y) from its
// centre, a point upwards, and the light of its facet (each point is a
// ridge with two facets, lit from the upper left).
void star_at(float x, float y, float outer, float inner, float& coverage, float& facet)
{
    const float angle = std::atan2(x, -y);  // 0 upwards, clockwise
    const float sector = 2.0f * kPi / 8.0f, h = sector * 0.5f;
    const float a = std::fmod(angle + 2.0f * kPi + h, sector) - h;  // -h..h, 0 on a tip
    const float r = std::sqrt(x * x + y * y);
    // The edge from the tip (outer, 0) to the valley (inner at angle h), met
    // by the ray at angle |a|.
    const float ex = inner * std::cos(h) - outer, ey = inner * std::sin(h);
    const float dx = std::cos(std::fabs(a)), dy = std::sin(std::fabs(a));
    const float edge_r = (outer * ey) / (dx * ey - dy * ex);
    coverage = smoothstep(edge_r + 0.7f, edge_r - 0.7f, r);
    const float side = a >= 0.0f ? 1.0f : -1.0f;
    facet = 0.55f + 0.45f * std::sin(angle - 0.8f + side * 0.6f);
}

Rgb floor_tile(int x, int y, const NoiseTable& marble)
{
    const int tx = x / kTile, ty = y / kTile;
    const bool ivory = ((tx + ty) & 1) == 0;
    const float fx = float(x % kTile) + 0.5f, fy = float(y % kTile) + 0.5f;
    FbmParams p;
    p.octaves = 4;
    const float n = fbm_tiled(marble, float(x) / 40.0f, float(y) / 40.0f, 8, 6, p);
    const float vein = std::pow(1.0f - std::fabs(std::sin((float(x) * 0.05f + float(y) * 0.03f + 3.0f * n) * kPi)), 6.0f);
    Rgb c = ivory ? mix(rgb_hex(0x7a7064), rgb_hex(0x8c8274), 0.5f + 0.5f * n)
                  : mix(rgb_hex(0x1e2a44), rgb_hex(0x2a3a5c), 0.5f + 0.5f * n);
    c = ivory ? mix(c, rgb_hex(0x5e564e), 0.35f * vein) : mix(c, rgb_hex(0x4a5c80), 0.4f * vein);
    // A bevel: lit along the top and left edges, shaded along the bottom and right.
    const float edge = std::fmin(std::fmin(fx, fy), std::fmin(float(kTile) - fx, float(kTile) - fy));
    const float bevel = 1.0f - smoothstep(1.0f, 4.0f, edge);
    const float lit = (fx < fy ? (fx < float(kTile) - fy ? 1.0f : -1.0f) : (fy < float(kTile) - fx ? 1.0f : -1.0f));
    c = c * (1.0f + 0.22f * bevel * lit);
    // Grout: a thin dark joint on every tile border.
    const float joint = smoothstep(1.6f, 0.4f, edge);
    return mix(c, rgb_hex(0x0c0c10), joint * 0.85f);
}

// The medallion centred at (cx, cy) in texture units, drawn onto c.
Rgb medallion(Rgb c, float dx, float dy)
{
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r > 64.0f)
        return c;
    const Rgb navy = rgb_hex(0x101a38), gold = rgb_hex(0x968046), pale = rgb_hex(0x9c9070);
    // Dark field with a soft lift towards the upper left.
    const float field = smoothstep(62.5f, 61.0f, r);
    Rgb out = mix(c, navy * (1.0f + 0.25f * (-dx - dy) / 64.0f), field);
    // Two gold rings, rounded in profile.
    const float ring1 = std::exp(-(r - 57.0f) * (r - 57.0f) / 3.0f);
    const float ring2 = std::exp(-(r - 49.0f) * (r - 49.0f) / 1.2f);
    out = mix(out, gold * (0.75f + 0.35f * (-dy) / 64.0f), std::fmin(1.0f, ring1 * 1.2f));
    out = mix(out, gold * 0.9f, std::fmin(1.0f, ring2));
    // Sixteen small studs between the rings.
    const float stud_angle = std::atan2(dx, -dy);
    const float k = std::round(stud_angle / (2.0f * kPi / 16.0f));
    const float sa = k * 2.0f * kPi / 16.0f;
    const float sx = 53.0f * std::sin(sa), sy = -53.0f * std::cos(sa);
    const float sd = std::sqrt((dx - sx) * (dx - sx) + (dy - sy) * (dy - sy));
    out = mix(out, pale, smoothstep(1.8f, 0.8f, sd));
    // The compass star: a large one and a smaller one turned by half a point.
    float cov1, facet1, cov2, facet2;
    star_at(dx, dy, 44.0f, 13.0f, cov1, facet1);
    const float rot = kPi / 8.0f, cr = std::cos(rot), sr = std::sin(rot);
    star_at(dx * cr - dy * sr, dx * sr + dy * cr, 28.0f, 10.0f, cov2, facet2);
    out = mix(out, gold * (0.55f + 0.6f * facet2) * 0.8f, cov2);
    out = mix(out, mix(gold, pale, 0.3f) * (0.5f + 0.6f * facet1), cov1 * (1.0f - 0.0f * cov2));
    // A bright boss in the middle.
    out = mix(out, pale * 1.1f, smoothstep(5.5f, 4.0f, r));
    return out;
}

Canvas flare_canvas(int w, int h) { return make_canvas(w, h); }

// Paints f(rho, hex, x, y) with rho the distance from the centre scaled so
// that the picture's half size is 1; everything past 0.97 is black.
template <typename F>
Canvas paint_round(int w, int h, F f)
{
    Canvas c = flare_canvas(w, h);
    const float cx = float(w) * 0.5f, cy = float(h) * 0.5f;
    const float half = std::fmin(cx, cy);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float nx = (float(x) + 0.5f - cx) / half, ny = (float(y) + 0.5f - cy) / half;
            const float rho = std::sqrt(nx * nx + ny * ny);
            const float fade = smoothstep(1.0f, 0.85f, rho);
            Rgb v = f(rho, hexagon(nx, ny), nx, ny) * fade;
            c.at(x, y) = v;
        }
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> to_file(const Canvas& c) { return canvas_to_tga_565(c, Dither::none); }

}  // namespace

Canvas paint_newdone()
{
    Canvas c = make_canvas(kFloorW, kFloorH);
    const NoiseTable marble = make_noise_table(611);
    for (int y = 0; y < kFloorH; ++y)
        for (int x = 0; x < kFloorW; ++x) {
            Rgb v = floor_tile(x, y, marble);
            // The medallion on the corner, wrapped: the nearest corner copy.
            const float dx = float(x) + 0.5f - (x < kFloorW / 2 ? 0.0f : float(kFloorW));
            const float dy = float(y) + 0.5f - (y < kFloorH / 2 ? 0.0f : float(kFloorH));
            v = medallion(v, dx, dy);
            c.at(x, y) = v;
        }
    // Kept below the level where the light's addition would carry.
    for (Rgb& p : c.pixels) {
        p.r = std::fmin(p.r, 0.6f);
        p.g = std::fmin(p.g, 0.6f);
        p.b = std::fmin(p.b, 0.6f);
    }
    return c;
}

std::vector<uint8_t> make_newdone_tga() { return canvas_to_tga_565(paint_newdone(), Dither::ordered); }

Canvas paint_mainligt()
{
    Canvas c = make_canvas(150, 156);
    const float cx = 75.0f, cy = 78.0f;
    for (int y = 0; y < 156; ++y)
        for (int x = 0; x < 150; ++x) {
            const float dx = (float(x) + 0.5f - cx) / 75.0f, dy = (float(y) + 0.5f - cy) / 78.0f;
            const float r2 = dx * dx + dy * dy, r = std::sqrt(r2);
            const float core = std::exp(-r2 / 0.0018f);
            const float inner = std::exp(-r2 / 0.012f);
            const float halo = std::exp(-r2 / 0.07f);
            const float outer = std::exp(-r2 / 0.12f);
            // Thin streaks across and up, a faint cross of diagonals.
            const float streak = std::exp(-dy * dy / 0.00012f) * std::pow(std::fmax(0.0f, 1.0f - std::fabs(dx)), 2.5f);
            const float upright = std::exp(-dx * dx / 0.00015f) * std::pow(std::fmax(0.0f, 1.0f - std::fabs(dy)), 3.0f);
            Rgb v = Rgb{1.0f, 1.0f, 1.0f} * (core + 0.8f * inner) + rgb_hex(0xffd890) * (0.55f * halo) +
                    rgb_hex(0xd07030) * (0.32f * outer) + rgb_hex(0xfff0d0) * (0.55f * streak + 0.35f * upright);
            v = v * smoothstep(1.0f, 0.6f, r);  // no visible edge: black well before the border
            c.at(x, y) = v;
        }
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> make_mainligt_tga() { return canvas_to_tga_565(paint_mainligt(), Dither::ordered); }

Canvas paint_flare(const char* name)
{
    const std::string n = name;
    if (n == "far1.tga")  // a soft pale-blue disc
        return paint_round(15, 14, [](float rho, float, float, float) {
            return rgb_hex(0x90b0ff) * (0.35f * std::pow(std::fmax(0.0f, 1.0f - rho * rho), 1.5f));
        });
    if (n == "far3.tga")  // a thin violet ring round a faint fill
        return paint_round(29, 28, [](float rho, float, float, float) {
            const float ring = std::exp(-(rho - 0.72f) * (rho - 0.72f) / 0.012f);
            return rgb_hex(0xb890ff) * (0.32f * ring) + rgb_hex(0x6050a0) * (0.08f * (rho < 0.72f ? 1.0f : 0.0f));
        });
    if (n == "near1.tga")  // a small green hexagon
        return paint_round(18, 17, [](float, float hex, float, float) {
            return rgb_hex(0x70e0a0) * (0.22f * smoothstep(0.8f, 0.65f, hex) + 0.12f * std::exp(-(hex - 0.72f) * (hex - 0.72f) / 0.004f));
        });
    if (n == "near2.tga")  // the iris: an amber hexagon with brighter edges
        return paint_round(35, 33, [](float, float hex, float nx, float ny) {
            const float fill = smoothstep(0.86f, 0.78f, hex);
            const float edge = std::exp(-(hex - 0.8f) * (hex - 0.8f) / 0.0025f);
            const float sheen = 0.5f + 0.5f * (-nx - ny) * 0.7f;
            return rgb_hex(0xffb060) * (0.11f * fill * (0.7f + 0.6f * sheen) + 0.2f * edge);
        });
    if (n == "near3.tga")  // a bright little spark
        return paint_round(11, 11, [](float rho, float, float, float) {
            return rgb_hex(0xfff4c0) * (0.75f * std::exp(-rho * rho / 0.1f)) + rgb_hex(0xff9040) * (0.2f * std::exp(-rho * rho / 0.4f));
        });
    if (n == "near4.tga")  // a small orange ring
        return paint_round(14, 14, [](float rho, float, float, float) {
            return rgb_hex(0xff9050) * (0.36f * std::exp(-(rho - 0.62f) * (rho - 0.62f) / 0.018f));
        });
    if (n == "near5.tga")  // the big halo: a rainbow ring, red outside, blue inside
        return paint_round(61, 61, [](float rho, float, float, float) {
            const float ring = std::exp(-(rho - 0.74f) * (rho - 0.74f) / 0.006f);
            const float t = std::fmin(1.0f, std::fmax(0.0f, (rho - 0.62f) / 0.24f));
            const Rgb hue = t < 0.5f ? mix(rgb_hex(0x4060ff), rgb_hex(0x40ff80), t * 2.0f)
                                     : mix(rgb_hex(0x40ff80), rgb_hex(0xff4030), (t - 0.5f) * 2.0f);
            return hue * (0.26f * ring) + rgb_hex(0x304060) * (0.05f * smoothstep(0.75f, 0.3f, rho));
        });
    if (n == "near6.tga")  // a large soft blue-violet hexagon
        return paint_round(51, 51, [](float rho, float hex, float, float) {
            const float fill = smoothstep(0.86f, 0.74f, hex);
            const float edge = std::exp(-(hex - 0.8f) * (hex - 0.8f) / 0.003f);
            return rgb_hex(0x7080ff) * (0.12f * fill * (1.0f - 0.4f * rho) + 0.16f * edge);
        });
    throw std::runtime_error("no flare picture " + n);
}

std::vector<uint8_t> make_far1_tga() { return to_file(paint_flare("far1.tga")); }
std::vector<uint8_t> make_far3_tga() { return to_file(paint_flare("far3.tga")); }
std::vector<uint8_t> make_near1_tga() { return to_file(paint_flare("near1.tga")); }
std::vector<uint8_t> make_near2_tga() { return to_file(paint_flare("near2.tga")); }
std::vector<uint8_t> make_near3_tga() { return to_file(paint_flare("near3.tga")); }
std::vector<uint8_t> make_near4_tga() { return to_file(paint_flare("near4.tga")); }
std::vector<uint8_t> make_near5_tga() { return to_file(paint_flare("near5.tga")); }
std::vector<uint8_t> make_near6_tga() { return to_file(paint_flare("near6.tga")); }
