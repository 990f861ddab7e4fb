// The score helpers: notes, melodies, drum lines, chords and arpeggios.
#include "music/score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numeric>
#include <sstream>

namespace {

// Steps of a drum line from accent to ghost hit. Other characters give 0, a rest that still takes
// its row.
int drum_level(char c)
{
    switch (c) {
    case 'X': return 64;
    case 'x': return 50;
    case 'o': return 36;
    case '-': return 22;
    default: return 0;
    }
}

std::vector<std::string> tokens(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string t;
    while (in >> t)
        out.push_back(t);
    return out;
}

}  // namespace

// The score is one flat grid over all patterns, row by row: lengths {64, 32} with 20 channels give
// 1920 cells. A pan of 128 means centre, and an alternate of -1 means the channel has no second
// pad group. The body reads pattern_rows because lengths has been moved from.
Score::Score(int channel_count, std::vector<int> lengths)
    : channels(channel_count), pattern_rows(std::move(lengths)), pan(size_t(channel_count), 128),
      alternate(size_t(channel_count), -1), flipped(size_t(channel_count), 0)
{
    const int total = std::accumulate(pattern_rows.begin(), pattern_rows.end(), 0);
    cells.resize(size_t(total) * size_t(channels));
}

// Sums the patterns before this one: for lengths {64, 64, 32} index 2 starts at row 128. An index
// past the end gives the total row count.
int Score::pattern_start(int index) const
{
    int row = 0;
    for (int i = 0; i < index && i < int(pattern_rows.size()); ++i)
        row += pattern_rows[size_t(i)];
    return row;
}

// Returns null outside the grid. The writers below rely on this, so an echo or a release landing
// past the last row is simply dropped.
XmCell* Score::cell(int row, int ch)
{
    if (row < 0 || row >= rows() || ch < 0 || ch >= channels)
        return nullptr;
    return &cells[size_t(row) * size_t(channels) + size_t(ch)];
}

// Clamps to 96 because 97 is the key-off. A negative vol leaves the volume column as it was, and
// the effect is not touched either.
void Score::note(int row, int ch, int n, int instrument, int vol)
{
    if (XmCell* c = cell(row, ch)) {
        c->note = uint8_t(std::clamp(n, 1, 96));
        c->instrument = uint8_t(instrument);
        if (vol >= 0)
            c->volume = xm_volume(std::clamp(vol, 0, 64));
    }
}

void Score::off(int row, int ch)
{
    if (XmCell* c = cell(row, ch)) {
        c->note = XM_KEY_OFF;
        c->instrument = 0;
    }
}

// Unlike off, this gives way to a note already in the cell. A note written later replaces the
// key-off, so adjoining phrases can be written in either order.
void Score::release(int row, int ch)
{
    if (XmCell* c = cell(row, ch))
        if (c->note == 0)
            c->note = XM_KEY_OFF;
}

void Score::volume(int row, int ch, int vol)
{
    if (XmCell* c = cell(row, ch))
        c->volume = xm_volume(std::clamp(vol, 0, 64));
}

// A cell has one effect slot, so this replaces what was there.
void Score::effect(int row, int ch, char type, int param)
{
    if (XmCell* c = cell(row, ch)) {
        c->effect = xm_effect(type);
        c->param = uint8_t(param);
    }
}

// C4 gives 1 + 4 * 12 + 0 = 49. A flat may cross the octave: Cb4 gives 48, which is B-3. Zero
// means the name is not a note.
int note_number(const std::string& name)
{
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2)
        return 0;
    const char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G')
        return 0;
    int semi = semis[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') { ++semi; ++i; }
    else if (name[i] == 'b') { --semi; ++i; }
    else if (name[i] == '-') { ++i; }
    if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i])))
        return 0;
    const int octave = name[i] - '0';
    const int note = 1 + octave * 12 + semi;
    return note <= 96 ? note : 0;  // past B-7 is no note (97 would be a key-off)
}

