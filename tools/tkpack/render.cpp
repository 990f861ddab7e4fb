// tkpack render: plays a module once into a 16-bit stereo WAV file and
// reports its length, loudness and peak.
#include "tkpack/commands.h"

#include "audio/loudness.h"
#include "audio/module_render.h"
#include "audio/show_timeline.h"
#include "audio/wav_write.h"

#include <cstdio>
#include <string>
#include <vector>

// From timeline.cpp.
bool tkpack_is_archive(const char* path);
// Fills module and returns an empty string, or returns the error text.
std::string tkpack_read_module(const char* path, const char* name, std::vector<uint8_t>& module);

namespace {

constexpr int RATE = 44100;
// Passed to module_render as its limit; 1800 s of stereo would put about 318 MB in pcm.
constexpr double LONGEST_RENDER_S = 30 * 60;

}  // namespace

// Renders the whole module into memory, metering it on the way, and writes the WAV only once
// rendering has succeeded.
int tkpack_render(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tkpack render ARCHIVE-OR-MODULE [NAME] OUT.wav\n");
        return 2;
    }
    const char* path = argv[0];
    const char* out = argv[argc - 1];
    // With two words the middle name is missing: an archive then falls back to the file named by
    // show_module_fandor, and a bare module file needs no name, hence null.
    const char* name = argc == 3 ? argv[1] : tkpack_is_archive(path) ? show_module_fandor().file : nullptr;

    std::vector<uint8_t> module;
    // Read before OUT is opened, so a bad path or name leaves an existing output file alone.
    if (std::string e = tkpack_read_module(path, name, module); !e.empty()) {
        std::fprintf(stderr, "tkpack: %s\n", e.c_str());
        return 1;
    }
    // Fail before minutes of rendering when the output cannot be written.
    std::FILE* probe = std::fopen(out, "wb");
    if (!probe) {
        std::fprintf(stderr, "tkpack: cannot write %s\n", out);
        return 1;
    }
    std::fclose(probe);
    LevelMeter meter;
    level_meter_start(meter, RATE);
    std::vector<int16_t> pcm;
    const std::string e = module_render(module.data(), module.size(), RATE, LONGEST_RENDER_S,
                                        [&](const float* stereo, size_t frames) {
                                            level_meter_add(meter, stereo, frames);
                                            // Each block is appended: a frame is two interleaved
                                            // values, so 512 frames grow pcm by 1024. The pointer
                                            // is taken after the resize, which may move the
                                            // buffer.
                                            const size_t at = pcm.size();
                                            pcm.resize(at + 2 * frames);
                                            audio_to_int16(stereo, 2 * frames, pcm.data() + at);
                                        });
    if (!e.empty()) {
        std::fprintf(stderr, "tkpack: %s: %s\n", name ? name : path, e.c_str());
        return 1;
    }
    // pcm counts single values, the writer takes frames: 88200 values are 44100 frames, one
    // second.
    if (!wav_write_file(out, pcm.data(), pcm.size() / 2, RATE)) {
        std::fprintf(stderr, "tkpack: cannot write %s\n", out);
        return 1;
    }
    const AudioLevels levels = level_meter_result(meter);
    std::printf("%s: %.3f s, %.2f LUFS integrated, peak %.2f dBFS", out, levels.duration_s, levels.integrated_lufs,
                levels.peak_dbfs);
    if (levels.longest_silence_s >= 0.01)
        std::printf(", longest digital silence %.3f s at %.3f s", levels.longest_silence_s,
                    levels.longest_silence_start_s);
    std::printf("\n");
    return 0;
}
