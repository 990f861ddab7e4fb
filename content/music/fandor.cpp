// The first module: the show from the opening flight to the particle glow.
// The layout of patterns is the show's clock; each part's section is written
// in its own function (this file: the opening, the title and the vase).
#include "music/music.h"

#include "music/fandor_parts.h"

namespace {

// Pattern lengths in rows, patterns 0..66 played in order. The tempo of each
// section (set in its function) and these lengths give the parts their times.
const std::vector<int> FANDOR_ROWS = {
    64, 64, 64, 32, 32,                              // start, 120 BPM: 16 bars, 32 s
    64, 16,                                          // title: 5 bars, 10 s
    64, 64, 64, 64, 32, 32, 32, 32,                  // bump3d: 24 bars, 48 s; the logo leaves at 11:00
    64, 64, 32, 31, 97,                              // metaballs, 127 BPM: 18 bars, 34 s; lines from 19:33
    64, 64, 64, 64, 32, 64, 64, 32, 64, 64, 64,      // ray, 137 BPM: 40 bars, 70 s
    8, 4, 4, 8, 4, 4, 240,                           // karateka, 128 BPM: the picture, then the fight at 37:208
    64, 32, 64, 32, 64, 32, 64, 32, 64, 32,          // the fight: 32 bars, 60 s
    32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32,  // cueva, 112 BPM: 28 bars, 60 s
    64, 64, 48, 33,                                  // part, 120 BPM: 26 s, the rush from 65:01
    16,                                              // the tail, never heard to its end
};

const Progression MAIN = {"Am", "F", "C", "G"};

}  // namespace

const char* const HOOK[4] = {
    "A4-- C5-- E5- A5--- G5- E5-",
    "F5-- E5-- C5- A4--- C5- E5-",
    "G5-- E5-- C5- E5- G5- C6---",
    "B5-- A5-- G5- D5-------",
};

const char* const COUNTER[4] = {
    "E5-- D5-- C5- E5--- D5- G5-",
    "A5-- G5-- F5- E5-------",
    "E5-- D5-- C5- D5--- E5- C5-",
    "B4-- C5-- D5- B4-------",
};

void set_channel_pans(Score& s)
{
    static const int pans[CHANNELS] = {
        128, 120, 168, 92,   // kick, snare, hats, percussion
        128, 128,            // bass, sub
        72, 128, 184,        // pad voices spread across
        136, 100, 80, 180,   // leads; the arpeggio left, its echo right
        128, 150, 110,       // effects, crash, bells
        72, 128, 184, 76,    // the second pad group, a second echo
    };
    for (int ch = 0; ch < CHANNELS; ++ch)
        s.pan[size_t(ch)] = pans[ch];
    s.alternate[C_PAD1] = C_PADB1;
}

void ramp_pads(Score& s, int row, int rows, int v0, int v1)
{
    for (int ch : {C_PAD1, C_PAD2, C_PAD3, C_PADB1, C_PADB2, C_PADB3})
        ramp(s, row, rows, ch, v0, v1);
}

void gate_pads(Score& s, int row, int rows, const char* pattern, int on, int off)
{
    for (int ch : {C_PAD1, C_PAD2, C_PAD3, C_PADB1, C_PADB2, C_PADB3})
        gate(s, row, rows, ch, pattern, on, off);
}

int fandor_row(const Score& s, int pattern, int row)
{
    return s.pattern_start(pattern) + row;
}

XmModule compose_fandor()
{
    Score s(CHANNELS, FANDOR_ROWS);
    set_channel_pans(s);
    s.gain = 1.3;
    write_start(s);
    write_title(s);
    write_bump(s);
    write_metaballs(s);
    write_ray(s);
    write_karateka(s);
    write_cueva(s);
    write_particles(s);
    // The kit is rendered only for the instruments the score plays.
    const XmModule probe = build_module(s, "fandor", {}, 6, 120, 0);
    return build_module(s, "fandor", make_kit(instruments_used(probe)), 6, 120, 0);
}

