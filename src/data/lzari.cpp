#include "data/lzari.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "base/simd.h"

namespace {

// The first symbol with sym's frequency. Frequencies fall from symbol 1 on,
// so a binary search finds what stepping back while freq[i] == freq[i - 1]
// would find, without walking long runs of equals.
int first_of_frequency(const uint32_t* freq, int sym)
{
    if (freq[sym - 1] != freq[sym])
        return sym;
    int lo = 1, hi = sym;  // freq[hi] == freq[sym]; find the lowest such index
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (freq[mid] == freq[sym])
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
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
// A constant, so the divisions by it become multiplications.
constexpr uint32_t kPositionTotal = position_cum[0];

// The binary search of both models over their falling totals: the first k
// in 1..last with cum[k] <= x, or last. Halving a span of known length with
// selects instead of branches: on data that compresses badly the branches
// would be guesses, and with last a constant the steps unroll.
template <class T, class X>
inline int search_cum(const T* cum, int last, X x)
{
    const T* base = cum + 1;
    int n = last;
    while (n > 1) {
        int half = n / 2;
        base = base[half - 1] > x ? base + half : base;
        n -= half;
    }
    int k = int(base - cum) + (*base > x ? 1 : 0);
    return k < last ? k : last;
}

// The position for each value the position model's search can be given:
// the search done once for all of them (kPositionTotal entries).
struct PositionLookup {
    uint16_t position[kPositionTotal];
    PositionLookup()
    {
        for (uint32_t x = 0; x < kPositionTotal; ++x)
            position[x] = uint16_t(search_cum(position_cum.data(), kLzariRingSize, x) - 1);
    }
};

const PositionLookup& position_lookup()
{
    static const PositionLookup table;
    return table;
}

// The stream's bytes, most significant bit first, through a 64-bit window.
// Past the end every byte is 0xFF (the value of the end-of-file indicator,
// all bits 1). Bytes come from memory; from a file they are read in blocks,
// and the file is put back after the last byte the decoder took.
struct BitInput {
    const uint8_t* next = nullptr;  // the bytes not yet in the window
    const uint8_t* end = nullptr;
    uint64_t window = 0;            // the next bits, the first at the top
    int available = 0;              // how many bits of the window are the stream's
    uint64_t loaded = 0;            // bytes moved into the window, those past the end included
    uint64_t real_bytes = 0;        // bytes the source has given (all of them, once it has ended)
    bool ended = false;             // the file has no more bytes
    std::FILE* file = nullptr;
    uint8_t* block = nullptr;
    size_t block_size = 0;

    // More bytes from the file; false once it has none.
    bool read_block()
    {
        if (!file || ended)
            return false;
        size_t got = std::fread(block, 1, block_size, file);
        real_bytes += got;
        if (got == 0) {
            ended = true;
            return false;
        }
        next = block;
        end = block + got;
        return true;
    }

    uint32_t next_byte_slow()
    {
        if (next == end && !read_block())
            return 0xFF;
        return *next++;
    }

    // Fills the window to at least 57 bits.
    void refill()
    {
        if (end - next >= 8) {
            uint64_t bytes;
            std::memcpy(&bytes, next, 8);
            bytes = __builtin_bswap64(bytes);  // the first byte at the top
            int take = (63 - available) >> 3;
            window |= bytes >> available;
            // The bytes that did not fit whole are taken again next time.
            window &= ~uint64_t(0) << (64 - (available + take * 8));
            next += take;
            loaded += uint64_t(take);
            available += take * 8;
            return;
        }
        while (available <= 56) {
            window |= uint64_t(next_byte_slow()) << (56 - available);
            available += 8;
            ++loaded;
        }
    }

    // The next count bits (count 0..17) as a number.
    __attribute__((always_inline)) uint32_t take(int count)
    {
        if (available < count)
            refill();
        // Two shifts, so that a count of 0 gives 0 without a branch.
        uint32_t bits = uint32_t((window >> 1) >> (63 - count));
        window <<= count;
        available -= count;
        return bits;
    }

    // A whole byte read before any bit (the size field).
    uint32_t byte() { return take(8); }

    // Bytes the decoder has taken: a byte counts once its first bit is used.
    uint64_t bytes_taken() const { return (loaded * 8 - uint64_t(available) + 7) / 8; }
    // Bytes taken beyond the end of the stream (before the source has ended,
    // every byte taken is one it gave).
    uint64_t past_end() const
    {
        uint64_t taken = bytes_taken();
        return taken > real_bytes ? taken - real_bytes : 0;
    }
};

// The renormalising loop (lzari_renormalise_plain) in closed form. Take low
// and top = high - 1 as 17-bit strings; a doubling shifts a 0 into low and a
// 1 into top. Away the upper or lower half deletes bit 16 of both where they
// agree on it; away the middle half deletes bit 15 where low starts 01 and
// top 10. Where both start 01 the loop takes the middle half, not the lower
// one: the two choices leave the same strings but for their top bit (0, or
// 1 in both) until low's next bit is 0, and from there on the same bounds
// after the same number of doublings. So the loop is: as many doublings as
// the leading bits on which low and top agree, then as many as the
// following positions where low has 1 and top has 0. The interval is never
// empty (each symbol keeps at least one of more than 2^15 code values), so
// this ends within 17 doublings whatever the stream holds.
__attribute__((always_inline)) inline LzariInterval renormalise_closed(uint32_t low, uint32_t high)
{
    const uint32_t top = high - 1;
    // The 1 below the 17 bits stands for the first shifted-in pair (0 and 1),
    // which always differs: low == top still stops after 17 doublings.
    const int agree = __builtin_clz(((low ^ top) << 15) | (1u << 14));
    const uint32_t low1 = (low << agree) & 0x1FFFF;                        // now 0 at bit 16
    const uint32_t top1 = ((top << agree) | ((1u << agree) - 1)) & 0x1FFFF;  // now 1 at bit 16
    // Positions 15, 14, ... where low has 1 and top 0; bits below 0 never.
    const int middle = __builtin_clz(~(((low1 & ~top1) & 0xFFFF) << 16));
    const uint32_t low2 = (low1 << middle) & 0xFFFF;
    const uint32_t top2 = 0x10000 | ((top1 << middle) & 0xFFFF) | ((1u << middle) - 1);
    return {low2, top2 + 1, agree + middle};
}

constexpr int kSearchTail = 20;

// The character model of the decoder: the same model as LzariCharModel, with
// the totals kept as total[k] + shift so that an update can change whichever
// side of the symbol is shorter: the totals above it grow by one, or the
// shift grows and the totals from it on shrink by one.
struct FastCharModel {
    uint32_t freq[kLzariCharCodes + 1];
    // After the last total, entries that the search may read and never counts.
    int32_t total[kLzariCharCodes + 1 + kSearchTail];
    int32_t shift = 0;
    uint16_t symbol_char[kLzariCharCodes + 1];

    void start()
    {
        LzariCharModel m;
        lzari_start_model(m);
        for (int s = 0; s < kSearchTail; ++s)
            total[kLzariCharCodes + 1 + s] = INT32_MIN;
        for (int s = 0; s <= kLzariCharCodes; ++s) {
            freq[s] = m.symbol_freq[s];
            total[s] = int32_t(m.symbol_cum[s]);
            symbol_char[s] = m.symbol_char[s];
        }
        shift = 0;
    }

    uint32_t cum(int s) const { return uint32_t(total[s] + shift); }

    // search_cum over the totals: the symbol of x. Totals fall, so the
    // symbol is 1 + how many of totals 1..313 lie above x. Halving steps
    // bring the span down to kSearchTail totals, then those are counted
    // all at once rather than halved five more times, one load after the
    // other.
    int search(uint32_t x) const
    {
        // x above every total counts as the largest total.
        const int64_t wide = int64_t(x) - shift;
        const int32_t y = wide > INT32_MAX ? INT32_MAX : int32_t(wide);
#if TARVOK_SSE2
        int from = 1;  // totals before from lie above y; from from + n on, not
        int n = kLzariCharCodes - 1;
        while (n > kSearchTail) {
            int half = n / 2;
            from = total[from + half - 1] > y ? from + half : from;
            n -= half;
        }
        // The totals past from + n (the tail after 314 included) do not lie
        // above y, so all kSearchTail of them can be counted.
        const __m128i key = _mm_set1_epi32(y);
        const auto* t = reinterpret_cast<const __m128i*>(total + from);
        __m128i above = _mm_cmpgt_epi32(_mm_loadu_si128(t), key);
        for (int v = 1; v < kSearchTail / 4; ++v)
            above = _mm_add_epi32(above, _mm_cmpgt_epi32(_mm_loadu_si128(t + v), key));
        above = _mm_add_epi32(above, _mm_shuffle_epi32(above, 0x4E));
        above = _mm_add_epi32(above, _mm_shuffle_epi32(above, 0xB1));
        return from - _mm_cvtsi128_si32(above);  // each lane counted -1 a total above
#else
        return search_cum(total, kLzariCharCodes, y);
#endif
    }

    static void add(int32_t* t, int from, int to, int32_t delta)
    {
        int k = from;
#if TARVOK_SSE2
        const __m128i d = _mm_set1_epi32(delta);
        for (; k + 4 <= to; k += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(t + k);
            _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), d));
        }
#endif
        for (; k < to; ++k)
            t[k] += delta;
    }

    // As lzari_update_model.
    void update(int sym)
    {
        if (cum(0) >= kLzariMaxCum) {
            uint32_t c = 0;
            for (int i = kLzariCharCodes; i >= 1; --i) {
                total[i] = int32_t(c);
                freq[i] = (freq[i] + 1) / 2;
                c += freq[i];
            }
            total[0] = int32_t(c);
            shift = 0;
        }
        const int i = first_of_frequency(freq, sym);
        if (i < sym) {
            uint16_t ch = symbol_char[i];
            symbol_char[i] = symbol_char[sym];
            symbol_char[sym] = ch;
        }
        freq[i] += 1;
        if (i <= kLzariCharCodes + 1 - i) {
            add(total, 0, i, 1);
        } else {
            ++shift;
            add(total, i, kLzariCharCodes + 1, -1);
        }
    }
};

