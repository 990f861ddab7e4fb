// The vase's texture. The program derives its relief from the brightness
// differences of neighbouring texels, so the picture is painted from a height
// field: a glaze that is pale where the clay stands up and pools dark in the
// hollows, gilded rings, a carved band of lozenges round the belly, flutes
// up the neck and hammered facets everywhere else. Rows run along the
// profile (row 0 under the foot, row 256 the inside of the neck), columns once
// around; the picture tiles both ways.
#include "objects/objects.h"

#include <cmath>

#include "imaging/dither.h"
#include "imaging/export.h"
#include "imaging/noise.h"
#include "random.h"

namespace {

constexpr int kSize = 256;
constexpr double kPi = 3.14159265358979323846;

double smoothstep(double a, double b, double x)
{
    const double t = std::fmin(1.0, std::fmax(0.0, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
}

// Distance to the nearest of one jittered point per cell, wrapping.
struct Cells {
    int count;
    std::vector<double> px, py;
};

Cells make_cells(int count, uint64_t seed)
{
    Random random(seed);
    Cells c{count, {}, {}};
    const double size = double(kSize) / count;
    for (int y = 0; y < count; ++y)
        for (int x = 0; x < count; ++x) {
            c.px.push_back((x + 0.15 + 0.7 * random.uniform()) * size);
            c.py.push_back((y + 0.15 + 0.7 * random.uniform()) * size);
        }
    return c;
}

double nearest(const Cells& c, double x, double y)
{
    const double size = double(kSize) / c.count;
    const int cx = int(std::floor(x / size)), cy = int(std::floor(y / size));
    double best = 1e9;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int gx = ((cx + dx) % c.count + c.count) % c.count;
            const int gy = ((cy + dy) % c.count + c.count) % c.count;
            double ox = c.px[size_t(gy * c.count + gx)] + (cx + dx - gx) * size;
            double oy = c.py[size_t(gy * c.count + gx)] + (cy + dy - gy) * size;
            best = std::fmin(best, std::hypot(x - ox, y - oy));
        }
    return best / size;
}

// A rounded bead of the given half width centred on a row.
double bead(double y, double centre, double half_width)
{
    double d = std::fabs(y - centre);
    d = std::fmin(d, kSize - d);
    const double t = d / half_width;
    return t < 1.0 ? std::sqrt(1.0 - t * t) : 0.0;
}

}  // namespace

Canvas paint_bump_texture()
{
    // Rows of the parts of the vase.
    const auto row = [](double height) { return vase_outer_along(height) * kSize; };
    const double foot_ring = row(3.0);
    const double belly_bottom = row(30.0), belly_top = row(62.0);
    const double shoulder_ring = row(72.0);
    const double neck_bottom = row(88.0), neck_top = row(108.0);
    const double lip_ring = row(117.0);

    const Cells hammer = make_cells(13, 7101);
    const NoiseTable grain = make_noise_table(7102);
    FbmParams fine;
    fine.octaves = 3;

    Canvas c = make_canvas(kSize, kSize);
    // A narrow band of brightness: the relief is made by the light (a step of
    // 16 in brightness over two texels is already the strongest bump), so the
    // glaze itself stays calm and the carving does not read as paint.
    const Rgb deep = rgb_hex(0x123c40), pale = rgb_hex(0x5aa898), body = rgb_hex(0x2a6a66);
    const Rgb gold_dark = rgb_hex(0x6a4a18), gold_light = rgb_hex(0xd8b060);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double fx = x + 0.5, fy = y + 0.5;
            // Hammered facets: shallow dishes with sharp ridges between.
            const double d = nearest(hammer, fx, fy);
            double height = 0.2 + 0.6 * std::fmin(1.0, d * d * 1.6);
            double gilt = 0.0;

            // The carved belly band: a raised plateau cut with lozenges, a
            // boss in each.
            const double band = smoothstep(belly_bottom - 2, belly_bottom + 2, fy) *
                                (1.0 - smoothstep(belly_top - 2, belly_top + 2, fy));
            if (band > 0.0) {
                const double period = 32.0;
                const double bh = belly_top - belly_bottom;
                const double rows = std::fmax(1.0, std::round(bh / period));
                const double ly = (fy - belly_bottom) / (bh / rows);
                const double lx = fx / period;
                const double ux = lx - std::floor(lx) - 0.5, uy = ly - std::floor(ly) - 0.5;
                const double diamond = std::fabs(ux) + std::fabs(uy);  // 0 centre, 0.5 edge
                const double groove = std::exp(-std::pow((0.5 - diamond) / 0.06, 2.0));
                const double boss = bead(diamond * 40.0, 0.0, 5.0);
                const double carved = 0.78 - 0.62 * groove + 0.22 * boss - 0.18 * smoothstep(0.25, 0.45, diamond);
                height = height * (1.0 - band) + carved * band;
            }
            // Flutes up the neck: 24 rounded channels.
            const double neck = smoothstep(neck_bottom, neck_bottom + 4, fy) * (1.0 - smoothstep(neck_top - 4, neck_top, fy));
            if (neck > 0.0) {
                const double flute = 0.5 + 0.5 * std::cos(2 * kPi * fx * 24.0 / kSize);
                height = height * (1.0 - neck) + (0.3 + 0.55 * std::sqrt(flute)) * neck;
            }
            // Gilded rings at the foot, round the belly band, at the
            // shoulder, the neck and the lip.
            const double rings[] = {foot_ring, belly_bottom - 3.5, belly_top + 3.5, shoulder_ring,
                                    neck_bottom - 2.0, neck_top + 2.0, lip_ring};
            for (double r : rings) {
                const double b = bead(fy, r, 3.2);
                if (b > 0.0) {
                    height = std::fmax(height, 0.55 + 0.45 * b);
                    gilt = std::fmax(gilt, smoothstep(0.0, 0.3, b));
                }
            }
            height += 0.035 * fbm(grain, fx / 6.0, fy / 6.0, fine);
            height = std::fmin(1.0, std::fmax(0.0, height));

            // Glaze: pools dark and deep in the hollows, thins to pale on
            // the crests; gold darkens into its grooves.
            Rgb glaze = height < 0.5 ? mix(deep, body, float(height / 0.5))
                                     : mix(body, pale, float((height - 0.5) / 0.5));
            const Rgb gold = mix(gold_dark, gold_light, float(std::pow(height, 1.5)));
            c.at(x, y) = mix(glaze, gold, float(gilt));
        }
    }
    return c;
}

std::vector<uint8_t> make_bump_tga()
{
    // No dither: its noise would turn into false relief.
    return canvas_to_tga_565(paint_bump_texture(), Dither::none);
}
