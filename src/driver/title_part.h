// The title part: two white frames, then the title picture until pattern 7.
#pragma once

#include <cstdint>

// logo: the title picture (640x480 RGB565). It stays in the frame buffer afterwards.
void title(uint16_t* logo);
