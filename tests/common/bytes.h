// Byte buffers for the tests: vectors, owners of the program's malloc'd
// results, a repeatable random sequence and temporary files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
// Owns a buffer the program's readers return (freed with std::free).
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// A small linear congruential sequence: the same numbers on every run.
inline uint32_t next_random(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A temporary file holding bytes, positioned at its start (null on failure).
inline std::FILE* file_with(const Bytes& bytes)
{
    std::FILE* f = std::tmpfile();
    if (f && !bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    return f;
}
