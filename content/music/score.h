// Writing a module like a tracker score: the whole song as one long run of
// rows per channel, cut into patterns at the end. Melodies, drum lines, bass
// lines, chords and arpeggios are written from short texts.
#pragma once

#include <string>
#include <vector>

#include "formats/xm.h"

struct Score {
    int channels = 16;
    std::vector<int> pattern_rows;   // pattern lengths, in play order from first_pattern
    std::vector<XmCell> cells;       // rows() x channels, row-major
    struct Global { int row; uint8_t effect; uint8_t param; };
    std::vector<Global> globals;     // speed and BPM changes, placed in free effect slots
    double gain = 1.0;               // applied to every volume column value when the module is built
    std::vector<int> pan;            // per channel 0..255 (128 centre), set with each note that has an instrument
    // Chords written from a channel with an alternate take turns between the
    // two groups, so one chord rings out while the next one starts.
    std::vector<int> alternate;      // per channel: the first channel of the other group, or -1
    std::vector<char> flipped;       // per channel: the next chord goes to the alternate group

    Score(int channel_count, std::vector<int> lengths);
    int rows() const { return int(cells.size()) / channels; }
    // The first global row of the pattern at `index` in pattern_rows.
    int pattern_start(int index) const;
    XmCell* cell(int row, int ch);   // null outside the song

    void note(int row, int ch, int note, int instrument, int volume = -1);
    void off(int row, int ch);
    // Key-off unless a note is already written there: how lines end, so a
    // held sample never rings on into the next section.
    void release(int row, int ch);
    void volume(int row, int ch, int volume);
    void effect(int row, int ch, char type, int param);
    void speed(int row, int ticks) { globals.push_back({row, xm_effect('F'), uint8_t(ticks)}); }
    void bpm(int row, int beats) { globals.push_back({row, xm_effect('F'), uint8_t(beats)}); }
};

// "C-4", "C4", "C#4", "Db4" -> XM note number; 0 when it is not a note.
int note_number(const std::string& name);

// A melody: whitespace-separated tokens, each one row plus a row per
// trailing '-'. A note name plays ("A4", "C#5"); "." releases (key-off) and
// rests; "_" rests without a key-off. Prefix '!' accents (volume 64), '/'
// slides to the note with tone portamento. The line ends with a key-off.
// Returns the rows used.
int melody(Score& s, int row, int ch, int instrument, const char* text, int volume = 48, int transpose = 0);

// A drum line: one character a row, repeated over `rows` rows: '.' nothing,
// 'X' 64, 'x' 50, 'o' 36, '-' 22 (times level/64).
void drums(Score& s, int row, int rows, int ch, int instrument, const char* pattern, int level = 64, int note = 49);

struct Chord {
    int root = 0;               // pitch class 0..11, 0 = C
    std::vector<int> tones;     // semitones above the root, ascending, 0 first
    int bass = 0;               // pitch class of the bass note
};
// "Am", "F", "C/E", "Gsus4", "Em7", "Fmaj7", "Dm9", "G6", "Bdim", "Cadd9".
Chord chord(const std::string& name);
// The chord's notes from the lowest chord tone at or above `low`, upwards.
std::vector<int> voicing(const Chord& c, int low, int count);

// Held chord: one voice per channel from first_ch (or its alternate group,
// turn about, releasing the other), retriggered at `row`.
void pad(Score& s, int row, int first_ch, int voices, int instrument, const Chord& c, int low, int volume);
// A bass line over one chord: one character a row: 'r' root, 'o' octave up,
// 'f' fifth, 'd' fifth below, 't' third, '^' key-off, '.' nothing.
void bassline(Score& s, int row, int rows, int ch, int instrument, const Chord& c, const char* pattern, int octave,
              int volume);
// An arpeggio over chord tones: tokens are indexes into the chord's notes
// stacked upwards from `low` ("0 1 2 4"), '.' a rest; one token a `step` rows.
void arpeggio(Score& s, int row, int rows, int ch, int instrument, const Chord& c, const char* pattern, int step,
              int low, int volume);
// Tracker echo: copies the notes of one channel onto another, `delay` rows
// later and at `percent` of their volume.
void echo_channel(Score& s, int from_ch, int to_ch, int row0, int row1, int delay, int percent, int default_volume);

// The module: patterns cut from the score, numbered first_pattern on, played
// in order. Patterns below first_pattern are one empty row each.
XmModule build_module(const Score& s, const std::string& name, std::vector<XmInstrument> instruments, int speed,
                      int bpm, int first_pattern);
