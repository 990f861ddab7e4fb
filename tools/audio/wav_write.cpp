/*
 * Builds a complete WAV image in memory, a 44-byte header followed by the samples, and optionally
 * writes it to disk in one go.
 */
#include "audio/wav_write.h"

#include "formats/bytes.h"

#include <cstdio>

std::vector<uint8_t> wav_write(const int16_t* stereo, size_t frames, int rate)
{
    const uint32_t channels = 2, bytes_per_sample = 2;
    const uint32_t data_size = uint32_t(frames * channels * bytes_per_sample);
    ByteWriter w;
    w.text("RIFF", 4);
    // Counts everything after the first 8 bytes: "WAVE" (4), the fmt chunk (24) and the data
    // chunk's header (8). One second at 44100 Hz has 176400 data bytes, so this is 176436.
    w.u32(36 + data_size);
    w.text("WAVE", 4);
    w.text("fmt ", 4);
    w.u32(16);
    w.u16(1);  // PCM
    w.u16(channels);
    w.u32(uint32_t(rate));
    w.u32(uint32_t(rate) * channels * bytes_per_sample);
    w.u16(channels * bytes_per_sample);
    w.u16(16);
    w.text("data", 4);
    w.u32(data_size);
    w.bytes.reserve(w.size() + data_size);
    for (size_t i = 0; i < frames * channels; ++i)
        w.u16(uint16_t(stereo[i]));
    return w.bytes;
}

bool wav_write_file(const std::string& path, const int16_t* stereo, size_t frames, int rate)
{
    const std::vector<uint8_t> bytes = wav_write(stereo, frames, rate);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered data may be lost there.
    return std::fclose(f) == 0 && ok;
}
