// Rendering modules and writing the result as WAV.
#include "xm_fixtures.h"

#include "audio/module_load.h"
#include "audio/module_render.h"
#include "audio/wav_write.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace xm_fixtures;

namespace {

// Puts the lowest byte in the lowest bits, so the result is the same on a host of either byte
// order. The caller must make sure that o + 3 lies inside the vector; nothing checks it here.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t o)
{
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}

}  // namespace

TEST(ModuleRender, PlaysTheSongOnceAtTheRate)
{
    XmModule m = one_pattern_module(40, sine_sample(4000, 32));
    m.patterns[0].at(0, 0, 2) = {xm_note(4, 0), 1, 0, 0, 0};
    for (int rate : {44100, 22050}) {
        SCOPED_TRACE(rate);
        // The result is interleaved stereo, so size / 2 counts frames: 40 rows of 0.12 s make 4.8
        // s, or 211680 frames at 44100.
        const std::vector<float> v = render(m, rate);
        // libopenmpt lets the last row ring out a little past the song's length.
        EXPECT_GE(double(v.size() / 2) / rate, 40 * 0.12 - 0.01);
        EXPECT_LE(double(v.size() / 2) / rate, 40 * 0.12 + 0.25);
        // The third argument caps the length in seconds, and the cut must be exact: 1.5 s at 22050
        // is 33075 frames.
        const std::vector<float> cut = render(m, rate, 1.5);
        EXPECT_EQ(cut.size() / 2, size_t(1.5 * rate));
    }
}

TEST(ModuleRender, RefusesWhatIsNotAModule)
{
    const std::vector<uint8_t> junk(64, 0);
    // The callback flips this flag, which proves that no audio is handed out before the error
    // comes back.
    bool called = false;
    EXPECT_NE(module_render(junk.data(), junk.size(), 44100, 10, [&](const float*, size_t) { called = true; }), "");
    EXPECT_FALSE(called);
    EXPECT_FALSE(module_load_report(junk.data(), junk.size()).loaded);
}

TEST(AudioToInt16, RoundsAndClips)
{
    const float in[] = {0.0f, 1.0f, -1.0f, 1.5f, -2.0f, 0.5f, -0.5f, 1.0f / 32767.0f * 0.4f};
    int16_t out[std::size(in)];
    audio_to_int16(in, std::size(in), out);
    // The scale is 32767 both ways, so -1.0 gives -32767 and only clipping reaches -32768. 0.5
    // becomes 16383.5 and rounds to 16384.
    const int16_t expected[] = {0, 32767, -32767, 32767, -32768, 16384, -16384, 0};
    for (size_t i = 0; i < std::size(in); ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(WavWrite, HeaderDescribesThePcmData)
{
    const int16_t frames[] = {1, -1, 1000, -1000, 32767, -32768};
    const std::vector<uint8_t> b = wav_write(frames, 3, 44100);
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    EXPECT_EQ(u32_at(b, 4), b.size() - 8);
    EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32_at(b, 16), 16u);
    EXPECT_EQ(u32_at(b, 20), 1u | 2u << 16);          // PCM, 2 channels
    EXPECT_EQ(u32_at(b, 24), 44100u);
    // Bytes per second: 4 bytes per frame.
    EXPECT_EQ(u32_at(b, 28), 44100u * 4);
    EXPECT_EQ(u32_at(b, 32), 4u | 16u << 16);         // block align 4, 16 bits
    EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32_at(b, 40), 12u);
    // Byte 8 of the data starts the fifth sample: 32767 is 0x7FFF, stored low byte first, and
    // -32768 is 0x8000.
    EXPECT_EQ(b[44 + 8], 0xFF);
    EXPECT_EQ(b[44 + 9], 0x7F);
    EXPECT_EQ(b[44 + 10], 0x00);
    EXPECT_EQ(b[44 + 11], 0x80);
}
