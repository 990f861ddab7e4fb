// A TGA file as the program sees it: decoded by the program's own readers
// into RGB565 (true-colour pictures at the size in their header, colour-mapped
// texture maps drawn through their converted palette).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct View565 {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;  // row-major, top row first
};

// False, with the reason in error, when the readers refuse the file.
bool tga_view_565(const std::vector<uint8_t>& file, View565& view, std::string& error);
// 8-bit RGB with each 565 field widened (bits repeated): truncating it back
// to 5-6-5 bits gives exactly the 565 values again.
std::vector<uint8_t> rgb565_to_rgb8(const std::vector<uint16_t>& pixels);
// The view as a PNG (RGB565 widened to 8 bits per channel).
bool write_view_png(const char* path, const View565& view);
