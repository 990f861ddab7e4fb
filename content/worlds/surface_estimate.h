// What a camera frame asks of the surface cache: every polygon the renderer
// would draw from that frame (facing the eye and inside the view pyramid,
// hidden or not, since the renderer paints back to front), at the mip level
// its filler would choose, in the bytes its cache block takes.
#pragma once

#include <cstdint>

#include "engine3d/camera_frame.h"
#include "worlds/world_compiler.h"

struct SurfaceDemand {
    uint64_t bytes = 0;   // sum of the blocks (data and header)
    int polygons = 0;     // drawn polygons
    int largest_outline = 0;  // entries of the largest clipped outline
    uint64_t level_bytes[4] = {};  // the bytes by mip level
    int level_polygons[4] = {};
};

SurfaceDemand surface_demand(const CompiledWorld& world, const CameraFrame& frame);
