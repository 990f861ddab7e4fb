// The blanket's flight: a centre line that drifts and swoops in front of the
// camera, and a half-width vector across it that banks slowly, so that the
// blanket turns, rolls and dives while it stays well in view.
#include "paths/ribbon_paths.h"

#include <cmath>

#include "formats/nfo_write.h"

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// The centre of the blanket's leading edge, seconds into the finale (y runs
// down the screen, z away from the viewer).
V3 centre(double t)
{
    // It comes in from far away and high up during the first seconds.
    const double arrive = std::exp(-t / 6.0);
    const double x = 160.0 * std::sin(0.16 * t + 0.4) + 45.0 * std::sin(0.33 * t + 1.3);
    const double y = 95.0 * std::sin(0.23 * t + 2.1) + 30.0 * std::sin(0.35 * t) - 260.0 * arrive;
    // Swoops towards the viewer and back.
    const double z = 800.0 + 130.0 * std::sin(0.07 * t + 0.9) + 40.0 * std::sin(0.19 * t + 0.2) + 900.0 * arrive;
    return {x, y, z};
}

// Half the blanket's width: mostly across the screen, turning slowly about
// the view axis and tilting in depth, so that it banks without ever flipping.
V3 half_width(double t)
{
    const double turn = 0.9 * std::sin(0.061 * t + 0.3) + 0.35 * std::sin(0.17 * t + 1.1);
    const double tilt = 0.3 * std::sin(0.13 * t + 0.6);
    const V3 across{std::cos(turn) * std::cos(tilt), std::sin(turn) * std::cos(tilt), std::sin(tilt)};
    const double width = 175.0 + 25.0 * std::sin(0.21 * t + 1.0);
    return across * width;
}

}  // namespace

std::vector<Vector3> ribbon_key_points(int side)
{
    std::vector<Vector3> keys;
    const double sign = side == 0 ? -1.0 : 1.0;
    for (int k = 0; k < kRibbonKeyPoints; ++k) {
        const double t = double(k) * double(kRibbonKeySeconds);
        const V3 p = centre(t) + half_width(t) * sign;
        keys.push_back({float(p.x), float(p.y), float(p.z)});
    }
    return keys;
}

std::vector<uint8_t> make_ruta_nfo() { return nfo_write(ribbon_key_points(0)); }
std::vector<uint8_t> make_ruta2_nfo() { return nfo_write(ribbon_key_points(1)); }
