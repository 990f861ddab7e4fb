// The metaballs and the particle glow: whole frames of each part made from
// the show's own data, as a count of present_frame costs (the present done
// after each frame, and one measured apart), and their hot kernels fast
// against plain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_reference.h"
#include "art/metal.h"
#include "base/program_state.h"
#include "data/tga.h"
#include "driver/frame_services.h"
#include "driver/widen.h"
#include "effects/meta_data.h"
#include "effects/meta_fill.h"
#include "effects/metaballs.h"
#include "effects/particle_glow.h"

namespace {

using Clock = std::chrono::steady_clock;


// Takes the total time of all frames and divides by the count first, so the counter is the average
// frame in units of one present. The caller must have run at least one frame.
void report_frames(benchmark::State& state, double seconds, int64_t frames)
{
    state.counters["present_frames"] = seconds / double(frames) / present_seconds();
}

// The metaballs' data as the part holds it, from the generators.
struct MetaData {
    std::vector<uint8_t> table = make_iso_dat();
    std::vector<uint8_t> paths[3] = {make_ruta0_dat(), make_ruta1_dat(), make_ruta2_dat()};
    // One block holds two things: the texels first, then the palette of 32-bit entries starting
    // kTextureTexelBytes in.
    std::vector<uint8_t> texture = std::vector<uint8_t>(kTextureBlockBytes);
    std::vector<uint16_t> colours = std::vector<uint16_t>(kColourTextureEntries);
    std::vector<float> grid = std::vector<float>(kGridPoints);
    std::vector<MetaTriangle> triangles = std::vector<MetaTriangle>(kMaxMetaTriangles);
    std::unique_ptr<MetaMesh> mesh = std::make_unique<MetaMesh>();
    std::vector<uint16_t> back = std::vector<uint16_t>(kFramePixels), scratch = std::vector<uint16_t>(kFramePixels);
    std::vector<uint16_t> frame = std::vector<uint16_t>(kFramePixels), previous = std::vector<uint16_t>(kFramePixels);

