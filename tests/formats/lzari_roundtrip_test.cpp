// The encoder's streams read back through the program's decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "data/lzari.h"
#include "formats/lzari_encode.h"
#include "formats/tga_write.h"

namespace {

// Feeds what lzari_encode writes to the decoder and compares the bytes that come back. The helpers
// build inputs from fixed seeds, so a failure repeats exactly, and round_trip_cases gathers them
// into a table that a parameterized test walks by index. The other tests cover empty input,
// compressed size, repeatability and two streams placed back to back in one file.
Bytes random_bytes(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (auto& v : b)
        v = uint8_t(next_random(seed));
    return b;
}

// Words from a small vocabulary: repeats at many distances, like text.
Bytes text_like(size_t n, uint32_t seed)
{
    static const char* words[] = {"the ",   "world ", "sphere ", "camera ", "path ",   "light ",
                                  "blanket ", "metal ", "karate ", "\n",      "cave ",   "0.125 "};
    std::string s;
    // Whole words are added until the length is reached or passed, by at most 7 bytes since the
    // longest word has 8. The resize then cuts the last word short, so the result has exactly n
    // bytes.
    while (s.size() < n)
        s += words[next_random(seed) % 12];
    s.resize(n);
    return Bytes(s.begin(), s.end());
}

// A TGA file as the show stores them: a gradient with a little noise.
Bytes picture_file(int w, int h, int depth, bool rle)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            // The cast to int comes before the subtraction, so 0..8 becomes -4..4 instead of
            // wrapping around as an unsigned value.
            int noise = int(next_random(seed) % 9) - 4;
            // With w = 256 the last column gives 255 * 255 / 256 = 254, and noise of 4 makes 258.
            // Without the clamp the byte would wrap to 2 and put a dark speck in the bright edge.
            p[0] = uint8_t(std::clamp(x * 255 / w + noise, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / h + noise, 0, 255));
            // Keeps two bits, so this channel takes only the values 0, 64, 128 and 192 in diagonal
            // bands 64 pixels wide, without noise.
            p[2] = uint8_t((x + y) & 0xC0);
        }
    return tga_write_truecolor(rgb.data(), w, h, depth, rle);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RoundTripCase {
    const char* name;
    Bytes data;
};

// Builds the table anew on each call. It is called once to count the cases and again inside each
// test, so contents and order must not vary between calls; the fixed seeds ensure that.
std::vector<RoundTripCase> round_trip_cases()
{
    return {
        {"one byte", Bytes{0x41}},
        {"starts with blanks", concat({Bytes(100, ' '), text_like(500, 1)})},
        {"blanks only, longer than the look-ahead", Bytes(5000, ' ')},
        {"every byte value", [] { Bytes b(256 * 3); for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i); return b; }()},
        {"random bytes", random_bytes(100000, 3)},
        {"long runs", concat({Bytes(70000, 0), Bytes(3, 1), Bytes(9000, 0xFF), random_bytes(50, 9), Bytes(4097, 'a')})},
        // Far more than 32454 codes, so the character model is halved many times.
        {"text longer than one model period", text_like(400000, 5)},
        {"picture, plain 24-bit", picture_file(256, 200, 24, false)},
        {"picture, run-length 16-bit", picture_file(320, 240, 16, true)},
        {"repeats exactly 4095 bytes back",
         [] { Bytes r = random_bytes(4095, 11); return concat({r, r, r}); }()},
        {"repeats 4096 bytes back (out of reach)",
         [] { Bytes r = random_bytes(4096, 12); return concat({r, r}); }()},
    };
}

// The parameter is an index, not the case itself, so a test's identity is a small number and not a
// large byte array.
class LzariRoundTrip : public testing::TestWithParam<size_t> {};

