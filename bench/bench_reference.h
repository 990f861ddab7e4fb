// The yardsticks every benchmark reports against, measured in the same run:
// a plain block copy of as many bytes, and what present_frame costs besides
// the video output (the copy into the previous frame and the widening).
// Each benchmark measures its yardstick first, then times its own loop and
// sets a counter with the ratio, so the figures can be read off one run:
//     const double copy = memcpy_seconds(bytes);
//     Ratios r(state);
//     for (auto _ : state) { ... }
//     r.report("x_memcpy", copy);
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/archive.h"
#include "driver/frame_services.h"
#include "driver/widen.h"

// The show's archive, opened once for all benchmarks of the run and never
// closed (the archive is one per process): TARVOK_DAT from the environment,
// else tarvok.dat in the working folder, else the build's own.
inline bool bench_archive_open()
{
    static const bool opened = [] {
        const char* names[] = {std::getenv("TARVOK_DAT"), "tarvok.dat", TARVOK_DAT};
        for (const char* name : names) {
            if (!name)
                continue;
            const int r = archive_open(name);
            if (r == ARCHIVE_OK || r == ARCHIVE_ALREADY_OPEN)
                return true;
        }
        return false;
    }();
    return opened;
}

// Median wall time of one call of f, over runs calls (after one to warm up).
template <class F>
double median_seconds(F f, int runs = 101)
{
    using Clock = std::chrono::steady_clock;
    f();
    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        Clock::time_point start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)];
}

// One block copy of bytes bytes between two buffers of their own.
inline double memcpy_seconds(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    return median_seconds([&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
}

// The copy and widening of one 640x480 frame, as present_frame does them.
inline double present_frame_seconds()
{
    std::vector<uint16_t> picture(kFramePixels), previous(kFramePixels);
    std::vector<uint32_t> wide(kFramePixels);
    for (uint32_t i = 0; i < kFramePixels; ++i)
        picture[i] = uint16_t(i * 40503u);
    return median_seconds([&] {
        copy_and_widen_565(picture.data(), previous.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    });
}

// present_frame_seconds measured once per run, for the part benchmarks that
// report their frames as a number of present_frames.
inline double present_seconds()
{
    static const double measured = present_frame_seconds();
    return measured;
}

// present_frame's work (the copy kept as the previous frame, and the
// widening) done on each frame right after it, as the show does, and timed.
// Both sides of the ratio then see the same load on the machine: on this
// noisy kind of host a yardstick measured once, apart, moves by tens of
// percent between runs. report() sets present_frames against the presents
// and present_frames_isolated against present_seconds().
struct PresentAfterEachFrame {
    std::vector<uint16_t> own_previous = std::vector<uint16_t>(kFramePixels);
    std::vector<uint32_t> wide = std::vector<uint32_t>(kFramePixels);
    double frame_seconds = 0, present_seconds_total = 0;
    int64_t frames = 0;

    // Presents picture into previous (null: a buffer of its own) and counts
    // frame_seconds, the frame's own time measured by the caller.
    void present(const uint16_t* picture, uint16_t* previous, double frame_time)
    {
        const auto start = std::chrono::steady_clock::now();
        copy_and_widen_565(picture, previous ? previous : own_previous.data(), wide.data(), kFramePixels);
        benchmark::ClobberMemory();
        present_seconds_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frame_seconds += frame_time;
        ++frames;
    }
    void report(benchmark::State& state) const
    {
        if (frames == 0)
            return;
        state.counters["present_frames"] = present_seconds_total > 0 ? frame_seconds / present_seconds_total : 0.0;
        state.counters["present_frames_isolated"] = frame_seconds / double(frames) / present_seconds();
        state.counters["present_us"] = present_seconds_total / double(frames) * 1e6;
    }
};

// Times the benchmark's loop from its construction to report(): make it
// just before the loop, after the yardsticks are measured.
struct Ratios {
    benchmark::State& state;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    explicit Ratios(benchmark::State& s) : state(s) {}
    double seconds_per_iteration() const
    {
        double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return state.iterations() ? total / double(state.iterations()) : 0.0;
    }
    // Sets counter name to the loop's time per iteration over reference_seconds.
    void report(const char* name, double reference_seconds)
    {
        double per_iteration = seconds_per_iteration();
        state.counters[name] = reference_seconds > 0 ? per_iteration / reference_seconds : 0.0;
    }
};
