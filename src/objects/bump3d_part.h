// The bump- and environment-mapped vase over the logo.
#pragma once

#include <cstdint>

// Loads and precomputes what the part needs; called once before the display opens.
void init_bump3d();
// Runs until the song position reaches 0xF0000. logo: the title picture (640x480 RGB565).
void bump3d(uint16_t* logo);
