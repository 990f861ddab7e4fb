#include "data/lzari.h"

#include <array>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Byte sources for the bit reader. Past the end both give 0xFF (the value of
// the end-of-file indicator, all bits 1) and count the bytes asked for.
struct FileSource {
    std::FILE* f;
    uint32_t past_end = 0;

    int next_byte()
    {
        int c = getc_unlocked(f);
        if (c == EOF) {
            ++past_end;
            return 0xFF;
        }
        return c;
    }
};

struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint32_t past_end = 0;

    int next_byte()
    {
        if (pos < size)
            return data[pos++];
        ++past_end;
        return 0xFF;
    }
};

// The binary search of both models over their falling totals: the first k
// in 1..last with cum[k] <= x, or last. Written with selects instead of
// branches; on data that compresses badly the branches would be guesses.
inline int search_cum(const uint32_t* cum, int last, uint32_t x)
{
    int i = 1, j = last;
    while (i < j) {
        int k = (i + j) / 2;
        bool above = cum[k] > x;
        i = above ? k + 1 : i;
        j = above ? j : k;
    }
    return i;
}

// Everything one decode needs; lives on the caller's stack so that no state
// carries over from one stream to the next.
template <class Source>
struct Decoder {
    Source& src;
    uint32_t low = 0;
    uint32_t high = kLzariQ4;
    uint32_t value = 0;
    uint32_t bit_byte = 0;
    uint32_t bit_mask = 0;  // 0: the next bit starts a new byte
    LzariCharModel model;
    uint8_t ring[kLzariRingSize];

    explicit Decoder(Source& s) : src(s) {}

    uint32_t next_bit()
    {
        bit_mask >>= 1;
        if (bit_mask == 0) {
            bit_byte = uint32_t(src.next_byte());
            bit_mask = 0x80;
        }
        return (bit_byte & bit_mask) != 0;
    }

    // The interval is never empty (each symbol keeps at least one of more
    // than 2^15 code values), so this ends within 17 doublings whatever the
    // stream holds.
    void renormalise()
    {
        for (;;) {
            if (low >= kLzariQ2) {
                value -= kLzariQ2;
                low -= kLzariQ2;
                high -= kLzariQ2;
            } else if (low >= kLzariQ1 && high <= kLzariQ3) {
                value -= kLzariQ1;
                low -= kLzariQ1;
                high -= kLzariQ1;
            } else if (high > kLzariQ2) {
                break;
            }
            low += low;
            high += high;
            value = 2 * value + next_bit();
        }
    }

    int decode_char()
    {
        const uint32_t* cum = model.symbol_cum;
        uint32_t range = high - low;
        // Unsigned arithmetic throughout: a corrupt stream gives a wrong x,
        // never an index outside the tables (the search below stays in 1..314).
        uint32_t x = ((value - low + 1) * cum[0] - 1) / range;
        int sym = search_cum(cum, kLzariCharCodes, x);
        high = low + range * cum[sym - 1] / cum[0];
        low = low + range * cum[sym] / cum[0];
        renormalise();
        int ch = model.symbol_char[sym];
        lzari_update_model(model, sym);
        return ch;
    }

    uint32_t decode_position()
    {
        const uint32_t* cum = lzari_position_cum();
        uint32_t range = high - low;
        uint32_t x = ((value - low + 1) * cum[0] - 1) / range;
        uint32_t position = uint32_t(search_cum(cum, kLzariRingSize, x) - 1);  // 0..4095
        high = low + range * cum[position] / cum[0];
        low = low + range * cum[position + 1] / cum[0];
        renormalise();
        return position;
    }
};

template <class Source>
bool read_size(Source& src, uint32_t* size)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int c = src.next_byte();
        if (src.past_end)
            return false;
        v |= uint32_t(c) << (8 * i);
    }
    *size = v;
    return true;
}

// stop_past_end: give up (null) as soon as the bit reader needs a byte beyond
// the end of its source.
template <class Source>
uint8_t* decode_stream(Source& src, uint32_t* out_size, bool stop_past_end, const uint32_t* expected_size)
{
    if (out_size)
        *out_size = 0;
    uint32_t size = 0;
    if (!read_size(src, &size) || size == 0)
        return nullptr;
    if (expected_size && size != *expected_size)
        return nullptr;
    auto* out = static_cast<uint8_t*>(std::malloc(size));
    if (!out)
        return nullptr;

    Decoder<Source> d(src);
    for (int i = 0; i < kLzariValueBits; ++i)
        d.value = 2 * d.value + d.next_bit();
    lzari_start_model(d.model);
    for (int i = 0; i < kLzariFirstBlanks; ++i)
        d.ring[i] = ' ';
    // A correct stream writes these before it reads them; zeroed so that a
    // broken one still decodes the same bytes every time.
    for (int i = kLzariFirstBlanks; i < kLzariRingSize; ++i)
        d.ring[i] = 0;
    uint32_t r = kLzariFirstBlanks;
    constexpr uint32_t ring_mask = kLzariRingSize - 1;

    uint32_t produced = 0;
    while (produced < size) {
        int c = d.decode_char();
        if (c < 256) {
            out[produced++] = uint8_t(c);
            d.ring[r] = uint8_t(c);
            r = (r + 1) & ring_mask;
        } else {
            uint32_t p = d.decode_position();
            uint32_t start = (r - p - 1) & ring_mask;
            uint32_t length = uint32_t(c) - (255 - kLzariThreshold);
            // A match running past the decoded size is cut there.
            if (length > size - produced)
                length = size - produced;
            for (uint32_t k = 0; k < length; ++k) {
                uint8_t b = d.ring[(start + k) & ring_mask];
                out[produced++] = b;
                d.ring[r] = b;
                r = (r + 1) & ring_mask;
            }
        }
        if (stop_past_end && src.past_end) {
            std::free(out);
            return nullptr;
        }
    }
    if (out_size)
        *out_size = size;
    return out;
}

