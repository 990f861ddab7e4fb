// The metaballs' data: the marching-cubes case table and the three balls'
// paths.
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/math3d.h"
#include "formats/meta_write.h"

// The case table. Every face whose inside corners sit on a diagonal keeps
// them apart, so neighbouring cubes always cut a shared face the same way and
// the surface closes. A cube whose closed surface would take five triangles
// (32 of the 256 masks) keeps four and leaves out its smallest one.
IsoCaseTable make_iso_case_table();
// The masks whose surface needs five triangles (the table leaves one out).
std::vector<int> iso_five_triangle_cases();
std::vector<uint8_t> make_iso_dat();

// Samples of ball 0, 1 or 2 at 50 a second, enough for the whole part.
std::vector<Vector3> make_meta_path(int ball);
inline constexpr int kMetaPathSamples = 1875;
std::vector<uint8_t> make_ruta0_dat();
std::vector<uint8_t> make_ruta1_dat();
std::vector<uint8_t> make_ruta2_dat();
