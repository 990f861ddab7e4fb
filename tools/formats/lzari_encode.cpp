#include "formats/lzari_encode.h"

#include <cstring>
#include <memory>

#include "data/lzari.h"
#include "formats/bytes.h"

namespace {

constexpr int N = kLzariRingSize;
constexpr int F = kLzariLongestMatch;
constexpr int NIL = N;  // "no node" in the match finder's trees
constexpr int RING_MASK = N - 1;

// How many of the first F bytes of a and b agree (from byte 1: byte 0 is the
// tree's own first byte, equal by construction). Eight bytes a step where the
// byte order lets the lowest differing bit name the first differing byte.
int common_prefix(const uint8_t* a, const uint8_t* b)
{
    int i = 1;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; i + 8 <= F; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (uint64_t d = x ^ y)
            return i + __builtin_ctzll(d) / 8;
    }
#endif
    while (i < F && a[i] == b[i])
        ++i;
    return i;
}

// LZSS string matching with one binary search tree per first byte over the
// strings that start at each ring position, and the adaptive arithmetic coder
// whose bits the program's decoder reads back.
struct Encoder {
    // The ring, with its first F - 1 bytes repeated after the end so that a
    // string near the end can be compared without wrapping.
    uint8_t text[N + F - 1];
    int left[N + 1];
    int right[N + 1 + 256];  // right[N + 1 + c]: root of the tree for first byte c
    int parent[N + 1];
    int match_position = 0;  // distance back from the current position, 1..N-1
    int match_length = 0;

    LzariCharModel model;
    uint32_t low = 0;
    uint32_t high = kLzariQ4;
    uint32_t pending = 0;  // bits owed after the next one, opposite to it (interval straddled the middle)
    uint32_t bit_buffer = 0;
    uint32_t bit_mask = 0x80;
    ByteWriter out;

    void start_trees()
    {
        for (int i = N + 1; i <= N + 256; ++i)
            right[i] = NIL;
        for (int i = 0; i < N; ++i)
            parent[i] = NIL;
    }

    // Puts the string at ring position r into its tree and finds the longest
    // earlier string sharing a prefix with it (the nearest one among equals).
    void insert_node(int r)
    {
        const uint8_t* key = &text[r];
        int p = N + 1 + key[0];
        int cmp = 1;
        left[r] = right[r] = NIL;
        match_length = 0;
        for (;;) {
            if (cmp >= 0) {
                if (right[p] == NIL) {
                    right[p] = r;
                    parent[r] = p;
                    return;
                }
                p = right[p];
            } else {
                if (left[p] == NIL) {
                    left[p] = r;
                    parent[r] = p;
                    return;
                }
                p = left[p];
            }
            int i = common_prefix(key, &text[p]);
            cmp = i < F ? int(key[i]) - int(text[p + i]) : 0;
            if (i > kLzariThreshold) {
                int distance = (r - p) & RING_MASK;
                if (i > match_length) {
                    match_position = distance;
                    match_length = i;
                    if (match_length >= F)
                        break;
                } else if (i == match_length && distance < match_position) {
                    match_position = distance;
                }
            }
        }
        // A string equal over all F bytes: r takes p's place in the tree.
        parent[r] = parent[p];
        left[r] = left[p];
        right[r] = right[p];
        parent[left[p]] = r;
        parent[right[p]] = r;
        if (right[parent[p]] == p)
            right[parent[p]] = r;
        else
            left[parent[p]] = r;
        parent[p] = NIL;
    }

    void delete_node(int p)
    {
        if (parent[p] == NIL)
            return;  // not in a tree
        int q;
        if (right[p] == NIL) {
            q = left[p];
        } else if (left[p] == NIL) {
            q = right[p];
        } else {
            // Replace p by the largest node of its left subtree.
            q = left[p];
            if (right[q] != NIL) {
                do
                    q = right[q];
                while (right[q] != NIL);
                right[parent[q]] = left[q];
                parent[left[q]] = parent[q];
                left[q] = left[p];
                parent[left[p]] = q;
            }
            right[q] = right[p];
            parent[right[p]] = q;
        }
        parent[q] = parent[p];
        if (right[parent[p]] == p)
            right[parent[p]] = q;
        else
            left[parent[p]] = q;
        parent[p] = NIL;
    }