// Everything one decode needs; lives on the caller's stack so that no state
// carries over from one stream to the next.
struct Decoder {
    BitInput& in;
    uint32_t low = 0;
    uint32_t high = kLzariQ4;
    uint32_t value = 0;
    FastCharModel model;
    const uint16_t* position_of;

    explicit Decoder(BitInput& input) : in(input), position_of(position_lookup().position) {}

    // The doublings depend on low and high alone, and value follows low
    // through the same subtractions: value - low doubles and takes a bit at
    // each one. So the doublings are counted first and their bits taken
    // together.
    void renormalise(uint32_t lo, uint32_t hi)
    {
        const uint32_t offset = value - lo;
        const LzariInterval next = renormalise_closed(lo, hi);
        low = next.low;
        high = next.high;
        value = next.low + (offset << next.doublings) + in.take(next.doublings);
    }

    int decode_char()
    {
        uint32_t range = high - low;
        uint32_t total = model.cum(0);
        // Unsigned arithmetic throughout: a corrupt stream gives a wrong x,
        // never an index outside the tables (the search stays in 1..314).
        uint32_t x = ((value - low + 1) * total - 1) / range;
        int sym = model.search(x);
        uint32_t hi = low + range * model.cum(sym - 1) / total;
        uint32_t lo = low + range * model.cum(sym) / total;
        renormalise(lo, hi);
        int ch = model.symbol_char[sym];
        model.update(sym);
        return ch;
    }

