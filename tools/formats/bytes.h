// Little-endian byte output for the file writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ByteWriter {
    std::vector<uint8_t> bytes;

    void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void u16(uint32_t v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(v); u16(v >> 16); }
    void f32(float v);
    // Exactly size bytes: the text, cut or padded with zeros.
    void text(const std::string& s, size_t size);
    void append(const std::vector<uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
    void append(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    // Overwrites 4 bytes at offset (for sizes known only later).
    void patch_u32(size_t offset, uint32_t v);
    size_t size() const { return bytes.size(); }
};