    void put_bit(uint32_t bit)
    {
        if (bit)
            bit_buffer |= bit_mask;
        bit_mask >>= 1;
        if (bit_mask == 0) {
            out.u8(bit_buffer);
            bit_buffer = 0;
            bit_mask = 0x80;
        }
    }

    void output(uint32_t bit)
    {
        put_bit(bit);
        for (; pending > 0; --pending)
            put_bit(!bit);
    }

    // Shifts out the settled leading bits of the interval.
    void renormalise()
    {
        for (;;) {
            if (high <= kLzariQ2) {
                output(0);
            } else if (low >= kLzariQ2) {
                output(1);
                low -= kLzariQ2;
                high -= kLzariQ2;
            } else if (low >= kLzariQ1 && high <= kLzariQ3) {
                ++pending;
                low -= kLzariQ1;
                high -= kLzariQ1;
            } else {
                break;
            }
            low += low;
            high += high;
        }
    }

    void encode_char(int ch)
    {
        int sym = model.char_symbol[ch];
        const uint32_t* cum = model.symbol_cum;
        uint32_t range = high - low;
        high = low + range * cum[sym - 1] / cum[0];
        low = low + range * cum[sym] / cum[0];
        renormalise();
        lzari_update_model(model, sym);
    }

    void encode_position(int position)
    {
        const uint32_t* cum = lzari_position_cum();
        uint32_t range = high - low;
        high = low + range * cum[position] / cum[0];
        low = low + range * cum[position + 1] / cum[0];
        renormalise();
    }

    // Picks a point inside the final interval, then adds the bits the decoder
    // reads ahead (it holds 17 bits of the code at a time), so that it finds
    // every bit it asks for inside the stream and stops exactly at its end.
    void finish()
    {
        ++pending;
        output(low < kLzariQ1 ? 0 : 1);
        for (int i = 0; i < kLzariValueBits - 2; ++i)
            put_bit(0);
        while (bit_mask != 0x80)
            put_bit(0);
    }

    void encode(const uint8_t* data, size_t size)
    {
        size_t next = 0;  // next input byte to enter the look-ahead
        start_trees();
        lzari_start_model(model);
        int s = 0;
        int r = kLzariFirstBlanks;
        for (int i = 0; i < r; ++i)
            text[i] = ' ';
        int len = 0;
        for (; len < F && next < size; ++len)
            text[r + len] = data[next++];
        // The strings that start in the blanks just before the look-ahead;
        // the decoder has the same blanks, so a match may copy from them.
        for (int i = 1; i <= F; ++i)
            insert_node(r - i);
        insert_node(r);
        do {
            if (match_length > len)
                match_length = len;
            if (match_length <= kLzariThreshold) {
                match_length = 1;
                encode_char(text[r]);
            } else {
                encode_char(255 - kLzariThreshold + match_length);
                encode_position(match_position - 1);
            }
            int last_match_length = match_length;
            int i = 0;
            for (; i < last_match_length && next < size; ++i) {
                uint8_t c = data[next++];
                delete_node(s);
                text[s] = c;
                if (s < F - 1)
                    text[s + N] = c;
                s = (s + 1) & RING_MASK;
                r = (r + 1) & RING_MASK;
                insert_node(r);
            }
            for (; i < last_match_length; ++i) {
                delete_node(s);
                s = (s + 1) & RING_MASK;
                r = (r + 1) & RING_MASK;
                if (--len)
                    insert_node(r);
            }
        } while (len > 0);
        finish();
    }
};

}  // namespace

std::vector<uint8_t> lzari_encode(const uint8_t* data, size_t size)
{
    auto enc = std::make_unique<Encoder>();
    enc->out.bytes.reserve(size / 2 + 64);
    enc->out.u32(uint32_t(size));
    if (size == 0)
        return std::move(enc->out.bytes);
    enc->encode(data, size);
    return std::move(enc->out.bytes);
}
