// A frame of the blanket finale and a frame of the secret part, each against
// present_frame timed in the same run on the headless platform.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/tga.h"
#include "driver/frame_services.h"
#include "base/program_state.h"
#include "driver/secret_part.h"
#include "driver/secret_picture.h"
#include "finale/blanket_part.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

// The headless platform, the frame pictures and the archive, once.
bool set_up()
{
    // The lambda runs once and its answer is kept, so a failed start is not tried again and both
    // benchmarks then skip. The platform has to be up before the mode is set and frame_buffer is
    // taken from it.
    static bool ready = [] {
        PlatformConfig config;
        config.headless = true;
        std::string error;
        if (!platform_start(config, error))
            return false;
        frame_buffer = lib_set_mode(kFrameWidth, kFrameHeight, 16);
        screen_params.projection_scale_x = 554.2562f;
        screen_params.projection_scale_y = 554.2562f;
        const int opened = archive_open(TARVOK_DAT);
        // An archive that is already open counts as success, since something else in the same
        // program may have opened it.
        return opened == ARCHIVE_OK || opened == ARCHIVE_ALREADY_OPEN;
    }();
    return ready;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_FinaleFrame(benchmark::State& state)
{
    if (!set_up()) {
        state.SkipWithError("no headless platform or archive");
        return;
    }
    // Loading stays outside the timed loop, and end_blanket below pairs with it once the loop is
    // done.
    init_blanket("manta.tga", "credit.tga", "greet1.tga", "greet2.tga");
    double frame_time = 0, present_time = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        blanket_frame();
        const auto t1 = Clock::now();
        present_frame(frame_buffer);  // moves the virtual clock on: the blanket flies
        const auto t2 = Clock::now();
        frame_time += seconds(t1 - t0);
        present_time += seconds(t2 - t1);
    }
    end_blanket();
    // Both totals cover the same number of iterations, so the count cancels out: 6 ms of frames
    // against 4 ms of presents gives 1.5. The benchmark's own time per iteration includes both.
    state.counters["presents_per_frame"] = frame_time / present_time;
}
BENCHMARK(BM_FinaleFrame)->Unit(benchmark::kMicrosecond);

void BM_SecretPartFrame(benchmark::State& state)
{
    if (!set_up()) {
        state.SkipWithError("no headless platform");
        return;
    }
    std::vector<uint16_t> picture(kFramePixels);
    // The effect buffer starts black and is carried from frame to frame: each pass smears and
    // fades what is there, then adds the stars. The lit picture goes to a separate output, so
    // neither source is overwritten.
    std::vector<uint32_t> effect(kFramePixels, 0), output(kFramePixels);
    std::vector<SecretStar> stars(kSecretStars);
    decode_tga_picture(secret_picture_file(), secret_picture_file_size(), picture.data(), kFrameWidth, kFrameHeight);
    make_secret_stars(stars.data());
    double frame_time = 0, present_time = 0;
    uint32_t t = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        zoom_smear(effect.data());
        blur_fade(effect.data());
        draw_secret_stars(stars.data(), t, effect.data());
        light_secret_picture(picture.data(), effect.data(), output.data());
        const auto t1 = Clock::now();
        // Presents frame_buffer, not the output just made; the call is here only to be timed as
        // the yardstick.
        present_frame(frame_buffer);
        const auto t2 = Clock::now();
        frame_time += seconds(t1 - t0);
        present_time += seconds(t2 - t1);
        // Moves the part's time on by 16 a frame and wraps it, so t stays below kSecretPartMs
        // however many iterations run.
        t = (t + 16) % kSecretPartMs;
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["presents_per_frame"] = frame_time / present_time;
}
BENCHMARK(BM_SecretPartFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
