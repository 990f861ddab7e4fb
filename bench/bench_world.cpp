// The world engine: the span filler, surface builds, the zoom blur and the
// edge cache each fast against plain, and real frames of the start and cave
// parts as a ratio to present_frame's own work (the copy into the Previous
// frame and the widening) measured in the same run, frame by frame.
//
// The frames come from start.wrl / cueva.wrl and their paths in the archive
// named by TARVOK_DAT (default tarvok.dat in the working folder, then
// build/tarvok.dat); without them, from a fixture room, and the counter
// "fixture" says so.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_reference.h"
#include "data/archive.h"
#include "data/tga.h"
#include "driver/frame_contract.h"
#include "driver/frame_contract.h"
#include "driver/widen.h"
#include "engine3d/surface_cache.h"
#include "engine3d/world.h"
#include "engine3d/world_camera.h"
#include "engine3d/world_filler.h"
#include "engine3d/world_render.h"
#include "engine3d/zoom_blend.h"
#include "formats/wrl.h"
#include "formats/wrl_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;


// --- Span filler --------------------------------------------------------

struct FillScene {
    std::vector<uint16_t> surface = std::vector<uint16_t>(256 * 256);
    std::vector<uint16_t> picture = std::vector<uint16_t>(kFramePixels);
    SpanGradients g{};
    ScreenPolygon outline;
    FillScene()
    {
        for (size_t i = 0; i < surface.size(); ++i)
            surface[i] = uint16_t(i * 2654435761u >> 16);
        // A floor-like plane receding into the distance, over most of the screen.
        g.iz_dy = 2e-5f;
        g.iz_0 = 1e-3f;
        g.sz_dx = 0.02f;
        g.sz_0 = 1.0f;
        g.tz_dy = 0.01f;
        g.tz_0 = 0.5f;
        g.s_max = 256 * 65536 - 1;
        g.t_max = 256 * 65536 - 1;
        g.surface = surface.data();
        g.stride = 256;
        const float pts[4][2] = {{20, 10}, {0, 470}, {640, 470}, {620, 10}};
        outline.count = 4;
        for (int i = 0; i < 4; ++i) {
            const float* a = pts[i];
            const float* b = pts[(i + 1) % 4];
            outline.v[i] = {a[0], a[1], screen_slope(a[0], a[1], b[0], b[1])};
        }
    }
    FillTarget target() { return {picture.data(), kFrameWidth, kFrameHeight, kFrameWidth}; }
};

