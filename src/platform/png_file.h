// PNG files for frame dumps and previews.
#pragma once

#include <cstdint>

// rgb: width x height pixels of 3 bytes (R, G, B), rows packed. True on success.
bool write_png_rgb(const char* path, const uint8_t* rgb, int width, int height);