    uint32_t decode_position()
    {
        uint32_t range = high - low;
        uint32_t x = ((value - low + 1) * kPositionTotal - 1) / range;
        // x is below kPositionTotal for every stream a coder writes; a broken
        // one may give more, where the search answers the first position.
        uint32_t position = x < kPositionTotal ? position_of[x] : 0;
        uint32_t hi = low + range * position_cum[position] / kPositionTotal;
        uint32_t lo = low + range * position_cum[position + 1] / kPositionTotal;
        renormalise(lo, hi);
        return position;
    }
};

// stop_past_end: give up (null) as soon as the bit reader needs a byte beyond
// the end of its source.
uint8_t* decode_stream(BitInput& in, uint32_t* out_size, bool stop_past_end, const uint32_t* expected_size)
{
    if (out_size)
        *out_size = 0;
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= in.byte() << (8 * i);
    if (in.past_end() || size == 0)
        return nullptr;
    if (expected_size && size != *expected_size)
        return nullptr;
    auto* out = static_cast<uint8_t*>(std::malloc(size));
    if (!out)
        return nullptr;

    Decoder d(in);
    d.value = in.take(kLzariValueBits);
    d.model.start();
    uint8_t ring[kLzariRingSize];
    for (int i = 0; i < kLzariFirstBlanks; ++i)
        ring[i] = ' ';
    // A correct stream writes these before it reads them; zeroed so that a
    // broken one still decodes the same bytes every time.
    for (int i = kLzariFirstBlanks; i < kLzariRingSize; ++i)
        ring[i] = 0;
    uint32_t r = kLzariFirstBlanks;
    constexpr uint32_t ring_mask = kLzariRingSize - 1;

    uint32_t produced = 0;
    while (produced < size) {
        int c = d.decode_char();
        if (c < 256) {
            out[produced++] = uint8_t(c);
            ring[r] = uint8_t(c);
            r = (r + 1) & ring_mask;
        } else {
            uint32_t p = d.decode_position();
            uint32_t start = (r - p - 1) & ring_mask;
            uint32_t length = uint32_t(c) - (255 - kLzariThreshold);
            // A match running past the decoded size is cut there.
            if (length > size - produced)
                length = size - produced;
            for (uint32_t k = 0; k < length; ++k) {
                uint8_t b = ring[(start + k) & ring_mask];
                out[produced++] = b;
                ring[r] = b;
                r = (r + 1) & ring_mask;
            }
        }
        if (stop_past_end && in.past_end()) {
            std::free(out);
            return nullptr;
        }
    }
    if (out_size)
        *out_size = size;
    return out;
}

