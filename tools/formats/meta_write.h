// Writers of the metaballs' data: the marching-cubes case table (iso.dat) and
// the balls' paths (ruta0.dat to ruta2.dat).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine3d/math3d.h"

// A surface edge named by the two cube corners it joins, each corner as
// 4 dx + 2 dy + dz (0..7).
struct IsoEdge {
    uint8_t corner1, corner2;
};
using IsoTriangle = std::array<IsoEdge, 3>;
// The triangles of each of the 256 corner masks (at most four each).
using IsoCaseTable = std::array<std::vector<IsoTriangle>, 256>;

// 256 cases of 73 bytes: a count, then four 18-byte slots of three edges as
// corner offsets (dx1, dy1, dz1, dx2, dy2, dz2). Unused slots are zero. An
// empty vector when a case has more than four triangles or a corner past 7.
std::vector<uint8_t> iso_table_write(const IsoCaseTable& table);

// The samples as little-endian floats x, y, z.
std::vector<uint8_t> meta_path_write(const std::vector<Vector3>& samples);
