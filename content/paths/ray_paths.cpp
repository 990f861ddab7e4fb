// The spheres circle one point of the floor: the two large ones on an outer
// ring, opposite each other, the small one on an inner ring the other way
// round, so that it passes in front of and behind each of them twice a lap.
// The light sweeps round a wider ring: across the screen at the sides, in
// front of everything (close, a large glow) at the near end, behind the
// spheres at the far end, where they hide it and it comes out near the
// centre of the picture with its flare and flash (the phases are chosen so
// that it does so three times, at about 21, 42 and 63 seconds). The rings keep 70 units
// apart, more than any two radii, so nothing ever passes through anything.
// The part sets the spheres' heights itself (they bounce); the light's
// height comes from its path.
#include "paths/ray_paths.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCentreZ = 360.0f;

PathPoint ring(float angle, float rx, float rz, float y)
{
    return {rx * std::sin(angle), y, kCentreZ - rz * std::cos(angle)};
}

}  // namespace

std::vector<PathPoint> ray_path(int which)
{
    std::vector<PathPoint> samples(kRayPathSamples);
    for (int i = 0; i < kRayPathSamples; ++i) {
        const float t = float(i) * 0.1f;
        // Rings breathe a little so the passes are not all alike.
        const float breathe = std::sin(2.0f * kPi * t / 33.0f);
        switch (which) {
        case 0: {
            // Starts at the far end, behind the ring of spheres.
            const float a = kPi + 2.0f * kPi * t / 21.0f;
            // High over the near end, low at the far end, where it passes
            // close by the centre of the picture.
            const float y = 26.0f - 18.0f * std::cos(a - kPi) + 4.0f * std::sin(2.0f * kPi * t / 9.0f);
            samples[i] = ring(a, 228.0f, 212.0f, y);
            break;
        }
        case 1:
            samples[i] = ring(4.0f + 2.0f * kPi * t / 26.0f, 150.0f + 6.0f * breathe, 128.0f, 0.0f);
            break;
        case 2:
            samples[i] = ring(4.0f + kPi + 2.0f * kPi * t / 26.0f, 150.0f + 6.0f * breathe, 128.0f, 0.0f);
            break;
        default:
            samples[i] = ring(5.1f - 2.0f * kPi * t / 15.0f, 74.0f - 6.0f * breathe, 56.0f, 0.0f);
            break;
        }
    }
    return samples;
}

std::vector<uint8_t> make_light_pth() { return path_write(ray_path(0)); }
std::vector<uint8_t> make_sphere1_pth() { return path_write(ray_path(1)); }
std::vector<uint8_t> make_sphere3_pth() { return path_write(ray_path(2)); }
std::vector<uint8_t> make_sphere4_pth() { return path_write(ray_path(3)); }
