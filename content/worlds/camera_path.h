// Camera flights: key points in time, sampled into the frames of a .cam file.
//
// Eye and target each follow a cubic through their key points, timed by the
// keys (the velocity at a key is the three-point estimate from its
// neighbours, zero at the first and last key, so a flight eases in and out).
// The roll is the keys' roll plus a gentle bank into the turns, smoothed.
#pragma once

#include <vector>

#include "engine3d/camera_frame.h"
#include "worlds/world_compiler.h"

struct CameraKey {
    double time;   // seconds from the start of the part, rising
    Vec3d eye;     // world coordinates (y downwards)
    Vec3d target;  // world coordinates
    double roll = 0;  // radians
};

struct CameraPathOptions {
    double rate = 40.0;      // frames per second
    double seconds = 0;      // length of the sampled path
    double bank = 0.35;      // roll per (radian per second) of turning
    double max_bank = 0.18;  // radians
};

// Eye and target at time t (held after the last key).
void camera_path_at(const std::vector<CameraKey>& keys, double t, Vec3d& eye, Vec3d& target, double& roll);

// The frames of the file: eye and target in the file's convention (its y
// runs opposite to world y), roll with the bank added.
std::vector<CameraFrame> sample_camera_path(const std::vector<CameraKey>& keys, const CameraPathOptions& options);

// Distance from p to the nearest point of a compiled world's polygons.
double distance_to_world(const CompiledWorld& world, Vec3d p);
// Distance from p to one convex planar outline.
double distance_to_polygon(const std::vector<Vec3d>& outline, Vec3d p);
// The corners of compiled polygon n, in outline order.
std::vector<Vec3d> compiled_outline(const CompiledWorld& world, size_t n);
// True when the segment a-b passes through a polygon's interior.
bool segment_crosses_world(const CompiledWorld& world, Vec3d a, Vec3d b);

// A world point from a frame's eye or target, and back.
inline Vec3d world_from_file(const Vector3& v) { return {v.x, -double(v.y), v.z}; }
inline Vector3 file_from_world(Vec3d v) { return {float(v.x), float(-v.y), float(v.z)}; }
