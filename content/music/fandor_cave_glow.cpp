// The cave flight, deep and echoing in E minor at 112 BPM, and the particle
// glow, the theme once more with the rush into the end.
#include "music/fandor_parts.h"

#include "random.h"

namespace {

const Progression CAVE = {"Em9", "Cmaj7", "Am7", "Bsus4"};
// Two bars a chord.
const char* const CAVE_MOTIF[8] = {
    "B4------- E5--- G5---", "F#5------- D5-------",
    "E5--- G5--- A5--- B5---", "G5---------------",
    "A5------- G5--- E5---", "C5------- E5-------",
    "F#5------- E5--- F#5---", "B4---------------",
};

}  // namespace

void write_cueva(Score& s)
{
    const int c0 = fandor_row(s, 48, 0);
    s.bpm(c0, 112);
    s.note(c0, C_FX, 49, BOOM, 52);
    // 28 bars, two a chord.
    chords(s, c0, 28 * BAR, CAVE, 2 * BAR, C_PAD1, 3, WARMPAD, note_number("G3"), 40);
    bass_progression(s, c0, 28 * BAR, CAVE, 2 * BAR, C_SUB, SUB, "r.......r.......r.......r...r...", 1, 50);
    // Echoing electric piano arpeggios.
    arp_progression(s, c0, 28 * BAR, CAVE, 2 * BAR, C_ARP, EPIANO, "0 2 4 . 1 3 . 2", 2, note_number("E4"), 30);
    echo_channel(s, C_ARP, C_ECHO, c0, c0 + 28 * BAR, 3, 45, 30);
    echo_channel(s, C_ARP, C_BELL, c0, c0 + 28 * BAR, 6, 22, 30);
    // Drums from bar 4: half time, then a steady pulse.
    drums(s, c0 + 4 * BAR, 8 * BAR, C_KICK, KICK, "X.........X.....", 50);
    drums(s, c0 + 12 * BAR, 14 * BAR, C_KICK, KICK, "X.......X.....X.", 54);
    drums(s, c0 + 8 * BAR, 18 * BAR, C_SNARE, SNARE, "........X.......", 34);
    drums(s, c0 + 4 * BAR, 22 * BAR, C_HAT, HAT, "--x---x---x---xo", 45);
    drums(s, c0 + 12 * BAR, 14 * BAR, C_PERC, TOM, "...........x..x.", 22, 44);
    // A slow lead from bar 12, echoed on the square.
    for (int b = 0; b < 12; ++b)
        melody(s, c0 + (12 + b) * BAR, C_LEAD2, SQUARE, CAVE_MOTIF[(12 + b) % 8], 34);
    echo_channel(s, C_LEAD2, C_LEAD, c0 + 12 * BAR, c0 + 26 * BAR, 3, 40, 34);
    bass_progression(s, c0 + 16 * BAR, 10 * BAR, CAVE, 2 * BAR, C_BASS, BASS, "r.....r.....r...", 1, 34);
    // Bars 20-25: the cave widens: a choir line over the chords and open hats.
    s.note(c0 + 20 * BAR, C_FX, 49, CRASH, 34);
    chords(s, c0 + 20 * BAR, 6 * BAR, {"Am7", "Bsus4", "Em9"}, 2 * BAR, C_CRASH, 1, VOX, note_number("B4"), 30);
    drums(s, c0 + 20 * BAR, 6 * BAR, C_PERC, OPENHAT, "......x.........", 26);
    // Drops of water: bell plinks at uneven times, high in E minor's pentatonic.
    static const char* const drops[6] = {"E5", "G5", "A5", "B5", "D6", "E6"};
    Random rnd(4807);
    for (int r = c0 + 2 * BAR + rnd.below(8); r < c0 + 26 * BAR; r += 6 + rnd.below(14))
        s.note(r, C_ECHO2, note_number(drops[rnd.below(6)]), BELL, 14 + rnd.below(12));
    // Bars 26-27: the cave opens; the beat stops under a sweep.
    riser(s, c0 + 26 * BAR, 2 * BAR, C_FX, NOISE, note_number("C3"), 10, 36, 12);
    roll(s, c0 + 27 * BAR, BAR, C_SNARE, SNARE, 2, 16, 40);
}

