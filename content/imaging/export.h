// Pictures out of the toolkit: PNG previews and the TGA files of the archive.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/dither.h"

// PNG of the canvas at 8 bits per channel. True on success.
bool write_canvas_png(const char* path, const Canvas& canvas);
// PNG of the canvas as the program will show it: dithered to RGB565 and
// widened again.
bool write_canvas_png_565(const char* path, const Canvas& canvas, Dither dither);

// The canvas as a true-colour TGA for the program: dithered to RGB565 first
// (the program keeps only 5-6-5 bits, so the dither decides what is seen),
// then written as 24-bit run-length TGA (type 10) with the fields widened.
std::vector<uint8_t> canvas_to_tga_565(const Canvas& canvas, Dither dither);

// The canvas as a colour-mapped TGA (the program's texture maps are 256x256):
// reduced to at most 256 colours (median cut and k-means), mapped with the
// given dither, written as run-length type 9 with a 24-bit colour map.
std::vector<uint8_t> canvas_to_tga_mapped(const Canvas& canvas, Dither dither);
