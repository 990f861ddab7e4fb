// Little-endian fields read byte by byte from a buffer whose length is known.
// Every reader of the show's files goes through these, so that a short or
// inconsistent file is noticed instead of read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t read_u16le(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t read_u32le(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline float read_f32le(const uint8_t* p)
{
    const uint32_t bits = read_u32le(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A cursor over a buffer. Each read checks what is left; once a read fails the
// reader stays failed and every later read gives 0, so a loader can read a
// whole record and test ok() once.
struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    bool failed = false;

    bool ok() const { return !failed; }
    size_t left() const { return failed ? 0 : size - position; }
    // True when count more bytes are there (and marks the reader failed when not).
    bool need(size_t count)
    {
        if (failed || count > size - position) {
            failed = true;
            return false;
        }
        return true;
    }
    uint8_t u8()
    {
        if (!need(1))
            return 0;
        return data[position++];
    }
    uint16_t u16()
    {
        if (!need(2))
            return 0;
        const uint16_t v = read_u16le(data + position);
        position += 2;
        return v;
    }
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        const uint32_t v = read_u32le(data + position);
        position += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    float f32()
    {
        if (!need(4))
            return 0.0f;
        const float v = read_f32le(data + position);
        position += 4;
        return v;
    }
    // Pointer to the next count bytes (and moves past them), or null.
    const uint8_t* bytes(size_t count)
    {
        if (!need(count))
            return nullptr;
        const uint8_t* p = data + position;
        position += count;
        return p;
    }
};

inline ByteReader byte_reader(const uint8_t* data, size_t size)
{
    ByteReader r;
    r.data = data;
    r.size = data ? size : 0;
    r.failed = data == nullptr;
    return r;
}