// The opening flight: an atmosphere that builds from a lone pad to a groove.
void write_start(Score& s)
{
    const int r0 = fandor_row(s, 0, 0);
    const Progression slow = {"Am", "F", "C", "G", "Am", "F", "C", "Gsus4"};
    s.speed(r0, 6);
    s.bpm(r0, 120);
    // Bars 0-15: pads, two bars a chord, swelling in.
    chords(s, r0, 16 * BAR, slow, 2 * BAR, C_PAD1, 3, WARMPAD, note_number("G3"), 40);
    ramp_pads(s, r0, 4 * BAR, 8, 40);
    // Wind: a slow noise sweep under the first bars.
    riser(s, r0, 8 * BAR, C_FX, NOISE, note_number("C3"), 8, 22, 5);
    // The hook's head on a bell at half speed, echoed.
    static const char* const bell[4] = {
        "A5----- C6----- E6--- A6------- G6--- E6---",
        "F6----- E6----- C6--- A5---------------",
        "G6----- E6----- C6--- E6------- G6--- C7---",
        "B6----- A6----- G6--- D6---------------",
    };
    for (int b = 0; b < 4; ++b)
        melody(s, r0 + 2 * b * BAR, C_BELL, BELL, bell[b], 30);
    echo_channel(s, C_BELL, C_ECHO, r0, r0 + 8 * BAR, 3, 45, 30);
    // Bars 4-15: a pluck arpeggio, opening up.
    arp_progression(s, r0 + 4 * BAR, 12 * BAR, {slow.begin() + 2, slow.end()}, 2 * BAR, C_ARP, PLUCK,
                    "0 1 2 3 2 1 2 1", 1, note_number("A4"), 20);
    ramp(s, r0 + 4 * BAR, 12 * BAR, C_ARP, 10, 38);
    echo_channel(s, C_ARP, C_ECHO2, r0 + 4 * BAR, r0 + 16 * BAR, 3, 35, 20);
    // Bars 8-11: a choir line; bars 12-13: the hook's first bars, softly, as a promise.
    melody(s, r0 + 8 * BAR, C_LEAD2, VOX, "E5------------------------------- C5------------------------------- "
                                          "E5------------------------------- D5-------------------------------", 30);
    melody(s, r0 + 12 * BAR, C_LEAD, LEAD, HOOK[2], 22);
    melody(s, r0 + 13 * BAR, C_LEAD, LEAD, "B5-------", 26);
    echo_channel(s, C_LEAD, C_ECHO, r0 + 12 * BAR, r0 + 14 * BAR, 3, 40, 22);
    drums(s, r0 + 14 * BAR, 2 * BAR, C_PERC, OPENHAT, "..x.", 30);
    // Bars 8-15: sub bass and off-beat hats.
    bass_progression(s, r0 + 8 * BAR, 8 * BAR, {slow.begin() + 4, slow.end()}, 2 * BAR, C_SUB, SUB,
                     "r...............................", 2, 50);
    drums(s, r0 + 8 * BAR, 8 * BAR, C_HAT, HAT, "..x...x...x...xo", 54);
    // Bars 12-15: the kick comes in, then a snare roll and a rising sweep into the title.
    drums(s, r0 + 12 * BAR, 3 * BAR, C_KICK, KICK, "X...", 50);
    drums(s, r0 + 15 * BAR, BAR, C_KICK, KICK, "X...X...X...X.X.", 58);
    roll(s, r0 + 14 * BAR, BAR, C_SNARE, SNARE, 2, 14, 30);
    roll(s, r0 + 15 * BAR, BAR, C_SNARE, SNARE, 1, 30, 52);
    riser(s, r0 + 14 * BAR, 2 * BAR, C_CRASH, NOISE, note_number("C4"), 10, 40, 12);
}

// The title picture: the hook stated in full over big chords.
void write_title(Score& s)
{
    const int r0 = fandor_row(s, 5, 0);
    s.note(r0, C_CRASH, 49, CRASH, 56);
    s.note(r0, C_FX, 49, BOOM, 50);
    chords(s, r0, 4 * BAR, MAIN, BAR, C_PAD1, 3, PAD, note_number("C4"), 40);
    chords(s, r0, 5 * BAR, {"Am", "F", "C", "G", "G"}, BAR, C_ECHO2, 1, VOX, note_number("A4"), 32);
    for (int b = 0; b < 4; ++b) {
        melody(s, r0 + b * BAR, C_LEAD, LEAD, HOOK[b], 46);
        melody(s, r0 + b * BAR, C_LEAD2, SQUARE, HOOK[b], 30, -12);
    }
    bass_progression(s, r0, 4 * BAR, MAIN, BAR, C_BASS, BASS, "r.o.r.o.r.o.r.ro", 2, 46);
    drums(s, r0, 4 * BAR, C_KICK, KICK, "X...", 60);
    drums(s, r0, 4 * BAR, C_SNARE, CLAP, "....X.......X...", 46);
    drums(s, r0, 4 * BAR, C_HAT, HAT, "-.x.-.x.-.x.-.xx", 60);
    drums(s, r0, 4 * BAR, C_PERC, OPENHAT, "..x.", 26);
    arp_progression(s, r0, 4 * BAR, MAIN, BAR, C_ARP, CHIP, "0 1 2 3 4 3 2 1", 1, note_number("E5"), 16);
    echo_channel(s, C_LEAD, C_ECHO, r0, r0 + 4 * BAR, 3, 30, 46);
    // Pattern 6: one bar of G with a tom fill into the vase.
    const int f = fandor_row(s, 6, 0);
    pad(s, f, C_PAD1, 3, PAD, chord("G"), note_number("D4"), 40);
    melody(s, f, C_LEAD, LEAD, "D5-------- B4- C5- D5-", 46);
    bassline(s, f, BAR, C_BASS, BASS, chord("G"), "r.o.r.o.r.r.r.r.", 2, 46);
    drums(s, f, BAR, C_KICK, KICK, "X...X...X...X...", 60);
    const char* toms = "X..X..X.X.X.XXXX";
    for (int r = 0; r < BAR; ++r)
        if (toms[r] == 'X')
            s.note(f + r, C_PERC, 49 + 5 - r / 3, TOM, 40 + r);
    roll(s, f + 8, 8, C_SNARE, SNARE, 1, 24, 50);
}

