// Levels of rendered stereo audio: integrated loudness (ITU-R BS.1770-4,
// K-weighted, gated), sample peak, digital silence, and short-window RMS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One second-order section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

struct BiquadState {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// The two K-weighting stages at a sample rate, made from their analog
// prototypes (a high shelf of about +4 dB above 1.5 kHz, then a high-pass
// at about 38 Hz); at 48 kHz they are the published coefficients.
Biquad k_weighting_shelf(double rate);
Biquad k_weighting_highpass(double rate);

inline double biquad_step(const Biquad& f, BiquadState& s, double x)
{
    const double y = f.b0 * x + f.b1 * s.x1 + f.b2 * s.x2 - f.a1 * s.y1 - f.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// Measures audio handed to it block by block (interleaved stereo floats,
// full scale 1.0). Keeps a few numbers per 10 ms, never the audio.
struct LevelMeter {
    int rate = 44100;
    float silence_threshold = 1e-4f;   // |sample| below this on both channels is digital silence
    Biquad shelf, highpass;
    BiquadState state[2][2];           // [channel][stage]
    size_t step_frames = 0;            // 100 ms: the gating blocks' hop
    std::vector<double> step_energy;   // K-weighted L^2 + R^2 summed per 100 ms
    double step_sum = 0;
    size_t step_fill = 0;
    size_t slice_frames = 0;           // 10 ms
    std::vector<double> slice_energy;  // plain (L^2 + R^2) / 2 averaged per 10 ms
    double slice_sum = 0;
    size_t slice_fill = 0;
    double peak = 0;
    size_t frames = 0;
    size_t silent_run = 0, longest_silent_run = 0, longest_silent_end = 0;
};

struct AudioLevels {
    double duration_s = 0;
    double integrated_lufs = 0;        // -infinity when every block is below the absolute gate
    double peak_dbfs = 0;              // largest |sample|, -infinity for all zeros
    double longest_silence_s = 0;
    double longest_silence_start_s = 0;
};

void level_meter_start(LevelMeter& meter, int rate);
void level_meter_add(LevelMeter& meter, const float* stereo, size_t frames);
AudioLevels level_meter_result(const LevelMeter& meter);
// RMS in dBFS of the audio between the two times (whole 10 ms slices; a
// full-scale sine reads -3.01). -infinity for silence or an empty range.
double level_meter_rms_dbfs(const LevelMeter& meter, double from_s, double to_s);
// The quietest of the 100 ms windows that cover time - 0.2 s .. time + 0.2 s:
// low when the sound stops dead around that moment.
double level_meter_min_rms_around(const LevelMeter& meter, double time_s);

// Integrated loudness of the whole signal in LUFS (the gating of BS.1770-4).
double integrated_loudness(const float* stereo, size_t frames, int rate);
// The same from the K-weighted energies of consecutive 100 ms steps
// (sum of both channels' squares over each step of step_frames frames).
double gated_loudness(const std::vector<double>& step_energy, size_t step_frames);
