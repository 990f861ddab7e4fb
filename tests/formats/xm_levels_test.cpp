// The loudness meter on signals whose loudness is known.
#include "audio/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Interleaved stereo sine; amplitude per channel (0 silences a channel).
std::vector<float> sine(int rate, double seconds, double hz, double left, double right)
{
    // Counts frames, each holding a left and a right value, hence the doubled vector size below. A
    // fraction of a frame is dropped.
    const size_t n = size_t(seconds * rate);
    std::vector<float> v(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const double s = std::sin(2.0 * M_PI * hz * double(i) / rate);
        v[2 * i] = float(left * s);
        v[2 * i + 1] = float(right * s);
    }
    return v;
}

// Turns decibels into a linear amplitude: 0 gives 1, -20 gives 0.1 and -40 gives 0.01.
double dbfs(double db) { return std::pow(10.0, db / 20.0); }

void append(std::vector<float>& a, const std::vector<float>& b) { a.insert(a.end(), b.begin(), b.end()); }

}  // namespace

TEST(Loudness, KWeightingAt48kIsThePublishedFilter)
{
    // The standard lists its coefficients for 48 kHz only, so this is the rate at which the
    // computed filters can be compared with printed figures.
    const Biquad s = k_weighting_shelf(48000), h = k_weighting_highpass(48000);
    EXPECT_NEAR(s.b0, 1.53512485958697, 1e-8);
    EXPECT_NEAR(s.b1, -2.69169618940638, 1e-8);
    EXPECT_NEAR(s.b2, 1.19839281085285, 1e-8);
    EXPECT_NEAR(s.a1, -1.69065929318241, 1e-8);
    EXPECT_NEAR(s.a2, 0.73248077421585, 1e-8);
    EXPECT_EQ(h.b0, 1.0);
    EXPECT_EQ(h.b1, -2.0);
    EXPECT_EQ(h.b2, 1.0);
    EXPECT_NEAR(h.a1, -1.99004745483398, 1e-8);
    EXPECT_NEAR(h.a2, 0.99007225036621, 1e-8);
}

struct SineCase {
    const char* what;
    int rate;
    double hz, left_db, right_db;   // below -200: that channel silent
    double lufs;
};

TEST(Loudness, SinesReadTheirReferenceLoudness)
{
    // A full-scale sine has a mean square of 0.5, or -3.01 dB, and near 1 kHz the weighting gain
    // cancels the formula's -0.691 offset, so one channel reads -3.01. Two equal channels double
    // the power and win back those 3.01 dB, which is why -20 dBFS on both reads -20.
    const SineCase cases[] = {
        {"1 kHz 0 dBFS, left only, 48 kHz", 48000, 1000, 0, -999, -3.01},
        {"1 kHz 0 dBFS, left only, 44.1 kHz", 44100, 1000, 0, -999, -3.01},
        {"1 kHz 0 dBFS, right only", 44100, 1000, -999, 0, -3.01},
        {"997 Hz -20 dBFS, both channels", 44100, 997, -20, -20, -20.0},
        {"997 Hz -20 dBFS, both channels, 48 kHz", 48000, 997, -20, -20, -20.0},
        {"1 kHz -23 dBFS, both", 44100, 1000, -23, -23, -23.0},
    };
    for (const SineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The -999 entries become a true zero amplitude, not merely a very small one.
        const double l = c.left_db < -200 ? 0 : dbfs(c.left_db), r = c.right_db < -200 ? 0 : dbfs(c.right_db);
        const std::vector<float> v = sine(c.rate, 5.0, c.hz, l, r);
        // The length is passed in frames, so the number of floats is halved.
        EXPECT_NEAR(integrated_loudness(v.data(), v.size() / 2, c.rate), c.lufs, 0.1);
    }
}

namespace {

// Gain in dB of a biquad at a frequency.
double gain_db(const Biquad& f, double hz, double rate)
{
    // Angle advanced per sample at this frequency, in radians.
    const double w = 2 * M_PI * hz / rate;
    // Squared magnitude of c0 + c1/z + c2/z^2 on the unit circle at angle w. Used for both the
    // numerator and the denominator of the filter.
    auto mag2 = [w](double c0, double c1, double c2) {
        const double re = c0 + c1 * std::cos(w) + c2 * std::cos(2 * w);
        const double im = -c1 * std::sin(w) - c2 * std::sin(2 * w);
        return re * re + im * im;
    };
    // The factor is 10 and not 20 because the values are already squared. The leading 1 stands for
    // a0, to which the other coefficients are scaled.
    return 10 * std::log10(mag2(f.b0, f.b1, f.b2) / mag2(1, f.a1, f.a2));
}

}  // namespace

TEST(Loudness, HighAndLowTonesFollowTheWeightingCurve)
{
    const int rate = 44100;
    const Biquad s = k_weighting_shelf(rate), h = k_weighting_highpass(rate);
    // About +4 dB at the top, a steep fall below 38 Hz.
    EXPECT_NEAR(gain_db(s, 10000, rate) + gain_db(h, 10000, rate), 4.0, 0.2);
    EXPECT_LT(gain_db(s, 25, rate) + gain_db(h, 25, rate), -9.0);
    for (double hz : {25.0, 60.0, 200.0, 3000.0, 10000.0, 16000.0}) {
        SCOPED_TRACE(hz);
        const std::vector<float> v = sine(rate, 5.0, hz, dbfs(-20), dbfs(-20));
        // The two filters run in series, so their gains add in dB. The -20 needs no sine
        // correction, since the second channel makes up for the 3.01 dB between peak and RMS.
        const double expected = -0.691 - 20 + gain_db(s, hz, rate) + gain_db(h, hz, rate);
        EXPECT_NEAR(integrated_loudness(v.data(), v.size() / 2, rate), expected, 0.05);
    }
}

