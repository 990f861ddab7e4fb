// Rendering a module with libopenmpt, and measuring rendered audio.
#include "audio/loudness.h"
#include "audio/module_render.h"
#include "formats/xm.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Eight channels of looped sines over 16 rows, four notes a row.
std::vector<uint8_t> busy_module()
{
    XmModule m;
    m.channels = 8;
    XmSample s;
    s.data.resize(4096);
    for (size_t i = 0; i < s.data.size(); ++i)
        s.data[i] = int16_t(8000 * std::sin(double(i) * 2 * M_PI / 64));
    s.loop = XmLoop::Forward;
    s.loop_length = 4096;
    m.instruments.push_back(xm_single_sample_instrument("sine", s));
    XmPattern p = m.make_pattern(16);
    for (int row = 0; row < 16; ++row)
        for (int ch = 0; ch < 8; ch += 2)
            p.at(row, ch, 8) = {xm_note(3 + ch / 2, row % 12), 1, 0, 0, 0};
    m.patterns.push_back(p);
    // The one pattern plays 16 times, 256 rows in all.
    m.orders.assign(16, 0);
    return xm_write(m);
}

void BM_ModuleRender(benchmark::State& state)
{
    const std::vector<uint8_t> file = busy_module();
    size_t frames = 0;
    for (auto _ : state) {
        // Reset for each render, so after the loop it holds the length of one render, which the
        // counter multiplies by the iterations.
        frames = 0;
        module_render(file.data(), file.size(), 44100, 600, [&](const float* p, size_t n) {
            benchmark::DoNotOptimize(p);
            frames += n;
        });
    }
    state.counters["audio_s_per_s"] =
        benchmark::Counter(double(frames) / 44100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModuleRender)->Unit(benchmark::kMillisecond);

void BM_LevelMeter(benchmark::State& state)
{
    std::vector<float> audio(44100 * 2 * 10);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = float(0.3 * std::sin(double(i) * 0.01));
    for (auto _ : state) {
        LevelMeter m;
        level_meter_start(m, 44100);
        // The buffer interleaves two channels, so the 882000 floats are passed as 441000 frames.
        level_meter_add(m, audio.data(), audio.size() / 2);
        benchmark::DoNotOptimize(level_meter_result(m).integrated_lufs);
    }
    // 10.0 is the buffer's length in seconds and must change along with it.
    state.counters["audio_s_per_s"] = benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelMeter)->Unit(benchmark::kMillisecond);

}  // namespace
