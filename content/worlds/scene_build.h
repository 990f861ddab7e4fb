// Helpers for writing scenes by hand: positions given with height upwards,
// and texture axes laid on a polygon's plane.
#pragma once

#include <string>
#include <vector>

#include "worlds/world_compiler.h"

// A world point at height h above the ground (world y runs downwards).
inline Vec3d at(double x, double h, double z) { return {x, -h, z}; }
// A direction given with its height part upwards.
inline Vec3d dir_up(double x, double h, double z) { return {x, -h, z}; }

// Texture axes on the plane of a polygon seen from `facing`: v runs down the
// plane (along z for a horizontal polygon), u to the viewer's right. su and
// sv are world units per repeat.
void plane_axes(Vec3d facing, double su, double sv, Vec3d& u, Vec3d& v);

// Adds a polygon with the plane axes above and the texture origin at `origin`.
void add_polygon(Scene& scene, std::vector<Vec3d> points, Vec3d facing, int texture, double su, double sv,
                 Vec3d origin, const std::string& tag);

// The faces of an axis-aligned box seen from outside, except those whose
// facing points along `skip` (e.g. the bottom of a box standing on a floor).
void add_box(Scene& scene, Vec3d lo, Vec3d hi, int texture, double su, double sv, const std::string& tag,
             bool skip_bottom, bool skip_top);
