// What the headless backend records of a run: the video capture, the frame
// hash list and the contact sheet, with the progress line on the terminal.
// Started with the headless backend when any of them was asked for; the
// driver names the part that is playing and calls capture_session_finish
// before the process ends.
#pragma once

#include <cstdint>
#include <string>

struct PlatformConfig;

// Opens the files the configuration asks for. False with the reason in
// error (a file that cannot be made, bad settings).
bool capture_session_start(const PlatformConfig& config, std::string& error);
// True while anything is being recorded.
bool capture_session_active();

// The name of the part playing now (for the hash list, the sheet and the
// progress line); the pointer must stay valid.
void capture_session_part(const char* name);
// The show's expected length in seconds from the start of this run (for the
// progress line's bar and time left); 0 when not known.
void capture_session_expect(double seconds);

// The pictures are width x height: the capture file is opened (false with
// the reason in error when it cannot be).
bool capture_session_video_open(int width, int height, std::string& error);
// The headless backend's present: picture k (0x00RRGGBB, width x height) is
// shown at show time seconds, before the frame count moves on.
void capture_session_frame(const uint32_t* picture, int width, int height, uint64_t frame, double seconds);
// After the frame count moved on: the sound up to the first sample of the
// next frame (the music rendered so far, then silence where none plays).
void capture_session_audio_until(uint64_t sample);

// The music on demand hands its sound here while a capture runs: samples
// that follow on from what was handed before, and silence up to a sample
// (where a module starts playing later than the sound so far reaches).
void capture_session_sound(const int16_t* samples, int frames);
void capture_session_silence_until(uint64_t sample);

// Closes everything: the capture's trailer, the hash list, the sheet. False
// when any of them failed (each failure has been said on standard error).
bool capture_session_finish();