// Writes one voice from spaced tokens and returns the rows used, so phrases can be chained. "C4--
// /E4- ." puts C4 on row 0 for three rows, slides to E4 on rows 3 and 4, stops on row 5 and
// returns 6. A '_' keeps the last note ringing for its length.
int melody(Score& s, int row, int ch, int instrument, const char* text, int vol, int transpose)
{
    int r = row;
    bool sounding = false;
    for (const std::string& full : tokens(text)) {
        std::string t = full;
        // Melody notes are written without the tracker's '-' ("C4", not "C-4"): dashes are duration.
        const int length = 1 + int(std::count(t.begin(), t.end(), '-'));
        t.erase(std::remove(t.begin(), t.end(), '-'), t.end());
        bool accent = false, slide = false;
        while (!t.empty() && (t[0] == '!' || t[0] == '/')) {
            accent |= t[0] == '!';
            slide |= t[0] == '/';
            t.erase(0, 1);
        }
        if (t.empty()) {
            // nothing
        } else if (t[0] == '.') {
            if (sounding)
                s.off(r, ch);
            sounding = false;
        } else if (t[0] != '_') {
            const int n = note_number(t);
            if (n > 0) {
                const int v = accent ? 64 : vol;
                // A slide needs a note to start from; without one it becomes a plain note. The
                // instrument is left out of the cell so the sounding note glides instead of
                // starting afresh.
                if (slide && sounding) {
                    if (XmCell* c = s.cell(r, ch)) {
                        c->note = uint8_t(std::clamp(n + transpose, 1, 96));
                        c->volume = xm_volume(v);
                    }
                    s.effect(r, ch, '3', 0x10);  // a semitone a tick
                    for (int k = 1; k < length; ++k)
                        s.effect(r + k, ch, '3', 0x00);  // carry on until the note is reached
                } else {
                    s.note(r, ch, n + transpose, instrument, v);
                }
                sounding = true;
            }
        }
        r += std::max(length, 1);
    }
    // Ends the last note on the row after the phrase, unless something already starts there.
    if (sounding)
        s.release(r, ch);
    return r - row;
}

// The pattern repeats from the given row until the rows are filled. Adding 32 rounds the scaled
// level: 'x' at level 48 is 2400 / 64 = 37.5 and becomes 38.
void drums(Score& s, int row, int rows, int ch, int instrument, const char* pattern, int level, int note)
{
    const int n = int(std::strlen(pattern));
    if (n == 0)
        return;
    for (int i = 0; i < rows; ++i) {
        const int v = drum_level(pattern[i % n]);
        if (v > 0)
            s.note(row + i, ch, note, instrument, (v * level + 32) / 64);
    }
}

// Splits off the bass after a slash, then reads root and quality: "Am7/G" gives root 9, tones {0,
// 3, 7, 10} and bass 7. Root and bass must start with a letter from A to G. An unknown quality
// becomes a plain major chord.
Chord chord(const std::string& name)
{
    Chord c;
    std::string rest = name;
    std::string bass;
    if (size_t slash = rest.find('/'); slash != std::string::npos) {
        bass = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
    }
    auto pitch_class = [](const std::string& n, size_t& used) {
        static const int semis[7] = {9, 11, 0, 2, 4, 5, 7};
        int pc = semis[std::toupper(static_cast<unsigned char>(n[0])) - 'A'];
        used = 1;
        if (n.size() > 1 && n[1] == '#') { ++pc; used = 2; }
        else if (n.size() > 1 && n[1] == 'b') { --pc; used = 2; }
        // Wraps both ways: Cb is -1 and becomes 11, B# is 12 and becomes 0.
        return (pc + 12) % 12;
    };
    size_t used = 0;
    c.root = pitch_class(rest, used);
    const std::string q = rest.substr(used);
    if (q == "m") c.tones = {0, 3, 7};
    else if (q == "m7") c.tones = {0, 3, 7, 10};
    else if (q == "m9") c.tones = {0, 3, 7, 10, 14};
    else if (q == "madd9") c.tones = {0, 3, 7, 14};
    else if (q == "7") c.tones = {0, 4, 7, 10};
    else if (q == "maj7") c.tones = {0, 4, 7, 11};
    else if (q == "maj9") c.tones = {0, 4, 7, 11, 14};
    else if (q == "6") c.tones = {0, 4, 7, 9};
    else if (q == "sus2") c.tones = {0, 2, 7};
    else if (q == "sus4") c.tones = {0, 5, 7};
    else if (q == "add9") c.tones = {0, 4, 7, 14};
    else if (q == "dim") c.tones = {0, 3, 6};
    else if (q == "5") c.tones = {0, 7, 12};
    else c.tones = {0, 4, 7};
    c.bass = bass.empty() ? c.root : pitch_class(bass, used);
    return c;
}

