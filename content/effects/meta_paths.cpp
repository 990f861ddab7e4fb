// The three balls' paths: they ride one slow ellipse about the middle of
// the grid while the gaps between them open and close, so that they meet,
// melt into one another and part again, never all in one place and never
// near the walls of the grid that face the viewer.
#include <cmath>
#include <stdexcept>

#include "effects/meta_data.h"

namespace {

constexpr double kRate = 50.0;  // samples a second

// The balls ride one ellipse about the middle of the marched cubes, turning
// together; how far apart they sit along it swings slowly, ball by ball,
// between a huddle (one blob) and a third of a turn (three bulbs).
constexpr double kCentreX = -32.0, kCentreY = -48.0, kCentreZ = 24.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 0.42;     // radians a second, together
constexpr double kHuddle = 0.35;  // the closest two neighbours come, in thirds of a turn
constexpr double kRadiusX = 184.0, kRadiusY = 82.0;

struct Ball {
    double spread_phase;   // the phase of this ball's swing towards or away from the others
    double breathe_phase;  // of its distance from the middle
    double depth_phase;    // of its slow sway in depth
};
const Ball kBalls[3] = {{0.0, 0.0, 0.0}, {2.1, 1.9, 2.3}, {4.0, 3.7, 4.4}};

// The gap along the ellipse from ball b - 1 to ball b (b = 1, 2): between
// kHuddle and one third of a turn.
double gap(int b, double t)
{
    const double spread = 0.5 + 0.5 * std::sin(0.31 * t + kBalls[b].spread_phase);
    return (2.0 * kPi / 3.0) * (kHuddle + (1.0 - kHuddle) * spread);
}

Vector3 ball_at(int b, double t)
{
    const Ball& ball = kBalls[b];
    double angle = kTurn * t + 0.6;
    for (int n = 1; n <= b; ++n)
        angle += gap(n, t);
    const double breathe = 1.0 + 0.08 * std::sin(0.83 * t + ball.breathe_phase);
    return {float(kCentreX + kRadiusX * breathe * std::cos(angle)),
            float(kCentreY + kRadiusY * breathe * std::sin(angle) + 10.0 * std::sin(1.3 * t + ball.depth_phase)),
            float(kCentreZ + 20.0 * std::sin(0.7 * t + ball.depth_phase))};
}

// On a 1/16 lattice shifted by half a step: the files pack well, and a
// centre never lands exactly on a grid point (where the field is infinite).
float lattice(double v) { return float((std::floor(v * 16.0) + 0.5) / 16.0); }

}  // namespace

std::vector<Vector3> make_meta_path(int ball)
{
    if (ball < 0 || ball > 2)
        throw std::runtime_error("no such ball");
    std::vector<Vector3> samples;
    for (int n = 0; n < kMetaPathSamples; ++n) {
        const Vector3 p = ball_at(ball, double(n) / kRate);
        samples.push_back({lattice(p.x), lattice(p.y), lattice(p.z)});
    }
    return samples;
}

std::vector<uint8_t> make_ruta0_dat() { return meta_path_write(make_meta_path(0)); }
std::vector<uint8_t> make_ruta1_dat() { return meta_path_write(make_meta_path(1)); }
std::vector<uint8_t> make_ruta2_dat() { return meta_path_write(make_meta_path(2)); }
