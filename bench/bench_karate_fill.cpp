// The figure's fill alone: the sorted draw lists of frames spread over the
// karate fight (karate.tkm, karate.seq and karate.cam from the archive) are
// recorded once with what the filler reads of them, and the timed loop fills
// one recorded frame after another. The counter `picture` is a hash of every
// recorded frame filled over one cleared picture, to compare builds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/program_state.h"
#include "bench_reference.h"
#include "karate_figure.h"
#include "data/archive.h"
#include "objects/object_render.h"
#include "objects/object_sequence.h"
#include "objects/triangle_fill.h"

namespace {

// One frame's draw list, sorted, with the per-frame arrays it reads (screen
// points and intensities) copied.
struct RecordedFrame {
    std::vector<Object3D> objects;
    std::vector<std::vector<ScreenPoint>> screen;
    std::vector<std::vector<uint8_t>> intensity;
    std::vector<TriItem> items;
};

constexpr int kRecordedFrames = 32;

void record(const ObjectScene& scene, RecordedFrame& r)
{
    r.objects.assign(scene.objects, scene.objects + scene.object_count);
    r.screen.resize(scene.object_count);
    r.intensity.resize(scene.object_count);
    for (uint32_t k = 0; k < scene.object_count; ++k) {
        const Object3D& o = scene.objects[k];
        r.screen[k].assign(o.screen, o.screen + o.vertex_count);
        r.intensity[k].assign(o.intensity, o.intensity + o.vertex_count);
        r.objects[k].screen = r.screen[k].data();
        r.objects[k].intensity = r.intensity[k].data();
    }
    for (const TriItem* t = scene.head; t; t = t->next) {
        r.items.push_back(*t);
        r.items.back().object = &r.objects[size_t(t->object - scene.objects)];
    }
    for (size_t n = 0; n < r.items.size(); ++n)
        r.items[n].next = n + 1 < r.items.size() ? &r.items[n + 1] : nullptr;
}

// The list filled triangle by triangle through fill_shaded_triangle, as the
// figure was drawn before the list filler.
void fill_each(const TriItem* head, Material* const* materials, uint32_t material_count, uint16_t* frame)
{
    for (const TriItem* t = head; t; t = t->next) {
        const uint8_t m = t->material;
        if (m == 0 || m > material_count)
            continue;
        const Object3D& o = *t->object;
        ShadedVertex v[3];
        for (int k = 0; k < 3; ++k) {
            const int i = t->face[k];
            v[k] = {o.screen[i].x, o.screen[i].y, o.mapping[2 * i], o.mapping[2 * i + 1], o.intensity[i]};
        }
        fill_shaded_triangle(v, materials[m - 1]->texture, frame);
    }
}

// Arg 0: fill_shaded_list; 1: triangle by triangle.
void BM_KaratekaFill(benchmark::State& state)
{
    screen_params = ScreenParams{};
    screen_params.projection_scale_x = screen_params.projection_scale_y = 554.2562f;
    if (!bench_archive_open()) {
        state.SkipWithError("no tarvok.dat");
        return;
    }
    KarateFigure figure;
    ObjectScene* const scene = figure.scene;
    Sequence& sequence = figure.sequence;
    const bool ok = figure.ok;
    std::vector<RecordedFrame> frames(ok ? kRecordedFrames : 0);
    if (ok) {
        const uint32_t step = std::max<uint32_t>(1, sequence.frame_count / (kRecordedFrames + 1));
        for (RecordedFrame& r : frames) {
            sequence.accumulator = float(step);
            apply_due_frames(sequence, *scene);
            set_object_camera(figure.camera, sequence.frame, *scene);
            draw_lit_scene(*scene);
            sort_triangles(*scene);
            record(*scene, r);
        }
    }
    if (!ok) {
        state.SkipWithError("the figure's files did not load");
    } else {
        const auto fill = state.range(0) == 0 ? fill_shaded_list : fill_each;
        std::vector<uint16_t> picture(kFramePixels, 0);
        for (const RecordedFrame& r : frames)
            fill(r.items.data(), scene->materials, scene->material_count, picture.data());
        uint32_t hash = 2166136261u;
        for (const uint16_t p : picture)
            hash = (hash ^ p) * 16777619u;
        size_t n = 0, triangles = 0;
        for (auto _ : state) {
            const RecordedFrame& r = frames[n++ % frames.size()];
            fill(r.items.data(), scene->materials, scene->material_count, picture.data());
            triangles += r.items.size();
            benchmark::ClobberMemory();
        }
        state.counters["triangles"] = double(triangles) / double(state.iterations());
        state.counters["picture"] = double(hash);
    }
}
BENCHMARK(BM_KaratekaFill)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