    // The order matters: the decode fills texels and palette, convert_pal rewrites the palette in
    // place, and only then can make_colour_texture derive its entries from the finished block.
    MetaData()
    {
        const std::vector<uint8_t> tga = make_metal7_tga();
        uint32_t* palette = reinterpret_cast<uint32_t*>(texture.data() + kTextureTexelBytes);
        decode_tga_map(tga.data(), tga.size(), texture.data(), palette);
        convert_pal(palette);
        make_colour_texture(texture.data(), colours.data());
        // Paints the background as 16 vertical bands, each 40 pixels wide: column 0 gives 0x1008,
        // column 40 gives 0x1009 and column 639 gives 0x1008 + 15 = 0x1017.
        for (uint32_t i = 0; i < kFramePixels; ++i)
            back[i] = uint16_t(0x1008 + (i % 640) / 40);
    }
    // The returned scene owns nothing. Its pointers lead into this object's buffers, so it must
    // not outlive the object, and two scenes made from the same object write over each other's
    // grid, mesh and triangles.
    MetaScene scene()
    {
        MetaScene s;
        for (int b = 0; b < 3; ++b) {
            s.paths[b] = paths[b].data();
            // Integer division counts whole samples only; a partial one at the end of a path would
            // be left out.
            s.path_samples[b] = uint32_t(paths[b].size() / kPathSampleBytes);
            s.centres[b] = meta_path_sample(s.paths[b], s.path_samples[b], 0);
        }
        s.table = table.data();
        s.grid = grid.data();
        s.triangles = triangles.data();
        s.mesh = mesh.get();
        s.texture = texture.data();
        s.colours = colours.data();
        s.scratch = scratch.data();
        s.back = back.data();
        return s;
    }
};

MetaData& meta_data()
{
    // Built on first use, outside any timed loop as the callers fetch it before theirs. The
    // benchmarks here share it, so what one leaves in its frame, previous or scratch buffer is
    // there for the next.
    static MetaData data;
    return data;
}

// Whole frames of the part's 37.5 seconds at 60 frames a second, taken 37
// frames apart round the part (37 and its 2250 frames share no factor), so
// that however few iterations run they sample all of it, not its start.
template <void (*Render)(MetaScene&, float, bool, const uint16_t*)>
void meta_frames(benchmark::State& state, bool lines)
{
    MetaData& data = meta_data();
    MetaScene scene = data.scene();
    // Render takes no target argument and the picture is read back through the global
    // frame_buffer, so the global is pointed at this data's frame for the run and put back at the
    // end for whichever benchmark follows.
    uint16_t* const saved = frame_buffer;
    frame_buffer = data.frame.data();
    int64_t frames = 0;
    int triangles = 0;
    PresentAfterEachFrame presents;
    for (auto _ : state) {
        // Frame 1 shows 37 / 60 = 0.62 seconds into the part; frame 61 wraps, as 61 * 37 = 2257
        // leaves 7, and shows 7 / 60 = 0.12 seconds.
        const float now = float(frames * 37 % 2250) / 60.0f;
        const auto start = Clock::now();
        Render(scene, now, lines, data.previous.data());
        benchmark::ClobberMemory();
        // The clock is read before the present, so these seconds hold the rendering alone. The
        // benchmark library's own time for the iteration covers both.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The present keeps the frame as the next one's previous (its trail).
        presents.present(frame_buffer, data.previous.data(), seconds);
        triangles += scene.triangle_count;
        ++frames;
    }
    presents.report(state);
    state.counters["triangles"] = double(triangles) / double(frames);
    frame_buffer = saved;
}

// The kernel set is a template argument and the drawing mode a plain one, so the four variants run
// the same loop and differ only in what they render.
void BM_MetaballsFrameTextured(benchmark::State& state) { meta_frames<meta_render>(state, false); }
BENCHMARK(BM_MetaballsFrameTextured);
void BM_MetaballsFrameLines(benchmark::State& state) { meta_frames<meta_render>(state, true); }
BENCHMARK(BM_MetaballsFrameLines);
// The same frames from the plain kernels.
void BM_MetaballsFrameTexturedPlain(benchmark::State& state) { meta_frames<meta_render_plain>(state, false); }
BENCHMARK(BM_MetaballsFrameTexturedPlain);
void BM_MetaballsFrameLinesPlain(benchmark::State& state) { meta_frames<meta_render_plain>(state, true); }
BENCHMARK(BM_MetaballsFrameLinesPlain);

// The surface's triangles alone, as the textured frames fill them: the
// projected corners of 40 frames along the part, filled over one picture.
void BM_MetaballsSurfaceFill(benchmark::State& state)
{
    MetaData& data = meta_data();
    // Recorded once, on the first call, and kept for later ones. Every frame is rendered in order
    // although only each 56th is kept, so a recorded mesh comes after the frame just before it, as
    // it does in the part.
    static const std::vector<TexVertex> corners = [&data] {
        std::vector<TexVertex> v;
        MetaScene scene = data.scene();
        uint16_t* const saved = frame_buffer;
        frame_buffer = data.frame.data();
        for (int f = 0; f < 2250; ++f) {
            meta_render(scene, float(f) / 60.0f, false, data.previous.data());
            if (f % 56 != 0)
                continue;
            const MetaMesh& mesh = *scene.mesh;
            for (int n = 0; n < mesh.triangle_count; ++n)
                for (int e = 0; e < 3; ++e) {
                    // The mesh shares vertices between triangles through its corner indices. They
                    // are expanded here to three entries in a row per triangle, which the timed
                    // loop relies on when it steps by three.
                    const MeshVertex& m = mesh.vertices[mesh.corners[n][e]];
                    v.push_back({m.x, m.y, m.u, m.v, 0});
                }
        }
        frame_buffer = saved;
        return v;
    }();
    uint16_t* const saved = frame_buffer;
    // Fills go to the scratch buffer. It is not cleared between passes, so each pass draws over
    // the picture of the one before.
    frame_buffer = data.scratch.data();
    const uint16_t* colours = data.colours.data();
    for (auto _ : state) {
        for (size_t i = 0; i < corners.size(); i += 3)
            fill_colour_triangle(corners[i], corners[i + 1], corners[i + 2], colours);
        benchmark::ClobberMemory();
    }
    // With kIsRate the value is divided by the elapsed time and kInvert turns that over, so the
    // counter reads as seconds per frame and not as frames per second.
    state.counters["frame_seconds"] =
        benchmark::Counter(double(state.iterations()) * 40.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    frame_buffer = saved;
}
BENCHMARK(BM_MetaballsSurfaceFill);

// The glow's kernel form of that name when this processor runs it (null:
// the one a scene picks for itself).
const GlowKernels* glow_form(const char* name)
{
    // A form without a usable function counts as able to run anywhere; one that has it is asked
    // before it is returned.
    for (const GlowKernels& form : glow_kernel_forms())
        if (name && std::strcmp(form.name, name) == 0 && (!form.usable || form.usable()))
            return &form;
    // Null stands for no name given, an unknown name and a form this processor cannot run. A
    // caller that needs to tell these apart must test the name itself, as particle_frames does;
    // FormFor treats them alike and leaves the scene's kernels as they are.
    return nullptr;
}

// Glow frames once the fountains are in full flow (after two seconds), made
// as the part makes them, by the scene's own kernels or the named form's.
void particle_frames(benchmark::State& state, const char* form)
{
    static GlowScene glow;
    // The scene object is static, but its contents are set up afresh for each run. Each way out of
    // the function after this point has to call glow_release, the early return for a missing form
    // included.
    glow_setup(glow, kFrameWidth, kFrameHeight);
    if (form) {
        if (!glow_form(form)) {
            state.SkipWithError("this processor lacks the form");
            glow_release(glow);
            return;
        }
        // Must follow glow_setup, which leaves the scene with its own choice of kernels, and come
        // before the first frame, so that the warm-up already uses the named form.
        glow.kernels = glow_form(form);
    }
    std::vector<uint16_t> picture(kFramePixels, 0);
    int64_t frames = 0;
    // The warm-up runs 120 frames at 60 a second. The counter is declared outside the loop and
    // carries on into the timed one, whose first frame is therefore at 120 / 60 = 2.0 seconds,
    // with no jump in time.
    for (; frames < 120; ++frames) {
        glow_move(glow, float(frames) / 60.0f, false);
        // Updated only after glow_move, so that during the move previous_time still holds the time
        // of the frame before.
        glow.previous_time = float(frames) / 60.0f;
        splat_and_compose(glow, picture.data());
    }
    PresentAfterEachFrame presents;
    for (auto _ : state) {
        const float now = float(frames) / 60.0f;
        const auto start = Clock::now();
        glow_move(glow, now, false);
        glow.previous_time = now;
        splat_and_compose(glow, picture.data());
        benchmark::ClobberMemory();
        // The clock is read while the arguments are evaluated, before the call begins, so the
        // present's own work is not in the seconds handed to it.
        presents.present(picture.data(), nullptr, std::chrono::duration<double>(Clock::now() - start).count());
        ++frames;
    }
    presents.report(state);
    glow_release(glow);
}
void BM_ParticleFrame(benchmark::State& state) { particle_frames(state, nullptr); }
BENCHMARK(BM_ParticleFrame);
void BM_ParticleFrameSse2(benchmark::State& state) { particle_frames(state, "sse2"); }
BENCHMARK(BM_ParticleFrameSse2);

// Both systems' particles moved one frame (their blobs recorded, not
// splatted), in full flow.
template <void (*Move)(GlowScene&, GlowSystem&)>
void particle_moves(benchmark::State& state)
{
    static GlowScene glow;
    glow_setup(glow, kFrameWidth, kFrameHeight);
    // Only the moves are needed to bring the fountains to full flow; nothing is splatted or
    // composed here, as no picture is looked at.
    for (int f = 0; f < 120; ++f) {
        glow_move(glow, float(f) / 60.0f, false);
        glow.previous_time = float(f) / 60.0f;
    }
    int64_t frames = 0;
    // One pair of clock readings spans the whole loop, and report_frames divides by the frame
    // count. Reading the clock around each move would add its cost to a short piece of work.
    const auto start = Clock::now();
    for (auto _ : state) {
        // Move is called directly on each system, without glow_move around it, and previous_time
        // stays where the warm-up left it, so the timed work is the chosen mover alone.
        Move(glow, glow.a);
        Move(glow, glow.b);
        ++frames;
        benchmark::ClobberMemory();
    }
    report_frames(state, std::chrono::duration<double>(Clock::now() - start).count(), frames);
    glow_release(glow);
}
void BM_ParticleMove(benchmark::State& state) { particle_moves<move_particles>(state); }
BENCHMARK(BM_ParticleMove);
void BM_ParticleMovePlain(benchmark::State& state) { particle_moves<move_particles_plain>(state); }
BENCHMARK(BM_ParticleMovePlain);

void BM_PresentFrameReference(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(present_seconds());
    // The result is this counter, in microseconds, and not the benchmark's own time. One iteration
    // is enough, since the loop only asks for the value.
    state.counters["present_us"] = present_seconds() * 1e6;
}
BENCHMARK(BM_PresentFrameReference)->Iterations(1);

// ---- Kernels, fast against plain.

std::vector<TexVertex> triangle_corners()
{
    // A fan of triangles of a few tens of pixels, like the surface's, some
    // across the screen's edges.
    std::vector<TexVertex> v;
    // The seed is fixed, so each call returns the same triangles. The shift by 8 drops the
    // generator's low bits, which in a power-of-two congruential generator repeat after very short
    // periods.
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int t = 0; t < 3000; ++t) {
        // Centres span -30 to 669 across and -30 to 509 down, and corners lie 24 less to 23 more
        // than that, so x runs from -54 to 692 and y from -54 to 532. The fills must therefore
        // cope with negative coordinates. The braced list below is evaluated left to right, which
        // keeps the draws from the generator in a fixed order.
        const int cx = next(700) - 30, cy = next(540) - 30;
        for (int e = 0; e < 3; ++e)
            v.push_back({cx + next(48) - 24, cy + next(48) - 24, next(256), next(256), 0});
    }
    return v;
}

template <void (*Fill)(const TexVertex&, const TexVertex&, const TexVertex&, const uint8_t*)>
void triangles_bench(benchmark::State& state)
{
    // Each instantiation of the template has its own static copy, but the fixed seed makes them
    // equal, so the fast and plain fills get the same work.
    static const std::vector<TexVertex> v = triangle_corners();
    std::vector<uint16_t> target(kFramePixels);
    uint16_t* const saved = frame_buffer;
    frame_buffer = target.data();
    const uint8_t* texture = meta_data().texture.data();
    for (auto _ : state) {
        for (size_t i = 0; i < v.size(); i += 3)
            Fill(v[i], v[i + 1], v[i + 2], texture);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size() / 3));
    frame_buffer = saved;
}
void BM_TextureTrianglesFast(benchmark::State& state) { triangles_bench<fill_texture_triangle>(state); }
BENCHMARK(BM_TextureTrianglesFast);
void BM_TextureTrianglesPlain(benchmark::State& state) { triangles_bench<fill_texture_triangle_plain>(state); }
BENCHMARK(BM_TextureTrianglesPlain);

