// Arrangement helpers: progressions, rolls, risers and ramps.
#include "music/arrange.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The progression wraps by k % p.size(), so p must not be empty, and rows_per_chord must be
// positive or the loop would not advance. With four chords of 16 rows over 256 rows, the fifth
// chord is the first again.
void chords(Score& s, int row, int rows, const Progression& p, int rows_per_chord, int first_ch, int voices,
            int instrument, int low, int vol)
{
    for (int r = 0, k = 0; r < rows; r += rows_per_chord, ++k)
        pad(s, row + r, first_ch, voices, instrument, chord(p[size_t(k) % p.size()]), low, vol);
    // A channel group can have a second one set in s.alternate; both are released at the end so
    // that no voice rings on. The range test guards the index, and a negative value means no
    // second group.
    const int other = first_ch >= 0 && first_ch < s.channels ? s.alternate[size_t(first_ch)] : -1;
    for (int v = 0; v < voices; ++v) {
        s.release(row + rows, first_ch + v);
        if (other >= 0)
            s.release(row + rows, other + v);
    }
}

void bass_progression(Score& s, int row, int rows, const Progression& p, int rows_per_chord, int ch, int instrument,
                      const char* pattern, int octave, int vol)
{
    // The last chord is cut to the rows left: 40 rows at 16 a chord give 16, 16 and 8.
    for (int r = 0, k = 0; r < rows; r += rows_per_chord, ++k)
        bassline(s, row + r, std::min(rows_per_chord, rows - r), ch, instrument, chord(p[size_t(k) % p.size()]),
                 pattern, octave, vol);
}

void arp_progression(Score& s, int row, int rows, const Progression& p, int rows_per_chord, int ch, int instrument,
                     const char* pattern, int step, int low, int vol)
{
    for (int r = 0, k = 0; r < rows; r += rows_per_chord, ++k)
        arpeggio(s, row + r, std::min(rows_per_chord, rows - r), ch, instrument, chord(p[size_t(k) % p.size()]),
                 pattern, step, low, vol);
}

void roll(Score& s, int row, int rows, int ch, int instrument, int step, int v0, int v1, int note)
{
    // The last row of the span maps to v1, so a step that misses it ends short: 14 to 30 over 16
    // rows at step 2 ends on row 14 with 28.
    for (int r = 0; r < rows; r += step)
        s.note(row + r, ch, note, instrument, v0 + (v1 - v0) * r / std::max(rows - 1, 1));
}

void riser(Score& s, int row, int rows, int ch, int instrument, int note, int v0, int v1, int semitones, int speed)
{
    s.note(row, ch, note, instrument, v0);
    // The first row holds the note and its v0, so the slide and the volumes start one row later.
    slide(s, row + 1, rows - 1, ch, semitones, speed);
    for (int r = 1; r < rows; ++r)
        s.volume(row + r, ch, v0 + (v1 - v0) * r / std::max(rows - 1, 1));
    s.release(row + rows, ch);
}

void slide(Score& s, int row, int rows, int ch, int semitones, int speed)
{
    // Portamento moves 1/16 semitone a unit: fine slides (E1x/E2x, once a row)
    // for slow sweeps, normal ones (1xx/2xx, every tick but the first) for fast.
    const bool up = semitones >= 0;
    const int total = std::abs(semitones) * 16;
    int done = 0;
    for (int r = 0; r < rows; ++r) {
        // The target is cumulative, so rounding in one row is made up in the next: 12 semitones
        // over 4 rows give 48, 96, 144 and 192 units.
        const int want = total * (r + 1) / std::max(rows, 1);
        const int delta = want - done;
        if (delta <= 0)
            continue;
        // A fine slide has one hex digit, hence the limit of 15. At speed 1 there are no later
        // ticks for a normal slide, and the division below would be by zero.
        if (delta <= 15 || speed <= 1) {
            const int x = std::min(delta, 15);
            s.effect(row + r, ch, 'E', (up ? 0x10 : 0x20) | x);
            done += x;
        } else {
            // Rounded to the nearest: 48 units at speed 6 give 50 / 5 = 10 a tick, so 50 are done
            // and the next row aims lower.
            const int per_tick = std::min(255, (delta + (speed - 1) / 2) / (speed - 1));
            s.effect(row + r, ch, up ? '1' : '2', per_tick);
            done += per_tick * (speed - 1);
        }
    }
}

void ramp(Score& s, int row, int rows, int ch, int v0, int v1)
{
    for (int r = 0; r < rows; ++r) {
        XmCell* c = s.cell(row + r, ch);
        // Volumes already set are kept, as are key-off rows.
        if (c && c->volume == 0 && c->note != XM_KEY_OFF)
            c->volume = xm_volume(v0 + (v1 - v0) * r / std::max(rows - 1, 1));
    }
}

void gate(Score& s, int row, int rows, int ch, const char* pattern, int on, int off)
{
    const int n = int(std::strlen(pattern));
    for (int r = 0; r < rows && n > 0; ++r) {
        XmCell* c = s.cell(row + r, ch);
        // Unlike ramp, this overwrites volumes already set, so a gate run after a ramp replaces it
        // on rows without a note. Key-offs count as notes here.
        if (c && c->note == 0)
            c->volume = xm_volume(pattern[r % n] == 'x' ? on : off);
    }
}

void clear(Score& s, int row, int rows, int ch)
{
    for (int r = 0; r < rows; ++r)
        if (XmCell* c = s.cell(row + r, ch))
            *c = XmCell{};
}
