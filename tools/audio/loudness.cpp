/*
 * Measures loudness, peak, silence and short-term level of interleaved stereo audio in a single
 * pass. Samples go through two K-weighting filters into energies of 100 ms steps, while the
 * unfiltered samples feed 10 ms slices, the peak and the silent runs. The results are computed
 * from these sums afterwards, so the audio itself is not kept. A meter has to be started before
 * samples are added or results read, because starting sets the rate, the filters and the step
 * lengths.
 */
#include "audio/loudness.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double ABSOLUTE_GATE_LUFS = -70.0;
constexpr double RELATIVE_GATE_LU = -10.0;
constexpr int STEPS_PER_BLOCK = 4;  // 400 ms blocks overlapping by 75%

double to_db(double power_ratio)
{
    return power_ratio > 0 ? 10.0 * std::log10(power_ratio) : -INFINITY;
}

// Loudness of a block from its mean square summed over channels.
double block_loudness(double mean_square)
{
    return mean_square > 0 ? -0.691 + 10.0 * std::log10(mean_square) : -INFINITY;
}

}  // namespace

// The gain is 1 at zero frequency and rises to vh, about 1.58 or 4 dB, at the top. The rate has to
// be more than twice f0 for the tangent to stay positive.
Biquad k_weighting_shelf(double rate)
{
    // Analog prototype of the shelving stage: gain, centre and Q.
    const double gain_db = 3.999843853973347;
    const double f0 = 1681.974450955533;
    const double q = 0.7071752369554196;
    const double k = std::tan(PI * f0 / rate);
    const double vh = std::pow(10.0, gain_db / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2.0 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

Biquad k_weighting_highpass(double rate)
{
    const double f0 = 38.13547087602444;
    const double q = 0.5003270373238773;
    const double k = std::tan(PI * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    Biquad f;
    // These three sum to zero, which removes any constant offset. They are not divided by a0, so
    // the gain at the top is a0, about 1.005 at 48000 Hz.
    f.b0 = 1.0;
    f.b1 = -2.0;
    f.b2 = 1.0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

void level_meter_start(LevelMeter& m, int rate)
{
    // The threshold is the caller's setting and survives the reset; everything else starts afresh.
    const float threshold = m.silence_threshold;
    m = LevelMeter{};
    m.silence_threshold = threshold;
    m.rate = rate;
    m.shelf = k_weighting_shelf(rate);
    m.highpass = k_weighting_highpass(rate);
    m.step_frames = size_t(std::lround(rate * 0.1));
    m.slice_frames = size_t(std::lround(rate * 0.01));
}

// Audio may come in pieces of any length, since filter states and part-filled sums carry over. A
// step or slice still unfilled at the end is not counted.
void level_meter_add(LevelMeter& m, const float* stereo, size_t frames)
{
    for (size_t i = 0; i < frames; ++i) {
        const double l = stereo[2 * i], r = stereo[2 * i + 1];
        const double kl = biquad_step(m.highpass, m.state[0][1], biquad_step(m.shelf, m.state[0][0], l));
        const double kr = biquad_step(m.highpass, m.state[1][1], biquad_step(m.shelf, m.state[1][0], r));
        m.step_sum += kl * kl + kr * kr;
        if (++m.step_fill == m.step_frames) {
            m.step_energy.push_back(m.step_sum);
            m.step_sum = 0;
            m.step_fill = 0;
        }
        m.slice_sum += (l * l + r * r) * 0.5;
        if (++m.slice_fill == m.slice_frames) {
            m.slice_energy.push_back(m.slice_sum / double(m.slice_frames));
            m.slice_sum = 0;
            m.slice_fill = 0;
        }
        const double a = std::max(std::fabs(l), std::fabs(r));
        m.peak = std::max(m.peak, a);
        if (a < m.silence_threshold) {
            if (++m.silent_run > m.longest_silent_run) {
                m.longest_silent_run = m.silent_run;
                // The end is exclusive, and frames has not yet counted this sample, hence the 1.
                // Of two equally long runs the earlier is kept.
                m.longest_silent_end = m.frames + 1;
            }
        } else {
            m.silent_run = 0;
        }
        ++m.frames;
    }
}

AudioLevels level_meter_result(const LevelMeter& m)
{
    AudioLevels r;
    r.duration_s = double(m.frames) / m.rate;
    r.integrated_lufs = gated_loudness(m.step_energy, m.step_frames);
    r.peak_dbfs = m.peak > 0 ? 20.0 * std::log10(m.peak) : -INFINITY;
    r.longest_silence_s = double(m.longest_silent_run) / m.rate;
    r.longest_silence_start_s = double(m.longest_silent_end - m.longest_silent_run) / m.rate;
    return r;
}

// Blocks start at each step, so 6 steps give 3 blocks. Fewer than 4 steps give minus infinity.
double gated_loudness(const std::vector<double>& step_energy, size_t step_frames)
{
    if (step_energy.size() < size_t(STEPS_PER_BLOCK) || step_frames == 0)
        return -INFINITY;
    const double block_frames = double(step_frames) * STEPS_PER_BLOCK;
    std::vector<double> mean_squares;
    for (size_t i = 0; i + STEPS_PER_BLOCK <= step_energy.size(); ++i) {
        double sum = 0;
        for (int k = 0; k < STEPS_PER_BLOCK; ++k)
            sum += step_energy[i + size_t(k)];
        mean_squares.push_back(sum / block_frames);
    }
    // Averages energies, not decibels, over the blocks louder than the gate.
    auto gated_mean = [&](double gate_lufs, double& mean) {
        double sum = 0;
        size_t count = 0;
        for (double z : mean_squares)
            if (block_loudness(z) > gate_lufs) {
                sum += z;
                ++count;
            }
        mean = count ? sum / double(count) : 0;
        return count;
    };
    double mean = 0;
    if (gated_mean(ABSOLUTE_GATE_LUFS, mean) == 0)
        return -INFINITY;
    const double relative_gate = block_loudness(mean) + RELATIVE_GATE_LU;
    // For quiet audio the relative gate can fall below the absolute one: a mean of -65 gives -75,
    // and -70 then still holds.
    if (gated_mean(std::max(relative_gate, ABSOLUTE_GATE_LUFS), mean) == 0)
        return -INFINITY;
    return block_loudness(mean);
}

// Times are rounded to whole slices and clamped to the recording, so 0.1 to 0.2 s covers slices 10
// to 19.
double level_meter_rms_dbfs(const LevelMeter& m, double from_s, double to_s)
{
    const double slice_s = double(m.slice_frames) / m.rate;
    const long first = std::max(0L, std::lround(from_s / slice_s));
    const long last = std::min(long(m.slice_energy.size()), std::lround(to_s / slice_s));
    if (last <= first)
        return -INFINITY;
    double sum = 0;
    for (long i = first; i < last; ++i)
        sum += m.slice_energy[size_t(i)];
    return to_db(sum / double(last - first));
}

// Tries four windows of 100 ms; for 1.0 s they start at 0.8, 0.9, 1.0 and 1.1. Windows reaching
// outside the recording are skipped, and plus infinity means that none fitted.
double level_meter_min_rms_around(const LevelMeter& m, double time_s)
{
    double quietest = INFINITY;
    for (int k = -2; k < 2; ++k) {
        const double from = time_s + 0.1 * k;
        if (from < 0 || from + 0.1 > double(m.frames) / m.rate)
            continue;
        quietest = std::min(quietest, level_meter_rms_dbfs(m, from, from + 0.1));
    }
    return quietest;
}

double integrated_loudness(const float* stereo, size_t frames, int rate)
{
    LevelMeter m;
    level_meter_start(m, rate);
    level_meter_add(m, stereo, frames);
    return level_meter_result(m).integrated_lufs;
}
