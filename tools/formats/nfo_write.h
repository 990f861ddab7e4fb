// The blanket's key-point paths (.nfo): a count, then one "x,y,z" line per
// key point, in the text form the program scans.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/math3d.h"

// decimals: digits after the point. The file ends with a line break.
std::string nfo_write_text(const std::vector<Vector3>& points, int decimals = 2);
std::vector<uint8_t> nfo_write(const std::vector<Vector3>& points, int decimals = 2);
