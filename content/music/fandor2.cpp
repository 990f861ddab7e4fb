// The second module: the closing piece under the credits, C major at
// 100 BPM with a half-time groove, lush pads and a singing lead.
//
// The order list plays patterns 32..52 (the finale counts patterns from 32;
// 0..31 are one empty row each). Pattern 32 is one row short of two bars, so
// patterns 33..51 start a 16th before the beat: the rows where the blanket
// ripples (35:9, 36:1, 36:45, 37:25, 38:9/25/37/49, 39:9) then fall on beats,
// and the hits are written there. Pattern 51 is a row long so that the tail,
// pattern 52, starts on a downbeat.
#include "music/music.h"

#include "music/fandor_parts.h"

namespace {

constexpr int FIRST_PATTERN = 32;

const std::vector<int> FANDOR2_ROWS = {
    31, 32, 64,                        // 32-34: the intro, six bars less a 16th
    64, 64, 64, 64, 64,                // 35-39: the theme and the ripples
    32, 32, 32, 32,                    // 40-43: breakdown and the last theme
    16, 16, 16, 16, 16, 16, 16, 17,    // 44-51: the outro
    24,                                // 52: the tail
};

const Progression HOME = {"Dm7", "G", "Cmaj7", "C"};

// The chord of every bar: the song's first half goes over Fmaj7 G Em7 Am7,
// its second half over Dm7 G Cmaj7 C.
const Progression FORM = {
    "Fmaj7", "G", "Em7", "Am7", "Fmaj7", "G", "Em7", "Am7",   // 0-7 intro
    "Fmaj7", "G", "Em7", "Am7", "Dm7", "G", "Cmaj7", "C",     // 8-15 the song
    "Fmaj7", "G", "Em7", "Am7", "Dm7", "G", "Cmaj7", "C",     // 16-23 the song, the ripples' figure
    "Fmaj7", "G", "Em7", "Am7", "Fmaj7", "G", "Em7", "Am7",   // 24-31 the counter-line, the breakdown
    "Dm7", "G", "Cmaj7", "C", "Fmaj7", "G", "Em7", "Am7",     // 32-39 the last half, the outro
    "Dm7", "G", "Fmaj7", "Fmaj7",                             // 40-43 towards the last chord
};

const char* const COUNTER_LINE[4] = {
    "A4------- C5-------",
    "B4------- D5-------",
    "G4------- B4-------",
    "C5------- E5-------",
};

const char* const SONG[8] = {
    "C6----- A5- /G5-------",
    "B5--- D6--- B5--- G5---",
    "G5----- E5- D5--- E5---",
    "E5----------- . . . .",
    "A5----- F5- E5--- /F5---",
    "G5----- D5- B4--- D5---",
    "E5------- G5--- B5---",
    "C6---------------",
};

// Score row of a pattern's row (patterns numbered as in the module).
int row_of(const Score& s, int pattern, int row)
{
    return s.pattern_start(pattern - FIRST_PATTERN) + row;
}

void sing(Score& s, int row, int first_line, int lines, int ch, int ins, int vol, int transpose = 0)
{
    for (int i = 0; i < lines; ++i)
        melody(s, row + i * BAR, ch, ins, SONG[(first_line + i) % 8], vol, transpose);
}

void half_time(Score& s, int row, int bars, int level)
{
    drums(s, row, bars * BAR, C_KICK, KICK, "X.........X.....", 56 * level / 64);
    drums(s, row, bars * BAR, C_SNARE, CLAP, "........X.......", 54 * level / 64);
    drums(s, row, bars * BAR, C_HAT, HAT, "x.o.x.o.x.o.x.oo", 46 * level / 64);
}

// A ripple hit: a deep boom with a tom and a cymbal, and the chord struck again.
void hit(Score& s, int row, int strength)
{
    s.note(row, C_FX, 49, BOOM, 16 + strength / 5);
    s.note(row, C_PERC, 46, TOM, 20 + strength / 4);
    s.note(row, C_CRASH, 49, CRASH, 20 + strength / 3);
}

}  // namespace

