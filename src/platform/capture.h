// Video capture of the headless show: every presented picture and the music,
// rendered sample-exactly, encoded into one file through FFmpeg's libraries.
// MP4 (H.264 yuv420p and AAC) by default, Matroska (lossless FFV1 and FLAC)
// when the name ends in ".mkv".
#pragma once

#include <cstdint>
#include <string>

struct CaptureSettings {
    std::string path;
    int fps_num = 60;     // frames per second as a fraction (60000/1001 allowed)
    int fps_den = 1;
    int scale = 1;        // each picture pixel becomes scale x scale pixels
    int crf = 18;         // H.264 quality (0 best .. 51 worst); unused for FFV1
    int sample_rate = 44100;
};

struct CaptureFile;

// Opens the file and its two streams for pictures of width x height. Null
// with the reason in error on failure (nothing is left behind).
CaptureFile* capture_open(const CaptureSettings& settings, int width, int height, std::string& error);
// One picture of 0x00RRGGBB pixels, rows packed. False once writing failed
// (the reason stays in capture_error).
bool capture_video(CaptureFile* file, const uint32_t* picture);
// Interleaved stereo 16-bit samples, frames of two values.
bool capture_audio(CaptureFile* file, const int16_t* samples, int frames);
// Flushes both encoders, writes the trailer and closes the file. False when
// anything failed on the way; what was written before plays all the same.
bool capture_close(CaptureFile* file, std::string& error);
// The first failure, empty while all is well.
const std::string& capture_error(const CaptureFile* file);

// Parses "60", "59.94" or "60000/1001" into a fraction; false if it is not a
// rate between 1 and 1000 frames per second.
bool parse_frame_rate(const char* text, int& num, int& den);

// The audio frames that belong to video frame k: from sample
// floor(k x rate x den / num) up to the next frame's first sample, so that the
// sum over any number of frames never drifts from the picture.
uint64_t capture_first_sample(uint64_t frame, int sample_rate, int fps_num, int fps_den);