void BM_WorldFillFast(benchmark::State& state)
{
    FillScene s;
    for (auto _ : state) {
        fill_polygon(s.target(), s.outline, s.g, int(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 460);
}
BENCHMARK(BM_WorldFillFast)->Arg(16)->Arg(32);

void BM_WorldFillPlain(benchmark::State& state)
{
    FillScene s;
    for (auto _ : state) {
        fill_polygon_plain(s.target(), s.outline, s.g, int(state.range(0)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 640 * 460);
}
BENCHMARK(BM_WorldFillPlain)->Arg(16)->Arg(32);

// --- Surface builds (what get_surface does on a miss) -------------------

struct SurfaceScene {
    std::vector<uint8_t> bitmap = std::vector<uint8_t>(64 * 64);
    uint32_t palette[256];
    std::vector<uint16_t> out = std::vector<uint16_t>(256 * 256);
    SurfaceScene()
    {
        for (size_t i = 0; i < bitmap.size(); ++i)
            bitmap[i] = uint8_t(i * 37);
        for (int i = 0; i < 256; ++i)
            palette[i] = uint32_t(i * 255);
    }
};

void BM_SurfaceBuildFast(benchmark::State& state)
{
    SurfaceScene s;
    for (auto _ : state) {
        build_surface(s.out.data(), 256, 256, s.bitmap.data(), 64, 64, s.palette, 13, 7);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256);
}
BENCHMARK(BM_SurfaceBuildFast);

void BM_SurfaceBuildPlain(benchmark::State& state)
{
    SurfaceScene s;
    for (auto _ : state) {
        build_surface_plain(s.out.data(), 256, 256, s.bitmap.data(), 64, 64, s.palette, 13, 7);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256);
}
BENCHMARK(BM_SurfaceBuildPlain);

// --- Zoom blur ----------------------------------------------------------

void BM_ZoomBlend(benchmark::State& state)
{
    std::vector<uint16_t> picture(kFramePixels);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint16_t(i * 40503u);
    const ZoomParameters z = init_zoom(640, 480, 1280);
    const bool fast = state.range(0) != 0;
    for (auto _ : state) {
        if (fast)
            zoom_blend(picture.data(), z);
        else
            zoom_blend_plain(picture.data(), z);
        benchmark::ClobberMemory();
    }
    state.counters["present_frames"] =
        benchmark::Counter(present_seconds() * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_ZoomBlend)->ArgName("fast")->Arg(1)->Arg(0);

// --- Real frames --------------------------------------------------------

struct OpenedWorld {
    bool fixture = false;
    std::vector<uint16_t> picture = std::vector<uint16_t>(kFramePixels);
    std::vector<uint16_t> previous = std::vector<uint16_t>(kFramePixels);
    std::vector<uint16_t> previous_copy = std::vector<uint16_t>(kFramePixels);
    std::vector<uint32_t> wide = std::vector<uint32_t>(kFramePixels);
};

bool open_archive_once() { return bench_archive_open(); }

// Opens the part's world as open_world does, or the fixture room in its place.
void open_bench_world(OpenedWorld& w, const char* world, const char* camera, uint32_t cache)
{
    screen_params = ScreenParams{};
    screen_params.projection_scale_x = screen_params.projection_scale_y = 554.2562f;
    const bool real = open_archive_once() && load_world(world) == 0 && load_camera(camera) == 0;
    if (!real) {
        WrlFixtureOptions o;
        const std::vector<uint8_t> bytes = wrl_write(wrl_fixture_room(o));
        parse_world(bytes.data(), bytes.size(), current_world);
        world_camera.frames = wrl_fixture_orbit(o, 1200);
        world_camera.following = 1;
        w.fixture = true;
    }
    init_world();
    init_surface_cache(cache);
    convert_texture_pal();
    frame_buffer = w.picture.data();
}

// Times frames at 16 points spread over the path; each timed frame follows
// the untimed frame before it, as in the flight, so the surface cache holds
// what the flight would have left in it.
template <typename DrawFrame>
void run_frames(benchmark::State& state, OpenedWorld& w, DrawFrame draw)
{
    const uint32_t n = uint32_t(world_camera.frames.size());
    int k = 0;
    double total = 0, present_total = 0;
    uint32_t builds = 0;
    for (auto _ : state) {
        const uint32_t index = n ? uint32_t(uint64_t(n - 1) * uint32_t(k % 16 * 2 + 1) / 32) : 0;
        ++k;
        if (index > 0)
            draw(index - 1);
        const uint32_t before = surface_cache.builds;
        const auto t0 = Clock::now();
        draw(index);
        benchmark::ClobberMemory();
        builds += surface_cache.builds - before;
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        total += seconds;
        state.SetIterationTime(seconds);
        // present_frame's work on the same picture right after it, so that
        // both sides of the ratio see the same load on the machine.
        const auto p0 = Clock::now();
        std::memcpy(w.previous_copy.data(), w.picture.data(), kFrameBytes);
        widen_565_to_xrgb(w.picture.data(), w.wide.data(), kFramePixels);
        benchmark::ClobberMemory();
        present_total += std::chrono::duration<double>(Clock::now() - p0).count();
    }
    // As in the show: against the present that follows each frame. And
    // against present_frame's work timed on its own (a warm, quiet copy).
    state.counters["present_frames"] = total / present_total;
    state.counters["present_frames_isolated"] = total / double(state.iterations()) / present_seconds();
    state.counters["fixture"] = w.fixture ? 1 : 0;
    state.counters["dropped"] = dropped_polygons();
    state.counters["surface_builds"] = double(builds) / double(state.iterations());
    shut_down_world();
}

void BM_CuevaFrame(benchmark::State& state)
{
    OpenedWorld w;
    open_bench_world(w, "cueva.wrl", "cueva.cam", 1382400);
    run_frames(state, w, [&](uint32_t index) { draw_world_frame(index); });
}
BENCHMARK(BM_CuevaFrame)->UseManualTime()->Iterations(160);

void BM_StartFrame(benchmark::State& state)
{
    OpenedWorld w;
    open_bench_world(w, "start.wrl", "start.cam", 629760);
    const ZoomParameters zoom = init_zoom(640, 480, 1280);
    std::vector<uint32_t> wide(kFramePixels);
    run_frames(state, w, [&](uint32_t index) {
        draw_world_frame(index);
        blend_average_565(w.picture.data(), w.picture.data(), w.previous.data(), kFrameBytes);
        zoom_blend(w.picture.data(), zoom);
        std::memcpy(w.previous.data(), w.picture.data(), kFrameBytes);
    });
}
BENCHMARK(BM_StartFrame)->UseManualTime()->Iterations(160);

// The karate part's room alone (the figure drawn over it is timed in
// bench_karate.cpp), along its camera path.
void BM_TatamiRoomFrame(benchmark::State& state)
{
    OpenedWorld w;
    open_bench_world(w, "tatami.wrl", "karate.cam", 133120);
    run_frames(state, w, [&](uint32_t index) { draw_world_frame(index); });
}
BENCHMARK(BM_TatamiRoomFrame)->UseManualTime()->Iterations(160);

// The edge cache against clipping every edge afresh, on the cave's frames.
void BM_CuevaEdgeClipper(benchmark::State& state)
{
    OpenedWorld w;
    open_bench_world(w, "cueva.wrl", "cueva.cam", 1382400);
    const bool reuse = state.range(0) != 0;
    run_frames(state, w, [&](uint32_t index) {
        update_camera(world_camera, flight_speeds, world_view.camera, index);
        render_world(world_view, reuse);
    });
}
BENCHMARK(BM_CuevaEdgeClipper)->ArgName("cache")->Arg(1)->Arg(0)->UseManualTime()->Iterations(160);

}  // namespace
