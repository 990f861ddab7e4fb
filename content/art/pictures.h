// The show's pictures, painted in code. paint_* gives the picture in full
// precision (for previews); make_* gives the file stored in the archive.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/canvas.h"

// Title card: the chrome logo in the upper third over a deep-space nebula;
// also the backdrop of the vase part, so its centre is kept calm.
Canvas paint_title();
std::vector<uint8_t> make_title_tga();

// Backdrop of the metaballs part: soft dark blue-violet with fine texture and
// faint light rays, low contrast in the middle.
Canvas paint_back();
std::vector<uint8_t> make_back_tga();

// The karate part's opening card: an oni mask in red and black lacquer with
// gold and ivory, before a dark crimson haze.
Canvas paint_demon();
std::vector<uint8_t> make_demon_tga();