TEST_P(LzariRoundTrip, DecodesToTheSameBytesAndStopsAtTheStreamEnd)
{
    // This must be a copy: the vector returned by round_trip_cases is gone at the end of the
    // statement.
    const RoundTripCase c = round_trip_cases()[GetParam()];
    SCOPED_TRACE(c.name);
    Bytes stream = lzari_encode(c.data.data(), c.data.size());
    // Stops the test here on a short stream, because the next lines read bytes 0 to 3.
    ASSERT_GE(stream.size(), 4u);
    // The size is stored low byte first: 400000 is 0x00061A80, so the bytes are 80 1A 06 00. Each
    // byte is widened before its shift so that a high top byte cannot run into the sign bit of an
    // int.
    uint32_t size_field = uint32_t(stream[0]) | uint32_t(stream[1]) << 8 | uint32_t(stream[2]) << 16 |
                          uint32_t(stream[3]) << 24;
    EXPECT_EQ(size_field, c.data.size());

    // Starts at 99 so that the zero expected below shows the decoder really wrote it.
    uint32_t out_size = 0, past_end = 99;
    size_t consumed = 0;
    Buffer out(lzari_decode_memory(stream.data(), stream.size(), &out_size, &past_end, &consumed));
    ASSERT_TRUE(out);
    ASSERT_EQ(out_size, c.data.size());
    EXPECT_EQ(Bytes(out.get(), out.get() + out_size), c.data);
    // The decoder's look-ahead never needs a byte after the stream, so a stream
    // may end right at the end of a file.
    EXPECT_EQ(past_end, 0u);
    // Exact consumption is what lets a caller find a following stream directly behind this one.
    EXPECT_EQ(consumed, stream.size());
}

// Range leaves out its upper end, so the 11 cases get the indices 0 to 10, and a new table row is
// picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, LzariRoundTrip, testing::Range(size_t(0), round_trip_cases().size()));

TEST(LzariEncode, EmptyInputIsJustASizeOfZeroThatDecodesToNothing)
{
    Bytes stream = lzari_encode(nullptr, 0);
    EXPECT_EQ(stream, (Bytes{0, 0, 0, 0}));
    // Starts nonzero to show that the size is set even when the result is null.
    uint32_t out_size = 5;
    EXPECT_EQ(lzari_decode_memory(stream.data(), stream.size(), &out_size), nullptr);
    EXPECT_EQ(out_size, 0u);
}

TEST(LzariEncode, LeadingBlanksAreCopiedFromTheRingsInitialBlanks)
{
    // 60 blanks are one match into the blanks the ring starts with: a handful
    // of bytes, where 60 literals would take dozens.
    Bytes blanks(60, ' ');
    Bytes stream = lzari_encode(blanks.data(), blanks.size());
    // The limit includes the 4 bytes of the size field, which leaves at most 8 for the coded data.
    EXPECT_LE(stream.size(), 12u);
}

TEST(LzariEncode, CompressesRepetitiveDataAndIsDeterministic)
{
    Bytes text = text_like(200000, 21);
    // Encoding twice in one process would reveal state carried over from the first call to the
    // second.
    Bytes a = lzari_encode(text.data(), text.size());
    Bytes b = lzari_encode(text.data(), text.size());
    EXPECT_EQ(a, b);
    EXPECT_LT(a.size(), text.size() / 3);
}

TEST(LzariFile, TwoStreamsInOneFileDecodeOneAfterTheOther)
{
    Bytes first = text_like(30000, 31);
    Bytes second = picture_file(64, 64, 32, false);
    Bytes s1 = lzari_encode(first.data(), first.size());
    Bytes s2 = lzari_encode(second.data(), second.size());

    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    std::fwrite(s1.data(), 1, s1.size(), f);
    std::fwrite(s2.data(), 1, s2.size(), f);
    // Moves back to the start, and is also required by C between writing to a stream and reading
    // from it.
    std::rewind(f);

    uint32_t size1 = 0, size2 = 0, past1 = 9, past2 = 9;
    Buffer out1(lzari_decode(f, &size1, &past1));
    // The position must be the exact end of the first stream. One byte read too far would make the
    // next decode start inside the second stream's size field.
    EXPECT_EQ(std::ftell(f), long(s1.size()));
    Buffer out2(lzari_decode(f, &size2, &past2));
    EXPECT_EQ(std::ftell(f), long(s1.size() + s2.size()));
    // Closed before the ASSERT lines, which return at once on failure and would leave the file
    // open.
    std::fclose(f);

    ASSERT_TRUE(out1);
    ASSERT_TRUE(out2);
    EXPECT_EQ(Bytes(out1.get(), out1.get() + size1), first);
    EXPECT_EQ(Bytes(out2.get(), out2.get() + size2), second);
    EXPECT_EQ(past1, 0u);
    EXPECT_EQ(past2, 0u);  // the second stream ends at the end of the file

    // Decoded alone, the second stream gives the same bytes.
    uint32_t alone_size = 0;
    Buffer alone(lzari_decode_memory(s2.data(), s2.size(), &alone_size));
    ASSERT_TRUE(alone);
    EXPECT_EQ(Bytes(alone.get(), alone.get() + alone_size), second);
}

}  // namespace
