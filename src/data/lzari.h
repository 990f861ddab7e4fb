// Decoder for the archive's LZARI streams (LZSS over a 4096-byte ring with an
// adaptive arithmetic coder).
#pragma once

#include <cstdint>
#include <cstdio>

// Decodes one stream starting at the current position of f. Returns a new heap
// buffer (free with std::free) holding *out_size bytes, or null when the size
// field is missing or 0 or memory runs out. If past_end is given it receives
// how many bytes the bit reader asked for beyond the end of the file (those
// read as all ones).
uint8_t* lzari_decode(std::FILE* f, uint32_t* out_size, uint32_t* past_end = nullptr);
