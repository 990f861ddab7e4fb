/*
 * Pulls float audio out of libopenmpt in blocks of up to 4096 frames and hands each to the sink,
 * until the song ends or the time limit is reached.
 */
#include "audio/module_render.h"

#include "audio/module_load.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>

std::string module_render(const uint8_t* data, size_t size, int rate, double max_seconds, const AudioSink& sink)
{
    std::string error;
    openmpt_module* mod = module_open(data, size, &error, nullptr);
    if (!mod)
        return error;
    openmpt_module_set_repeat_count(mod, 0);
    constexpr size_t BLOCK = 4096;
    std::vector<float> buffer(BLOCK * 2);
    const double limit = max_seconds * rate;
    double done = 0;
    while (done < limit) {
        // The limit can be fractional: 0.5 s at 11025 Hz is 5512.5 frames, read as 4096 and 1416.
        // The half frame left truncates to 0, which has to end the loop.
        const size_t want = size_t(std::min<double>(BLOCK, limit - done));
        if (want == 0)
            break;
        const size_t got = openmpt_module_read_interleaved_float_stereo(mod, rate, want, buffer.data());
        if (got == 0)
            break;
        sink(buffer.data(), got);
        done += double(got);
    }
    openmpt_module_destroy(mod);
    return {};
}

void audio_to_int16(const float* in, size_t count, int16_t* out)
{
    for (size_t i = 0; i < count; ++i) {
        // Clamped while still a float, so the cast stays in range: 1.5 becomes 49150, then 32767.
        const float v = std::nearbyint(in[i] * 32767.0f);
        out[i] = int16_t(v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v);
    }
}
