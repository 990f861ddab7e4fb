// 16-bit PCM stereo WAV files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The whole file: RIFF header, "fmt " and "data" chunks; frames of two interleaved samples.
std::vector<uint8_t> wav_write(const int16_t* stereo, size_t frames, int rate);
// Writes it to path; false when the file cannot be written.
bool wav_write_file(const std::string& path, const int16_t* stereo, size_t frames, int rate);
