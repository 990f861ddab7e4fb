// The 50% RGB565 blend over a whole 640x480 picture: the fast kernel (and
// each of its forms), its plain per-pixel twin, and a plain copy of the same bytes for scale
// (x_memcpy: the ratio to that copy, measured in the same run).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_reference.h"
#include "data/blend.h"

namespace {

constexpr uint32_t kPictureBytes = 640 * 480 * 2;

struct Pictures {
    std::vector<uint16_t> a, b, d;
    Pictures() : a(kPictureBytes / 2), b(kPictureBytes / 2), d(kPictureBytes / 2)
    {
        uint32_t s = 1;
        for (size_t i = 0; i < a.size(); ++i) {
            s = s * 1664525u + 1013904223u;
            a[i] = uint16_t(s >> 8);
            b[i] = uint16_t(s >> 16);
        }
    }
};

void BM_BlendFast(benchmark::State& state)
{
    Pictures p;
    const double copy = memcpy_seconds(kPictureBytes);
    Ratios r(state);
    for (auto _ : state) {
        blend_average_565(p.d.data(), p.a.data(), p.b.data(), kPictureBytes);
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPictureBytes);
}

void BM_BlendPlain(benchmark::State& state)
{
    Pictures p;
    const double copy = memcpy_seconds(kPictureBytes);
    Ratios r(state);
    for (auto _ : state) {
        blend_average_565_plain(p.d.data(), p.a.data(), p.b.data(), kPictureBytes);
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPictureBytes);
}

void BM_BlendInPlace(benchmark::State& state)
{
    Pictures p;
    const double copy = memcpy_seconds(kPictureBytes);
    Ratios r(state);
    for (auto _ : state) {
        blend_average_565(p.a.data(), p.a.data(), p.b.data(), kPictureBytes);
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPictureBytes);
}

// Each form of the fast blend this processor can run, by its index in
// blend_average_565_forms.
void BM_BlendForm(benchmark::State& state)
{
    const BlendForm& form = blend_average_565_forms()[size_t(state.range(0))];
    if (form.usable && !form.usable()) {
        state.SkipWithError("this processor cannot run the form");
        return;
    }
    state.SetLabel(form.name);
    Pictures p;
    const double copy = memcpy_seconds(kPictureBytes);
    Ratios r(state);
    for (auto _ : state) {
        form.blend(p.d.data(), p.a.data(), p.b.data(), kPictureBytes);
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPictureBytes);
}

void BM_PictureMemcpy(benchmark::State& state)
{
    Pictures p;
    for (auto _ : state) {
        std::memcpy(p.d.data(), p.a.data(), kPictureBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPictureBytes);
}

}  // namespace

BENCHMARK(BM_BlendFast);
BENCHMARK(BM_BlendPlain);
BENCHMARK(BM_BlendInPlace);
BENCHMARK(BM_BlendForm)->DenseRange(0, int(blend_average_565_forms().size()) - 1);
BENCHMARK(BM_PictureMemcpy);
