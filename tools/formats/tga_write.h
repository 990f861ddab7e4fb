// TGA writers for every kind of picture the show reads. All write bottom-left
// origin (the first file row is the bottom row of the picture). Arguments
// outside the ranges below give an empty vector.
#pragma once

#include <cstdint>
#include <vector>

// True-colour picture; rgb is width x height pixels of R, G, B bytes, top row
// first. depth 16 (5-5-5), 24 or 32; rle selects type 10 instead of 2.
// 32-bit pixels are written as the show's reader takes them: a zero byte,
// then B, G, R (other viewers read that byte order as B=0, G=B, R=G, A=R).
std::vector<uint8_t> tga_write_truecolor(const uint8_t* rgb, int width, int height, int depth, bool rle);
// Colour-mapped picture: indices width x height, top row first; palette of
// palette_size entries of R, G, B bytes; map_depth 24 or 32 (32-bit entries
// as a zero byte, then B, G, R); rle: type 9 instead of 1.
std::vector<uint8_t> tga_write_mapped(const uint8_t* indices, int width, int height,
                                      const uint8_t* palette_rgb, int palette_size, int map_depth, bool rle);
