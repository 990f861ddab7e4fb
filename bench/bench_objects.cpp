// The object engine's fillers on triangles of several sizes, and whole frames
// of the vase part on the show's own data, as a multiple of present_frame
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_reference.h"
#include "data/archive.h"
#include "data/blend.h"
#include "data/tga.h"
#include "driver/frame_services.h"
#include "base/program_state.h"
#include "driver/widen.h"
#include "objects/bump3d_maps.h"
#include "objects/object_render.h"
#include "objects/object_scene.h"
#include "objects/object_sequence.h"
#include "objects/triangle_fill.h"

namespace {

// Times the bump and shaded triangle fillers, each against its plain version, and then complete
// frames of the vase part. The filler benchmarks draw seeded random triangles from random maps, so
// both versions of a filler get identical input. The vase benchmark loads its files, prepares
// textures, palettes and maps in one buffer, and then steps sequence, fade, camera, scene and
// blend in a fixed order, each frame building on the state left by the one before.
struct Lcg {
    uint32_t s = 99;
    uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    // Both ends are included, so range(0, 255) takes the remainder by 256. lo must not exceed hi:
    // hi = lo - 1 would divide by zero.
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

// Right triangles of legs `size` at random places inside the picture, with
// random texture and environment coordinates.
struct TriangleSet {
    // Three consecutive vertices make one triangle, and both lists describe the same triangles.
    std::vector<BumpVertex> bump;
    std::vector<ShadedVertex> shaded;
    double pixels = 0;
};

TriangleSet triangles(int size, int count)
{
    Lcg r;
    TriangleSet t;
    for (int n = 0; n < count; ++n) {
        // The far corners reach at most the last column and row, so no triangle leaves the
        // picture. With size 256 and 480 rows, y ranges from 0 to 223.
        const int x = r.range(0, kFrameWidth - 1 - size), y = r.range(0, kFrameHeight - 1 - size);
        const int u = r.range(0, 255), v = r.range(0, 255), e = r.range(0, 255);
        const int corners[3][2] = {{x, y}, {x + size, y}, {x, y + size}};
        for (const auto& c : corners) {
            // Texture coordinates advance one step per pixel and may pass 255: u = 255 with size
            // 256 reaches 511. The first environment coordinate advances at half that rate and the
            // second stays constant.
            t.bump.push_back({c[0], c[1], u + (c[0] - x), v + (c[1] - y), e + (c[0] - x) / 2, e});
            // The remainder keeps the last value between 40 and 239: an offset of 64 gives 104,
            // and 256 gives 40 + 56 = 96.
            t.shaded.push_back({c[0], c[1], u + (c[0] - x), v + (c[1] - y), 40 + (c[1] - y) % 200});
        }
        // Counts rows of size, size - 1, down to 1 pixels: 4 + 3 + 2 + 1 = 10 for size 4. The rate
        // uses this nominal area, not a count of pixels written.
        t.pixels += double(size) * (size + 1) / 2.0;
    }
    return t;
}

std::vector<uint8_t> random_bytes(size_t n)
{
    Lcg r;
    std::vector<uint8_t> b(n);
    for (uint8_t& x : b)
        x = uint8_t(r.next());
    return b;
}

// Fill is a template argument, so the filler is fixed at compile time and not called through a
// run-time pointer.
template <void (*Fill)(const BumpVertex*, const uint8_t*, uint16_t*)>
void BM_FillBump(benchmark::State& state)
{
    const TriangleSet t = triangles(int(state.range(0)), 256);
    const std::vector<uint8_t> maps = random_bytes(kBumpMapsBytes);
    std::vector<uint16_t> picture(kFramePixels);
    for (auto _ : state) {
        for (size_t k = 0; k < t.bump.size(); k += 3)
            Fill(&t.bump[k], maps.data(), picture.data());
        // Makes the compiler treat the picture as read, so it can't drop the fills as unused work.
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(t.pixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

template <void (*Fill)(const ShadedVertex*, const uint8_t*, uint16_t*)>
void BM_FillShaded(benchmark::State& state)
{
    const TriangleSet t = triangles(int(state.range(0)), 256);
    const std::vector<uint8_t> texture = random_bytes(kShadedTextureBytes);
    std::vector<uint16_t> picture(kFramePixels);
    for (auto _ : state) {
        for (size_t k = 0; k < t.shaded.size(); k += 3)
            Fill(&t.shaded[k], texture.data(), picture.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] = benchmark::Counter(t.pixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

// These wrappers have exactly the signature that the templates' Fill parameter takes.
void fill_bump(const BumpVertex* v, const uint8_t* m, uint16_t* p) { fill_bump_triangle(v, m, p); }
void fill_bump_plain(const BumpVertex* v, const uint8_t* m, uint16_t* p) { fill_bump_triangle_plain(v, m, p); }
void fill_shaded(const ShadedVertex* v, const uint8_t* m, uint16_t* p) { fill_shaded_triangle(v, m, p); }
void fill_shaded_plain(const ShadedVertex* v, const uint8_t* m, uint16_t* p) { fill_shaded_triangle_plain(v, m, p); }

// The argument is the leg length; each iteration fills 256 triangles of that size.
BENCHMARK(BM_FillBump<fill_bump>)->Name("BM_FillBumpTriangle")->Arg(4)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_FillBump<fill_bump_plain>)->Name("BM_FillBumpTrianglePlain")->Arg(4)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_FillShaded<fill_shaded>)->Name("BM_FillShadedTriangle")->Arg(4)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_FillShaded<fill_shaded_plain>)->Name("BM_FillShadedTrianglePlain")->Arg(4)->Arg(16)->Arg(64)->Arg(256);


// Sets size to 0 when the extraction returns null. The caller releases the returned buffer with
// std::free.
uint8_t* extract(const char* name, size_t& size)
{
    uint8_t* data = archive_extract(name);
    size = data ? archive_file_size(name) : 0;
    return data;
}

// One frame of the vase part as it runs: the sequence and fade step, the
// scene pass, the logo copied into the work picture, the fill, and the blend
// with the previous frame. The poses walk through the whole part.
void BM_VaseFrame(benchmark::State& state)
{
    screen_params.projection_scale_x = screen_params.projection_scale_y = 554.2562f;
    if (!bench_archive_open()) {
        state.SkipWithError("no tarvok.dat");
        return;
    }
    // One zeroed block holds the texture, environment map, palette, bump map and work picture at
    // fixed offsets. The pointers into it stay valid because it is never resized.
    std::vector<uint8_t> buffer(kBumpBufferFixedBytes + kFrameBytes, 0);
    uint8_t* maps = buffer.data();
    uint16_t* texture = reinterpret_cast<uint16_t*>(maps + kBumpTextureOffset);
    size_t size;
    uint8_t* tga = extract("bump.tga", size);
    uint8_t* tkm = extract("jarron.tkm", size);
    // The next extract overwrites size, so each length needed later is saved first.
    size_t tkm_size = size;
    uint8_t* seq = extract("jarron.seq", size);
    size_t seq_size = size;
    uint8_t* cam = extract("bump.cam", size);
    size_t cam_size = size;
    uint8_t* logo_file = extract("title.tga", size);
    size_t logo_size = size;
    if (!tga || !tkm || !seq || !cam || !logo_file) {
        state.SkipWithError("the vase's files are missing");
        return;
    }
    decode_tga_picture(tga, archive_file_size("bump.tga"), texture, 256, 256);
    std::vector<uint16_t> logo(kFramePixels), frame(kFramePixels), previous(kFramePixels);
    decode_tga_picture(logo_file, logo_size, logo.data(), kFrameWidth, kFrameHeight);
    // Runs before make_bump_map, which therefore reads the filtered texture.
    filter_texture(texture, 0xF7DF);
    uint8_t table[256];
    make_intensity_table(table);
    static uint32_t tints[kTintCount][256];
    make_tint_palettes(table, tints);
    make_environment_map(table, maps + kBumpEnvironmentOffset);
    uint32_t* palette = reinterpret_cast<uint32_t*>(maps + kBumpPaletteOffset);
    // Converts and filters a copy of the first tint (256 entries of 4 bytes), leaving tints in the
    // form in which start_palette_fade receives them.
    std::memcpy(palette, tints[0], 1024);
    convert_pal(palette);
    filter_palette(palette, 0xF7DF);
    make_bump_map(texture, 16, reinterpret_cast<int8_t*>(maps + kBumpMapOffset));

    static ObjectScene scene;
    // The scene is static and the library may call this function several times while choosing an
    // iteration count, so each call starts by resetting it.
    object_scene_reset(scene, ObjectVariant::Bump);
    scene.sort_flag = 6;
    if (load_object(scene, tkm, tkm_size, 0, 0, 0, archive_material_source()).status != OBJECT_OK) {
        state.SkipWithError("jarron.tkm does not load");
        return;
    }
    // Playing the sequence changes the objects' poses; these copies let each restart begin from
    // the loaded ones. The model must contain at least two objects.
    Matrix4 start_pose[2] = {scene.objects[0].local, scene.objects[1].local};
    Sequence sequence;
    ObjectCamera camera;
    bool no_memory;
    open_object_camera(camera, cam, cam_size, no_memory);
    PaletteFade fade = {};
    uint16_t* work = reinterpret_cast<uint16_t*>(maps + kBumpWorkPictureOffset);
    const double present = present_seconds();

    float now = 0.0f;
    uint32_t frames = 0;
    for (auto _ : state) {
        // True on the first iteration, when nothing is open yet, and again whenever the sequence
        // has run out. The reopening is kept out of the timing.
        if (sequence.frame_count == 0 || sequence.frame >= sequence.frame_count) {
            state.PauseTiming();
            scene.objects[0].local = start_pose[0];
            scene.objects[1].local = start_pose[1];
            open_sequence(sequence, seq, seq_size, SequenceLayout::Full, scene);
            now = 0.0f;
            start_sequence_clock(sequence, now);
            state.ResumeTiming();
        }
        // Time advances by a fixed 60th of a second however long the frame took, so the poses
        // drawn don't depend on the machine's speed.
        now += 1.0f / 60.0f;
        accumulate_sequence(sequence, now);
        // As soon as one fade has no steps left the next begins, so the palette keeps changing
        // throughout.
        if (fade.steps == 0)
            start_palette_fade(fade, tints[frames % kTintCount]);
        step_palette_fade(fade, sequence.accumulator, palette, 0xF7DF);
        apply_due_frames(sequence, scene);
        // Comes after apply_due_frames so that the camera is set for the frame number the objects
        // have just reached.
        set_object_camera(camera, sequence.frame, scene);
        draw_bump_scene(scene);
        if (sequence.frame < 320)  // the logo leaves 32 s into the part
            std::memcpy(work, logo.data(), kFrameBytes);
        else
            std::memset(work, 0, kFrameBytes);
        // Draws over the logo or the black picture, so work must be filled beforehand; otherwise
        // the last frame's triangles would remain.
        draw_bump_triangles(scene, maps, work);
        blend_average_565(frame.data(), work, previous.data(), kFrameBytes);
        // Keeps the blended result, not the raw work picture, so older frames fade by halves: a
        // half, a quarter, an eighth.
        std::memcpy(previous.data(), frame.data(), kFrameBytes);
        benchmark::ClobberMemory();
        ++frames;
    }
    // Rates inverted: elapsed time / (iterations x present) is the frame's
    // cost in present_frames.
    state.counters["present_us"] = present * 1e6;
    state.counters["present_frames"] = benchmark::Counter(double(state.iterations()) * present,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The number queued for the last frame drawn, not an average.
    state.counters["triangles"] = double(scene.queued);
    free_object_camera(camera);
    object_scene_free(scene);
    // The files are released only here because each restart reads seq again.
    std::free(tga);
    std::free(tkm);
    std::free(seq);
    std::free(cam);
    std::free(logo_file);
}
BENCHMARK(BM_VaseFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