// The same triangles from the colour texture, the form fill_colour_triangle picks.
void BM_TextureTrianglesColour(benchmark::State& state)
{
    static const std::vector<TexVertex> v = triangle_corners();
    std::vector<uint16_t> target(kFramePixels);
    uint16_t* const saved = frame_buffer;
    frame_buffer = target.data();
    // The colour texture was made from the same texel block that the other triangle benchmarks
    // pass, so the runs differ in the form of the source and the filler, not in the image.
    const uint16_t* colours = meta_data().colours.data();
    for (auto _ : state) {
        for (size_t i = 0; i < v.size(); i += 3)
            fill_colour_triangle(v[i], v[i + 1], v[i + 2], colours);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size() / 3));
    frame_buffer = saved;
}
BENCHMARK(BM_TextureTrianglesColour);

template <void (*Draw)(int32_t, int32_t, int32_t, int32_t, uint16_t)>
void lines_bench(benchmark::State& state)
{
    static const std::vector<TexVertex> v = triangle_corners();
    std::vector<uint16_t> target(kFramePixels);
    uint16_t* const saved = frame_buffer;
    frame_buffer = target.data();
    for (auto _ : state) {
        // Treats the corners as one long chain, each line starting where the last ended: 9000
        // corners give 8999 lines, the number counted as items below. Some ends lie outside the
        // screen.
        for (size_t i = 0; i + 1 < v.size(); ++i)
            Draw(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, 0x00FF);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size() - 1));
    frame_buffer = saved;
}
void BM_LinesFast(benchmark::State& state) { lines_bench<draw_line>(state); }
BENCHMARK(BM_LinesFast);
void BM_LinesPlain(benchmark::State& state) { lines_bench<draw_line_plain>(state); }
BENCHMARK(BM_LinesPlain);

