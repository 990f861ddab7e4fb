// The metaballs' liquid electro and the ray tracer's big trance section.
#include "music/fandor_parts.h"

namespace {

// Metaballs, E minor: a liquid motif over the four chords.
const Progression LIQUID = {"Em9", "Cmaj7", "Am7", "Bm7"};
const char* const LIQUID_MOTIF[4] = {
    "B4- E5- F#5- G5--- F#5- E5- D5-",
    "G5--- B5--- G5- E5--- . .",
    "A5- G5- E5- C5--- D5- E5- G5-",
    "F#5------- D5--- B4---",
};
// Arpeggio effect per chord (the chip plays the root, the effect the rest).
const int LIQUID_ARP[4] = {0x37, 0x47, 0x37, 0x37};

// Ray, A minor: the anthem over Fmaj7 G Em7 Am.
const Progression TRANCE = {"Fmaj7", "G", "Em7", "Am"};
const char* const ANTHEM[4] = {
    "C6-- A5-- F5- C6-- A5-- G5-",
    "B5-- G5-- D5- B5-- G5-- A5-",
    "B5-- G5-- E5- B5-- G5-- D6-",
    "C6-- A5-- E5- A5-------",
};
const char* const ANTHEM_END = "C6-- B5-- A5- /E6-------";
const char* const ANTHEM_COUNTER[4] = {
    "F5------- E5-------",
    "D5------- G5-------",
    "E5------- B4-------",
    "C5---------------",
};

void chip_arpeggio(Score& s, int row, int bars, int low_note, int vol)
{
    for (int b = 0; b < bars; ++b) {
        const Chord c = chord(LIQUID[size_t(b % 4)]);
        const int root = low_note + ((c.root - (low_note - 1) % 12) + 12) % 12;
        const char* rhythm = "X.XX.X.XX.X.XX.X";
        for (int r = 0; r < BAR; ++r) {
            if (rhythm[r] == 'X')
                s.note(row + b * BAR + r, C_ARP, root, CHIP, vol);
            s.effect(row + b * BAR + r, C_ARP, '0', LIQUID_ARP[b % 4]);
        }
    }
}

void trance_drums(Score& s, int row, int bars, bool full)
{
    drums(s, row, bars * BAR, C_KICK, KICK, "X...", 62);
    drums(s, row, bars * BAR, C_SNARE, CLAP, "....X.......X...", 46);
    drums(s, row, bars * BAR, C_HAT, HAT, full ? "x-x-x-x-x-x-x-xx" : "x...x...x...x...", 50);
    drums(s, row, bars * BAR, C_PERC, OPENHAT, "..X.", 30);
}

void anthem(Score& s, int row, int ch, int ins, int vol, int transpose, bool ending)
{
    for (int b = 0; b < 4; ++b)
        melody(s, row + b * BAR, ch, ins, b == 3 && ending ? ANTHEM_END : ANTHEM[b], vol, transpose);
}

}  // namespace

// Chrome blobs: liquid electro in E minor; at 19:33 the surface turns to
// lines and the music opens: a stab, a brighter pad, doubled hats.
void write_metaballs(Score& s)
{
    const int m0 = fandor_row(s, 15, 0);
    const int lines = fandor_row(s, 19, 33);  // bar 14 of the section
    s.bpm(m0, 127);
    s.note(m0, C_CRASH, 49, CRASH, 44);
    // Bars 0-13: electric piano chords, chip arpeggios, sub bass.
    for (int b = 0; b < 14; ++b) {
        const Chord c = chord(LIQUID[size_t(b % 4)]);
        for (int hit : {0, 6, 10})
            pad(s, m0 + b * BAR + hit, C_PAD1, 3, EPIANO, c, note_number("B3"), hit == 0 ? 40 : 30);
    }
    chip_arpeggio(s, m0, 14, note_number("E5"), 18);
    bass_progression(s, m0, 14 * BAR, LIQUID, BAR, C_SUB, SUB, "r.....r...r.r...", 1, 52);
    drums(s, m0, 14 * BAR, C_HAT, HAT, "-x-x-x-x-x-x-x-x", 45);
    // Bars 4-13: the electro beat and the motif.
    drums(s, m0 + 4 * BAR, 10 * BAR, C_KICK, KICK, "X.....X...X.....X.....X...X...X.", 60);
    drums(s, m0 + 4 * BAR, 10 * BAR, C_SNARE, CLAP, "....X.......X...", 44);
    for (int b = 0; b < 8; ++b)
        melody(s, m0 + (4 + b) * BAR, C_LEAD2, SQUARE, LIQUID_MOTIF[b % 4], 38);
    for (int b = 0; b < 4; ++b)
        melody(s, m0 + (8 + b) * BAR, C_LEAD, LEAD, LIQUID_MOTIF[b], 30, -12);
    // Bars 12-13: the beat thins, a sweep rises into the lines.
    riser(s, m0 + 12 * BAR, 2 * BAR, C_FX, NOISE, note_number("C3"), 10, 44, 19);
    clear(s, m0 + 13 * BAR + 1, BAR - 1, C_KICK);  // the beat holds its breath before the lines
    clear(s, m0 + 13 * BAR, BAR, C_SNARE);
    roll(s, m0 + 13 * BAR, BAR, C_SNARE, SNARE, 1, 20, 50);
    // 19:33: the lines.
    s.note(lines, C_CRASH, 49, CRASH, 56);
    s.note(lines, C_BELL, note_number("E4"), STAB, 54);
    s.note(lines + 6, C_BELL, note_number("E4"), STAB, 40);
    s.note(lines + 10, C_BELL, note_number("G4"), STAB, 44);
    chords(s, lines, 4 * BAR, LIQUID, BAR, C_PAD1, 3, PAD, note_number("B3"), 34);
    bass_progression(s, lines, 4 * BAR, LIQUID, BAR, C_BASS, BASS, "r.ro.rr.r.ro.ror", 2, 46);
    bass_progression(s, lines, 4 * BAR, LIQUID, BAR, C_SUB, SUB, "r.......r.......", 1, 44);
    drums(s, lines, 4 * BAR, C_KICK, KICK, "X...X...X...X...", 62);
    drums(s, lines, 4 * BAR, C_SNARE, CLAP, "....X.......X...", 46);
    drums(s, lines, 4 * BAR, C_HAT, HAT, "xxxxxxxxxxxxxxxx", 48);
    for (int r = 0; r < 4 * BAR; r += 2)
        s.effect(lines + r, C_HAT, 'E', 0x93);  // retrigger: the hats double to 32nds
    drums(s, lines, 4 * BAR, C_PERC, OPENHAT, "..X.", 28);
    for (int b = 0; b < 4; ++b) {
        melody(s, lines + b * BAR, C_LEAD, LEAD, LIQUID_MOTIF[b], 44);
        melody(s, lines + b * BAR, C_LEAD2, SQUARE, LIQUID_MOTIF[b], 28, -12);
    }
    chip_arpeggio(s, lines, 4, note_number("B5"), 16);
    roll(s, lines + 3 * BAR + 8, 8, C_PERC, TOM, 2, 40, 56, 52);
}

