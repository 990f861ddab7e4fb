// The frame hash list: one line per presented picture with its number, show
// time, part and a 64-bit hash of its pixels, so that two runs (or two
// builds) can be compared picture by picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// XXH3 (64 bits) of the picture's bytes.
uint64_t frame_hash(const uint32_t* picture, size_t pixels);

// "frame seconds part hash" with the hash as 16 hex digits, e.g.
// "000120 2.0000 start 9f3a0c2b5d4e6f70". Returns the length written.
int format_hash_line(char* line, size_t size, uint64_t frame, double seconds, const char* part, uint64_t hash);
