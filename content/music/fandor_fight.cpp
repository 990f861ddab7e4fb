// The karate part: the demon's picture, a dark build in 32nd notes, then
// the fight from 37:208, breakbeat and electro in D minor at 128 BPM.
#include "music/fandor_parts.h"

namespace {

const Progression FIGHT = {"Dm", "Bb", "C", "A"};
// The main theme's chords in D minor, for the rounds that quote it.
const Progression THEME = {"Dm", "Bb", "F", "C"};
const char* const RIFF[4] = {
    "D5- D5- F5- D5- A5--- G5- F5- E5-",
    "D5- D5- F5- D5- Bb5--- A5- G5- F5-",
    "E5- E5- G5- E5- C6--- Bb5- A5- G5-",
    "A5--- E5--- C#5--- E5---",
};

// Breakbeats, two bars each: the main one, a busier one with open hats, and
// a half-time one for the round that breathes.
struct Break { const char* kick; const char* snare; const char* hat; const char* open; };
const Break BREAKS[3] = {
    {"X.....X...X.....X.....X..X..X...", "....X..-.-..X..-....X..-.-..X.-X", "x-x-x-xox-x-x-xo", "..............X."},
    {"X.....X...X..X..X...X.X...X..X..", "....X..-.-..X.-.....X.-..-..X-XX", "x-xxx-x-x-xxx-xo", "..X.......X...X."},
    {"X.........X.....X.......X.X.....", "........X..............-X....-..", "x.x.x.x.x.x.x.xx", "......X.......X."},
};

void breakbeat(Score& s, int row, int bars, int level, int style = 0)
{
    const Break& b = BREAKS[style];
    drums(s, row, bars * BAR, C_KICK, KICK, b.kick, 62 * level / 64);
    drums(s, row, bars * BAR, C_SNARE, SNARE, b.snare, 54 * level / 64);
    drums(s, row, bars * BAR, C_HAT, HAT, b.hat, 51 * level / 64);
    drums(s, row, bars * BAR, C_PERC, OPENHAT, b.open, 30 * level / 64);
}

void fight_bass(Score& s, int row, int bars, const Progression& p)
{
    bass_progression(s, row, bars * BAR, p, BAR, C_BASS, BASS, "r..r..r...r.o.r.", 2, 48);
    bass_progression(s, row, bars * BAR, p, BAR, C_SUB, REESE, "r...............", 2, 34);
}

void stabs(Score& s, int row, int bars, const Progression& p)
{
    for (int b = 0; b < bars; ++b) {
        const Chord c = chord(p[size_t(b % 4)]);
        if (c.tones[1] != 3)
            continue;  // the stab is a minor chord: only on the minor bars
        for (int hit : {0, 6, 12})
            s.note(row + b * BAR + hit, C_BELL, 1 + 48 + c.root, STAB, hit == 0 ? 48 : 36);
    }
}

}  // namespace

