// Renders a module with libopenmpt at its default settings, played once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Called with each rendered block of interleaved stereo float frames (full scale 1.0).
using AudioSink = std::function<void(const float* stereo, size_t frames)>;

// Plays the module from order 0 to its end (repeat count 0), at most
// max_seconds, handing the audio to sink. Empty string on success.
std::string module_render(const uint8_t* data, size_t size, int rate, double max_seconds, const AudioSink& sink);

// Float samples to 16-bit, rounded and clipped.
void audio_to_int16(const float* in, size_t count, int16_t* out);