XmModule compose_fandor2()
{
    Score s(CHANNELS, FANDOR2_ROWS);
    set_channel_pans(s);
    s.gain = 1.55;
    const int g0 = 0;
    s.speed(g0, 6);
    s.bpm(g0, 100);
    // Bars 0-3: pads swell, a bell sings the opening phrase, the piano answers.
    chords(s, g0, 40 * BAR, FORM, BAR, C_PAD1, 3, WARMPAD, note_number("C4"), 36);
    ramp_pads(s, g0, 2 * BAR, 6, 36);
    sing(s, g0, 0, 4, C_BELL, BELL, 28, 0);
    echo_channel(s, C_BELL, C_ECHO, g0, g0 + 4 * BAR, 3, 40, 28);
    // Bars 4-7: sub bass, the piano and a soft groove.
    const int g4 = 4 * BAR;
    bass_progression(s, g4, 40 * BAR, {FORM.begin() + 4, FORM.end()}, BAR, C_SUB, SUB, "r.......r.....r.", 1, 44);
    arp_progression(s, g4, 36 * BAR, {FORM.begin() + 4, FORM.end()}, BAR, C_ARP, EPIANO, "0 1 2 3 2 1 2 3", 2, note_number("C4"), 26);
    half_time(s, g4 + 2 * BAR, 2, 44);
    // Bars 8-19: the song on the lead, the ripples answered by hits.
    const int g8 = 8 * BAR;
    half_time(s, g8, 12, 60);
    sing(s, g8, 0, 8, C_LEAD, SQUARE, 40);
    sing(s, g8 + 8 * BAR, 0, 4, C_LEAD, SQUARE, 40);
    bass_progression(s, g8, 12 * BAR, {FORM.begin() + 8, FORM.end()}, BAR, C_BASS, BASS, "r.....r...r.....", 1, 30);
    hit(s, row_of(s, 35, 9), 40);
    hit(s, row_of(s, 36, 1), 64);
    hit(s, row_of(s, 36, 45), 40);
    hit(s, row_of(s, 37, 25), 48);
    // Bars 20-23: everything, and the ripples' figure: beat 3, beat 3, beat 2, the downbeat.
    const int g20 = 20 * BAR;
    s.note(g20, C_CRASH, 49, CRASH, 40);
    half_time(s, g20, 8, 64);
    drums(s, g20, 8 * BAR, C_PERC, RIDE, "x.o.", 24);
    sing(s, g20, 4, 4, C_LEAD, LEAD, 40);
    sing(s, g20, 4, 4, C_LEAD2, SQUARE, 26, -12);
    chords(s, g20, 8 * BAR, {FORM.begin() + 20, FORM.end()}, BAR, C_ECHO2, 1, VOX, note_number("G4"), 30);
    bass_progression(s, g20, 8 * BAR, {FORM.begin() + 20, FORM.end()}, BAR, C_BASS, BASS, "r.....r...r...o.", 1, 32);
    for (int r : {9, 25, 37, 49})
        hit(s, row_of(s, 38, r), r == 49 ? 36 : 52);  // the last falls with the kick: softer
    for (int r : {9, 25, 37, 49})
        pad(s, row_of(s, 38, r), C_PAD1, 3, PAD, chord(HOME[size_t(r / 16)]), note_number("E4"), 34);
    // Bars 24-27: the song again with the counter-line.
    hit(s, row_of(s, 39, 9), 48);
    sing(s, g20 + 4 * BAR, 0, 4, C_LEAD, LEAD, 40);
    for (int b = 0; b < 4; ++b)
        melody(s, g20 + (4 + b) * BAR, C_LEAD2, SQUARE, COUNTER_LINE[b], 30);
    // Bars 28-35: a breakdown with the choir, then the song's last half.
    const int g28 = 28 * BAR;
    s.note(g28, C_FX, 49, BOOM, 44);
    chords(s, g28, 4 * BAR, {FORM.begin() + 28, FORM.end()}, BAR, C_LEAD2, 1, VOX, note_number("A4"), 36);
    sing(s, g28, 0, 4, C_BELL, BELL, 30, 0);
    echo_channel(s, C_BELL, C_ECHO, g28, g28 + 4 * BAR, 3, 40, 30);
    const int g32 = 32 * BAR;
    half_time(s, g32, 4, 56);
    sing(s, g32, 4, 4, C_LEAD, LEAD, 42);
    sing(s, g32, 4, 4, C_LEAD2, SQUARE, 24, -12);
    bass_progression(s, g32, 4 * BAR, {FORM.begin() + 32, FORM.end()}, BAR, C_BASS, BASS, "r.....r...r.....", 1, 30);
    s.note(g32, C_CRASH, 49, CRASH, 34);
    // Bars 36-43: the outro, thinning out to pads and bells.
    const int g36 = 36 * BAR;
    half_time(s, g36, 4, 36);
    chords(s, g36 + 4 * BAR, 4 * BAR, {FORM.begin() + 40, FORM.end()}, BAR, C_PAD1, 3, WARMPAD, note_number("C4"), 34);
    sing(s, g36, 0, 4, C_BELL, BELL, 26, 12);
    echo_channel(s, C_BELL, C_ECHO, g36, g36 + 8 * BAR, 3, 40, 26);
    ramp_pads(s, g36 + 4 * BAR, 4 * BAR, 34, 22);
    // The last four bars slow down a little, towards the final chord.
    const int slower[4] = {98, 95, 92, 88};
    for (int b = 0; b < 4; ++b)
        s.bpm(g36 + (4 + b) * BAR, slower[b]);
    // Pattern 52: C major rings out.
    const int end = row_of(s, 52, 0);
    pad(s, end, C_PAD1, 3, WARMPAD, chord("Cmaj7"), note_number("E4"), 30);
    s.note(end, C_SUB, note_number("C2"), SUB, 40);
    s.note(end, C_BELL, note_number("C6"), BELL, 28);
    ramp_pads(s, end + 1, 23, 28, 4);
    const XmModule probe = build_module(s, "fandor2", {}, 6, 100, FIRST_PATTERN);
    return build_module(s, "fandor2", make_kit(instruments_used(probe)), 6, 100, FIRST_PATTERN);
}
