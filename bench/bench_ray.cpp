// The ray part's real frames (tracer, glow and flare) on the show's own
// paths and pictures from the built archive, against present_frame's copy
// and widening measured in the same run. The counter present_frames is the
// cost of one ray frame in units of one present.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/archive.h"
#include "driver/frame_services.h"
#include "base/program_state.h"
#include "driver/widen.h"
#include "effects/ray_scene.h"

namespace {

bool ray_ready()
{
    static int state = -1;
    if (state < 0) {
        screen_params.projection_scale_x = 554.2562f;
        screen_params.projection_scale_y = 554.2562f;
        state = archive_open(TARVOK_DAT) == ARCHIVE_OK ? 1 : 0;
        if (state)
            init_ray(kFrameWidth, kFrameHeight);
    }
    return state == 1;
}

void run_ray_frames(benchmark::State& state, RayKernels kernels, int first_index, int step)
{
    if (!ray_ready()) {
        state.SkipWithError("no archive at " TARVOK_DAT);
        return;
    }
    RayScene& scene = ray_scene();
    std::vector<uint16_t> frame(kFramePixels), previous(kFramePixels);
    std::vector<uint32_t> wide(kFramePixels);
    using clock = std::chrono::steady_clock;
    clock::duration ray_time{}, present_time{};
    int index = first_index;
    for (auto _ : state) {
        const auto t0 = clock::now();
        ray_frame_draw(scene, index, RayControls{}, frame.data(), previous.data(), kernels);
        const auto t1 = clock::now();
        // What present_frame does besides the video output.
        std::memcpy(previous.data(), frame.data(), kFrameBytes);
        widen_565_to_xrgb(frame.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        ray_time += t1 - t0;
        present_time += t2 - t1;
        index = step ? (index + step) % kRayFreezeIndex : index;
    }
    state.counters["present_frames"] =
        double(ray_time.count()) / double(present_time.count() ? present_time.count() : 1);
    state.counters["ray_ms"] =
        benchmark::Counter(std::chrono::duration<double, std::milli>(ray_time).count() / double(state.iterations()));
}

// Frames over the whole part, 7 tenths of a second apart.
void BM_RayFramesFast(benchmark::State& state) { run_ray_frames(state, RayKernels::fast, 0, 7); }
void BM_RayFramesPlain(benchmark::State& state) { run_ray_frames(state, RayKernels::plain, 0, 7); }
BENCHMARK(BM_RayFramesFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayFramesPlain)->Unit(benchmark::kMillisecond);

// One of the heaviest moments: the light close in front, its glow over most
// of the picture, spheres near (index 315).
void BM_RayFrameCloseLightFast(benchmark::State& state) { run_ray_frames(state, RayKernels::fast, 315, 0); }
void BM_RayFrameCloseLightPlain(benchmark::State& state) { run_ray_frames(state, RayKernels::plain, 315, 0); }
BENCHMARK(BM_RayFrameCloseLightFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RayFrameCloseLightPlain)->Unit(benchmark::kMillisecond);

// The glow alone with the light close in front (most of the picture).
void run_glow(benchmark::State& state, RayKernels kernels)
{
    if (!ray_ready()) {
        state.SkipWithError("no archive at " TARVOK_DAT);
        return;
    }
    RayScene& scene = ray_scene();
    const Vector3 saved = scene.light.position;
    scene.light.position = {10, 20, 160};
    std::vector<uint16_t> frame(kFramePixels, 0x2104), previous(kFramePixels);
    std::vector<uint32_t> wide(kFramePixels);
    using clock = std::chrono::steady_clock;
    clock::duration glow_time{}, present_time{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        if (kernels == RayKernels::fast)
            draw_light_sprite_fast(scene, frame.data());
        else
            draw_light_sprite(scene, frame.data());
        const auto t1 = clock::now();
        std::memcpy(previous.data(), frame.data(), kFrameBytes);
        widen_565_to_xrgb(frame.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        glow_time += t1 - t0;
        present_time += t2 - t1;
    }
    scene.light.position = saved;
    state.counters["present_frames"] =
        double(glow_time.count()) / double(present_time.count() ? present_time.count() : 1);
}
void BM_RayGlowCloseFast(benchmark::State& state) { run_glow(state, RayKernels::fast); }
void BM_RayGlowClosePlain(benchmark::State& state) { run_glow(state, RayKernels::plain); }
BENCHMARK(BM_RayGlowCloseFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayGlowClosePlain)->Unit(benchmark::kMicrosecond);

}  // namespace
