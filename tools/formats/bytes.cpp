/*
 * Multi-byte output built on u8 and u32, so the header's byte order holds throughout.
 */
#include "formats/bytes.h"

#include <cstring>

void ByteWriter::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void ByteWriter::text(const std::string& s, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        u8(i < s.size() ? uint8_t(s[i]) : 0);
}

void ByteWriter::patch_u32(size_t offset, uint32_t v)
{
    // 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(v >> (8 * i));
}
