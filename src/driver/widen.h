// Widening of RGB565 pictures to 0x00RRGGBB for the video output.
#pragma once

#include <cstddef>
#include <cstdint>

// Each pixel p becomes ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x001F) << 3):
// the channels land in the top bits of their bytes, low bits zero, no replication.
void widen_565_to_xrgb(const uint16_t* source, uint32_t* destination, size_t count);
// The same, one pixel at a time: the reference the fast version is tested against.
void widen_565_to_xrgb_plain(const uint16_t* source, uint32_t* destination, size_t count);

// What present_frame does with a picture in one pass: copy it (the previous
// frame) and widen it. source, copy and destination must not overlap.
void copy_and_widen_565(const uint16_t* source, uint16_t* copy, uint32_t* destination, size_t count);
// The same as a block copy and the plain widening: the reference for the test.
void copy_and_widen_565_plain(const uint16_t* source, uint16_t* copy, uint32_t* destination, size_t count);
