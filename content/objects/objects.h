// The object engine's data: the vase scene, its animation and camera, and
// the texture whose brightness becomes its relief.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/object_write.h"
#include "imaging/canvas.h"

// How long the vase's animation and camera run, in frames at 10 per second
// (the part lasts 48 s; a little more is made).
inline constexpr int kVaseFrames = 500;
// The logo leaves after this many frames: pattern 11 starts 32 s into the
// part (patterns 7-10 last 8 s each).
inline constexpr int kVaseLogoFrames = 320;

// The turned vase (entity 1, object 0) and the light carrier (entity 2,
// object 1) under the root.
TkmScene vase_scene();
// Where the outer wall reaches a height (0 foot to 120.6 lip), as the
// texture's along coordinate 0..1 (texture rows 0..256).
double vase_outer_along(double height);
std::vector<uint8_t> make_jarron_tkm();
std::vector<uint8_t> make_jarron_seq();
std::vector<uint8_t> make_bump_cam();

// The vase's surface: a glazed ceramic with carved bands, raised rings and
// hammered facets; its brightness follows the height of the relief.
Canvas paint_bump_texture();
std::vector<uint8_t> make_bump_tga();
