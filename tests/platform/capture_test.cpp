// The capture writer, read back through FFmpeg's decoders: streams, frame
// count and rate, duration, the pictures and the sound.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/media_read.h"
#include "common/scratch_dir.h"
#include "platform/capture.h"

namespace {

constexpr int kW = 64, kH = 48, kRate = 44100;

// A picture that changes with the frame: bars whose colours move.
std::vector<uint32_t> test_picture(int frame)
{
    std::vector<uint32_t> p(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t r = uint32_t((x * 4 + frame * 8) & 255), g = uint32_t((y * 5) & 255),
                           b = uint32_t(((x / 8) & 1) ? 230 : 20);
            p[size_t(y) * kW + x] = (r << 16) | (g << 8) | b;
        }
    return p;
}

int16_t tone(uint64_t i)
{
    return int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / kRate)));
}

// Writes frames pictures and their share of a 440 Hz tone, as the show does.
// Left open (and returned in open_file) when close is false.
void write_capture(const CaptureSettings& s, int frames, bool close = true, CaptureFile** open_file = nullptr)
{
    std::string error;
    CaptureFile* file = capture_open(s, kW, kH, error);
    ASSERT_NE(file, nullptr) << error;
    if (open_file)
        *open_file = file;
    for (int k = 0; k < frames; ++k) {
        ASSERT_TRUE(capture_video(file, test_picture(k).data()));
        const uint64_t a = capture_first_sample(uint64_t(k), kRate, s.fps_num, s.fps_den);
        const uint64_t b = capture_first_sample(uint64_t(k) + 1, kRate, s.fps_num, s.fps_den);
        std::vector<int16_t> samples;
        for (uint64_t i = a; i < b; ++i) {
            samples.push_back(tone(i));
            samples.push_back(tone(i));
        }
        ASSERT_TRUE(capture_audio(file, samples.data(), int(b - a)));
    }
    if (close) {
        ASSERT_TRUE(capture_close(file, error)) << error;
    }
}

TEST(Capture, LosslessMatroskaGivesBackEveryPictureAndSample)
{
    ScratchDir dir;
    CaptureSettings s;
    s.path = dir.path + "/x.mkv";
    s.fps_num = 30;
    write_capture(s, 45);
    const MediaReadBack r = read_media(s.path);
    EXPECT_EQ(r.frames, 45);
    EXPECT_EQ(r.rate.num * 1, 30 * r.rate.den);
    EXPECT_NEAR(r.duration_s, 1.5, 0.05);
    ASSERT_EQ(r.pictures.size(), 45u);
    const std::vector<uint32_t> expected = test_picture(17);
    EXPECT_EQ(std::memcmp(r.pictures[17].data(), expected.data(), expected.size() * 4), 0);
    ASSERT_GE(r.left.size(), size_t(kRate * 3 / 2));
    for (size_t i = 0; i < size_t(kRate * 3 / 2); i += 97)
        ASSERT_NEAR(r.left[i], tone(i) / 32768.0f, 1e-6f) << i;
}

TEST(Capture, Mp4AtAFractionalRateScaledUp)
{
    ScratchDir dir;
    CaptureSettings s;
    s.path = dir.path + "/x.mp4";
    s.fps_num = 60000;
    s.fps_den = 1001;
    s.scale = 2;
    write_capture(s, 60);
    const MediaReadBack r = read_media(s.path);
    EXPECT_EQ(r.frames, 60);
    EXPECT_EQ(r.width, kW * 2);
    EXPECT_EQ(r.height, kH * 2);
    EXPECT_EQ(int64_t(r.rate.num) * 1001, int64_t(r.rate.den) * 60000);
    EXPECT_NEAR(r.duration_s, 60 * 1001 / 60000.0, 0.05);
    // Lossy, so close rather than equal: the mean error of a frame is small.
    const std::vector<uint32_t> expected = test_picture(30);
    double error = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* got = &r.pictures[30][(size_t(y * 2) * r.width + size_t(x * 2)) * 4];
            const uint32_t e = expected[size_t(y) * kW + x];
            error += std::abs(int(got[2]) - int((e >> 16) & 255)) + std::abs(int(got[1]) - int((e >> 8) & 255)) +
                     std::abs(int(got[0]) - int(e & 255));
        }
    EXPECT_LT(error / (kW * kH * 3), 8.0);
    // AAC adds a priming delay; past it the tone's level comes back.
    ASSERT_GT(r.left.size(), size_t(kRate / 2));
    double sum = 0;
    for (size_t i = 4096; i < size_t(kRate / 2); ++i)
        sum += double(r.left[i]) * r.left[i];
    const double rms = std::sqrt(sum / double(kRate / 2 - 4096));
    EXPECT_NEAR(rms, 12000.0 / 32768.0 / std::sqrt(2.0), 0.02);
}

TEST(Capture, AnUnclosedMp4StillPlaysWhatWasWritten)
{
    ScratchDir dir;
    CaptureSettings s;
    s.path = dir.path + "/cut.mp4";
    s.fps_num = 30;
    // Never closed: as if the program were killed. The fragments written so
    // far (one per key frame, every two seconds) still decode.
    CaptureFile* file = nullptr;
    write_capture(s, 150, false, &file);
    const MediaReadBack r = read_media(s.path);
    EXPECT_GE(r.frames, 60);
    std::string error;
    EXPECT_TRUE(capture_close(file, error)) << error;
}

TEST(Capture, FrameRates)
{
    struct Case { const char* text; bool ok; int num, den; } cases[] = {
        {"60", true, 60, 1}, {"60000/1001", true, 60000, 1001}, {"59.94", true, 59940, 1000},
        {"25", true, 25, 1}, {"0", false, 0, 0}, {"1001/60000", false, 0, 0}, {"abc", false, 0, 0},
        {"60/", false, 0, 0}, {"2000", false, 0, 0}, {"", false, 0, 0}};
    for (const Case& c : cases) {
        int num = 0, den = 0;
        EXPECT_EQ(parse_frame_rate(c.text, num, den), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(num, c.num) << c.text;
            EXPECT_EQ(den, c.den) << c.text;
        }
    }
}

TEST(Capture, SamplesPerFrameNeverDrift)
{
    // At 60000/1001 a frame holds 735.735 samples: the shares differ, but
    // after any number of frames the total is the exact floor.
    for (uint64_t k : {0ull, 1ull, 1000ull, 215784ull})
        EXPECT_EQ(capture_first_sample(k, 44100, 60000, 1001), k * 44100 * 1001 / 60000);
    EXPECT_EQ(capture_first_sample(60, 44100, 60, 1), 44100u);
}

TEST(Capture, AnUnwritablePathIsAnError)
{
    CaptureSettings s;
    s.path = "/nonexistent-dir/x.mp4";
    std::string error;
    EXPECT_EQ(capture_open(s, kW, kH, error), nullptr);
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

}  // namespace
