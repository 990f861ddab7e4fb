// Fuzz target: one LZARI stream, decoded as the archive decodes an entry
// (from a file, stopping at its end, with the directory's size checked
// against what the bytes can code) and as the archive tool decodes one (from
// memory). Both must agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/lzari.h"

namespace {

constexpr uint32_t kLongestOutput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // The size the directory would give: the stream's own, as in a good archive.
    uint32_t expected = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    if (expected > lzari_max_decoded_size(size))
        return 0;  // the archive refuses it before decoding
    // Longer outputs only repeat the same steps, at a few milliseconds each
    // under the sanitizers; the archive target decodes whatever sizes come.
    if (expected > kLongestOutput)
        return 0;

    size_t consumed = 0;
    uint8_t* from_memory = lzari_decode_memory_checked(data, size, expected, &consumed);

    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        std::abort();
    uint8_t* from_file = lzari_decode_checked(f, expected);
    std::fclose(f);

    if ((from_memory == nullptr) != (from_file == nullptr))
        std::abort();
    if (from_memory) {
        if (consumed > size || std::memcmp(from_memory, from_file, expected) != 0)
            std::abort();
    }
    std::free(from_memory);
    std::free(from_file);
    return 0;
}
