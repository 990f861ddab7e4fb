// The blanket's flight: a centre line that chases a slowly wandering point in
// front of the camera at a steady speed, and a half-width vector across it
// that banks gently, so that the blanket turns and swoops while it stays in view.
#include "paths/ribbon_paths.h"

#include <cmath>

#include "formats/nfo_write.h"

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

V3 unit(V3 a)
{
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return a * (1.0 / length);
}

// A point that wanders slowly through the space in front of the camera; the
// blanket chases it.
V3 target(double t)
{
    return {120.0 * std::sin(0.13 * t + 0.5) + 30.0 * std::sin(0.37 * t), 65.0 * std::sin(0.21 * t + 1.0),
            870.0 + 140.0 * std::sin(0.09 * t + 2.0)};
}

struct Flight {
    std::vector<V3> centre;  // every kStep seconds
    std::vector<V3> ahead;
    std::vector<V3> across;  // across the flight in the screen plane, turning smoothly
};
constexpr double kStep = 0.01;
constexpr double kSpeed = 72.0;  // units a second: the blanket's length is about 4.5 s of flight

// The blanket's leading edge flies at a steady speed and turns towards the
// wandering target: long, smooth curves, never a sharp corner. It comes in
// from far away and high up.
const Flight& flight()
{
    static const Flight f = [] {
        Flight out;
        V3 p{-60.0, -300.0, 1800.0};
        V3 dir = unit(V3{0.1, 0.25, -1.0});
        const double seconds = double(kRibbonKeyPoints) * double(kRibbonKeySeconds) + 1.0;
        V3 across{1.0, 0.0, 0.0};
        for (double t = 0; t <= seconds; t += kStep) {
            out.centre.push_back(p);
            out.ahead.push_back(dir);
            // Across the flight, kept on the same side when the flight turns
            // back, and eased so that the blanket never twists along its length.
            const double flat = std::sqrt(dir.x * dir.x + dir.y * dir.y);
            V3 want_across = flat > 1e-6 ? V3{-dir.y / flat, dir.x / flat, 0.0} : across;
            if (want_across.x * across.x + want_across.y * across.y < 0)
                want_across = want_across * -1.0;
            across = unit(across + (want_across + across * -1.0) * (0.6 * kStep));
            out.across.push_back(across);
            const V3 to = target(t) + p * -1.0;
            V3 want = unit(to);
            // Mostly across the screen: a blanket flying straight at the
            // viewer would be seen edge on.
            want.z *= 0.5;
            want = unit(want);
            dir = unit(dir + (want + dir * -1.0) * (0.9 * kStep));
            p = p + dir * (kSpeed * kStep);
        }
        return out;
    }();
    return f;
}

// Half the blanket's width: across its flight and across the view axis, so
// that it faces the viewer, rolled a little about the flight to bank.
V3 half_width(size_t i, double t)
{
    const V3 ahead = flight().ahead[i];
    const V3 across = flight().across[i];
    const V3 up{ahead.y * across.z - ahead.z * across.y, ahead.z * across.x - ahead.x * across.z,
                ahead.x * across.y - ahead.y * across.x};
    const double roll = 0.35 * std::sin(0.17 * t + 0.6) + 0.15 * std::sin(0.41 * t);
    const double width = 170.0 + 25.0 * std::sin(0.21 * t + 1.0);
    return (across * std::cos(roll) + up * std::sin(roll)) * width;
}

}  // namespace

std::vector<Vector3> ribbon_key_points(int side)
{
    std::vector<Vector3> keys;
    const double sign = side == 0 ? -1.0 : 1.0;
    for (int k = 0; k < kRibbonKeyPoints; ++k) {
        const double t = double(k) * double(kRibbonKeySeconds);
        const size_t i = size_t(std::lround(t / kStep));
        const V3 p = flight().centre[i] + half_width(i, t) * sign;
        keys.push_back({float(p.x), float(p.y), float(p.z)});
    }
    return keys;
}

std::vector<uint8_t> make_ruta_nfo() { return nfo_write(ribbon_key_points(0)); }
std::vector<uint8_t> make_ruta2_nfo() { return nfo_write(ribbon_key_points(1)); }
