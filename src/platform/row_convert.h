// Row converters from 0x00RRGGBB pictures to the pixel formats a display may
// have, and the choice of one for a display format.
#pragma once

#include <cstdint>

// Converts one row of 0x00RRGGBB pixels into the display's own format.
using RowConverter = void (*)(const uint32_t* source, void* destination, int count);

void convert_row_xrgb8888(const uint32_t* source, void* destination, int count);  // 32 bits, red high
void convert_row_xbgr8888(const uint32_t* source, void* destination, int count);  // 32 bits, red low
void convert_row_bgr24(const uint32_t* source, void* destination, int count);     // 24 bits: B, G, R bytes
void convert_row_rgb24(const uint32_t* source, void* destination, int count);     // 24 bits: R, G, B bytes
void convert_row_rgb565(const uint32_t* source, void* destination, int count);    // 16 bits, red high
void convert_row_bgr565(const uint32_t* source, void* destination, int count);    // 16 bits, red low

// Plain one-pixel-at-a-time twins of the converters above, kept as the
// reference the fast ones are tested and measured against.
void convert_row_xrgb8888_plain(const uint32_t* source, void* destination, int count);
void convert_row_xbgr8888_plain(const uint32_t* source, void* destination, int count);
void convert_row_bgr24_plain(const uint32_t* source, void* destination, int count);
void convert_row_rgb24_plain(const uint32_t* source, void* destination, int count);
void convert_row_rgb565_plain(const uint32_t* source, void* destination, int count);
void convert_row_bgr565_plain(const uint32_t* source, void* destination, int count);

// The converter for a display format, or null when there is none.
RowConverter select_row_converter(int bit_count, uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);
