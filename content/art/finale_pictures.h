// The finale's pictures: the blanket's texture and the three pages that fade
// in over it. All 256x256 and colour-mapped.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/canvas.h"

// Woven silk in deep teal and indigo with a golden border and the show's
// emblem in the middle; no channel above three quarters, so that the
// halved, stacked layers of the blanket stay clear of the overlay's limits.
Canvas paint_manta();
std::vector<uint8_t> make_manta_tga();

// Overlay pages: index 0 is transparent; letters in pale colours no brighter
// than about 60 percent, on a dark rim that dims the blanket behind them.
std::vector<uint8_t> make_credit_tga();
std::vector<uint8_t> make_greet1_tga();
std::vector<uint8_t> make_greet2_tga();
