// Pictures of the ray part: the floor texture, the light's glow and the
// eight lens-flare elements. paint_* gives the picture in full precision,
// make_* the file stored in the archive.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/canvas.h"

// 320 x 240 floor: a checker of ivory and slate marble tiles with a gold
// compass medallion on the corner, where four copies of the texture meet.
Canvas paint_newdone();
std::vector<uint8_t> make_newdone_tga();

// 150 x 156 glow of the light: a white core in a warm halo, fading to black.
Canvas paint_mainligt();
std::vector<uint8_t> make_mainligt_tga();

// The flare elements by file name ("far1.tga", "near5.tga", ...), at their sizes.
Canvas paint_flare(const char* name);
std::vector<uint8_t> make_far1_tga();
std::vector<uint8_t> make_far3_tga();
std::vector<uint8_t> make_near1_tga();
std::vector<uint8_t> make_near2_tga();
std::vector<uint8_t> make_near3_tga();
std::vector<uint8_t> make_near4_tga();
std::vector<uint8_t> make_near5_tga();
std::vector<uint8_t> make_near6_tga();