void write_particles(Score& s)
{
    const Progression main = {"Am", "F", "C", "G"};
    const int p0 = fandor_row(s, 62, 0);
    s.bpm(p0, 120);
    s.note(p0, C_CRASH, 49, CRASH, 50);
    // Pattern 62: pads, chips and bells, the kick.
    chords(s, p0, 11 * BAR, main, BAR, C_PAD1, 3, PAD, note_number("C4"), 30);
    arp_progression(s, p0, 11 * BAR, main, BAR, C_ARP, CHIP, "0 1 2 3 4 3 2 1", 1, note_number("E5"), 18);
    melody(s, p0, C_BELL, BELL, HOOK[0], 32, 12);
    melody(s, p0 + BAR, C_BELL, BELL, HOOK[1], 32, 12);
    echo_channel(s, C_BELL, C_ECHO, p0, p0 + 4 * BAR, 3, 40, 32);
    drums(s, p0, 11 * BAR, C_KICK, KICK, "X...", 60);
    drums(s, p0, 11 * BAR, C_HAT, HAT, "..x...x...x...xx", 51);
    // Patterns 63-64: the theme with everything.
    const int p1 = fandor_row(s, 63, 0);
    s.note(p1, C_CRASH, 49, CRASH, 52);
    drums(s, p1, 7 * BAR, C_SNARE, CLAP, "....X.......X...", 46);
    drums(s, p1, 7 * BAR, C_PERC, OPENHAT, "..X.", 28);
    bass_progression(s, p0 + 4 * BAR, 7 * BAR, main, BAR, C_BASS, BASS, "..r...r...r..rr.", 2, 46);
    bass_progression(s, p0, 11 * BAR, main, BAR, C_SUB, SUB, "r...............", 1, 40);
    for (int b = 0; b < 4; ++b) {
        melody(s, p1 + b * BAR, C_LEAD, LEAD, HOOK[b], 46);
        melody(s, p1 + b * BAR, C_LEAD2, SQUARE, COUNTER[b], 30);
    }
    const int p2 = fandor_row(s, 64, 0);
    for (int b = 0; b < 3; ++b) {
        melody(s, p2 + b * BAR, C_LEAD, LEAD, HOOK[b], 46);
        melody(s, p2 + b * BAR, C_LEAD2, SQUARE, COUNTER[b], 34);
    }
    // 65:00 a hit; from 65:01 the rush: rolls speed up, a sweep climbs, the
    // chord swells on E, waiting for A minor.
    const int h = fandor_row(s, 65, 0);
    s.note(h, C_CRASH, 49, CRASH, 56);
    s.note(h, C_FX, 49, BOOM, 50);
    const int rush = h + 1;
    pad(s, rush, C_PAD1, 3, PAD, chord("E"), note_number("E4"), 24);
    ramp_pads(s, rush + 1, 31, 26, 56);
    for (int ch : {C_BASS, C_SUB, C_ARP, C_LEAD, C_LEAD2, C_HAT, C_PERC})
        s.off(rush, ch);
    s.note(rush, C_LEAD, note_number("B5"), LEAD, 30);
    ramp(s, rush + 1, 31, C_LEAD, 30, 50);
    s.note(rush, C_SUB, note_number("E1"), SUB, 44);
    roll(s, rush, 8, C_SNARE, SNARE, 4, 24, 30);
    roll(s, rush + 8, 8, C_SNARE, SNARE, 2, 30, 40);
    roll(s, rush + 16, 16, C_SNARE, SNARE, 1, 40, 60);
    for (int r = 24; r < 32; ++r)
        s.effect(rush + r, C_SNARE, 'E', 0x93);
    drums(s, rush, 32, C_KICK, KICK, "X...X...X...X...X.X.X.X.XXXXXXXX", 58);
    riser(s, rush, 32, C_FX, NOISE, note_number("C3"), 12, 56, 24);
    // Pattern 66: the arrival, a ringing A minor.
    const int t = fandor_row(s, 66, 0);
    s.note(t, C_CRASH, 49, CRASH, 60);
    s.note(t, C_FX, 49, BOOM, 60);
    s.note(t, C_KICK, 49, KICK, 62);
    pad(s, t, C_PAD1, 3, PAD, chord("Am"), note_number("E4"), 50);
    s.note(t, C_LEAD, note_number("A5"), LEAD, 48);
    s.note(t, C_SUB, note_number("A1"), SUB, 50);
    s.note(t, C_BASS, note_number("A2"), BASS, 46);
}