// The vase: the groove with the theme; at 11:00 the logo leaves, the music
// strips down to pads and echoes and builds up again.
void write_bump(Score& s)
{
    const int r0 = fandor_row(s, 7, 0);
    s.note(r0, C_CRASH, 49, CRASH, 48);
    // Patterns 7-10: sixteen bars of groove.
    chords(s, r0, 16 * BAR, MAIN, BAR, C_PAD1, 3, PAD, note_number("C4"), 26);
    bass_progression(s, r0, 16 * BAR, MAIN, BAR, C_BASS, BASS, "..r...r...r..rr.", 2, 48);
    bass_progression(s, r0, 16 * BAR, MAIN, BAR, C_SUB, SUB, "r...............", 1, 40);
    drums(s, r0, 16 * BAR, C_KICK, KICK, "X...", 60);
    drums(s, r0 + 4 * BAR, 12 * BAR, C_SNARE, CLAP, "....X.......X...", 44);
    drums(s, r0, 16 * BAR, C_HAT, HAT, "x-o-x-o-x-o-x-ox", 51);
    drums(s, r0 + 8 * BAR, 8 * BAR, C_PERC, OPENHAT, "..X.", 22);
    arp_progression(s, r0, 16 * BAR, MAIN, BAR, C_ARP, PLUCK, "0 2 1 3 2 4 3 1", 2, note_number("A4"), 26);
    echo_channel(s, C_ARP, C_ECHO, r0, r0 + 16 * BAR, 3, 40, 26);
    for (int b = 0; b < 4; ++b) {
        melody(s, r0 + (4 + b) * BAR, C_LEAD2, SQUARE, HOOK[b], 40);
        melody(s, r0 + (8 + b) * BAR, C_LEAD2, SQUARE, COUNTER[b], 38);
        melody(s, r0 + (12 + b) * BAR, C_LEAD, LEAD, HOOK[b], 44);
        melody(s, r0 + (12 + b) * BAR, C_LEAD2, SQUARE, COUNTER[b], 32);
    }
    // Phrase ends: a snare pickup and an open hat; a crash where the lead comes in.
    for (int phrase : {3, 7, 11}) {
        const int end = r0 + phrase * BAR;
        drums(s, end + 12, 4, C_SNARE, SNARE, "-oxX", 48);
        s.note(end + 14, C_PERC, 49, OPENHAT, 40);
        s.note(end + BAR, C_CRASH, 49, CRASH, 46);
    }
    roll(s, r0 + 15 * BAR + 8, 8, C_SNARE, SNARE, 1, 24, 46);
    // 11:00, the logo leaves: a crash, a boom, then only pads and bells.
    const int brk = fandor_row(s, 11, 0);
    s.note(brk, C_CRASH, 49, CRASH, 52);
    s.note(brk, C_FX, 49, BOOM, 56);
    s.note(brk, C_BASS, note_number("A1"), BASS, 44);
    s.off(brk + 8, C_BASS);
    chords(s, brk, 2 * BAR, {"Am", "Fmaj7"}, BAR, C_PAD1, 3, WARMPAD, note_number("E4"), 36);
    melody(s, brk, C_BELL, BELL, "E6--- A5--- C6--- E6--- G6------- E6-------", 30);
    echo_channel(s, C_BELL, C_ECHO, brk, brk + 2 * BAR, 3, 50, 30);
    riser(s, brk + BAR, BAR, C_CRASH, NOISE, note_number("C4"), 8, 30, 7);
    // Patterns 12-14: the groove builds up again, the counter-melody on the lead.
    const int up = fandor_row(s, 12, 0);
    s.note(up, C_CRASH, 49, CRASH, 44);
    const Progression rebuild = {"Am", "F", "Am", "F", "C", "G"};
    chords(s, up, 6 * BAR, rebuild, BAR, C_PAD1, 3, PAD, note_number("C4"), 28);
    bass_progression(s, up, 6 * BAR, rebuild, BAR, C_BASS, BASS, "r.r.o.r.r.r.o.rr", 2, 46);
    drums(s, up, 6 * BAR, C_KICK, KICK, "X...", 60);
    drums(s, up, 2 * BAR, C_HAT, HAT, "..x.", 45);
    drums(s, up + 2 * BAR, 4 * BAR, C_HAT, HAT, "x-x-x-x-x-x-x-xx", 51);
    drums(s, up + 2 * BAR, 4 * BAR, C_SNARE, CLAP, "....X.......X...", 44);
    for (int b = 0; b < 4; ++b)
        melody(s, up + (2 + b) * BAR, C_LEAD, LEAD, COUNTER[b], 42, 12);
    melody(s, up, C_LEAD2, SQUARE, "A4------- C5------- E5------- G5-------", 34);
    arp_progression(s, up, 6 * BAR, rebuild, BAR, C_ARP, CHIP, "0 1 2 3", 1,
                    note_number("E5"), 20);
    roll(s, up + 5 * BAR + 8, 8, C_SNARE, SNARE, 1, 26, 50);
}
