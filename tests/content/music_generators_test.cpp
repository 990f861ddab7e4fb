// The pieces the modules are generated from: sample tuning, loops and ends of
// every instrument in the kit, the score helpers, the finale's ripple hits
// and the composers' determinism.
#include "music_fixtures.h"

#include "music/instruments.h"
#include "music/score.h"
#include "music/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Measures the generated instruments from their raw sample data and compares the score helpers'
// output with cells worked out by hand. For tuning, a kit sample becomes a Segment, and
// band_around() sums its spectral power near a wanted pitch at the rate C-4 plays it. The kit is
// built once and shared by the sample tests, and the module tests share the cached modules from
// composed_modules(). The score tests build a fresh Score for each case, so cells left by one
// cannot satisfy another.
constexpr double PI = 3.14159265358979323846;
constexpr double C4_HZ = 261.6255653;
constexpr double XM_BASE_RATE = 8363.0;

// Samples a second at which note C-4 plays the sample (linear frequency table).
double c4_playback_rate(const XmSample& s)
{
    // relative_note counts semitones and finetune counts 128ths of one. With relative_note 12 and
    // finetune 0 the rate doubles from 8363 to 16726 samples a second.
    return XM_BASE_RATE * std::pow(2.0, (s.relative_note + s.finetune / 128.0) / 12.0);
}

// A semitone is 100 cents and an octave 1200, so the result is negative when hz lies below the
// reference. Both frequencies must be above zero.
double cents(double hz, double reference_hz) { return 1200.0 * std::log2(hz / reference_hz); }

const std::vector<XmInstrument>& full_kit()
{
    // Instruments are numbered from 1, so the flags need one more element than there are
    // instruments, and flag 0 stands for none of them.
    static const std::vector<XmInstrument> kit = make_kit(std::vector<bool>(size_t(INSTRUMENT_COUNT) + 1, true));
    return kit;
}

const XmSample& kit_sample(int instrument)
{
    // Turns the 1-based instrument number into a vector index. at(0) throws if the instrument has
    // no sample, and the reference stays valid because the kit is static.
    return full_kit()[size_t(instrument - 1)].samples.at(0);
}

// Power of one segment of the sample in whole-cycle bins k = 0..N/2 (cycles
// over the segment). A looped segment is periodic, so it is taken as it is;
// a one-shot is Hann-windowed.
struct Segment {
    std::vector<double> x;
    // Evaluates a single bin of the discrete Fourier transform directly. That costs one pass over
    // the segment per bin, which suits the narrow bands asked for here.
    double power_at(int k) const
    {
        const size_t n = x.size();
        // Multiplying z by this fixed rotation at each sample replaces a sine and cosine call per
        // sample. After n samples z has turned k whole times.
        const std::complex<double> step = std::polar(1.0, -2.0 * PI * k / double(n));
        std::complex<double> z = 1.0, acc = 0.0;
        for (size_t i = 0; i < n; ++i) {
            acc += x[i] * z;
            z *= step;
        }
        return std::norm(acc);
    }
    double total_power() const  // over all bins, both halves
    {
        double e = 0.0;
        for (double v : x)
            e += v * v;
        // By Parseval's theorem the squared magnitudes of all N bins add up to N times the sum of
        // the squared samples, so no transform is needed. power_at() is unnormalised too, so the
        // two can be compared.
        return e * double(x.size());
    }
};

Segment sounding_segment(const XmSample& s)
{
    Segment seg;
    // Only the loop is measured, because it is what a held note settles into; samples before
    // loop_start are left out. Windowing it would smear partials that already fit a whole number
    // of cycles.
    if (s.loop != XmLoop::None) {
        for (uint32_t i = 0; i < s.loop_length; ++i)
            seg.x.push_back(s.data[s.loop_start + i] / 32768.0);
    } else {
        const size_t n = s.data.size();
        // The window falls to zero at both ends, so a one-shot's cut edges do not spread power
        // into neighbouring bins. It divides by n - 1, so the sample needs at least two values.
        for (size_t i = 0; i < n; ++i)
            seg.x.push_back(s.data[i] / 32768.0 * (0.5 - 0.5 * std::cos(2.0 * PI * double(i) / double(n - 1))));
    }
    return seg;
}

struct Band {
    double power = 0.0;
    double centroid_cents = 0.0;  // power-weighted, relative to the band's centre
};

