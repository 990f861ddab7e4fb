// The blanket's paths: key points in a small text file, sampled along a
// Catmull-Rom spline into 50 points per segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/math3d.h"

inline constexpr int kPointsPerSegment = 50;

// 50 (N - 1) points of the sampled spline through N key points.
struct RibbonPath {
    Vector3* points = nullptr;  // malloc'ed
    int count = 0;
};

// Results of parse_nfo_path.
enum : int {
    NFO_OK = 0,
    NFO_MALFORMED = 1,       // not a count followed by that many "x,y,z" points
    NFO_TOO_FEW_POINTS = 2,  // fewer than two key points: no segment to sample
    NFO_NO_MEMORY = 3,
};

// The text of a .nfo file (size bytes, no terminator needed): an integer N,
// then N points "x,y,z". White space may come before every number; each comma
// follows its number directly. Anything after the last point is ignored.
// On success path holds the sampled points (free with free_ribbon_path).
int parse_nfo_path(const uint8_t* text, size_t size, RibbonPath* path);

// The path of an archive entry (or loose file), sampled; any failure is fatal.
RibbonPath read_nfo_path(const char* name);

void free_ribbon_path(RibbonPath& path);

// The spline samples of one segment: 50 points from p1 towards p2, p0 and p3
// being the key points before and after.
void sample_catmull_rom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, Vector3* out);
