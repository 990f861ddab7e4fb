// The two modules as heard: loudness, headroom, no dropouts, and no part
// that starts on a dead stop.
#include "music_fixtures.h"

#include "audio/loudness.h"
#include "audio/module_render.h"
#include "audio/show_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// These tests render the music modules to samples and judge the sound by meter readings instead of
// by their notes. listen resolves the part times, then feeds the render block by block into one
// meter, so no whole waveform is kept. heard caches both results for the process, and the tests
// share them without change. Each test first asserts that the module was composed and rendered,
// since the readings mean nothing otherwise.
constexpr int RATE = 44100;
constexpr double TARGET_LUFS = -16.0, LUFS_TOLERANCE = 2.0;
constexpr double PEAK_LIMIT_DBFS = -1.0;
constexpr double LONGEST_SILENCE_S = 2.0;
constexpr double DEAD_RMS_DBFS = -50.0;

struct Heard {
    AudioLevels levels;
    LevelMeter meter;
    ShowTimes times;
    std::string error;
};

// Renders the module up to the end of its last part: what the show plays of it.
Heard listen(const ShowModule& show, const std::vector<uint8_t>& file)
{
    Heard h;
    h.error = show_times(show, file.data(), file.size(), h.times);
    // Without part times there is no end to render to, so the meter is never started and levels
    // keep their defaults.
    if (!h.error.empty())
        return h;
    double end = h.times.parts.back().end_s;
    // A negative end means no time was found for it; the render then runs to the end of the whole
    // timeline.
    if (end < 0)
        end = h.times.timeline.duration_s;
    level_meter_start(h.meter, RATE);
    h.error = module_render(file.data(), file.size(), RATE, end,
                            [&](const float* p, size_t n) { level_meter_add(h.meter, p, n); });
    h.levels = level_meter_result(h.meter);
    return h;
}

const Heard& heard(int which)
{
    // Both modules are rendered on the first call, whichever index is asked for, and kept until
    // the program ends.
    static const Heard modules[2] = {listen(show_module_fandor(), composed_modules().fandor_file),
                                     listen(show_module_fandor2(), composed_modules().fandor2_file)};
    return modules[which];
}

void check_levels(const char* name, const Heard& h)
{
    SCOPED_TRACE(name);
    ASSERT_EQ(h.error, "");
    const AudioLevels& l = h.levels;
    char summary[200];
    std::snprintf(summary, sizeof summary, "%.1f s heard: %.2f LUFS, peak %.2f dBFS, longest silence %.2f s at %.2f s",
                  l.duration_s, l.integrated_lufs, l.peak_dbfs, l.longest_silence_s, l.longest_silence_start_s);
    // With these constants a loudness from -18 to -14 LUFS passes.
    EXPECT_NEAR(l.integrated_lufs, TARGET_LUFS, LUFS_TOLERANCE) << summary;
    EXPECT_LT(l.peak_dbfs, PEAK_LIMIT_DBFS) << summary;
    EXPECT_LE(l.longest_silence_s, LONGEST_SILENCE_S) << summary;
}

}  // namespace

TEST(MusicLevels, FirstModule)
{
    ASSERT_FALSE(composed_modules().fandor_file.empty()) << composed_modules().fandor_check;
    check_levels("fandor.xm", heard(0));
}

TEST(MusicLevels, Finale)
{
    ASSERT_FALSE(composed_modules().fandor2_file.empty()) << composed_modules().fandor2_check;
    check_levels("fandor2.xm", heard(1));
}

TEST(MusicLevels, NoPartStartsOnADeadStop)
{
    ASSERT_FALSE(composed_modules().fandor_file.empty()) << composed_modules().fandor_check;
    const Heard& h = heard(0);
    ASSERT_EQ(h.error, "");
    // Part 0 is skipped: only the joins between parts are measured, where sound should carry over.
    for (size_t i = 1; i < h.times.parts.size(); ++i) {
        const PartTime& p = h.times.parts[i];
        SCOPED_TRACE(p.name);
        ASSERT_GE(p.start_s, 0);
        const double quietest = level_meter_min_rms_around(h.meter, p.start_s);
        EXPECT_GT(quietest, DEAD_RMS_DBFS) << "the quietest 100 ms around " << p.start_s << " s reads " << quietest
                                           << " dBFS RMS";
    }
}