// The bins within +-50 cents of `hz` as heard when C-4 plays the sample.
Band band_around(const Segment& seg, double playback_rate, double hz)
{
    // Bin k completes k cycles over the segment, so a pitch lands on bin hz * N / rate. For 8363
    // samples played at 8363 Hz, C-4 falls at 261.6, and the quarter tone either side covers bins
    // 255 to 269.
    const double centre = hz * double(seg.x.size()) / playback_rate;  // in bins
    const int lo = int(std::ceil(centre * std::pow(2.0, -50.0 / 1200.0)));
    const int hi = int(std::floor(centre * std::pow(2.0, 50.0 / 1200.0)));
    Band b;
    double weighted = 0.0;
    // Starting at 1 keeps out the constant offset in bin 0, whose logarithm would also be minus
    // infinity. A segment too short to have a bin in the range yields zero power.
    for (int k = std::max(lo, 1); k <= hi; ++k) {
        const double p = seg.power_at(k);
        b.power += p;
        // Bins below the centre count negative and bins above it positive, so a balanced band
        // averages to 0 and a sharp one comes out above 0.
        weighted += p * 1200.0 * std::log2(k / centre);
    }
    if (b.power > 0.0)
        b.centroid_cents = weighted / b.power;
    return b;
}

struct PitchedCase {
    Ins instrument;
    const char* name;
    bool fundamental_loudest;  // louder than its octave
    // When false, the centroid check is skipped but the power checks at C-4 still apply.
    bool centre_measurable;
};

// Every instrument with a pitch: C-4 played on it must sound C-4. The choir's
// formants and the stab's octave voice put more power an octave up than at
// the fundamental. The stab's root is a small part of a chord heard mostly
// through its reverb tail, whose combs pull it by several cents.
const PitchedCase PITCHED[] = {
    {BASS, "bass", true, true},       {SUB, "sub", true, true},     {PAD, "pad", true, true},
    {WARMPAD, "warm pad", true, true}, {VOX, "vox", false, true},    {LEAD, "lead", true, true},
    {SQUARE, "square", true, true},   {PLUCK, "pluck", true, true}, {CHIP, "chip", true, true},
    {BELL, "bell", true, true},       {STAB, "stab", false, false}, {REESE, "reese", true, true},
    {EPIANO, "e-piano", true, true},
};

// Note 0 is an empty cell and 97 is the key-off, so neither counts as a struck note.
bool is_note_on(const XmCell& c) { return c.note >= 1 && c.note <= 96; }

std::vector<uint8_t> module_file(const XmModule& m)
{
    const std::string e = xm_check(m);
    EXPECT_EQ(e, "") << m.name;
    // The expectation above does not stop the test, so a rejected module comes back as an empty
    // file and is not passed to xm_write().
    return e.empty() ? xm_write(m) : std::vector<uint8_t>{};
}

}  // namespace

// --- tuning -----------------------------------------------------------------

TEST(MusicGenTuning, TuneSampleMakesC4PlayInTune)
{
    struct Case {
        double rate, pitch_hz;
    };
    // A pitch of 0 marks a sample without one, which C-4 must play at its recorded rate. Otherwise
    // pitch_hz is what the sample sounds at that rate.
    const Case cases[] = {
        {8363.0, 0.0},   {16726.0, 0.0},          {22050.0, 0.0},   {33452.0, 0.0},   {44100.0, 0.0},
        {8000.0, 0.0},   {11025.0, 0.0},          {16726.0, 16726.0 / 128.0},         {33452.0, 524.0},
        {16726.0, 65.0}, {22050.0, 523.251},      {22050.0, 261.626}, {11025.0, 440.0}, {44100.0, 98.0},
        {8363.0, 1046.5}, {16726.0, 262.0},       {8363.0, C4_HZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + " Hz, pitch " + std::to_string(c.pitch_hz) + " Hz");
        XmSample s;
        tune_sample(s, c.rate, c.pitch_hz);
        const double r = c4_playback_rate(s);
        // Playing at r instead of c.rate scales the pitch by r / c.rate. A 262 Hz sample made at
        // 16726 Hz therefore needs r near 16702. One finetune step is about 0.78 cents, so
        // rounding to the nearest step stays within the one-cent tolerance.
        if (c.pitch_hz > 0.0)
            EXPECT_NEAR(cents(r * c.pitch_hz / c.rate, C4_HZ), 0.0, 1.0) << "C-4 should sound " << C4_HZ << " Hz";
        else
            EXPECT_NEAR(cents(r, c.rate), 0.0, 1.0) << "C-4 should play the sample at its own rate";
    }
}