void write_karateka(Score& s)
{
    // The picture: two bars at 16ths, then 208 rows of pattern 37 at 32nds.
    const int k0 = fandor_row(s, 31, 0);
    s.bpm(k0, 128);
    s.note(k0, C_FX, 49, BOOM, 60);
    s.note(k0, C_SUB, note_number("D2"), REESE, 40);
    pad(s, k0, C_PAD1, 3, VOX, chord("Dm"), note_number("A3"), 34);
    for (int r : {0, 3, 16, 19})
        s.note(k0 + r, C_PERC, note_number("A3"), TOM, r % 16 == 0 ? 46 : 34);
    s.note(k0 + 8, C_BELL, note_number("D6"), BELL, 26);
    s.note(k0 + 24, C_BELL, note_number("Eb6"), BELL, 24);
    const int b0 = fandor_row(s, 37, 0);
    s.speed(b0, 3);
    riser(s, b0, 208, C_FX, NOISE, note_number("C2"), 8, 48, 30, 3);
    // Half a bar of swell, then six bars: each chord of the build two bars long.
    const int b1 = b0 + 16;
    const Progression dark = {"Dm", "Bb", "Gm", "A"};
    const int bar32 = 32;  // a bar at 32nd rows
    for (int k = 0; k < 4; ++k) {
        const int at = b1 + k * 3 * bar32 / 2;
        const Chord c = chord(dark[size_t(k)]);
        pad(s, at, C_PAD1, 3, VOX, c, note_number("A3"), 30 + k * 4);
        s.note(at, C_SUB, 1 + 24 + c.bass, REESE, 38);
    }
    for (int bar = 0; bar < 6; ++bar) {
        const int at = b1 + bar * bar32;
        drums(s, at, bar32, C_KICK, KICK, "X.......", 48 + bar * 2);
        const int step = bar < 2 ? 16 : bar < 4 ? 4 : bar < 5 ? 2 : 1;
        const int first = bar < 2 ? 8 : 0;
        for (int r = first; r < bar32; r += step)
            s.note(at + r, C_SNARE, 49, SNARE, 20 + bar * 5 + r / 4);
        drums(s, at, bar32, C_HAT, HAT, bar < 3 ? "....x..." : "..x...x.", 24 + bar * 2);
    }
    for (int r = 0; r < bar32; r += 2)
        s.note(b1 + 5 * bar32 + r, C_PERC, 49 + 8 - r / 4, TOM, 30 + r / 2);
    s.note(b1 + 4 * bar32, C_BELL, note_number("D4"), STAB, 40);
    s.note(b1 + 4 * bar32 + 12, C_BELL, note_number("Eb4"), STAB, 40);
    s.note(b1 + 5 * bar32, C_BELL, note_number("D4"), STAB, 46);
    s.note(b1 + 5 * bar32 + 8, C_BELL, note_number("Eb4"), STAB, 46);
    s.note(b1 + 5 * bar32 + 16, C_BELL, note_number("E4"), STAB, 44);
    s.note(b1 + 5 * bar32 + 24, C_BELL, note_number("F4"), STAB, 44);

    // 37:208: the fight.
    const int f0 = fandor_row(s, 37, 208);
    s.speed(f0, 6);
    s.note(f0, C_CRASH, 49, CRASH, 60);
    s.note(f0, C_FX, 49, BOOM, 44);
    s.note(f0, C_BELL, note_number("D4"), STAB, 50);
    breakbeat(s, f0, 2, 64);
    fight_bass(s, f0, 2, FIGHT);
    chords(s, f0, 2 * BAR, FIGHT, BAR, C_PAD1, 3, PAD, note_number("D4"), 24);
    // Patterns 38-47: five rounds of four bars and a two-bar turn.
    for (int round = 0; round < 5; ++round) {
        const int a = fandor_row(s, 38 + 2 * round, 0);
        const int t = fandor_row(s, 39 + 2 * round, 0);
        if (round > 0)
            s.note(a, C_CRASH, 49, CRASH, 50);
        // Rounds 0 and 2 play the riff, 1, 3 and 4 the main theme in D minor.
        const bool theme = round % 2 == 1 || round == 4;
        const Progression& p = theme ? THEME : FIGHT;
        breakbeat(s, a, 4, 64, round == 2 ? 2 : round == 4 || round == 3 ? 1 : 0);
        if (round == 4)
            drums(s, a, 4 * BAR, C_ECHO2, RIDE, "x.o.x.o.x.o.x.oo", 30);
        fight_bass(s, a, 4, p);
        chords(s, a, 4 * BAR, p, BAR, C_PAD1, 3, round == 2 ? VOX : PAD, note_number("D4"), 24);
        stabs(s, a, 4, p);
        for (int b = 0; b < 4; ++b) {
            if (!theme)
                melody(s, a + b * BAR, C_LEAD2, SQUARE, RIFF[b], 38);
            if (round == 1 || round == 4) {
                melody(s, a + b * BAR, C_LEAD, LEAD, HOOK[b], 42, -7);
                melody(s, a + b * BAR, C_LEAD2, SQUARE, COUNTER[b], 26, -7);
            }
            if (round == 3) {
                melody(s, a + b * BAR, C_LEAD, LEAD, COUNTER[b], 38, -7);
                melody(s, a + b * BAR, C_LEAD2, SQUARE, HOOK[b], 26, -19);
            }
        }
        if (round == 2)
            arp_progression(s, a, 4 * BAR, p, BAR, C_ARP, CHIP, "0 1 2 3 2 1", 1, note_number("D5"), 20);
        // The turn: toms and a roll into the next round; the last turn ends
        // the fight instead (below).
        breakbeat(s, t, 1, 60);
        if (round == 4) {
            fight_bass(s, t, 1, {"Bb"});
            chords(s, t, BAR, {"Bb"}, BAR, C_PAD1, 3, PAD, note_number("D4"), 26);
            continue;
        }
        fight_bass(s, t, 2, {"Bb", "A"});
        chords(s, t, 2 * BAR, {"Bb", "A"}, BAR, C_PAD1, 3, PAD, note_number("D4"), 26);
        const char* toms = "X.X.X.XXX.X.XXXX";
        for (int r = 0; r < BAR; ++r)
            if (toms[r] == 'X')
                s.note(t + BAR + r, C_PERC, 49 + 7 - r / 2, TOM, 40 + r);
        drums(s, t + BAR, BAR, C_KICK, KICK, "X.....X.X.X.X...", 60);
        roll(s, t + BAR + 8, 8, C_SNARE, SNARE, 1, 30, 56);
    }
    // The last turn ends the fight: a last hit on A, then a boom, the choir
    // and the reese ringing out into the cave.
    const int end = fandor_row(s, 47, 16);
    s.note(end, C_FX, 49, BOOM, 54);
    s.note(end, C_CRASH, 49, CRASH, 50);
    s.note(end, C_KICK, 49, KICK, 60);
    s.note(end, C_BELL, note_number("A3"), STAB, 48);
    pad(s, end, C_PAD1, 3, VOX, chord("A"), note_number("C#4"), 34);
    s.release(end + 12, C_PAD1);
    s.release(end + 12, C_PAD2);
    s.release(end + 12, C_PAD3);
    s.release(end + 12, C_PADB1);
    s.release(end + 12, C_PADB2);
    s.release(end + 12, C_PADB3);
    s.note(end, C_SUB, note_number("A1"), REESE, 40);
    s.release(end + 12, C_SUB);
}
