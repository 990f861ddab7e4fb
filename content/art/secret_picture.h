// The secret part's picture, built into the program rather than the archive:
// a night sky over hills and a lake, with the show's emblem rising over them.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/canvas.h"

// 640x480. Painted bright and rich: the secret part only ever shows it lit by
// its falling stars, so every part of it must hold up when light touches it.
Canvas paint_secret_picture();
// The complete file: 16-bit (5-5-5) run-length TGA, bottom-left origin,
// followed by the TGA 2.0 footer.
std::vector<uint8_t> make_secret_picture_tga();