// The sample data measured as C-4 plays it: the partials within a quarter
// tone of C-4 carry a real share of the power, more than an octave below and
// (mostly) above, so C-4 is the fundamental and not an overtone or an added
// sub-octave, and they are centred on C-4.
TEST(MusicGenTuning, PitchedInstrumentsSoundC4AtNoteC4)
{
    constexpr double CENTRE_TOLERANCE_CENTS = 8.0;
    for (const PitchedCase& c : PITCHED) {
        SCOPED_TRACE(c.name);
        const XmSample& s = kit_sample(c.instrument);
        ASSERT_FALSE(s.data.empty());
        const Segment seg = sounding_segment(s);
        const double rate = c4_playback_rate(s);
        const Band at = band_around(seg, rate, C4_HZ);
        const Band below = band_around(seg, rate, C4_HZ / 2.0);
        const Band above = band_around(seg, rate, C4_HZ * 2.0);
        // A real signal has the same power in its positive and negative frequencies, while
        // band_around() sums positive bins only. Without the halving, the 1% threshold below would
        // in effect be 2%.
        const double total = seg.total_power() / 2.0;  // the positive half
        EXPECT_GT(at.power, 0.01 * total) << "almost nothing sounds at C-4: the sample is tuned off its pitch";
        EXPECT_GT(at.power, below.power) << "more sounds an octave below C-4 than at C-4";
        if (c.fundamental_loudest) {
            EXPECT_GT(at.power, above.power) << "more sounds an octave above C-4 than at C-4";
        }
        if (c.centre_measurable) {
            EXPECT_NEAR(at.centroid_cents, 0.0, CENTRE_TOLERANCE_CENTS) << "the partials near C-4 are off centre";
        }
    }
}

// --- loops and ends ---------------------------------------------------------

TEST(MusicGenSamples, LoopsLieInTheDataAndJoinWithoutAClick)
{
    constexpr int SEAM_TOLERANCE = 64;  // of 32767
    int loops = 0;
    for (const XmInstrument& in : full_kit())
        for (const XmSample& s : in.samples) {
            if (s.loop == XmLoop::None)
                continue;
            SCOPED_TRACE(in.name);
            ++loops;
            ASSERT_EQ(s.loop, XmLoop::Forward);
            ASSERT_GE(s.loop_length, 2u);
            ASSERT_LE(uint64_t(s.loop_start) + s.loop_length, s.data.size());
            // The scan stops before `last` because it reads i + 1. The step from `last` back to
            // `first` is the seam, measured separately so that it cannot raise its own limit.
            const size_t first = s.loop_start, last = s.loop_start + s.loop_length - 1;
            int largest_step = 0;
            for (size_t i = first; i < last; ++i)
                largest_step = std::max(largest_step, std::abs(s.data[i + 1] - s.data[i]));
            const int seam = std::abs(s.data[first] - s.data[last]);
            // The limit follows the waveform: a bright sample with inner steps of 900 may jump 964
            // at the seam, while a smooth one with steps of 20 may jump only 84.
            EXPECT_LE(seam, largest_step + SEAM_TOLERANCE)
                << "the jump from the loop's end to its start is " << seam << ", the largest step inside "
                << largest_step;
        }
    EXPECT_GE(loops, 1);
}

TEST(MusicGenSamples, OneShotsStartAndEndNearZero)
{
    constexpr int NEAR_ZERO = 100;  // of 32767
    int one_shots = 0;
    for (const XmInstrument& in : full_kit())
        for (const XmSample& s : in.samples) {
            if (s.loop != XmLoop::None)
                continue;
            SCOPED_TRACE(in.name);
            ++one_shots;
            ASSERT_GE(s.data.size(), 2u);
            EXPECT_LE(std::abs(int(s.data.front())), NEAR_ZERO);
            EXPECT_LE(std::abs(int(s.data.back())), NEAR_ZERO);
        }
    EXPECT_GE(one_shots, 1);
}

