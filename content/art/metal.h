// The metaballs' environment map, painted in code.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/canvas.h"

// 256x256 reflection map of polished chrome, indexed by the surface normal
// (texel 128 + 127 x, 128 + 127 y of the normal pointing into the surface):
// a deep sky with a sun and soft clouds, a bright horizon over a dark rim of
// land, the violet of the backdrop towards the edges.
Canvas paint_metal7();
std::vector<uint8_t> make_metal7_tga();
