// LZARI decoding from a file, and encoding, on a 1 MB file of mixed content:
// text-like words, a TGA picture (gradient with noise) and random bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_reference.h"
#include "data/lzari.h"
#include "formats/lzari_encode.h"
#include "formats/tga_write.h"

namespace {

// Times LZARI decoding from a file and from memory, and encoding, all on the same megabyte. The
// sample is built once on first use and shared by the three benchmarks, and the two decoders
// encode it for themselves before their loops. Each takes its memcpy time first and makes its
// Ratios last, because that object's clock runs from construction to report().
constexpr size_t kFileSize = 1 << 20;

std::vector<uint8_t> mixed_file()
{
    // The fixed seed gives the same bytes on every run. The lambda holds s by reference, so words,
    // noise and filler draw from one continuing sequence.
    uint32_t s = 11;
    auto rnd = [&] {
        s = s * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly: the lowest three cycle within 8 draws,
        // which rnd() % 8 would turn into a fixed round of words.
        return s >> 8;
    };
    static const char* words[] = {"world ", "camera ", "path ", "0.5 ", "-12.25 ", "light\n", "sphere ", "karate "};
    std::vector<uint8_t> out;
    while (out.size() < 400000) {
        const char* w = words[rnd() % 8];
        out.insert(out.end(), w, w + std::string(w).size());
    }
    // The last word may run past the mark, so the text is cut to exactly 400000 bytes.
    out.resize(400000);
    std::vector<uint8_t> rgb(320 * 400 * 3);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &rgb[(size_t(y) * 320 + size_t(x)) * 3];
            int n = int(rnd() % 7) - 3;
            // Without the clamp, noise of -3 at x = 0 would wrap to 253, and 254 + 3 at x = 319
            // would wrap to 1.
            p[0] = uint8_t(std::clamp(x * 255 / 320 + n, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / 400 + n, 0, 255));
            // A checkerboard of 40-pixel squares, 0 or 200, left free of noise.
            p[2] = uint8_t(((x / 40 + y / 40) & 1) * 200);
        }
    std::vector<uint8_t> picture = tga_write_truecolor(rgb.data(), 320, 400, 24, false);
    out.insert(out.end(), picture.begin(), picture.end());
    while (out.size() < kFileSize)
        out.push_back(uint8_t(rnd()));
    out.resize(kFileSize);
    return out;
}

const std::vector<uint8_t>& sample()
{
    static const std::vector<uint8_t> data = mixed_file();
    return data;
}

void BM_LzariDecodeFile(benchmark::State& state)
{
    const std::vector<uint8_t>& data = sample();
    std::vector<uint8_t> stream = lzari_encode(data.data(), data.size());
    std::FILE* f = std::tmpfile();
    if (!f) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::fwrite(stream.data(), 1, stream.size(), f);
    const double copy = memcpy_seconds(data.size());
    Ratios r(state);
    for (auto _ : state) {
        // The write left the position at the end of the stream, and each decode moves it again.
        // Repositioning is also what stdio requires between writing and reading.
        std::rewind(f);
        uint32_t size = 0;
        uint8_t* out = lzari_decode(f, &size);
        benchmark::DoNotOptimize(out);
        // The caller owns the decoded buffer; releasing it is part of the measured time.
        std::free(out);
    }
    r.report("x_memcpy", copy);  // against a copy of the decoded bytes
    std::fclose(f);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // Encoded size over original size, so smaller means better compression.
    state.counters["ratio"] = double(stream.size()) / double(data.size());
}

void BM_LzariDecodeMemory(benchmark::State& state)
{
    const std::vector<uint8_t>& data = sample();
    std::vector<uint8_t> stream = lzari_encode(data.data(), data.size());
    const double copy = memcpy_seconds(data.size());
    Ratios r(state);
    for (auto _ : state) {
        uint32_t size = 0;
        uint8_t* out = lzari_decode_memory(stream.data(), stream.size(), &size);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_LzariEncode(benchmark::State& state)
{
    const std::vector<uint8_t>& data = sample();
    const double copy = memcpy_seconds(data.size());
    Ratios r(state);
    for (auto _ : state) {
        // The vector is created and destroyed in each iteration, so its allocation counts towards
        // the encoder's time.
        std::vector<uint8_t> stream = lzari_encode(data.data(), data.size());
        benchmark::DoNotOptimize(stream.data());
    }
    r.report("x_memcpy", copy);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

}  // namespace

BENCHMARK(BM_LzariDecodeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzariDecodeMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzariEncode)->Unit(benchmark::kMillisecond);
