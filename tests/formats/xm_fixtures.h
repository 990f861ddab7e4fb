// Small modules made in code for the XM and audio tests.
#pragma once

#include "audio/module_render.h"
#include "formats/xm.h"

#include <cmath>
#include <vector>

namespace xm_fixtures {

// A sine of the given period (in samples), amplitude 0..1, n samples.
inline XmSample sine_sample(size_t n, double period, double amplitude = 0.8)
{
    XmSample s;
    s.name = "sine";
    s.data.resize(n);
    for (size_t i = 0; i < n; ++i)
        s.data[i] = int16_t(std::lround(32767.0 * amplitude * std::sin(2.0 * M_PI * double(i) / period)));
    return s;
}

// A module of 2 channels, speed 6, BPM 125, one sine instrument and one
// pattern of `rows` rows, with nothing in it.
inline XmModule one_pattern_module(int rows, XmSample sample)
{
    XmModule m;
    m.name = "test";
    m.channels = 2;
    m.tempo = 6;
    m.bpm = 125;
    m.instruments.push_back(xm_single_sample_instrument("sine", std::move(sample)));
    m.patterns.push_back(m.make_pattern(rows));
    m.orders = {0};
    return m;
}

// The whole song rendered at `rate`, interleaved stereo.
inline std::vector<float> render(const XmModule& m, int rate = 44100, double max_seconds = 600)
{
    const std::vector<uint8_t> file = xm_write(m);
    std::vector<float> out;
    module_render(file.data(), file.size(), rate, max_seconds,
                  [&](const float* p, size_t frames) { out.insert(out.end(), p, p + 2 * frames); });
    return out;
}

// Mean square of both channels between two times.
inline double energy(const std::vector<float>& stereo, int rate, double from_s, double to_s)
{
    const size_t a = size_t(std::max(0.0, from_s * rate)), b = std::min(stereo.size() / 2, size_t(to_s * rate));
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(stereo[2 * i]) * stereo[2 * i] + double(stereo[2 * i + 1]) * stereo[2 * i + 1];
    return b > a ? sum / double(2 * (b - a)) : 0;
}

// Seconds to the first sample above threshold, or negative.
inline double onset(const std::vector<float>& stereo, int rate, float threshold = 0.01f)
{
    for (size_t i = 0; i < stereo.size(); ++i)
        if (std::fabs(stereo[i]) > threshold)
            return double(i / 2) / rate;
    return -1;
}

}  // namespace xm_fixtures
