// What present_frame costs besides the video output: the copy into the
// Previous frame and the widening to 32 bits, against plain block copies of
// the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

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

void BM_PresentCopyAndWiden(benchmark::State& state)
{
    std::vector<uint16_t> picture = test_picture(), previous(kFramePixels);
    std::vector<uint32_t> wide(kFramePixels);
    for (auto _ : state) {
        std::memcpy(previous.data(), picture.data(), kFrameBytes);
        widen_565_to_xrgb(picture.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (kFrameBytes + kFramePixels * 4));
}
BENCHMARK(BM_PresentCopyAndWiden);

void BM_WidenFast(benchmark::State& state)
{
    std::vector<uint16_t> picture = test_picture();
    std::vector<uint32_t> wide(kFramePixels);
    for (auto _ : state) {
        widen_565_to_xrgb(picture.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFramePixels * 4);
}
BENCHMARK(BM_WidenFast);

void BM_WidenPlain(benchmark::State& state)
{
    std::vector<uint16_t> picture = test_picture();
    std::vector<uint32_t> wide(kFramePixels);
    for (auto _ : state) {
        widen_565_to_xrgb_plain(picture.data(), wide.data(), kFramePixels);
        benchmark::DoNotOptimize(wide.data());
        benchmark::ClobberMemory();
    }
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
