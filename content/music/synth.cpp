// The offline synthesizer behind the modules' instruments.
#include "music/synth.h"

#include <algorithm>
#include <cmath>

namespace {

// Renders sound into float buffers and packs the result as XM sample data. Generators build a
// Wave, filters, curves and effects reshape it, and make_sample or make_looped_sample turns it
// into 16-bit data with tuning and loop fields. No state outlives a call: filter memory, delay
// lines and random generators are locals, so equal arguments give equal results. In-place helpers
// return their argument so that calls chain, while the filters, crossfade, chorus and reverb
// return a new Wave. Order matters for loops, since seamlessness rests on whole cycles,
// filter_loop or crossfade_loop before packing.
constexpr double PI = 3.14159265358979323846;
constexpr double XM_BASE_RATE = 8363.0;
constexpr double C4_HZ = 261.6255653;

// PolyBLEP residual: smooths the step of a naive saw or square over one
// sample on each side of the discontinuity (t is the phase since the step).
double poly_blep(double t, double dt)
{
    // Just after the step the residual rises from -1 to 0, and just before the next one from 0 to
    // 1. A saw minus this passes through 0 at the wrap instead of jumping from 1 to -1. With dt 0
    // neither branch is taken, so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double osc_value(Osc type, double p, double dt)
{
    switch (type) {
    case Osc::Sine:
        return std::sin(2.0 * PI * p);
    case Osc::Saw:
        return 2.0 * p - 1.0 - poly_blep(p, dt);
    case Osc::Square: {
        double v = p < 0.5 ? 1.0 : -1.0;
        v += poly_blep(p, dt);
        // The falling edge sits at p = 0.5, so half a period is added to get the phase since that
        // edge. The sign is opposite to the rising edge at 0.
        v -= poly_blep(std::fmod(p + 0.5, 1.0), dt);
        return v;
    }
    case Osc::Pulse25: {
        double v = p < 0.25 ? 1.0 : -1.0;
        v += poly_blep(p, dt);
        v -= poly_blep(std::fmod(p + 0.75, 1.0), dt);
        // High for a quarter and low for three quarters averages 0.25 - 0.75 = -0.5. After the
        // shift the levels are 1.5 and -0.5, so this shape peaks above 1.
        return v - (-0.5);  // remove the DC of a 25% pulse
    }
    case Osc::Triangle:
        // The triangle has no step, only corners, so it needs no residual.
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    }
    return 0.0;
}

// Two integrator memories carry the filter from sample to sample, so each signal needs its own
// instance, fed in order. Coefficients are worked out afresh on each run, which lets the cutoff
// move without resetting the state.
struct Svf {
    double ic1 = 0.0, ic2 = 0.0;
    double run(double v0, double g, double k, Filter type)
    {
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = v0 - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        if (type == Filter::Low)
            return v2;
        if (type == Filter::Band)
            return v1;
        return v0 - k * v1 - v2;
    }
};

double filter_g(double cutoff, double rate)
{
    // tan goes to infinity at half the sample rate, so the cutoff stops at 0.45 of it, where g is
    // about 6.3.
    const double fc = std::clamp(cutoff, 10.0, rate * 0.45);
    return std::tan(PI * fc / rate);
}

double filter_k(double resonance)
{
    // This is the damping: resonance 0 gives 2, resonance 1 gives 0.05. It stays above zero so
    // that ringing still dies away.
    return 2.0 - 1.95 * std::clamp(resonance, 0.0, 1.0);
}

}  // namespace

Wave osc_cycles(Osc type, int length, double cycles, double phase)
{
    Wave w(size_t(std::max(length, 0)));
    const double dt = cycles / length;
    for (int i = 0; i < length; ++i) {
        // Phase comes from the index rather than a running sum, so rounding does not build up
        // towards the loop point.
        double p = phase + dt * i;
        p -= std::floor(p);
        w[size_t(i)] = float(osc_value(type, p, dt));
    }
    return w;
}

Wave osc_sweep(Osc type, double rate, const std::vector<double>& hz)
{
    Wave w(hz.size());
    double p = 0.0;
    for (size_t i = 0; i < hz.size(); ++i) {
        const double dt = std::clamp(hz[i] / rate, 0.0, 0.5);
        w[i] = float(osc_value(type, p, dt));
        // Phase is accumulated, so a frequency change bends the wave without a jump. The step is
        // limited to half a cycle per sample, and a frequency of 0 holds the phase.
        p += dt;
        p -= std::floor(p);
    }
    return w;
}

Wave detuned_stack(Osc type, int length, int base_cycles, const std::vector<int>& offsets, uint64_t seed)
{
    Random rnd(seed);
    Wave w(static_cast<size_t>(length), 0.0f);
    for (int off : offsets) {
        const Wave v = osc_cycles(type, length, double(base_cycles + off), rnd.uniform());
        // Voices at unrelated phases add in power, hence the square root: four voices get 0.5
        // each.
        add(w, v, 1.0 / std::sqrt(double(offsets.size())));
    }
    return w;
}

Wave white_noise(int length, uint64_t seed)
{
    Random rnd(seed);
    Wave w(static_cast<size_t>(length));
    for (float& v : w)
        v = float(rnd.range(-1.0, 1.0));
    return w;
}

Wave filter(const Wave& in, double rate, Filter type, const std::vector<double>& cutoff, double resonance)
{
    Wave out(in.size());
    Svf f;
    const double k = filter_k(resonance);
    for (size_t i = 0; i < in.size(); ++i) {
        // A curve shorter than the input holds its last value, which is also how the
        // constant-cutoff overload works with a single entry.
        const double c = cutoff.empty() ? 1000.0 : cutoff[std::min(i, cutoff.size() - 1)];
        out[i] = float(f.run(in[i], filter_g(c, rate), k, type));
    }
    return out;
}

Wave filter(const Wave& in, double rate, Filter type, double cutoff, double resonance)
{
    return filter(in, rate, type, std::vector<double>{cutoff}, resonance);
}

Wave filter_loop(const Wave& in, double rate, Filter type, double cutoff, double resonance)
{
    Wave twice = in;
    twice.insert(twice.end(), in.begin(), in.end());
    twice.insert(twice.end(), in.begin(), in.end());
    const Wave f = filter(twice, rate, type, cutoff, resonance);
    // The first two passes let the filter settle from its zero state. Only the third is kept, so
    // its start follows on from its end.
    return Wave(f.end() - long(in.size()), f.end());
}

std::vector<double> exp_curve(int length, double from, double to, double time_constant_samples)
{
    std::vector<double> c(size_t(std::max(length, 0)));
    for (int i = 0; i < length; ++i)
        c[size_t(i)] = to + (from - to) * std::exp(-i / std::max(time_constant_samples, 1e-9));
    return c;
}

std::vector<double> linear_curve(int length, double from, double to)
{
    std::vector<double> c(size_t(std::max(length, 0)));
    for (int i = 0; i < length; ++i)
        c[size_t(i)] = from + (to - from) * i / std::max(length - 1, 1);
    return c;
}

std::vector<double> ad_envelope(int length, int attack, double decay_samples)
{
    std::vector<double> c(size_t(std::max(length, 0)));
    // The peak of 1 falls at index `attack`, and `decay_samples` later the level is about 0.37.
    // With attack 0 the division is never reached.
    for (int i = 0; i < length; ++i)
        c[size_t(i)] = i < attack ? double(i) / attack : std::exp(-(i - attack) / decay_samples);
    return c;
}

Wave& multiply(Wave& w, const std::vector<double>& gain)
{
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = float(w[i] * (i < gain.size() ? gain[i] : (gain.empty() ? 1.0 : gain.back())));
    return w;
}

Wave& scale(Wave& w, double gain)
{
    for (float& v : w)
        v = float(v * gain);
    return w;
}

Wave& add(Wave& w, const Wave& other, double gain, int offset)
{
    // The target grows to fit instead of cutting off the added wave. The offset must not be
    // negative, as it is converted to an unsigned size.
    if (w.size() < other.size() + size_t(offset))
        w.resize(other.size() + size_t(offset), 0.0f);
    for (size_t i = 0; i < other.size(); ++i)
        w[i + size_t(offset)] += float(other[i] * gain);
    return w;
}

Wave& soft_clip(Wave& w, double drive)
{
    // Dividing by tanh(drive) keeps an input of 1 at 1. With drive 2, an input of 0.5 becomes 0.76
    // / 0.96, about 0.79. Drive must not be 0.
    const double norm = std::tanh(drive);
    for (float& v : w)
        v = float(std::tanh(v * drive) / norm);
    return w;
}

Wave& fade_ends(Wave& w, int fade_in, int fade_out)
{
    const int n = int(w.size());
    for (int i = 0; i < fade_in && i < n; ++i)
        w[size_t(i)] = float(w[size_t(i)] * double(i) / fade_in);
    for (int i = 0; i < fade_out && i < n; ++i)
        w[size_t(n - 1 - i)] = float(w[size_t(n - 1 - i)] * double(i) / fade_out);
    return w;
}

Wave& normalize(Wave& w, double peak)
{
    double m = 0.0;
    for (float v : w)
        m = std::max(m, double(std::fabs(v)));
    // Silence has no peak to scale by and is left as it is.
    if (m > 0.0)
        scale(w, peak / m);
    return w;
}

Wave crossfade_loop(const Wave& w, int loop_start, int loop_end, int fade)
{
    // The blend reads the `fade` samples before loop_start, so it cannot be longer than that
    // lead-in or than the loop. With loop 1000..5000 and fade 2000, fade becomes 1000: samples
    // 4000..4999 blend towards 0..999, and the jump back to 1000 continues the same material.
    fade = std::min({fade, loop_start, loop_end - loop_start});
    Wave out(w.begin(), w.begin() + loop_end);
    for (int i = 0; i < fade; ++i) {
        const double t = (i + 0.5) / fade;
        const size_t pos = size_t(loop_end - fade + i);
        const size_t from = size_t(loop_start - fade + i);
        // Equal-power crossfade: the material is mostly uncorrelated noise or detuned voices.
        out[pos] = float(w[pos] * std::cos(t * PI * 0.5) + w[from] * std::sin(t * PI * 0.5));
    }
    return out;
}

Wave chorus(const Wave& in, double rate, double depth_ms, double mix, double lfo_hz)
{
    Wave out = in;
    const double base = 0.012 * rate;
    const double depth = depth_ms * 0.001 * rate;
    for (size_t i = 0; i < in.size(); ++i) {
        double acc = 0.0;
        for (int v = 0; v < 2; ++v) {
            // The delay swings between 12 ms and 12 ms plus depth_ms; the second copy's sweep is
            // shifted by 0.7 of a half turn so the two do not move together.
            const double d = base + depth * (1.0 + std::sin(2.0 * PI * lfo_hz * i / rate + v * PI * 0.7)) * 0.5;
            const double pos = double(i) - d;
            if (pos < 0.0)
                continue;
            const size_t j = size_t(pos);
            const double frac = pos - double(j);
            const double a = in[j];
            const double b = j + 1 < in.size() ? in[j + 1] : 0.0;
            acc += a + (b - a) * frac;
        }
        out[i] = float(in[i] * (1.0 - mix * 0.5) + acc * mix * 0.5);
    }
    return out;
}

Wave reverb(const Wave& in, double rate, double room, double damping, double wet, int tail)
{
    static const int comb_lengths[] = {1557, 1617, 1491, 1422, 1277, 1356};
    static const int allpass_lengths[] = {556, 441, 341};
    const double s = rate / 44100.0;
    const size_t n = in.size() + size_t(tail);
    Wave out(n, 0.0f);
    for (int c : comb_lengths) {
        // Delay lengths are given for 44100 Hz and scaled to keep their time: 1557 becomes 1181 at
        // 33452 Hz.
        std::vector<double> buf(size_t(std::max(1, int(c * s))), 0.0);
        size_t idx = 0;
        double lp = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double x = i < in.size() ? in[i] : 0.0;
            const double y = buf[idx];
            // The low-pass sits inside the feedback path, so high frequencies fade faster with
            // each round trip. `room` is the feedback gain and must stay below 1 for the tail to
            // die out.
            lp = y * (1.0 - damping) + lp * damping;
            buf[idx] = x + lp * room;
            idx = (idx + 1) % buf.size();
            out[i] += float(y);
        }
    }
    // These stages run in series on the summed combs, each reworking the output of the one before,
    // which makes the echoes denser. The dry signal is added only afterwards.
    for (int a : allpass_lengths) {
        std::vector<double> buf(size_t(std::max(1, int(a * s))), 0.0);
        size_t idx = 0;
        for (size_t i = 0; i < n; ++i) {
            const double b = buf[idx];
            const double x = out[i];
            buf[idx] = x + b * 0.5;
            out[i] = float(b - x * 0.5);
            idx = (idx + 1) % buf.size();
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const double dry = i < in.size() ? in[i] : 0.0;
        out[i] = float(dry + out[i] * wet * 0.25);
    }
    return out;
}

void tune_sample(XmSample& s, double rate, double pitch_hz)
{
    // Semitones by which C-4 must be shifted from the base rate. A 440 Hz wave at 33452 Hz gives
    // 24 - 9 = 15; an unpitched one at 16726 Hz gives 12. The nearest whole semitone becomes the
    // relative note, and the remainder goes into finetune in 1/128 steps.
    const double t = pitch_hz > 0.0 ? 12.0 * std::log2(C4_HZ * rate / (XM_BASE_RATE * pitch_hz))
                                    : 12.0 * std::log2(rate / XM_BASE_RATE);
    const double rel = std::floor(t + 0.5);
    s.relative_note = int8_t(rel);
    s.finetune = int8_t(std::clamp(std::lround((t - rel) * 128.0), -128l, 127l));
}

XmSample make_sample(const char* name, Wave w, double rate, double pitch_hz, int volume)
{
    XmSample s;
    s.name = name;
    // The level goes into the data: notes always carry their own volume.
    normalize(w, 0.97 * std::clamp(volume, 1, 64) / 64.0);
    s.data.resize(w.size());
    for (size_t i = 0; i < w.size(); ++i)
        s.data[i] = int16_t(std::lround(std::clamp(double(w[i]), -1.0, 1.0) * 32767.0));
    s.volume = 64;
    tune_sample(s, rate, pitch_hz);
    return s;
}

XmSample make_looped_sample(const char* name, Wave w, double rate, double pitch_hz, int volume, int loop_start)
{
    XmSample s = make_sample(name, std::move(w), rate, pitch_hz, volume);
    s.loop = XmLoop::Forward;
    s.loop_start = uint32_t(loop_start);
    // The length is taken from the converted data, which has one entry per wave sample, so
    // loop_start keeps its meaning and must lie within the wave.
    s.loop_length = uint32_t(s.data.size()) - uint32_t(loop_start);
    return s;
}

XmEnvelope adsr_envelope(int attack, int decay, int sustain, int release)
{
    XmEnvelope e;
    e.enabled = true;
    e.sustain = true;
    const int a = std::max(attack, 0);
    const int d = std::max(decay, 1);
    const int r = std::max(release, 1);
    // Without an attack the envelope starts at full level, avoiding two points on tick 0. Attack
    // 2, decay 10, sustain 40, release 20 gives (0,0), (2,64), (12,40), (32,0) with sustain point
    // 2; attack 0 makes it point 1. The minimum of 1 for decay and release keeps ticks increasing.
    if (a > 0) {
        e.points.push_back({0, 0});
        e.points.push_back({uint16_t(a), 64});
    } else {
        e.points.push_back({0, 64});
    }
    e.points.push_back({uint16_t(a + d), uint16_t(sustain)});
    e.sustain_point = uint8_t(e.points.size() - 1);
    e.points.push_back({uint16_t(a + d + r), 0});
    return e;
}