TEST(Loudness, SilenceIsGatedAway)
{
    const int rate = 44100;
    // Long enough that the few blocks straddling the edges weigh little.
    std::vector<float> tone = sine(rate, 20.0, 997, dbfs(-18), dbfs(-18));
    const double alone = integrated_loudness(tone.data(), tone.size() / 2, rate);
    std::vector<float> with_silence(size_t(20 * rate) * 2, 0.0f);
    append(with_silence, tone);
    with_silence.resize(with_silence.size() + size_t(10 * rate) * 2, 0.0f);
    // Without gating, 20 seconds of tone in 50 seconds of signal would read about 4 dB lower, far
    // outside the tolerance.
    EXPECT_NEAR(integrated_loudness(with_silence.data(), with_silence.size() / 2, rate), alone, 0.1);
    EXPECT_NEAR(alone, -18.0, 0.1);
}

TEST(Loudness, QuietPassagesBelowTheRelativeGateDoNotCount)
{
    const int rate = 44100;
    std::vector<float> v = sine(rate, 10.0, 997, dbfs(-14), dbfs(-14));
    append(v, sine(rate, 30.0, 997, dbfs(-40), dbfs(-40)));  // above -70, but 26 LU down
    // The average of all blocks is about -20, which puts the relative gate 10 below it at about
    // -30. The -40 passage falls under that and drops out.
    EXPECT_NEAR(integrated_loudness(v.data(), v.size() / 2, rate), -14.0, 0.15);
    // Within 10 LU the quieter passage does count.
    std::vector<float> w = sine(rate, 10.0, 997, dbfs(-14), dbfs(-14));
    append(w, sine(rate, 10.0, 997, dbfs(-20), dbfs(-20)));
    // Equal lengths at -14 and -20 average in power to about -16, and the gate near -26 removes
    // neither. The bounds below leave room on both sides.
    const double both = integrated_loudness(w.data(), w.size() / 2, rate);
    EXPECT_LT(both, -15.0);
    EXPECT_GT(both, -17.5);
}

TEST(Loudness, AllSilenceOrTooShortHasNoLoudness)
{
    const std::vector<float> zeros(44100 * 2 * 3, 0.0f);
    EXPECT_TRUE(std::isinf(integrated_loudness(zeros.data(), zeros.size() / 2, 44100)));
    // Loudness is measured in blocks of 0.4 seconds, so 0.3 seconds does not fill even one.
    const std::vector<float> blip = sine(44100, 0.3, 1000, 1, 1);
    EXPECT_TRUE(std::isinf(integrated_loudness(blip.data(), blip.size() / 2, 44100)));
}

TEST(LevelMeter, PeakSilenceAndDeadStops)
{
    const int rate = 44100;
    // The signal is built in order: tone from 0 to 3 s, silence to 4.5, tone to 6.5, a faint
    // stretch to 7.3 and tone to 8.3. The times in the checks below refer to this layout.
    std::vector<float> v = sine(rate, 3.0, 440, 0.5, 0.25);
    // Negative and on the right, so the peak is found only if the meter takes absolute values and
    // looks at both channels.
    v[2 * 1000 + 1] = -0.7f;  // one louder sample on the right
    v.resize(v.size() + size_t(1.5 * rate) * 2, 0.0f);
    append(v, sine(rate, 2.0, 440, 0.5, 0.5));
    std::vector<float> faint(size_t(0.8 * rate) * 2, 5e-5f);  // below the silence threshold
    append(v, faint);
    append(v, sine(rate, 1.0, 440, 0.5, 0.5));

    LevelMeter m;
    level_meter_start(m, rate);
    // Fed in uneven pieces, as a renderer would.
    for (size_t at = 0; at < v.size() / 2;) {
        // Piece sizes vary between 1 and 5000 frames, starting 1, 8, 64, so the results must not
        // depend on where the pieces are cut. The size is at least 1, so the loop ends, and the
        // minimum trims the last piece.
        const size_t n = std::min<size_t>(v.size() / 2 - at, 1 + (at * 7) % 5000);
        level_meter_add(m, v.data() + 2 * at, n);
        at += n;
    }
    const AudioLevels r = level_meter_result(m);
    EXPECT_NEAR(r.duration_s, 3.0 + 1.5 + 2.0 + 0.8 + 1.0, 1e-4);
    EXPECT_NEAR(r.peak_dbfs, 20 * std::log10(0.7), 1e-4);
    // The exact silence of 1.5 s must win over the faint stretch of 0.8 s.
    EXPECT_NEAR(r.longest_silence_s, 1.5, 0.002);
    EXPECT_NEAR(r.longest_silence_start_s, 3.0, 0.002);
    // RMS of a sine at 0.5 on both channels: -9.03 dBFS.
    EXPECT_NEAR(level_meter_rms_dbfs(m, 5.0, 6.0), 20 * std::log10(0.5) - 3.01, 0.05);
    // This window lies wholly inside the silence, where the RMS is zero and its logarithm
    // infinite.
    EXPECT_TRUE(std::isinf(level_meter_rms_dbfs(m, 3.2, 4.3)));
    EXPECT_LT(level_meter_min_rms_around(m, 3.0), -100);        // the sound stops dead here
    EXPECT_GT(level_meter_min_rms_around(m, 5.5), -10);         // and runs on here
    // A constant 5e-5 is about -86 dBFS: under this limit, yet not digital zero.
    EXPECT_LT(level_meter_min_rms_around(m, 6.5 + 0.4), -80);   // the faint stretch
}