// The glow's two kernels on a cloud in full flow.
GlowScene& flowing_glow()
{
    // Unlike the frame benchmarks' scenes, this one is made once and kept, never released here.
    // The sort, compose and splat benchmarks share it, so each has to leave it as it was found.
    static GlowScene glow;
    static bool made = false;
    if (!made) {
        glow_setup(glow, kFrameWidth, kFrameHeight);
        std::vector<uint16_t> picture(kFramePixels, 0);
        for (int f = 0; f < 120; ++f) {
            // Each step is followed by a compose, as in a running show, so the splatted light of
            // one frame is taken up before the next is added.
            glow_step(glow, float(f) / 60.0f, false);
            compose_glow(glow, picture.data());
        }
        glow_step(glow, 2.0f, false);  // the buffers as compose finds them
        made = true;
    }
    return glow;
}

// The kernels of the named form (null: the scene's own) for one benchmark.
struct FormFor {
    GlowScene& glow;
    const GlowKernels* saved;
    // Saves the kernels before any change and the destructor puts them back, which matters because
    // the scene outlives the benchmark. Only a reference is held, so the scene must outlive this
    // object.
    FormFor(GlowScene& g, const char* form) : glow(g), saved(g.kernels)
    {
        if (glow_form(form))
            glow.kernels = glow_form(form);
    }
    ~FormFor() { glow.kernels = saved; }
};

