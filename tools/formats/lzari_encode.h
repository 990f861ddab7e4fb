// LZARI encoder writing streams that the program's decoder reads back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The whole stream: 4-byte little-endian size, then the coded bits.
std::vector<uint8_t> lzari_encode(const uint8_t* data, size_t size);