// Ray-traced spheres: the trance section, 137 BPM. Intro, first drop,
// breakdown with choir, build, second drop.
void write_ray(Score& s)
{
    const int r0 = fandor_row(s, 20, 0);
    s.bpm(r0, 137);
    s.note(r0, C_CRASH, 49, CRASH, 50);
    // Bars 0-3: drums and the rolling bass alone, the arpeggio filtering in.
    trance_drums(s, r0, 4, false);
    bass_progression(s, r0, 4 * BAR, TRANCE, BAR, C_BASS, BASS, ".rrr.rrr.rrr.rrr", 2, 36);
    arp_progression(s, r0, 4 * BAR, TRANCE, BAR, C_ARP, PLUCK, "0 1 2 1 3 2 1 2", 1, note_number("A4"), 20);
    ramp(s, r0, 4 * BAR, C_ARP, 12, 30);
    riser(s, r0 + 2 * BAR, 2 * BAR, C_FX, NOISE, note_number("C3"), 10, 40, 12);
    // Bars 4-15: the first drop.
    const int d1 = fandor_row(s, 21, 0);
    s.note(d1, C_CRASH, 49, CRASH, 56);
    trance_drums(s, d1, 12, true);
    bass_progression(s, d1, 12 * BAR, TRANCE, BAR, C_BASS, BASS, ".rrr.rrr.rrr.rrr", 2, 40);
    bass_progression(s, d1, 12 * BAR, TRANCE, BAR, C_SUB, SUB, "r...r...r...r...", 1, 36);
    chords(s, d1, 12 * BAR, TRANCE, BAR, C_PAD1, 3, PAD, note_number("C4"), 30);
    arp_progression(s, d1, 12 * BAR, TRANCE, BAR, C_ARP, PLUCK, "0 1 2 1 3 2 1 2", 1, note_number("A4"), 28);
    echo_channel(s, C_ARP, C_ECHO, d1, d1 + 12 * BAR, 3, 35, 28);
    anthem(s, d1 + 4 * BAR, C_LEAD, LEAD, 44, 0, false);
    anthem(s, d1 + 8 * BAR, C_LEAD, LEAD, 46, 0, true);
    for (int b = 0; b < 8; ++b)
        melody(s, d1 + (4 + b) * BAR, C_LEAD2, SQUARE, ANTHEM_COUNTER[b % 4], 22);
    // Bars 16-17: a fill.
    const int f1 = fandor_row(s, 24, 0);
    drums(s, f1, 2 * BAR, C_KICK, KICK, "X...X...X...X...X...X...X.X.XXXX", 60);
    roll(s, f1, 2 * BAR, C_SNARE, SNARE, 2, 20, 50);
    chords(s, f1, 2 * BAR, {"F", "G"}, BAR, C_PAD1, 3, PAD, note_number("C4"), 30);
    bass_progression(s, f1, 2 * BAR, {"F", "G"}, BAR, C_BASS, BASS, ".rrr.rrr.rrr.rrr", 2, 40);
    // Bars 18-25: breakdown: choir and pads, the anthem slowed on a bell.
    const int bd = fandor_row(s, 25, 0);
    s.note(bd, C_CRASH, 49, CRASH, 50);
    s.note(bd, C_FX, 49, BOOM, 48);
    chords(s, bd, 8 * BAR, TRANCE, 2 * BAR, C_PAD1, 3, VOX, note_number("E4"), 40);
    bass_progression(s, bd, 8 * BAR, TRANCE, 2 * BAR, C_SUB, SUB, "r...............................", 1, 44);
    static const char* const bell[4] = {
        "A5----- C6----- E6--- C6------- A5--- G5---",
        "B5----- D6----- G6--- D6------- B5--- A5---",
        "G5----- B5----- E6--- D6------- B5--- G5---",
        "C6----- B5----- A5--- E6---------------",
    };
    for (int b = 0; b < 4; ++b)
        melody(s, bd + 2 * b * BAR, C_BELL, BELL, bell[b], 34);
    echo_channel(s, C_BELL, C_ECHO, bd, bd + 8 * BAR, 3, 45, 34);
    for (int b = 4; b < 8; ++b)
        melody(s, bd + b * BAR, C_LEAD2, SQUARE, ANTHEM[b - 4], 28);
    arp_progression(s, bd + 4 * BAR, 4 * BAR, TRANCE, BAR, C_ARP, PLUCK, "0 1 2 1 3 2 1 2", 1, note_number("A4"), 16);
    // Bars 26-27: the build: rolls tighten, the sweep rises, the kick doubles.
    const int bu = fandor_row(s, 27, 0);
    chords(s, bu, 2 * BAR, {"F", "G"}, BAR, C_PAD1, 3, PAD, note_number("C4"), 34);
    roll(s, bu, BAR, C_SNARE, SNARE, 2, 18, 34);
    roll(s, bu + BAR, BAR, C_SNARE, SNARE, 1, 34, 56);
    for (int r = BAR + 8; r < 2 * BAR; ++r)
        s.effect(bu + r, C_SNARE, 'E', 0x93);
    drums(s, bu, 2 * BAR, C_KICK, KICK, "X...X...X...X...X.X.X.X.XXXXXXXX", 56);
    riser(s, bu, 2 * BAR, C_FX, NOISE, note_number("C3"), 12, 50, 24);
    bass_progression(s, bu, 2 * BAR, {"F", "G"}, BAR, C_BASS, BASS, "r.r.r.r.rrrrrrrr", 2, 36);
    // Bars 28-39: the second drop, everything, the anthem an octave up at the end.
    const int d2 = fandor_row(s, 28, 0);
    s.note(d2, C_CRASH, 49, CRASH, 58);
    trance_drums(s, d2, 12, true);
    drums(s, d2, 12 * BAR, C_BELL, RIDE, "x.o.", 30);
    bass_progression(s, d2, 12 * BAR, TRANCE, BAR, C_BASS, BASS, ".rrr.rrr.rrr.rrr", 2, 40);
    bass_progression(s, d2, 12 * BAR, TRANCE, BAR, C_SUB, SUB, "r...r...r...r...", 1, 36);
    chords(s, d2, 12 * BAR, TRANCE, BAR, C_PAD1, 3, PAD, note_number("C4"), 40);
    gate_pads(s, d2, 12 * BAR, "x.xx.x.xx.xx.x.x", 40, 6);  // the second drop's pads go through a gate
    arp_progression(s, d2, 12 * BAR, TRANCE, BAR, C_ARP, PLUCK, "0 1 2 1 3 2 1 2", 1, note_number("A4"), 28);
    echo_channel(s, C_ARP, C_ECHO, d2, d2 + 12 * BAR, 3, 35, 28);
    anthem(s, d2, C_LEAD, LEAD, 46, 0, false);
    anthem(s, d2 + 4 * BAR, C_LEAD, LEAD, 46, 0, true);
    anthem(s, d2 + 8 * BAR, C_LEAD, LEAD, 46, 0, true);
    chords(s, d2 + 8 * BAR, 4 * BAR, TRANCE, BAR, C_ECHO2, 1, VOX, note_number("A4"), 36);
    for (int b = 0; b < 12; ++b)
        melody(s, d2 + b * BAR, C_LEAD2, SQUARE, b < 8 ? ANTHEM_COUNTER[b % 4] : ANTHEM[b % 4], b < 8 ? 22 : 24);
    for (int k = 4; k < 12; k += 4)
        s.note(d2 + k * BAR, C_CRASH, 49, CRASH, 50);
    // The last beat: the music falls away into the demon's picture.
    const int last = d2 + 12 * BAR - 4;
    for (int ch : {C_KICK, C_SNARE, C_HAT, C_PERC})
        clear(s, last, 4, ch);  // drums ring out on their own
    for (int ch : {C_BASS, C_SUB, C_ARP, C_ECHO, C_LEAD, C_LEAD2, C_BELL}) {
        clear(s, last, 4, ch);
        s.off(last, ch);
    }
    s.note(last, C_CRASH, 49, CRASH, 50);
}
