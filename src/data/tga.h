// TGA pictures and texture maps with palettes.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 success, 1 failure. The destination gets width x height pixels in the
// current pixel layout (screen_params), row-major.
int read_tga_picture(const char* name, void* destination, int width, int height);
// 0 success, 1 failure. pixels: 256x256 indices; palette: 256 entries of 4 bytes.
int read_tga_map(const char* name, uint8_t* pixels, uint32_t* palette);
// Replaces each palette entry (bytes: unused, B, G, R) by its pixel value.
void convert_pal(uint32_t* palette);

// The same readers over a TGA file already in memory (size bytes at file).
int decode_tga_picture(const uint8_t* file, size_t size, void* destination, int width, int height);
int decode_tga_map(const uint8_t* file, size_t size, uint8_t* pixels, uint32_t* palette);

// The pixel value of an 8-bit colour in the current layout (screen_params).
uint32_t encode_pixel(uint32_t blue, uint32_t green, uint32_t red);
