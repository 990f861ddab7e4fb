// Paths of the ray part: where the light and the three spheres are, 10
// samples a second, a little longer than the part's 70 seconds.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/path_write.h"

inline constexpr int kRayPathSamples = 760;

// which: 0 the light, 1..3 the spheres (sphere1.pth, sphere3.pth, sphere4.pth).
std::vector<PathPoint> ray_path(int which);

std::vector<uint8_t> make_light_pth();
std::vector<uint8_t> make_sphere1_pth();
std::vector<uint8_t> make_sphere3_pth();
std::vector<uint8_t> make_sphere4_pth();