template <void (*Compose)(GlowScene&, uint16_t*)>
void compose_bench(benchmark::State& state, const char* form = nullptr)
{
    GlowScene& glow = flowing_glow();
    const FormFor use(glow, form);
    const size_t pixels = kFramePixels;
    // Copies of both intensity buffers as the last step left them. Composing changes the buffers,
    // so without the copies only the first iteration would work on a cloud in full flow.
    std::vector<uint16_t> a(glow.a.intensity, glow.a.intensity + pixels), b(glow.b.intensity, glow.b.intensity + pixels);
    std::vector<uint16_t> picture(kFramePixels, 0);
    for (auto _ : state) {
        // The restoring copies run with the timer stopped, so only Compose is measured. The
        // lengths are in bytes, two per pixel.
        state.PauseTiming();
        std::memcpy(glow.a.intensity, a.data(), pixels * 2);
        std::memcpy(glow.b.intensity, b.data(), pixels * 2);
        state.ResumeTiming();
        Compose(glow, picture.data());
        benchmark::ClobberMemory();
    }
    // The last iteration left the buffers composed; this puts the cloud back for the next
    // benchmark that uses the shared scene.
    std::memcpy(glow.a.intensity, a.data(), pixels * 2);
    std::memcpy(glow.b.intensity, b.data(), pixels * 2);
}
// Both systems' recorded blobs sorted into the tiled sweep's strip lists.
void BM_GlowSortIntoStrips(benchmark::State& state)
{
    GlowScene& glow = flowing_glow();
    // Zero strips means the scene has no tiled sweep and so no lists to sort into; the benchmark
    // reports that and stops.
    if (glow.tile_strips == 0) {
        state.SkipWithError("no tiled sweep on this screen");
        return;
    }
    for (auto _ : state) {
        // The list holds addresses, so the scene's own systems are sorted and not copies of them.
        for (GlowSystem* system : {&glow.a, &glow.b})
            sort_into_strips(glow, *system);
        benchmark::ClobberMemory();
    }
    // The number of blobs in one pass over both systems, not a sum over the iterations.
    state.counters["blobs"] = double(glow.a.splat_count + glow.b.splat_count);
}
BENCHMARK(BM_GlowSortIntoStrips);
void BM_ComposeGlowFast(benchmark::State& state) { compose_bench<compose_glow>(state); }
BENCHMARK(BM_ComposeGlowFast);
void BM_ComposeGlowSse2(benchmark::State& state) { compose_bench<compose_glow>(state, "sse2"); }
BENCHMARK(BM_ComposeGlowSse2);
void BM_ComposeGlowPlain(benchmark::State& state) { compose_bench<compose_glow_plain>(state); }
BENCHMARK(BM_ComposeGlowPlain);

template <void (*Splat)(const GlowScene&, int, int, uint16_t*)>
void splat_bench(benchmark::State& state, const char* form = nullptr)
{
    GlowScene& glow = flowing_glow();
    const FormFor use(glow, form);
    std::vector<uint16_t> buffer(kFramePixels, 0);
    for (auto _ : state) {
        // Spreads the blobs over x 200 to 399 and y 150 to 299: n = 10 gives x = 200 + 370 % 200 =
        // 370 and y = 150 + 530 % 150 = 230. Positions repeat after 600 blobs, so a pass goes
        // round five times. The buffer is not cleared, so the light keeps adding up.
        for (int n = 0; n < 3000; ++n)
            Splat(glow, 200 + (n * 37) % 200, 150 + (n * 53) % 150, buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 3000);
}
void BM_SplatBlobFast(benchmark::State& state) { splat_bench<splat_blob>(state); }
BENCHMARK(BM_SplatBlobFast);
void BM_SplatBlobSse2(benchmark::State& state) { splat_bench<splat_blob>(state, "sse2"); }
BENCHMARK(BM_SplatBlobSse2);
void BM_SplatBlobPlain(benchmark::State& state) { splat_bench<splat_blob_plain>(state); }
BENCHMARK(BM_SplatBlobPlain);

}  // namespace
