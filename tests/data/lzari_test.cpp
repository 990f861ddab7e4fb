// The LZARI decoder: its model, the stream's edge cases and broken streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/bytes.h"
#include "data/lzari.h"
#include "formats/lzari_encode.h"

namespace {

// About one byte in four is random and the rest follow "abcab" by position, so the encoder meets
// both repeats and odd bytes. next_random advances the seed it is given, and a random byte takes
// two draws.
Bytes sample(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (next_random(seed) % 4 == 0) ? uint8_t(next_random(seed)) : uint8_t("abcab"[i % 5]);
    return b;
}

TEST(LzariModel, StartsWithEveryCharacterOnceInOrder)
{
    // Symbols run from 1 to 314 in order of falling frequency, characters from 0 to 313.
    // symbol_cum[s] is the sum of the frequencies of the symbols after s, so index 0 holds the
    // total and index 314 holds 0. Symbol 0 is no character: its frequency 0 stops the backward
    // search in an update.
    LzariCharModel m;
    lzari_start_model(m);
    EXPECT_EQ(m.symbol_cum[0], 314u);
    EXPECT_EQ(m.symbol_cum[314], 0u);
    EXPECT_EQ(m.symbol_freq[0], 0u);
    for (int sym = 1; sym <= 314; ++sym) {
        EXPECT_EQ(m.symbol_char[sym], sym - 1);
        EXPECT_EQ(m.char_symbol[sym - 1], sym);
        EXPECT_EQ(m.symbol_freq[sym], 1u);
    }
}

TEST(LzariModel, UpdateMovesTheCharacterToTheFrontOfItsFrequencyGroup)
{
    LzariCharModel m;
    lzari_start_model(m);
    // 'x' is 120 and starts as symbol 121. All frequencies are 1, so its group begins at symbol 1
    // and it changes places with character 0.
    lzari_update_model(m, m.char_symbol[int('x')]);
    EXPECT_EQ(m.char_symbol[int('x')], 1);
    EXPECT_EQ(m.symbol_char[1], 'x');
    EXPECT_EQ(m.char_symbol[0], 'x' + 1);  // character 0 took x's old symbol
    EXPECT_EQ(m.symbol_char['x' + 1], 0);
    EXPECT_EQ(m.symbol_freq[1], 2u);
    EXPECT_EQ(m.symbol_cum[0], 315u);
    // The sum after symbol 1 leaves out symbol 1's own count, so it stays at 313 while the total
    // goes from 314 to 315.
    EXPECT_EQ(m.symbol_cum[1], 313u);
}

TEST(LzariModel, FirstHalvingComesWithThe32454thCode)
{
    LzariCharModel m;
    lzari_start_model(m);
    uint32_t seed = 1;
    // The total starts at 314 and grows by 1 with each code, so 32453 codes bring it to 314 +
    // 32453 = 32767, the limit, with no halving yet.
    for (int n = 1; n <= 32453; ++n)
        lzari_update_model(m, m.char_symbol[next_random(seed) % 314]);
    EXPECT_EQ(m.symbol_cum[0], kLzariMaxCum);
    uint32_t before = 0;
    for (int s = 1; s <= 314; ++s)
        before += (m.symbol_freq[s] + 1) / 2;
    lzari_update_model(m, m.char_symbol[int('e')]);
    // The update halves first and counts its own character afterwards, hence the extra 1.
    EXPECT_EQ(m.symbol_cum[0], before + 1);
    uint32_t sum = 0;
    // Walks from the last symbol down so that sum holds the frequencies after s at the moment
    // symbol_cum[s] is compared.
    for (int s = 314; s >= 1; --s) {
        EXPECT_EQ(m.symbol_cum[s], sum);
        sum += m.symbol_freq[s];
        if (s > 1) {
            EXPECT_GE(m.symbol_freq[s - 1], m.symbol_freq[s]);  // still sorted by frequency
        }
    }
    EXPECT_EQ(sum, m.symbol_cum[0]);
}

// The model update step by step: halve at the limit, step back over equal
// frequencies, swap, count. The program's version searches and adds faster.
void plain_update(LzariCharModel& m, int sym)
{
    // The check comes before the count, so the total reaches the limit but does not pass it.
    if (m.symbol_cum[0] >= kLzariMaxCum) {
        uint32_t c = 0;
        for (int i = 314; i >= 1; --i) {
            // Stored before this symbol's frequency is added, since a cumulative value leaves out
            // its own symbol.
            m.symbol_cum[i] = c;
            m.symbol_freq[i] = (m.symbol_freq[i] + 1) / 2;
            c += m.symbol_freq[i];
        }
        m.symbol_cum[0] = c;
    }
    int i = sym;
    // Ends at symbol 1 at the latest: symbol_freq[0] is 0 and the frequency of a real symbol is at
    // least 1.
    while (m.symbol_freq[i] == m.symbol_freq[i - 1])
        --i;
    // Only the characters change places. Both symbols have the same frequency, so the frequencies
    // and sums are still right, and raising the first of the group keeps the table sorted.
    if (i < sym) {
        int ci = m.symbol_char[i], cs = m.symbol_char[sym];
        m.symbol_char[i] = uint16_t(cs);
        m.symbol_char[sym] = uint16_t(ci);
        m.char_symbol[ci] = uint16_t(sym);
        m.char_symbol[cs] = uint16_t(i);
    }
    m.symbol_freq[i] += 1;
    // Starts at i - 1 because symbol_cum[i] does not include symbol i. For i = 1 only the total
    // changes.
    for (int k = i - 1; k >= 0; --k)
        m.symbol_cum[k] += 1;
}

bool same_model(const LzariCharModel& a, const LzariCharModel& b)
{
    // Compares array by array, so any padding between the members cannot cause a false difference.
    return std::memcmp(a.symbol_freq, b.symbol_freq, sizeof a.symbol_freq) == 0 &&
           std::memcmp(a.symbol_cum, b.symbol_cum, sizeof a.symbol_cum) == 0 &&
           std::memcmp(a.symbol_char, b.symbol_char, sizeof a.symbol_char) == 0 &&
           std::memcmp(a.char_symbol, b.char_symbol, sizeof a.char_symbol) == 0;
}

TEST(LzariModel, UpdateMatchesTheStepByStepForm)
{
    LzariCharModel fast, plain;
    lzari_start_model(fast);
    lzari_start_model(plain);
    uint32_t seed = 3;
    // The total reaches its limit after 32453 codes and again about every 16 thousand after that,
    // so 120000 codes take both versions through several halvings.
    for (int n = 0; n < 120000; ++n) {
        // Skewed and changing: a few characters common, the rest rare.
        uint32_t r = next_random(seed);
        // Three draws in four pick one of eight characters, and that group moves up by 40 every
        // 30000 codes: 0 to 7, then 40 to 47, up to 120 to 127. Characters that were common must
        // therefore sink again through halving.
        int ch = (r % 4 != 0) ? int((r >> 4) % 8 + (n / 30000) * 40) : int((r >> 4) % 314);
        int sym = fast.char_symbol[ch];
        // Both versions must agree on the symbol before it is passed to them, or later differences
        // would only echo this one.
        ASSERT_EQ(sym, plain.char_symbol[ch]);
        lzari_update_model(fast, sym);
        plain_update(plain, sym);
        // Comparing whole models is slow, so it is done every 997th code and then after each of
        // the last 999.
        if (n % 997 == 0 || n > 119000) {
            ASSERT_TRUE(same_model(fast, plain)) << "after " << n + 1 << " codes";
        }
    }
}

TEST(LzariModel, PositionModelIsTheFixedTable)
{
    const uint32_t* cum = lzari_position_cum();
    EXPECT_EQ(cum[4096], 0u);
    // Position i has the fixed weight 10000 / (i + 200), rounded down: 49 for the first and 2 for
    // the last. Near positions thus get wider intervals, and the table does not adapt as the
    // character model does.
    EXPECT_EQ(cum[4095], 10000u / 4296);
    EXPECT_EQ(cum[0] - cum[1], 10000u / 201);
    uint32_t total = 0;
    for (int i = 1; i <= 4096; ++i)
        total += 10000u / uint32_t(i + 200);
    EXPECT_EQ(cum[0], total);
}

bool same_interval(const LzariInterval& a, const LzariInterval& b)
{
    // The number of doublings counts as part of the result, since equal bounds can be reached in
    // different numbers of steps.
    return a.low == b.low && a.high == b.high && a.doublings == b.doublings;
}

TEST(LzariRenormalise, ClosedFormMatchesTheLoopAtTheQuarterBounds)
{
    // For the second quarter, taking the middle first turns {Q1, Q2} into {0, Q2} and then {0,
    // Q4}; taking the lower half first gives {Q2, Q4} and then {0, Q4}. Both need two doublings. A
    // width of 1 needs 17 doublings to fill the whole range, a width of 2 needs 16.
    const struct {
        uint32_t low, high;
        int doublings;
    } cases[] = {
        {0, kLzariQ4, 0},              // the starting interval: nothing to do
        {0, kLzariQ2, 1},              // the lower half
        {kLzariQ2, kLzariQ4, 1},       // the upper half
        {kLzariQ1, kLzariQ3, 1},       // the middle half
        {kLzariQ1, kLzariQ2, 2},       // second quarter: middle preferred to lower, same result
        {kLzariQ1 - 1, kLzariQ3, 0},   // just wider than the middle half
        {kLzariQ1, kLzariQ3 + 1, 0},
        {kLzariQ2 - 1, kLzariQ2 + 1, 16},  // straddling the centre, two code values wide
        {12345, 12346, 17},            // one code value: the most doublings
        {kLzariQ4 - 1, kLzariQ4, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.low << " " << c.high);
        const LzariInterval plain = lzari_renormalise_plain(c.low, c.high);
        // The loop version is checked against the hand-worked count first, so that the two
        // versions cannot pass by being wrong in the same way.
        EXPECT_EQ(plain.doublings, c.doublings);
        EXPECT_TRUE(same_interval(lzari_renormalise(c.low, c.high), plain));
        // Afterwards the interval is wider than a quarter and spans the centre.
        EXPECT_LT(plain.low, kLzariQ2);
        EXPECT_GT(plain.high, kLzariQ2);
        // Follows from the stopping rule: with the centre inside, an interval that is not within
        // the middle half starts below Q1 or ends above Q3, so it covers more than the quarter
        // between there and the centre.
        EXPECT_GT(plain.high - plain.low, kLzariQ1);
    }
}

TEST(LzariRenormalise, ClosedFormMatchesTheLoopEverywhere)
{
    // Every low with the narrow widths a code can leave, then random intervals.
    for (uint32_t width : {1u, 2u, 3u, 5u, 255u, 256u, 0x7FFFu, 0x8000u, 0x8001u, 0x10000u}) {
        // The high bound may equal kLzariQ4, as it does in the starting interval.
        for (uint32_t low = 0; low + width <= kLzariQ4; ++low) {
            if (!same_interval(lzari_renormalise(low, low + width), lzari_renormalise_plain(low, low + width)))
                FAIL() << std::hex << low << " " << low + width;
        }
    }
    uint32_t seed = 21;
    for (int i = 0; i < 1000000; ++i) {
        // The modulus is one more than kLzariQ4 so that the upper limit itself can be drawn.
        uint32_t a = next_random(seed) % (kLzariQ4 + 1), b = next_random(seed) % (kLzariQ4 + 1);
        // Equal bounds make an empty interval, which no amount of doubling widens.
        if (a == b)
            continue;
        uint32_t low = a < b ? a : b, high = a < b ? b : a;
        if (!same_interval(lzari_renormalise(low, high), lzari_renormalise_plain(low, high)))
            FAIL() << std::hex << low << " " << high;
    }
}

struct ShortStreamCase {
    const char* name;
    Bytes stream;
};

TEST(LzariDecode, NullForAMissingOrZeroSize)
{
    const ShortStreamCase cases[] = {
        {"nothing", {}},
        {"three bytes of size", {5, 0, 0}},
        {"size 0", {0, 0, 0, 0}},
        {"size 0 followed by data", {0, 0, 0, 0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value other than 0, so the check below proves that the decoder sets the size
        // even when it returns null.
        uint32_t size = 7;
        EXPECT_EQ(lzari_decode_memory(c.stream.data(), c.stream.size(), &size), nullptr);
        EXPECT_EQ(size, 0u);
        std::FILE* f = file_with(c.stream);
        ASSERT_TRUE(f);
        EXPECT_EQ(lzari_decode(f, &size), nullptr);
        std::fclose(f);
    }
}

TEST(LzariDecode, StreamCutShortReadsOnesAndStillFillsTheBuffer)
{
    Bytes data = sample(20000, 4);
    Bytes stream = lzari_encode(data.data(), data.size());
    // The size field at the front survives the cut, so the decoder still expects all 20000 bytes.
    stream.resize(stream.size() / 2);
    std::FILE* f = file_with(stream);
    ASSERT_TRUE(f);
    uint32_t size = 0, past_end = 0;
    Buffer out(lzari_decode(f, &size, &past_end));
    std::fclose(f);
    ASSERT_TRUE(out);
    EXPECT_EQ(size, data.size());
    // Missing input does not make this decoder fail, so this count is how a caller learns that the
    // end of the data was made up.
    EXPECT_GT(past_end, 0u);
    // The first part, coded before the cut, is right.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 1000, out.get()));
}

TEST(LzariDecode, CheckedDecodeRefusesACutStreamOrAWrongSize)
{
    Bytes data = sample(5000, 5);
    Bytes stream = lzari_encode(data.data(), data.size());
    struct Case {
        const char* name;
        size_t keep;
        // The size the caller expects, which must agree with the one in the stream: the whole
        // stream is refused for 4999 because it says 5000.
        uint32_t expected;
        bool ok;
    } cases[] = {
        {"whole stream at the end of the file", stream.size(), 5000, true},
        {"last byte cut", stream.size() - 1, 5000, false},
        {"half cut", stream.size() / 2, 5000, false},
        {"size differs from the entry", stream.size(), 4999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* f = file_with(Bytes(stream.begin(), stream.begin() + long(c.keep)));
        ASSERT_TRUE(f);
        Buffer out(lzari_decode_checked(f, c.expected));
        std::fclose(f);
        EXPECT_EQ(out != nullptr, c.ok);
        if (out) {
            EXPECT_TRUE(std::equal(data.begin(), data.end(), out.get()));
        }
    }
}

TEST(LzariDecode, CheckedMemoryDecodeStopsAtTheEndOfItsBytes)
{
    Bytes data = sample(5000, 6);
    Bytes stream = lzari_encode(data.data(), data.size());
    Bytes huge = stream;
    // Overwrites the stream's size field with 0xFFFFFFFF, the same value the case expects, so the
    // size comparison passes and something else has to refuse it.
    for (int i = 0; i < 4; ++i)
        huge[size_t(i)] = 0xFF;
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t expected;
        bool ok;
    } cases[] = {
        {"whole stream", stream, 5000, true},
        {"last byte cut", Bytes(stream.begin(), stream.end() - 1), 5000, false},
        {"size differs from the entry", stream, 5001, false},
        // Both say 4 GB: more than the stream's bytes can code, refused
        // before the buffer is made (the unchecked decoder would fill it).
        {"4 GB claimed", huge, 0xFFFFFFFF, false},
        // 16 MB from one coded byte: the decoder stops at the byte it lacks.
        {"5-byte stream", Bytes{0x00, 0x00, 0x00, 0x01, 0xFF}, 0x01000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 is more than the 5-byte stream holds, so the check below fails there if a refusal
        // leaves consumed unset.
        size_t consumed = 99;
        Buffer out(lzari_decode_memory_checked(c.bytes.data(), c.bytes.size(), c.expected, &consumed));
        EXPECT_EQ(out != nullptr, c.ok);
        EXPECT_LE(consumed, c.bytes.size());
        if (out) {
            // On success the count covers the size field and all the coded bytes, neither stopping
            // short nor running over.
            EXPECT_EQ(consumed, stream.size());
            EXPECT_TRUE(std::equal(data.begin(), data.end(), out.get()));
        }
    }
}

TEST(LzariDecode, TheMostCompressibleFilesStayWithinTheSizeBound)
{
    // Runs of one byte code as the longest matches at the nearest position,
    // the densest a real stream gets: the bound must let them through.
    for (uint8_t fill : {uint8_t(0), uint8_t(' '), uint8_t(0xAB)}) {
        SCOPED_TRACE(int(fill));
        Bytes data(1 << 20, fill);
        Bytes stream = lzari_encode(data.data(), data.size());
        // The bound may be generous but must not fall below a real size, or the checked decoder
        // would refuse a valid file.
        EXPECT_LE(data.size(), lzari_max_decoded_size(stream.size()));
        Buffer out(lzari_decode_memory_checked(stream.data(), stream.size(), uint32_t(data.size())));
        ASSERT_TRUE(out);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.get()));
    }
    EXPECT_EQ(lzari_max_decoded_size(4), 0u);  // a size field alone codes nothing
}

TEST(LzariDecode, GarbageStreamsStayInsideTheirBuffers)
{
    // Random coded bits after a plausible size: the decoder must fill exactly
    // the buffer and end (the sanitizer build checks every access).
    uint32_t seed = 77;
    for (int round = 0; round < 200; ++round) {
        // At most 9000, so two bytes hold the size and the upper two stay 0.
        uint32_t n = 1 + next_random(seed) % 9000;
        // The length can be as little as 4, a size field with no coded bytes at all; the decoder
        // then works wholly from bits past the end.
        Bytes stream(4 + next_random(seed) % 3000);
        stream[0] = uint8_t(n);
        stream[1] = uint8_t(n >> 8);
        stream[2] = stream[3] = 0;
        for (size_t i = 4; i < stream.size(); ++i)
            stream[i] = uint8_t(next_random(seed));
        uint32_t size = 0;
        Buffer out(lzari_decode_memory(stream.data(), stream.size(), &size));
        // Any nonzero size gives a buffer here, since this decoder does not judge the coded bits.
        ASSERT_TRUE(out);
        EXPECT_EQ(size, n);
    }
}

TEST(LzariDecode, SameResultAfterAnotherStream)
{
    Bytes a = sample(40000, 8), b = sample(3000, 9);
    Bytes sa = lzari_encode(a.data(), a.size()), sb = lzari_encode(b.data(), b.size());
    uint32_t size = 0;
    Buffer first(lzari_decode_memory(sb.data(), sb.size(), &size));
    // The 40000-byte stream between the two runs changes the character model and passes over all
    // 4096 positions many times. If any of that were left behind, the second decode of b would go
    // wrong.
    Buffer other(lzari_decode_memory(sa.data(), sa.size(), &size));
    Buffer again(lzari_decode_memory(sb.data(), sb.size(), &size));
    ASSERT_TRUE(first && other && again);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), first.get()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), again.get()));
}

}  // namespace