TEST(MusicGenSamples, EveryInstrumentOfTheKitHasSound)
{
    ASSERT_EQ(full_kit().size(), size_t(INSTRUMENT_COUNT));
    for (int i = 1; i <= INSTRUMENT_COUNT; ++i) {
        SCOPED_TRACE(full_kit()[size_t(i - 1)].name);
        const XmInstrument& in = full_kit()[size_t(i - 1)];
        ASSERT_EQ(in.samples.size(), 1u);
        const std::vector<int16_t>& d = in.samples[0].data;
        int peak = 0;
        for (int16_t v : d)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 8000) << "a kit instrument that is all but silent";
    }
    // Unused instruments stay empty.
    std::vector<bool> used(size_t(INSTRUMENT_COUNT) + 1, false);
    // Asking for one instrument must still return a full-length kit, since an instrument's number
    // is its position. Dropping the unused slots would renumber those after them.
    used[BELL] = true;
    const std::vector<XmInstrument> some = make_kit(used);
    ASSERT_EQ(some.size(), size_t(INSTRUMENT_COUNT));
    for (int i = 1; i <= INSTRUMENT_COUNT; ++i)
        EXPECT_EQ(some[size_t(i - 1)].samples.empty(), i != BELL) << "instrument " << i;
}

// --- score helpers ----------------------------------------------------------

