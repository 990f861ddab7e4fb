// The first module's sections, one function per part of the show, and what
// they share: the channel layout and the main themes.
#pragma once

#include "music/arrange.h"
#include "music/instruments.h"
#include "music/score.h"

// Channels of both modules.
enum Ch : int {
    C_KICK,
    C_SNARE,
    C_HAT,
    C_PERC,
    C_BASS,
    C_SUB,
    C_PAD1,
    C_PAD2,
    C_PAD3,
    C_LEAD,
    C_LEAD2,
    C_ARP,
    C_ECHO,
    C_FX,
    C_CRASH,
    C_BELL,
    C_PADB1,   // the pads' second group (chords alternate between the groups)
    C_PADB2,
    C_PADB3,
    C_ECHO2,
    CHANNELS
};

// The main theme's hook in A minor over Am F C G, one bar a line.
extern const char* const HOOK[4];
// The counter-melody over the same chords.
extern const char* const COUNTER[4];

// Where each channel sits in the stereo field, and the pads' two groups.
void set_channel_pans(Score& s);
// A volume ramp over all pad voices of both groups.
void ramp_pads(Score& s, int row, int rows, int v0, int v1);
// A trance gate over all pad voices of both groups.
void gate_pads(Score& s, int row, int rows, const char* pattern, int on, int off);

// Row of a pattern's row in the first module's score.
int fandor_row(const Score& s, int pattern, int row);

void write_start(Score& s);      // patterns 0-4
void write_title(Score& s);      // 5-6
void write_bump(Score& s);       // 7-14
void write_metaballs(Score& s);  // 15-19
void write_ray(Score& s);        // 20-30
void write_karateka(Score& s);   // 31-47
void write_cueva(Score& s);      // 48-61
void write_particles(Score& s);  // 62-66