std::vector<int> voicing(const Chord& c, int low, int count)
{
    // With fewer voices than tones, keep what says the most: the third, the
    // seventh, the root, the ninth, then the fifth.
    std::vector<int> tones = c.tones;
    if (count < int(tones.size())) {
        // These are positions in the tones list, so chord must keep its order of root, third,
        // fifth, seventh, ninth. Am9 with three voices keeps 3, 10 and 0, which are C, G and A.
        static const int importance[5] = {1, 3, 0, 4, 2};
        std::vector<int> kept;
        for (int i : importance)
            if (i < int(tones.size()) && int(kept.size()) < count)
                kept.push_back(tones[size_t(i)]);
        tones = kept;
    }
    // Every chosen tone in every octave, ascending; take `count` from `low` up.
    std::vector<int> all;
    for (int octave = 0; octave < 9; ++octave)
        for (int t : tones)
            all.push_back(1 + octave * 12 + c.root + (t % 12));
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::vector<int> out;
    for (int n : all)
        if (n >= low && int(out.size()) < count)
            out.push_back(n);
    return out;
}

// With a second group set, chords take turns: one group gets a key-off while the other starts, so
// the old chord's release overlaps the new attack. The turn is remembered in s.flipped under
// first_ch, so calls should follow the order of the rows and pass the same first_ch.
void pad(Score& s, int row, int first_ch, int voices, int instrument, const Chord& c, int low, int vol)
{
    const std::vector<int> notes = voicing(c, low, voices);
    int ch = first_ch;
    if (first_ch >= 0 && first_ch < s.channels && s.alternate[size_t(first_ch)] >= 0) {
        const int other = s.alternate[size_t(first_ch)];
        char& flip = s.flipped[size_t(first_ch)];
        ch = flip ? other : first_ch;
        for (int v = 0; v < voices; ++v) {
            // Silences the resting group only where no note has been written on this row.
            XmCell* c2 = s.cell(row, (flip ? first_ch : other) + v);
            if (c2 && c2->note == 0)
                s.off(row, (flip ? first_ch : other) + v);
        }
        flip = char(!flip);
    }
    for (int v = 0; v < int(notes.size()); ++v)
        s.note(row, ch + v, notes[size_t(v)], instrument, vol);
}

void bassline(Score& s, int row, int rows, int ch, int instrument, const Chord& c, const char* pattern, int octave,
              int vol)
{
    const int n = int(std::strlen(pattern));
    const int root = 1 + octave * 12 + c.bass;
    // The root follows the slash bass, but 't' counts from the chord's own root and takes its
    // second tone, which in a sus chord is the second or fourth. Am at octave 2 has root 34 and
    // third 37.
    const int third = 1 + octave * 12 + c.root + (c.tones.size() > 1 ? c.tones[1] : 4);
    for (int i = 0; i < rows && n > 0; ++i) {
        switch (pattern[i % n]) {
        case 'r': s.note(row + i, ch, root, instrument, vol); break;
        case 'o': s.note(row + i, ch, root + 12, instrument, vol); break;
        case 'f': s.note(row + i, ch, root + 7, instrument, vol); break;
        case 'd': s.note(row + i, ch, root - 5, instrument, vol); break;
        case 't': s.note(row + i, ch, third, instrument, vol); break;
        case '^': s.off(row + i, ch); break;
        default: break;
        }
    }
    s.release(row + rows, ch);
}

void arpeggio(Score& s, int row, int rows, int ch, int instrument, const Chord& c, const char* pattern, int step,
              int low, int vol)
{
    // Twelve notes are more than any chord has tones, so none is dropped and the indices climb
    // through the octaves.
    const std::vector<int> notes = voicing(c, low, 12);
    const std::vector<std::string> t = tokens(pattern);
    if (t.empty() || step <= 0)
        return;
    for (int i = 0, k = 0; i < rows; i += step, ++k) {
        const std::string& tok = t[size_t(k) % t.size()];
        // A rest sends no key-off, so the previous note rings through it.
        if (tok == ".")
            continue;
        const int index = std::atoi(tok.c_str());
        if (index >= 0 && index < int(notes.size()))
            s.note(row + i, ch, notes[size_t(index)], instrument, vol);
    }
    s.release(row + rows, ch);
}

