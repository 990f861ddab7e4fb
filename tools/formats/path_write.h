// Writer of the ray part's path files (.pth): a bare array of samples, three
// little-endian 32-bit floats each (x, y, z), 10 samples per second.
#pragma once

#include <cstdint>
#include <vector>

struct PathPoint {
    float x = 0, y = 0, z = 0;
};

std::vector<uint8_t> path_write(const std::vector<PathPoint>& samples);
