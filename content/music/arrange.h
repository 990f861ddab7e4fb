// Arrangement helpers on top of the score: progressions spread over bars,
// drum grooves, rolls, risers and volume ramps.
#pragma once

#include <vector>

#include "music/score.h"

inline constexpr int BAR = 16;  // rows in a 4/4 bar of 16th notes

using Progression = std::vector<const char*>;

// Each chord of the progression held for rows_per_chord rows, from `row`, for
// `rows` rows in all (the progression repeats).
void chords(Score& s, int row, int rows, const Progression& p, int rows_per_chord, int first_ch, int voices,
            int instrument, int low, int volume);
void bass_progression(Score& s, int row, int rows, const Progression& p, int rows_per_chord, int ch, int instrument,
                      const char* pattern, int octave, int volume);
void arp_progression(Score& s, int row, int rows, const Progression& p, int rows_per_chord, int ch, int instrument,
                     const char* pattern, int step, int low, int volume);

// A drum roll: a hit every `step` rows with the volume going from v0 to v1.
void roll(Score& s, int row, int rows, int ch, int instrument, int step, int v0, int v1, int note = 49);
// A sweep: one note that slides up by `semitones` over `rows` rows (at
// `speed` ticks a row) with a volume ramp.
void riser(Score& s, int row, int rows, int ch, int instrument, int note, int v0, int v1, int semitones,
           int speed = 6);
// Pitch slide on a sounding note: `semitones` up (negative: down) over the rows.
void slide(Score& s, int row, int rows, int ch, int semitones, int speed = 6);
// Volume column ramp on a channel over rows without volume of their own.
void ramp(Score& s, int row, int rows, int ch, int v0, int v1);
// A trance gate: the channel's volume chopped to a rhythm, one character a
// row ('x' on, '.' off), on rows that start no note of their own.
void gate(Score& s, int row, int rows, int ch, const char* pattern, int on, int off);
// Empties a channel's cells over the rows.
void clear(Score& s, int row, int rows, int ch);