TEST(MusicGenScore, NoteNumbers)
{
    struct Case {
        const char* name;
        int note;
    };
    // A note's number is 12 times its octave, plus its semitone above C, plus 1: A4 is 48 + 9 + 1
    // = 58. Accidentals may cross the octave, so Cb4 is 48, the same as B3, while Cb0 would come
    // to 0 and is no note.
    const Case cases[] = {
        {"C-4", 49}, {"C4", 49},  {"c4", 49},  {"C#4", 50}, {"Db4", 50}, {"D-4", 51}, {"A4", 58},
        {"B3", 48},  {"Cb4", 48}, {"B#3", 49}, {"E#4", 54}, {"Fb4", 53}, {"C-0", 1},  {"B-7", 96},
        {"C5", 61},  {"G#2", 33}, {"Bb1", 23},
        // Not notes.
        {"", 0}, {"C", 0}, {"C#", 0}, {"H4", 0}, {"4", 0}, {"X-4", 0}, {"C##4", 0}, {".", 0}, {"Cb0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(note_number(c.name), c.note) << '"' << c.name << '"';
}

// B-7 is the keyboard's top note; the number after it is the key-off.
TEST(MusicGenScore, NoteNamesPastTheKeyboardAreNotNotes)
{
    // C8 and B#7 both work out to 97. Accepting them would write a key-off where a note was meant.
    for (const char* name : {"C8", "B#7", "D8", "C9"})
        EXPECT_EQ(note_number(name), 0) << '"' << name << '"';
}

TEST(MusicGenScore, ChordsAndVoicings)
{
    struct Case {
        const char* name;
        int low, count;
        // Semitones above C, from 0 to 11, whatever the octave.
        std::set<int> pitch_classes;
        int bass;
    };
    const Case cases[] = {
        {"Am", 49, 3, {9, 0, 4}, 9},          {"F", 49, 3, {5, 9, 0}, 5},
        {"C/E", 37, 3, {0, 4, 7}, 4},         {"Gsus4", 49, 3, {7, 0, 2}, 7},
        {"Em7", 49, 4, {4, 7, 11, 2}, 4},     {"Fmaj7", 49, 4, {5, 9, 0, 4}, 5},
        {"Dm9", 40, 5, {2, 5, 9, 0, 4}, 2},   {"G6", 49, 4, {7, 11, 2, 4}, 7},
        {"Bdim", 49, 3, {11, 2, 5}, 11},      {"Cadd9", 49, 4, {0, 4, 7, 2}, 0},
        {"Bb", 49, 3, {10, 2, 5}, 10},        {"F#m", 49, 3, {6, 9, 1}, 6},
        {"Am/G", 49, 3, {9, 0, 4}, 7},
        // Fewer voices than tones: the fifth goes first.
        {"Dm7", 49, 3, {2, 5, 0}, 2},         {"Cmaj7", 53, 3, {0, 4, 11}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Chord ch = chord(c.name);
        // The bass is kept apart from the voiced tones. Am/G has bass 7 (G), yet its voicing must
        // hold only A, C and E.
        EXPECT_EQ(ch.bass, c.bass);
        const std::vector<int> v = voicing(ch, c.low, c.count);
        ASSERT_EQ(v.size(), size_t(c.count));
        std::set<int> classes;
        for (size_t i = 0; i < v.size(); ++i) {
            // Note 1 is a C, so the subtraction makes C class 0: note 49 gives 48 % 12 = 0.
            classes.insert((v[i] - 1) % 12);
            if (i > 0) {
                EXPECT_GT(v[i], v[i - 1]) << "voices ascend";
            }
        }
        // Comparing sets ignores the order of the tones, so inversions pass. Am from 49 has to
        // begin on C, because 49 is already one of its tones.
        EXPECT_EQ(classes, c.pitch_classes);
        EXPECT_GE(v.front(), c.low);
        // The voicing starts on the lowest of its tones at or above `low`.
        for (int n = c.low; n < v.front(); ++n)
            EXPECT_EQ(c.pitch_classes.count((n - 1) % 12), 0u) << "a chord tone " << n << " was skipped";
        EXPECT_LE(v.back() - v.front(), 24) << "a close voicing";
    }
}

TEST(MusicGenScore, MelodyPlacesNotesRestsAndKeyOffs)
{
    struct Expect {
        int row, note, volume;  // volume -1: the cell has no volume
    };
    struct Case {
        const char* text;
        int transpose, rows;
        std::vector<Expect> cells;  // every other row of the channel is empty
    };
    constexpr int K = XM_KEY_OFF;
    // One token starts on each row and each '-' holds it one row longer. In the first case G4--
    // fills rows 4 to 6, '_' leaves row 7 empty, and A4 lands on row 8. The closing key-off goes
    // on row 9, just past the 9 rows returned. A '.' writes a key-off only while a note sounds, so
    // a leading or second rest leaves its row empty. '!' raises the volume to 64.
    const Case cases[] = {
        {"C4- E4 . G4-- _ A4", 0, 9, {{0, 49, 40}, {2, 53, 40}, {3, K, -1}, {4, 56, 40}, {8, 58, 40}, {9, K, -1}}},
        {". C5 !D5--", 0, 5, {{1, 61, 40}, {2, 63, 64}, {5, K, -1}}},
        {"A3 B3", 12, 2, {{0, 58, 40}, {1, 60, 40}, {2, K, -1}}},
        {"E4 . . F4---", 0, 7, {{0, 53, 40}, {1, K, -1}, {3, 54, 40}, {7, K, -1}}},
        {"_ _ _", 0, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The melody goes into the middle of three channels, so a write to the wrong column shows
        // up in a neighbour that must stay empty.
        Score s(3, {16});
        EXPECT_EQ(melody(s, 0, 1, 7, c.text, 40, c.transpose), c.rows);
        for (int r = 0; r < s.rows(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(s.cell(r, 0)->note, 0);
            EXPECT_EQ(s.cell(r, 2)->note, 0);
            const XmCell& cell = *s.cell(r, 1);
            const auto e = std::find_if(c.cells.begin(), c.cells.end(), [&](const Expect& x) { return x.row == r; });
            if (e == c.cells.end()) {
                EXPECT_EQ(cell.note, 0);
                continue;
            }
            EXPECT_EQ(cell.note, e->note);
            // Key-off cells are checked for their note alone, which also keeps the -1 marker out
            // of xm_volume().
            if (e->note != K) {
                EXPECT_EQ(cell.instrument, 7);
                EXPECT_EQ(cell.volume, xm_volume(e->volume));
            }
        }
    }
}

TEST(MusicGenScore, MelodySlidesWithTonePortamento)
{
    Score s(1, {16});
    // The text starts at row 2: C4 is struck there, the slide to G4 covers rows 3 to 5, C5 follows
    // on row 6 and the key-off on row 7. The return value counts the 5 rows used, not the row
    // reached.
    EXPECT_EQ(melody(s, 2, 0, 5, "C4 /G4-- C5", 40), 5);
    EXPECT_EQ(s.cell(2, 0)->note, 49);
    EXPECT_EQ(s.cell(3, 0)->note, 56);
    EXPECT_EQ(s.cell(3, 0)->effect, xm_effect('3'));
    EXPECT_GT(s.cell(3, 0)->param, 0) << "the slide needs a speed";
    // Tone portamento acts only on rows that carry its effect, so the held rows must repeat it
    // without a note or the slide would halt after row 3.
    for (int r : {4, 5}) {
        EXPECT_EQ(s.cell(r, 0)->note, 0);
        EXPECT_EQ(s.cell(r, 0)->effect, xm_effect('3')) << "row " << r << " carries the slide on";
    }
    EXPECT_EQ(s.cell(6, 0)->note, 61);
    EXPECT_EQ(s.cell(6, 0)->effect, 0) << "a note after the slide is struck";
    EXPECT_EQ(s.cell(7, 0)->note, XM_KEY_OFF);
}

TEST(MusicGenScore, DrumPatternsPlaceHitsAndLevels)
{
    struct Case {
        const char* pattern;
        int start, rows, level, note;
        std::vector<std::pair<int, int>> hits;  // row, volume
    };
    // At level 64 the marks X, x, o and - give 64, 50, 36 and 22, and level 32 halves them. The
    // pattern repeats until `rows` is used up and counts from `start`, not from row 0: "..X" from
    // row 3 hits rows 5, 8 and 11.
    const Case cases[] = {
        {"X.x.o.-.", 0, 16, 64, 49,
         {{0, 64}, {2, 50}, {4, 36}, {6, 22}, {8, 64}, {10, 50}, {12, 36}, {14, 22}}},
        {"X.x.o.-.", 0, 8, 32, 49, {{0, 32}, {2, 25}, {4, 18}, {6, 11}}},
        {"..X", 3, 10, 64, 37, {{5, 64}, {8, 64}, {11, 64}}},
        {"x", 18, 4, 64, 49, {{18, 50}, {19, 50}}},  // the score ends at row 20
        {"....", 0, 20, 64, 49, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.start));
        Score s(2, {20});
        drums(s, c.start, c.rows, 1, 3, c.pattern, c.level, c.note);
        for (int r = 0; r < s.rows(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(s.cell(r, 0)->note, 0);
            const XmCell& cell = *s.cell(r, 1);
            const auto h = std::find_if(c.hits.begin(), c.hits.end(), [&](const auto& x) { return x.first == r; });
            if (h == c.hits.end()) {
                EXPECT_EQ(cell.note, 0);
                continue;
            }
            EXPECT_EQ(cell.note, c.note);
            EXPECT_EQ(cell.instrument, 3);
            EXPECT_EQ(cell.volume, xm_volume(h->second));
        }
    }
}

// --- the modules ------------------------------------------------------------

TEST(MusicGenFinale, EveryRippleWindowCarriesAHit)
{
    struct Window {
        int pattern, first_row, last_row;
    };
    // Rows are inclusive at both ends. The pattern number indexes the module's pattern list
    // directly, so inserting or reordering patterns in the finale means updating this table.
    const Window windows[] = {
        {35, 9, 12}, {36, 1, 4}, {36, 45, 48}, {37, 25, 28}, {38, 9, 12},
        {38, 25, 28}, {38, 37, 40}, {38, 49, 52}, {39, 9, 12},
    };
    // The impacts, not the groove: the kick and snare play on most beats anyway.
    const std::set<int> impacts = {BOOM, TOM, CRASH};
    const XmModule& m = composed_modules().fandor2;
    for (const Window& w : windows) {
        SCOPED_TRACE("pattern " + std::to_string(w.pattern) + " rows " + std::to_string(w.first_row) + "-" +
                     std::to_string(w.last_row));
        // These assertions must come before the cell loop, which would otherwise read beyond the
        // pattern list or the pattern's last row.
        ASSERT_LT(size_t(w.pattern), m.patterns.size());
        const XmPattern& p = m.patterns[size_t(w.pattern)];
        ASSERT_LE(w.last_row, p.rows - 1);
        int hits = 0;
        for (int r = w.first_row; r <= w.last_row; ++r)
            for (int ch = 0; ch < m.channels; ++ch) {
                const XmCell& c = p.at(r, ch, m.channels);
                // A key-off may name an impact instrument without sounding it, so the note range
                // is tested as well.
                if (is_note_on(c) && impacts.count(c.instrument))
                    ++hits;
            }
        EXPECT_GE(hits, 1) << "no boom, tom or crash struck while the blanket ripples";
    }
}

TEST(MusicGenModules, ComposingTwiceGivesTheSameFiles)
{
    const ComposedModules& first = composed_modules();
    // Both cached files must hold data first; otherwise two rejected compositions would compare as
    // equal empty vectors.
    ASSERT_FALSE(first.fandor_file.empty()) << first.fandor_check;
    ASSERT_FALSE(first.fandor2_file.empty()) << first.fandor2_check;
    // The cached file comes from an earlier composition in the same process, so state left behind
    // by a composer, such as a random generator that is not reseeded, would make the bytes differ.
    EXPECT_TRUE(module_file(compose_fandor()) == first.fandor_file) << "fandor.xm differs between two runs";
    EXPECT_TRUE(module_file(compose_fandor2()) == first.fandor2_file) << "fandor2.xm differs between two runs";
}
