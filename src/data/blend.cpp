// The 50% mix of two RGB565 pictures: ((a & 0xF7DF) + (b & 0xF7DF)) >> 1 per
// pixel. Clearing the lowest bit of the red and green fields keeps their sums
// from carrying into the next field, so one add and one shift halve all three
// channels at once.
#include "data/blend.h"

#include <cstring>

#include "base/cpu_features.h"
#include "base/simd.h"

#if TARVOK_SSE2
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kHalvingMask = 0xF7DF;

// The sum of two masked pixels needs 17 bits; (x & y) + ((x ^ y) >> 1) is the
// same halved sum without leaving 16 bits, so packed pixels never carry into
// each other. The mask after the shift drops the bit that each pixel would
// take from its neighbour above.
inline uint64_t blend4(uint64_t a, uint64_t b)
{
    constexpr uint64_t mask = 0xF7DFF7DFF7DFF7DFull;
    constexpr uint64_t low15 = 0x7FFF7FFF7FFF7FFFull;
    uint64_t x = a & mask, y = b & mask;
    return (x & y) + (((x ^ y) >> 1) & low15);
}

inline uint32_t blend2(uint32_t a, uint32_t b)
{
    constexpr uint32_t mask = 0xF7DFF7DFu;
    uint32_t x = a & mask, y = b & mask;
    return (x & y) + (((x ^ y) >> 1) & 0x7FFF7FFFu);
}

// Bytes i..byte_count, eight at a time, then four, then a last pixel.
void blend_rest(uint8_t* d, const uint8_t* pa, const uint8_t* pb, uint32_t i, uint32_t byte_count)
{
    for (; i + 8 <= byte_count; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        uint64_t r = blend4(x, y);
        std::memcpy(d + i, &r, 8);
    }
    for (; i + 4 <= byte_count; i += 4) {
        uint32_t x, y;
        std::memcpy(&x, pa + i, 4);
        std::memcpy(&y, pb + i, 4);
        uint32_t r = blend2(x, y);
        std::memcpy(d + i, &r, 4);
    }
    if (i + 2 <= byte_count)  // a last single pixel, for counts the show never uses
        blend_average_565_plain(d + i, pa + i, pb + i, 2);
}

void blend_portable(void* destination, const void* a, const void* b, uint32_t byte_count)
{
    blend_rest(static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(a),
               static_cast<const uint8_t*>(b), 0, byte_count);
}

#if TARVOK_SSE2
void blend_sse2(void* destination, const void* a, const void* b, uint32_t byte_count)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    uint32_t i = 0;
    const __m128i mask = _mm_set1_epi16(short(kHalvingMask));
    for (; i + 32 <= byte_count; i += 32) {  // 16 pixels a step
        __m128i x0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i)), mask);
        __m128i y0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i)), mask);
        __m128i x1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + i + 16)), mask);
        __m128i y1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + i + 16)), mask);
        // 16-bit lanes: the halved sum without a 17th bit, as in blend4.
        __m128i r0 = _mm_add_epi16(_mm_and_si128(x0, y0), _mm_srli_epi16(_mm_xor_si128(x0, y0), 1));
        __m128i r1 = _mm_add_epi16(_mm_and_si128(x1, y1), _mm_srli_epi16(_mm_xor_si128(x1, y1), 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), r1);
    }
    blend_rest(d, pa, pb, i, byte_count);
}

// The program is built for plain x86-64; this form is compiled for AVX2 on
// its own and only called when the processor has it. A whole picture is
// 1.8 MB of traffic that lives in the last-level cache, so what counts is
// moving it in 32-byte pieces and storing whole aligned pieces: the
// destination is brought to a 32-byte boundary first (the sources follow as
// they may), and each step fills one 64-byte line.
__attribute__((target("avx2"))) inline __m256i blend16(__m256i x, __m256i y, __m256i mask)
{
    x = _mm256_and_si256(x, mask);
    y = _mm256_and_si256(y, mask);
    return _mm256_add_epi16(_mm256_and_si256(x, y), _mm256_srli_epi16(_mm256_xor_si256(x, y), 1));
}

// Whole 64-byte lines from byte i on; returns where it stopped.
template <bool Aligned>
__attribute__((target("avx2"))) inline uint32_t blend_lines(uint8_t* d, const uint8_t* pa, const uint8_t* pb,
                                                            uint32_t i, uint32_t byte_count, __m256i mask)
{
    for (; i + 64 <= byte_count; i += 64) {
        const __m256i r0 = blend16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pa + i)),
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + i)), mask);
        const __m256i r1 = blend16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pa + i + 32)),
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pb + i + 32)), mask);
        if constexpr (Aligned) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), r0);
            _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32), r1);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r0);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), r1);
        }
    }
    return i;
}

__attribute__((target("avx2"))) void blend_avx2(void* destination, const void* a, const void* b,
                                                uint32_t byte_count)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    uint32_t i = 0;
    // Up to 15 pixels one by one, when the destination is on a pixel boundary.
    const uint32_t head = uint32_t(-reinterpret_cast<uintptr_t>(d) & 31);
    if (head % 2 == 0 && head + 64 <= byte_count) {
        blend_average_565_plain(d, pa, pb, head);
        i = head;
    }
    const __m256i mask = _mm256_set1_epi16(short(kHalvingMask));
    if ((reinterpret_cast<uintptr_t>(d + i) & 31) == 0)
        i = blend_lines<true>(d, pa, pb, i, byte_count, mask);
    else  // a destination on an odd byte: the same steps, unaligned
        i = blend_lines<false>(d, pa, pb, i, byte_count, mask);
    blend_rest(d, pa, pb, i, byte_count);
}

#endif

const BlendForm kForms[] = {
#if TARVOK_SSE2
    {"avx2", has_avx2, blend_avx2},
    {"sse2", nullptr, blend_sse2},
#endif
    {"portable", nullptr, blend_portable},
};

}  // namespace

void blend_average_565(void* destination, const void* a, const void* b, uint32_t byte_count)
{
    // Chosen once, at the first call.
    static const BlendFunction chosen = first_usable_form(std::span<const BlendForm>(kForms)).blend;
    chosen(destination, a, b, byte_count);
}

std::span<const BlendForm> blend_average_565_forms()
{
    return kForms;
}

void blend_average_565_plain(void* destination, const void* a, const void* b, uint32_t byte_count)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    for (uint32_t i = 0; i + 2 <= byte_count; i += 2) {
        uint16_t x, y;
        std::memcpy(&x, pa + i, 2);
        std::memcpy(&y, pb + i, 2);
        uint16_t r = uint16_t(((x & kHalvingMask) + (y & kHalvingMask)) >> 1);
        std::memcpy(d + i, &r, 2);
    }
}
