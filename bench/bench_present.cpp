// What present_frame costs besides the video output: the copy into the
// previous frame and the widening to 32 bits, in one pass, against plain
// block copies writing the same bytes (x_memcpy), and the two steps apart.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_reference.h"
#include "driver/frame_services.h"
#include "driver/widen.h"

namespace {

std::vector<uint16_t> test_picture()
{
    std::vector<uint16_t> picture(kFramePixels);
    for (uint32_t i = 0; i < kFramePixels; ++i)
        picture[i] = uint16_t(i * 40503u);
    return picture;
}

// The block copies that write as many bytes as present_frame does: the
// frame's 16-bit copy and its 32-bit widening.
double same_bytes_memcpy_seconds() { return memcpy_seconds(kFrameBytes) + memcpy_seconds(kFramePixels * 4); }

void BM_PresentCopyAndWiden(benchmark::State& state)
{
    std::vector<uint16_t> picture = test_picture(), previous(kFramePixels);
    std::vector<uint32_t> wide(kFramePixels);
    const double copy = same_bytes_memcpy_seconds();
    Ratios r(state);
    for (auto _ : state) {
        copy_and_widen_565(picture.data(), previous.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * (kFrameBytes + kFramePixels * 4));
}
BENCHMARK(BM_PresentCopyAndWiden);

void BM_PresentCopyAndWidenPlain(benchmark::State& state)
{
    std::vector<uint16_t> picture = test_picture(), previous(kFramePixels);
    std::vector<uint32_t> wide(kFramePixels);
    const double copy = same_bytes_memcpy_seconds();
    Ratios r(state);
    for (auto _ : state) {
        copy_and_widen_565_plain(picture.data(), previous.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * (kFrameBytes + kFramePixels * 4));
}
BENCHMARK(BM_PresentCopyAndWidenPlain);

void BM_WidenFast(benchmark::State& state)
{
    std::vector<uint16_t> picture = test_picture();
    std::vector<uint32_t> wide(kFramePixels);
    const double copy = memcpy_seconds(kFramePixels * 4);
    Ratios r(state);
    for (auto _ : state) {
        widen_565_to_xrgb(picture.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFramePixels * 4);
}
BENCHMARK(BM_WidenFast);

void BM_WidenPlain(benchmark::State& state)
{
    std::vector<uint16_t> picture = test_picture();
    std::vector<uint32_t> wide(kFramePixels);
    const double copy = memcpy_seconds(kFramePixels * 4);
    Ratios r(state);
    for (auto _ : state) {
        widen_565_to_xrgb_plain(picture.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFramePixels * 4);
}
BENCHMARK(BM_WidenPlain);

// The floor: block copies writing as many bytes as the copy and the widening do.
void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<uint16_t> picture = test_picture(), previous(kFramePixels);
    std::vector<uint32_t> source(kFramePixels), wide(kFramePixels);
    for (auto _ : state) {
        std::memcpy(previous.data(), picture.data(), kFrameBytes);
        std::memcpy(wide.data(), source.data(), kFramePixels * 4);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (kFrameBytes + kFramePixels * 4));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace
