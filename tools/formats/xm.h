// FastTracker 2 extended modules (XM): the data model and the writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint8_t XM_KEY_OFF = 97;
inline constexpr int XM_MAX_CHANNELS = 32;
inline constexpr int XM_MAX_ROWS = 256;
inline constexpr int XM_MAX_ORDERS = 256;
inline constexpr int XM_MAX_PATTERNS = 256;
inline constexpr int XM_MAX_INSTRUMENTS = 128;
inline constexpr int XM_MAX_SAMPLES = 16;        // per instrument
inline constexpr int XM_MAX_ENVELOPE_POINTS = 12;

struct XmCell {
    uint8_t note = 0;        // 0 empty, 1..96 (1 = C-0), 97 key-off
    uint8_t instrument = 0;  // 0 empty, 1..128
    uint8_t volume = 0;      // volume column byte: 0 empty, 0x10..0x50 volume 0..64, others its effects
    uint8_t effect = 0;      // effect type 0..35 (0 with param 0 is empty)
    uint8_t param = 0;
};

struct XmPattern {
    int rows = 64;                // 1..256
    std::vector<XmCell> cells;    // rows x channels, row-major
    XmCell& at(int row, int channel, int channels) { return cells[size_t(row) * size_t(channels) + size_t(channel)]; }
    const XmCell& at(int row, int channel, int channels) const { return cells[size_t(row) * size_t(channels) + size_t(channel)]; }
};

struct XmEnvelopePoint {
    uint16_t tick;   // position in ticks from the note's start
    uint16_t value;  // 0..64
};

struct XmEnvelope {
    std::vector<XmEnvelopePoint> points;  // at most 12
    bool enabled = false;
    bool sustain = false;
    uint8_t sustain_point = 0;
    bool loop = false;
    uint8_t loop_start = 0, loop_end = 0;
};

enum class XmLoop : uint8_t { None = 0, Forward = 1, PingPong = 2 };

struct XmSample {
    std::string name;
    std::vector<int16_t> data;   // mono samples
    bool sixteen_bit = true;     // false: stored as 8-bit (data >> 8)
    XmLoop loop = XmLoop::None;
    uint32_t loop_start = 0;     // in samples
    uint32_t loop_length = 0;    // in samples
    uint8_t volume = 64;         // 0..64
    int8_t finetune = 0;         // -128..127
    uint8_t panning = 128;       // 0..255
    int8_t relative_note = 0;    // semitones; 0 plays C-4 at 8363 Hz
};

struct XmInstrument {
    std::string name;
    std::vector<XmSample> samples;           // at most 16
    std::array<uint8_t, 96> sample_map{};    // note -> sample index
    XmEnvelope volume_envelope;
    XmEnvelope panning_envelope;
    uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
    uint16_t fadeout = 0;
};

struct XmModule {
    std::string name;
    std::string tracker_name = "tarvok-data";
    int channels = 8;              // even, 2..32
    int restart_position = 0;
    bool linear_frequency = true;
    int tempo = 6;                 // ticks per row ("speed")
    int bpm = 125;
    std::vector<uint8_t> orders;   // pattern numbers in play order
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;

    // An empty pattern of the module's channel count.
    XmPattern make_pattern(int rows) const { XmPattern p; p.rows = rows; p.cells.resize(size_t(rows) * size_t(channels)); return p; }
};

// Empty when the module can be written; otherwise what is wrong with it.
std::string xm_check(const XmModule& module);
// The module as an XM file. The module must pass xm_check.
std::vector<uint8_t> xm_write(const XmModule& module);

// Small helpers for composing.

// Note number of a pitch: octave 0..7, semitone 0..11 (0 = C). C-4 is 49.
inline constexpr uint8_t xm_note(int octave, int semitone) { return uint8_t(1 + octave * 12 + semitone); }
// Volume column byte that sets the volume 0..64.
inline constexpr uint8_t xm_volume(int volume) { return uint8_t(0x10 + volume); }
// Effect numbers as the trackers show them: 0-9, then A=10 .. Z=35.
inline constexpr uint8_t xm_effect(char c) { return uint8_t(c <= '9' ? c - '0' : c - 'A' + 10); }
// An instrument of one sample played over the whole keyboard.
XmInstrument xm_single_sample_instrument(const std::string& name, XmSample sample);
// Seconds that one row lasts at this speed and BPM (a tick is 2.5 / BPM seconds).
inline constexpr double xm_row_seconds(int tempo, int bpm) { return tempo * 2.5 / bpm; }
