// Whole frames of the karate fight on the show's data (tatami.wrl, karate.tkm
// with its materials, karate.seq, karate.cam from the archive named by
// TARVOK_DAT): the room over a cleared picture, one sequence frame, the lit
// figure over the room and the trail's blend, as a ratio to present_frame's
// own work (the copy into the previous frame and the widening) done after
// each frame. The path is walked from start to end in even steps, each
// timed frame following the untimed frames before it as in the fight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_reference.h"
#include "karate_figure.h"
#include "data/archive.h"
#include "driver/frame_contract.h"
#include "driver/widen.h"
#include "engine3d/surface_cache.h"
#include "engine3d/world.h"
#include "engine3d/world_camera.h"
#include "engine3d/world_render.h"
#include "objects/object_render.h"
#include "objects/object_sequence.h"

namespace {

using Clock = std::chrono::steady_clock;


bool open_archive_once() { return bench_archive_open(); }

void BM_KaratekaFrame(benchmark::State& state)
{
    screen_params = ScreenParams{};
    screen_params.projection_scale_x = screen_params.projection_scale_y = 554.2562f;
    if (!open_archive_once() || load_world("tatami.wrl") != 0 || load_camera("karate.cam") != 0) {
        state.SkipWithError("tatami.wrl and karate.cam are not in the archive");
        return;
    }
    init_world();
    init_surface_cache(133120);
    convert_texture_pal();

    KarateFigure figure_files;
    ObjectScene* const scene = figure_files.scene;
    Sequence& sequence = figure_files.sequence;
    ObjectCamera& camera = figure_files.camera;
    const bool ok = figure_files.ok;
    if (!ok) {
        state.SkipWithError("the figure's files did not load");
    } else {
        std::vector<uint16_t> work(kFramePixels), screen(kFramePixels), previous(kFramePixels);
        const uint32_t step = std::max<uint32_t>(1, sequence.frame_count / uint32_t(state.max_iterations + 1));
        double total = 0;
        uint32_t triangles = 0, builds = 0;
        double room = 0, figure = 0, scene_t = 0, sort_t = 0;
        PresentAfterEachFrame presents;
        for (auto _ : state) {
            // The frames in between, untimed (the room draws the last of them).
            sequence.accumulator = float(step - 1);
            apply_due_frames(sequence, *scene);
            frame_buffer = work.data();
            draw_world_frame(sequence.frame);
            const auto t0 = Clock::now();
            sequence.accumulator = 1.0f;
            apply_due_frames(sequence, *scene);
            set_object_camera(camera, sequence.frame, *scene);
            frame_buffer = work.data();
            const uint32_t builds_before = surface_cache.builds;
            draw_world_frame(sequence.frame);
            const auto t1 = Clock::now();
            builds += surface_cache.builds - builds_before;
            room += std::chrono::duration<double>(t1 - t0).count();
            draw_lit_scene(*scene);
            const auto t2 = Clock::now();
            scene_t += std::chrono::duration<double>(t2 - t1).count();
            // The sort timed on its own: the fill is then handed the sorted
            // list with the sort flag cleared for the call.
            sort_triangles(*scene);
            const uint8_t sort_flag = scene->sort_flag;
            scene->sort_flag = 0;
            sort_t += std::chrono::duration<double>(Clock::now() - t2).count();
            draw_shaded_triangles(*scene, frame_buffer);
            scene->sort_flag = sort_flag;
            figure += std::chrono::duration<double>(Clock::now() - t1).count();
            blend_average_565(screen.data(), work.data(), previous.data(), kFrameBytes);
            benchmark::ClobberMemory();
            const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            triangles += scene->queued;
            total += seconds;
            state.SetIterationTime(seconds);
            presents.present(screen.data(), previous.data(), seconds);
        }
        presents.report(state);
        state.counters["triangles"] = double(triangles) / double(state.iterations());
        state.counters["dropped"] = dropped_polygons();
        // The room's share of the frame, and the surfaces it built per frame.
        state.counters["room_share"] = room / total;
        // The figure's own time per frame in microseconds (scene pass, sort
        // and fill), and of its scene pass and its sort.
        state.counters["figure_us"] = figure / double(state.iterations()) * 1e6;
        state.counters["scene_us"] = scene_t / double(state.iterations()) * 1e6;
        state.counters["sort_us"] = sort_t / double(state.iterations()) * 1e6;
        state.counters["surface_builds"] = double(builds) / double(state.iterations());
    }
    shut_down_world();
}
BENCHMARK(BM_KaratekaFrame)->UseManualTime()->Iterations(150);

}  // namespace
