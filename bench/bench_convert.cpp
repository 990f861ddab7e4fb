// The present path's row converters, fast against plain, over a whole
// 640x480 picture as video_present converts it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_reference.h"
#include "platform/row_convert.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// The static lambda fills the picture on the first call and later calls return the same vector.
// The generator's seed is fixed at 7, so each converter, fast or plain, reads identical pixels in
// each run.
const std::vector<uint32_t>& picture()
{
    static const std::vector<uint32_t> p = [] {
        std::vector<uint32_t> v(size_t(WIDTH) * HEIGHT);
        std::mt19937 random(7);
        for (uint32_t& x : v)
            x = random() & 0x00F8FCF8;  // widened RGB565, as present_frame makes it
        return v;
    }();
    return p;
}

void convert_picture(benchmark::State& state, RowConverter convert, int bytes_per_pixel)
{
    const std::vector<uint32_t>& source = picture();
    // Rows are packed without padding: at 3 bytes per pixel the pitch is 640 * 3 = 1920 bytes, and
    // the surface holds exactly 480 such rows.
    const size_t pitch = size_t(WIDTH) * size_t(bytes_per_pixel);
    std::vector<uint8_t> surface(pitch * HEIGHT);
    const double copy = memcpy_seconds(pitch * HEIGHT);
    Ratios r(state);
    for (auto _ : state) {
        for (int y = 0; y < HEIGHT; ++y)
            convert(source.data() + size_t(y) * WIDTH, surface.data() + size_t(y) * pitch, WIDTH);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    r.report("x_memcpy", copy);  // against a copy of the bytes written
    state.SetItemsProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT);
    // Counts the 4-byte source pixels read, not the bytes written, so the byte rate compares
    // across output formats. A 565 run counts 1228800 bytes per picture here, while its x_memcpy
    // copy is of 614400.
    state.SetBytesProcessed(int64_t(state.iterations()) * WIDTH * HEIGHT * 4);
}

}  // namespace

// The last argument must match the bytes per pixel the converter writes. It alone sets the pitch
// and the surface size, so too small a value would let rows overlap and the last one run past the
// buffer.
BENCHMARK_CAPTURE(convert_picture, xrgb8888_fast, convert_row_xrgb8888, 4);
BENCHMARK_CAPTURE(convert_picture, xrgb8888_plain, convert_row_xrgb8888_plain, 4);
BENCHMARK_CAPTURE(convert_picture, xbgr8888_fast, convert_row_xbgr8888, 4);
BENCHMARK_CAPTURE(convert_picture, xbgr8888_plain, convert_row_xbgr8888_plain, 4);
BENCHMARK_CAPTURE(convert_picture, bgr24_fast, convert_row_bgr24, 3);
BENCHMARK_CAPTURE(convert_picture, bgr24_plain, convert_row_bgr24_plain, 3);
BENCHMARK_CAPTURE(convert_picture, rgb24_fast, convert_row_rgb24, 3);
BENCHMARK_CAPTURE(convert_picture, rgb24_plain, convert_row_rgb24_plain, 3);
BENCHMARK_CAPTURE(convert_picture, rgb565_fast, convert_row_rgb565, 2);
BENCHMARK_CAPTURE(convert_picture, rgb565_plain, convert_row_rgb565_plain, 2);
BENCHMARK_CAPTURE(convert_picture, bgr565_fast, convert_row_bgr565, 2);
BENCHMARK_CAPTURE(convert_picture, bgr565_plain, convert_row_bgr565_plain, 2);