// Copies notes and key-offs later and quieter, without effects. Run it once the source channel is
// finished, as it reads the cells as they stand.
void echo_channel(Score& s, int from_ch, int to_ch, int row0, int row1, int delay, int percent, int default_volume)
{
    for (int r = row0; r < row1; ++r) {
        const XmCell* src = s.cell(r, from_ch);
        if (!src || src->note == 0)
            continue;
        if (src->note == XM_KEY_OFF) {
            s.off(r + delay, to_ch);
            continue;
        }
        // The volume column holds 0x10 to 0x50 for 0 to 64: 0x40 is 48, and at 50 percent the echo
        // plays at 24.
        const int v = src->volume >= 0x10 && src->volume <= 0x50 ? src->volume - 0x10 : default_volume;
        s.note(r + delay, to_ch, src->note, src->instrument, v * percent / 100);
    }
}

XmModule build_module(const Score& s, const std::string& name, std::vector<XmInstrument> instruments, int speed,
                      int bpm, int first_pattern)
{
    XmModule m;
    m.name = name;
    m.channels = s.channels;
    m.tempo = speed;
    m.bpm = bpm;
    m.instruments = std::move(instruments);
    // One-row fillers keep the numbering: with first_pattern 32, patterns 0 to 31 are fillers and
    // the order list starts at 32.
    for (int i = 0; i < first_pattern; ++i)
        m.patterns.push_back(m.make_pattern(1));
    // Gain, tempo changes and panning go into a copy, so the score itself stays unchanged.
    std::vector<XmCell> cells = s.cells;
    for (const Score::Global& g : s.globals) {
        if (g.row < 0 || g.row >= s.rows())
            continue;
        // Speed and BPM go into the first free effect slot from the right.
        for (int ch = s.channels - 1; ch >= 0; --ch) {
            XmCell& c = cells[size_t(g.row) * size_t(s.channels) + size_t(ch)];
            // This runs before the panning pass, which would otherwise fill these slots. Each
            // change needs a free slot on its row.
            if (c.effect == 0 && c.param == 0) {
                c.effect = g.effect;
                c.param = g.param;
                break;
            }
        }
    }
    for (XmCell& c : cells)
        if (c.volume >= 0x10 && c.volume <= 0x50)
            c.volume = xm_volume(std::clamp(int(std::lround((c.volume - 0x10) * s.gain)), 0, 64));
    // XM resets a channel's panning to the sample's at every note with an
    // instrument, so the channel's place in the stereo field goes with each one.
    for (int r = 0; r < s.rows(); ++r)
        for (int ch = 0; ch < s.channels; ++ch) {
            XmCell& c = cells[size_t(r) * size_t(s.channels) + size_t(ch)];
            const int p = s.pan[size_t(ch)];
            // Centred channels are skipped, as are cells that do not start a note with an
            // instrument.
            if (c.instrument == 0 || c.note == 0 || c.note == XM_KEY_OFF || p == 128)
                continue;
            if (c.effect == 0 && c.param == 0) {
                c.effect = xm_effect('8');
                c.param = uint8_t(p);
            } else if (c.volume == 0) {
                // With the effect slot taken, the volume column sets the panning in sixteen steps:
                // 200 / 16 is 12, giving 0xCC. A cell using both columns keeps them.
                c.volume = uint8_t(0xC0 + p / 16);
            }
        }
    int row = 0;
    for (size_t p = 0; p < s.pattern_rows.size(); ++p) {
        XmPattern pat = m.make_pattern(s.pattern_rows[p]);
        // Cuts the flat grid back into patterns; `row` is the first row of the current one.
        std::copy(cells.begin() + long(row) * s.channels, cells.begin() + long(row + pat.rows) * s.channels,
                  pat.cells.begin());
        row += pat.rows;
        m.orders.push_back(uint8_t(first_pattern + int(p)));
        m.patterns.push_back(std::move(pat));
    }
    return m;
}