// Decodes from the file's current position, then leaves the file just after
// the last byte the decoder took.
uint8_t* decode_file(std::FILE* f, uint32_t* out_size, bool stop_past_end, const uint32_t* expected_size,
                     uint32_t* past_end)
{
    constexpr size_t kBlock = 1 << 16;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(kBlock));
    if (!block)
        return nullptr;
    BitInput in;
    in.file = f;
    in.block = block;
    in.block_size = kBlock;
    uint8_t* out = decode_stream(in, out_size, stop_past_end, expected_size);
    uint64_t taken = in.bytes_taken();
    if (taken < in.real_bytes)
        std::fseek(f, -long(in.real_bytes - taken), SEEK_CUR);
    if (past_end)
        *past_end = uint32_t(in.past_end());
    std::free(block);
    return out;
}

}  // namespace

uint8_t* lzari_decode(std::FILE* f, uint32_t* out_size, uint32_t* past_end)
{
    return decode_file(f, out_size, false, nullptr, past_end);
}

uint8_t* lzari_decode_checked(std::FILE* f, uint32_t expected_size)
{
    return decode_file(f, nullptr, true, &expected_size, nullptr);
}

uint8_t* lzari_decode_memory(const uint8_t* stream, size_t size, uint32_t* out_size, uint32_t* past_end,
                             size_t* consumed)
{
    BitInput in;
    in.next = stream;
    in.end = stream ? stream + size : stream;
    in.real_bytes = stream ? size : 0;
    uint8_t* out = decode_stream(in, out_size, false, nullptr);
    uint64_t taken = in.bytes_taken();
    if (past_end)
        *past_end = uint32_t(in.past_end());
    if (consumed)
        *consumed = size_t(taken < in.real_bytes ? taken : in.real_bytes);
    return out;
}

uint8_t* lzari_decode_memory_checked(const uint8_t* stream, size_t size, uint32_t expected_size, size_t* consumed)
{
    if (consumed)
        *consumed = 0;
    if (expected_size > lzari_max_decoded_size(size))
        return nullptr;
    BitInput in;
    in.next = stream;
    in.end = stream ? stream + size : stream;
    in.real_bytes = stream ? size : 0;
    uint8_t* out = decode_stream(in, nullptr, true, &expected_size);
    uint64_t taken = in.bytes_taken();
    if (consumed)
        *consumed = size_t(taken < in.real_bytes ? taken : in.real_bytes);
    return out;
}

// The loop of the scheme, one doubling a turn: away the upper half, the
// middle half or the lower half (in that order of preference).
LzariInterval lzari_renormalise_plain(uint32_t low, uint32_t high)
{
    int doublings = 0;
    for (;;) {
        if (low >= kLzariQ2) {
            low -= kLzariQ2;
            high -= kLzariQ2;
        } else if (low >= kLzariQ1 && high <= kLzariQ3) {
            low -= kLzariQ1;
            high -= kLzariQ1;
        } else if (high > kLzariQ2) {
            break;
        }
        low *= 2;
        high *= 2;
        ++doublings;
    }
    return {low, high, doublings};
}

LzariInterval lzari_renormalise(uint32_t low, uint32_t high)
{
    return renormalise_closed(low, high);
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
    const int i = first_of_frequency(freq, sym);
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
#if TARVOK_SSE2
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