constexpr std::array<uint32_t, kLzariRingSize + 1> make_position_cum()
{
    std::array<uint32_t, kLzariRingSize + 1> cum{};
    cum[kLzariRingSize] = 0;
    for (int i = kLzariRingSize; i >= 1; --i)
        cum[size_t(i - 1)] = cum[size_t(i)] + uint32_t(10000 / (i + 200));
    return cum;
}

constexpr std::array<uint32_t, kLzariRingSize + 1> position_cum = make_position_cum();

}  // namespace

uint8_t* lzari_decode(std::FILE* f, uint32_t* out_size, uint32_t* past_end)
{
    FileSource src{f};
    uint8_t* out = decode_stream(src, out_size, false, nullptr);
    if (past_end)
        *past_end = src.past_end;
    return out;
}

uint8_t* lzari_decode_checked(std::FILE* f, uint32_t expected_size)
{
    FileSource src{f};
    return decode_stream(src, nullptr, true, &expected_size);
}

uint8_t* lzari_decode_memory(const uint8_t* stream, size_t size, uint32_t* out_size, uint32_t* past_end,
                             size_t* consumed)
{
    MemorySource src{stream, size};
    uint8_t* out = decode_stream(src, out_size, false, nullptr);
    if (past_end)
        *past_end = src.past_end;
    if (consumed)
        *consumed = src.pos;
    return out;
}

uint8_t* lzari_decode_memory_checked(const uint8_t* stream, size_t size, uint32_t expected_size, size_t* consumed)
{
    if (consumed)
        *consumed = 0;
    if (expected_size > lzari_max_decoded_size(size))
        return nullptr;
    MemorySource src{stream, size};
    uint8_t* out = decode_stream(src, nullptr, true, &expected_size);
    if (consumed)
        *consumed = src.pos;
    return out;
}

void lzari_start_model(LzariCharModel& model)
{
    model.symbol_cum[kLzariCharCodes] = 0;
    for (int sym = kLzariCharCodes; sym >= 1; --sym) {
        int ch = sym - 1;
        model.char_symbol[ch] = uint16_t(sym);
        model.symbol_char[sym] = uint16_t(ch);
        model.symbol_freq[sym] = 1;
        model.symbol_cum[sym - 1] = model.symbol_cum[sym] + 1;
    }
    model.symbol_freq[0] = 0;  // sentinel: differs from symbol_freq[1], ends the search below
    model.symbol_char[0] = 0;
}

void lzari_update_model(LzariCharModel& model, int sym)
{
    uint32_t* freq = model.symbol_freq;
    uint32_t* cum = model.symbol_cum;
    if (cum[0] >= kLzariMaxCum) {
        uint32_t c = 0;
        for (int i = kLzariCharCodes; i >= 1; --i) {
            cum[i] = c;
            freq[i] = (freq[i] + 1) / 2;
            c += freq[i];
        }
        cum[0] = c;
    }
    // i = the first symbol with sym's frequency. Frequencies fall from symbol
    // 1 on, so a binary search finds what stepping back while
    // freq[i] == freq[i - 1] would find, without walking long runs of equals.
    int i = sym;
    if (freq[sym - 1] == freq[sym]) {
        int lo = 1, hi = sym;  // freq[hi] == freq[sym]; find the lowest such index
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (freq[mid] == freq[sym])
                hi = mid;
            else
                lo = mid + 1;
        }
        i = lo;
    }
    if (i < sym) {
        int ch_i = model.symbol_char[i];
        int ch_sym = model.symbol_char[sym];
        model.symbol_char[i] = uint16_t(ch_sym);
        model.symbol_char[sym] = uint16_t(ch_i);
        model.char_symbol[ch_i] = uint16_t(sym);
        model.char_symbol[ch_sym] = uint16_t(i);
    }
    freq[i] += 1;
    // Symbols 0..i-1 lie above i: their totals grow by one. This is most of
    // the decoder's time on data that does not compress, hence four at a time.
    int k = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi32(1);
    for (; k + 4 <= i; k += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(cum + k);
        _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), one));
    }
#endif
    for (; k < i; ++k)
        cum[k] += 1;
}

const uint32_t* lzari_position_cum()
{
    return position_cum.data();
}
