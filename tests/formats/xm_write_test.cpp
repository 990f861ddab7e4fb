// The XM writer, checked by loading and playing its files with libopenmpt.
#include "xm_fixtures.h"

#include "audio/module_load.h"
#include "formats/xm.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cstring>
#include <memory>

using namespace xm_fixtures;

namespace {

constexpr int RATE = 44100;

// Lets unique_ptr release the module through libopenmpt's own destroy call, also when an ASSERT
// leaves a test early.
struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleDeleter>;

// A failed load is recorded with its error text and gives an empty pointer. EXPECT does not stop
// the caller, so tests must ASSERT the result before they use it.
ModulePtr open(const std::vector<uint8_t>& file)
{
    std::string error;
    openmpt_module* m = module_open(file.data(), file.size(), &error, nullptr);
    EXPECT_NE(m, nullptr) << error;
    return ModulePtr(m);
}

uint32_t u32_at(const std::vector<uint8_t>& b, size_t o)
{
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
// The bytes are promoted to int before the shift and the or, hence the cast back to 16 bits.
uint16_t u16_at(const std::vector<uint8_t>& b, size_t o)
{
    return uint16_t(b[o] | b[o + 1] << 8);
}

// Three patterns of different lengths, an empty instrument and one of two samples.
XmModule varied_module()
{
    XmModule m = one_pattern_module(64, sine_sample(1000, 32));
    // Set before the make_pattern calls below, which are given only a row count, so that the
    // patterns match a six-channel module.
    m.channels = 6;
    m.patterns = {m.make_pattern(16), m.make_pattern(256), m.make_pattern(1)};
    m.orders = {0, 2, 1, 2, 0};
    XmInstrument empty;
    empty.name = "nothing";
    m.instruments.push_back(empty);
    XmInstrument two = xm_single_sample_instrument("two", sine_sample(500, 16));
    XmSample eight = sine_sample(300, 8);
    eight.sixteen_bit = false;
    two.samples.push_back(eight);
    // The upper half of the 96 notes plays the second sample, index 1; the lower half stays on the
    // first.
    for (size_t k = 48; k < 96; ++k)
        two.sample_map[k] = 1;
    m.instruments.push_back(two);
    // Fills the very last cell of the longest pattern. It can only be read back correctly if the
    // 1535 empty cells before it were packed without a slip.
    m.patterns[1].at(255, 5, m.channels) = {xm_note(4, 0), 3, xm_volume(40), xm_effect('C'), 0x20};
    return m;
}

// Counts sign changes between neighbouring frames of the left channel. The loop starts one frame
// late because it looks back at frame i - 1, which keeps from_s = 0 inside the buffer. A sine
// crosses twice per period, so 261 Hz gives about 522 in a second. A range past the end of the
// audio is cut short, not an error.
int zero_crossings(const std::vector<float>& stereo, double from_s, double to_s)
{
    int n = 0;
    for (size_t i = size_t(from_s * RATE) + 1; i < size_t(to_s * RATE) && i < stereo.size() / 2; ++i)
        if ((stereo[2 * i - 2] < 0) != (stereo[2 * i] < 0))
            ++n;
    return n;
}

}  // namespace

TEST(XmWrite, FixedHeaderFields)
{
    XmModule m = varied_module();
    m.name = "tune";
    const std::vector<uint8_t> b = xm_write(m);
    ASSERT_GT(b.size(), 336u);
    // 21 bytes are the 17 of the fixed text with its trailing space, plus the 4 of the name.
    EXPECT_EQ(std::memcmp(b.data(), "Extended Module: tune", 21), 0);
    EXPECT_EQ(b[37], 0x1A);
    EXPECT_EQ(u16_at(b, 58), 0x0104);
    // The header size counts from its own field at offset 60, so 60 + 276 = 336 is where the first
    // pattern header begins.
    EXPECT_EQ(u32_at(b, 60), 276u);
    EXPECT_EQ(u16_at(b, 64), 5);   // song length
    EXPECT_EQ(u16_at(b, 68), 6);   // channels
    EXPECT_EQ(u16_at(b, 70), 3);   // patterns
    EXPECT_EQ(u16_at(b, 72), 3);   // instruments
    EXPECT_EQ(u16_at(b, 74), 1);   // linear frequencies
    EXPECT_EQ(u16_at(b, 76), 6);
    EXPECT_EQ(u16_at(b, 78), 125);
    // The order table starts at byte 80. Entry 1 is pattern 2, and entry 5, just past the five
    // orders, must be zero.
    EXPECT_EQ(b[80 + 1], 2);
    EXPECT_EQ(b[80 + 5], 0);
    EXPECT_EQ(u32_at(b, 336), 9u);  // first pattern header
    // The row count is at offset 5 of the 9-byte pattern header; the packed size follows at offset
    // 7.
    EXPECT_EQ(u16_at(b, 341), 16);
}

TEST(XmWrite, LibopenmptLoadsItCleanly)
{
    const XmModule m = varied_module();
    const std::vector<uint8_t> file = xm_write(m);
    const ModuleLoadReport r = module_load_report(file.data(), file.size());
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(r.warnings, "");
    EXPECT_EQ(r.orders, 5);
    EXPECT_EQ(r.patterns, 3);
    EXPECT_EQ(r.channels, 6);
    EXPECT_EQ(r.instruments, 3);
    // One sample in the first instrument, none in the empty one and two in the last.
    EXPECT_EQ(r.samples, 3);
    ModulePtr mod = open(file);
    ASSERT_TRUE(mod);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(openmpt_module_get_pattern_num_rows(mod.get(), p), m.patterns[size_t(p)].rows) << "pattern " << p;
    for (int o = 0; o < 5; ++o)
        EXPECT_EQ(openmpt_module_get_order_pattern(mod.get(), o), m.orders[size_t(o)]) << "order " << o;
    // The last cell of the long pattern survives the packing of all before it.
    EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod.get(), 1, 255, 5, OPENMPT_MODULE_COMMAND_INSTRUMENT), 3);
    EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod.get(), 1, 255, 5, OPENMPT_MODULE_COMMAND_PARAMETER), 0x20);
}

TEST(XmWrite, InstrumentHeaderSizes)
{
    const XmModule m = varied_module();
    const std::vector<uint8_t> b = xm_write(m);
    // Patterns vary in size once packed, so the first instrument is found by walking over them:
    // each takes its 9-byte header plus the packed size it states.
    size_t o = 336;
    for (int p = 0; p < 3; ++p)
        o += 9 + u16_at(b, o + 7);
    EXPECT_EQ(u32_at(b, o), 263u);
    EXPECT_EQ(u16_at(b, o + 27), 1);
    EXPECT_EQ(u32_at(b, o + 29), 40u);
    EXPECT_EQ(u32_at(b, o + 263), 2000u);  // 1000 16-bit samples, length in bytes
    // Skips the instrument header, one 40-byte sample header and the sample data.
    o += 263 + 40 + 2000;
    // An instrument without samples ends after 29 bytes: it has no sample map or envelopes, and
    // the next instrument follows at once.
    EXPECT_EQ(u32_at(b, o), 29u);
    EXPECT_EQ(u16_at(b, o + 27), 0);
    o += 29;
    EXPECT_EQ(u32_at(b, o), 263u);
    EXPECT_EQ(u16_at(b, o + 27), 2);
    // Both sample headers come before either sample's data, so the second header is 40 bytes after
    // the first.
    EXPECT_EQ(u32_at(b, o + 263 + 40), 300u);      // the 8-bit sample
    EXPECT_EQ(b[o + 263 + 40 + 14], 0x00);         // its type: 8-bit, no loop
    EXPECT_EQ(b[o + 263 + 14], 0x10);              // the first: 16-bit
    // 1000 and 300 are the data bytes of the two samples. Ending exactly at the file size shows
    // that nothing trails the last instrument.
    EXPECT_EQ(o + 263 + 80 + 1000 + 300, b.size());
}

struct PackingCase {
    const char* what;
    XmCell cell;
    // Size of the first cell alone, including its flag byte if it has one.
    size_t packed_bytes;
};

// A packed cell is a flag byte followed by the fields that are not zero. A full cell drops the
// flag byte, so five fields take 5 bytes, the same as four fields with their flag. Each case
// checks the size in the file and then reads the cell back through libopenmpt.
TEST(XmWrite, CellsArePackedShortestAndReadBack)
{
    const PackingCase cases[] = {
        {"empty", {}, 1},
        {"note only", {xm_note(3, 4), 0, 0, 0, 0}, 2},
        {"all five fields", {xm_note(5, 11), 1, xm_volume(32), xm_effect('A'), 0x0F}, 5},
        {"four fields", {xm_note(2, 0), 1, 0, xm_effect('4'), 0x44}, 5},
        {"key-off", {XM_KEY_OFF, 0, 0, 0, 0}, 2},
        {"volume column only", {0, 0, xm_volume(64), 0, 0}, 2},
        {"effect with param 0", {0, 0, 0, xm_effect('C'), 0}, 2},
        {"param only (arpeggio)", {0, 0, 0, 0, 0x37}, 2},
    };
    for (const PackingCase& c : cases) {
        SCOPED_TRACE(c.what);
        XmModule m = one_pattern_module(1, sine_sample(100, 20));
        m.patterns[0].at(0, 0, 2) = c.cell;
        const std::vector<uint8_t> b = xm_write(m);
        // The packed size is at offset 7 of the pattern header. The empty cell of channel 1 costs
        // one flag byte, so "note only" gives 2 + 1 = 3.
        EXPECT_EQ(u16_at(b, 336 + 7), c.packed_bytes + 1);  // + the empty second channel
        ModulePtr mod = open(b);
        ASSERT_TRUE(mod);
        auto get = [&](int command) { return openmpt_module_get_pattern_row_channel_command(mod.get(), 0, 0, 0, command); };
        // libopenmpt counts notes from C-(-1): XM note n reads n + 12; key-off reads 255.
        const int note = c.cell.note == 0 ? 0 : c.cell.note == XM_KEY_OFF ? 255 : c.cell.note + 12;
        EXPECT_EQ(get(OPENMPT_MODULE_COMMAND_NOTE), note);
        EXPECT_EQ(get(OPENMPT_MODULE_COMMAND_INSTRUMENT), c.cell.instrument);
        // Volume column values start at 0x10 for volume 0, so a stored 0x50 reads back as 64.
        EXPECT_EQ(get(OPENMPT_MODULE_COMMAND_VOLUME), c.cell.volume ? c.cell.volume - 0x10 : 0);
        EXPECT_EQ(get(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT) != 0, c.cell.volume != 0);
        EXPECT_EQ(get(OPENMPT_MODULE_COMMAND_PARAMETER), c.cell.param);
        const char* effect = openmpt_module_format_pattern_row_channel_command(mod.get(), 0, 0, 0, OPENMPT_MODULE_COMMAND_EFFECT);
        // The string belongs to libopenmpt, so it is copied before being freed, and a null result
        // is turned into an empty string.
        const std::string shown = effect ? effect : "";
        openmpt_free_string(effect);
        const char letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // Effect 0 with a parameter is a real arpeggio and must show as "0". With both fields zero
        // there is no effect to compare.
        if (c.cell.effect != 0 || c.cell.param != 0) {
            EXPECT_EQ(shown, std::string(1, letters[c.cell.effect]));
        }
        // The second channel stays empty.
        EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(mod.get(), 0, 0, 1, OPENMPT_MODULE_COMMAND_NOTE), 0);
    }
}

TEST(XmWrite, NoteSoundsAtItsRow)
{
    // Rows at the start, in between and late in the pattern would show a timing error that grows:
    // row 50 must sound at 6.0 s, within 3 ms.
    for (int row : {0, 1, 7, 25, 50}) {
        SCOPED_TRACE(row);
        XmModule m = one_pattern_module(64, sine_sample(4000, 32));
        m.patterns[0].at(row, 1, 2) = {xm_note(4, 0), 1, 0, 0, 0};
        const std::vector<float> audio = render(m);
        ASSERT_FALSE(audio.empty());
        const double t = onset(audio, RATE);
        EXPECT_NEAR(t, row * xm_row_seconds(6, 125), 0.003);
    }
}

TEST(XmWrite, SixteenAndEightBitSamplesPlayTheSameSine)
{
    std::vector<float> played[2];
    for (int bits = 0; bits < 2; ++bits) {
        XmSample s = sine_sample(20000, 32);
        s.sixteen_bit = bits == 1;
        XmModule m = one_pattern_module(32, s);
        m.patterns[0].at(0, 0, 2) = {xm_note(4, 0), 1, 0, 0, 0};
        played[bits] = render(m);
        SCOPED_TRACE(bits ? "16-bit" : "8-bit");
        // The comparison after the loop indexes RATE * 2 values, one second of stereo, in both
        // buffers.
        ASSERT_GT(played[bits].size(), size_t(RATE) * 2);
        // C-4 plays the sample at 8363 Hz: a 32-sample period is 261.3 Hz.
        EXPECT_NEAR(zero_crossings(played[bits], 0.5, 1.5), 2 * 8363 / 32, 4);
        EXPECT_GT(energy(played[bits], RATE, 0.5, 1.5), 1e-3);
    }
    double diff = 0;
    for (size_t i = 0; i < size_t(RATE) * 2; ++i)
        diff += std::pow(double(played[0][i]) - played[1][i], 2);
    // Only the 8-bit rounding separates them.
    EXPECT_LT(diff / (RATE * 2), energy(played[1], RATE, 0, 1) * 1e-3);
}

TEST(XmWrite, LoopsSustainPastTheSampleEnd)
{
    for (XmLoop loop : {XmLoop::None, XmLoop::Forward, XmLoop::PingPong}) {
        SCOPED_TRACE(int(loop));
        XmSample s = sine_sample(1600, 32);  // 0.19 s at C-4
        s.loop = loop;
        if (loop != XmLoop::None) {
            s.loop_start = 320;
            // The loop covers samples 320 to 960. Both ends are multiples of the 32-sample period,
            // so the forward loop joins without a jump in the sine.
            s.loop_length = 640;
        }
        XmModule m = one_pattern_module(32, s);
        m.patterns[0].at(0, 0, 2) = {xm_note(4, 0), 1, 0, 0, 0};
        const std::vector<float> audio = render(m);
        // This window opens long after the 0.19 s sample has run out, so sound in it can only come
        // from the loop.
        const double late = energy(audio, RATE, 2.0, 3.0);
        if (loop == XmLoop::None) {
            EXPECT_LT(late, 1e-9);
        } else {
            EXPECT_GT(late, 1e-3);
        }
    }
}

TEST(XmWrite, KeyOffReleasesThroughTheVolumeEnvelope)
{
    XmSample s = sine_sample(640, 32);
    s.loop = XmLoop::Forward;
    s.loop_length = 640;
    XmModule m = one_pattern_module(32, s);
    XmEnvelope& env = m.instruments[0].volume_envelope;
    // Points are tick and level: full up to tick 4, then down to 0 at tick 16. Sustaining on point
    // 1 holds the note at tick 4 until the key-off, which frees the last 12 ticks, 0.24 s. The
    // silence check therefore starts 0.3 s after row 8.
    env.points = {{0, 64}, {4, 64}, {16, 0}};
    env.enabled = true;
    env.sustain = true;
    env.sustain_point = 1;
    m.patterns[0].at(0, 0, 2) = {xm_note(4, 0), 1, 0, 0, 0};
    m.patterns[0].at(8, 0, 2) = {XM_KEY_OFF, 0, 0, 0, 0};
    const std::vector<float> held = render(m);
    const double row = xm_row_seconds(6, 125);
    EXPECT_GT(energy(held, RATE, 0.1, 8 * row), 1e-3);
    // 12 ticks after the key-off the envelope is at 0.
    EXPECT_LT(energy(held, RATE, 8 * row + 0.3, 3.0), 1e-9);

    // The same module without the key-off: the same window must now sound, which shows that the
    // release caused the silence and not the end of the loop or the song.
    m.patterns[0].at(8, 0, 2) = {};
    const std::vector<float> sustained = render(m);
    EXPECT_GT(energy(sustained, RATE, 8 * row + 0.3, 3.0), 1e-3);
}

TEST(XmWrite, SampleVolumeAndPanningReachThePlayer)
{
    XmSample s = sine_sample(20000, 32);
    auto played = [&](uint8_t volume, uint8_t panning) {
        // A copy, so that each call starts from the same sample and changes only volume and
        // panning.
        XmSample v = s;
        v.volume = volume;
        v.panning = panning;
        XmModule m = one_pattern_module(16, v);
        m.patterns[0].at(0, 0, 2) = {xm_note(4, 0), 1, 0, 0, 0};
        return render(m);
    };
    // Panning 128 is the centre and 255 the far right.
    const std::vector<float> full = played(64, 128), half = played(32, 128), right = played(64, 255);
    // Half the volume is a quarter of the energy.
    EXPECT_NEAR(energy(half, RATE, 0.2, 1.2) / energy(full, RATE, 0.2, 1.2), 0.25, 0.02);
    double left_sum = 0, right_sum = 0;
    // Even indexes are left and odd ones right. The 16 rows last 1.92 s, so the window ends before
    // the audio does.
    for (size_t i = size_t(0.2 * RATE); i < size_t(1.2 * RATE); ++i) {
        left_sum += std::fabs(right[2 * i]);
        right_sum += std::fabs(right[2 * i + 1]);
    }
    EXPECT_GT(right_sum, 0);
    EXPECT_LT(left_sum, right_sum * 0.05);
}

TEST(XmWrite, FadeOutAfterKeyOff)
{
    XmSample s = sine_sample(640, 32);
    s.loop = XmLoop::Forward;
    s.loop_length = 640;
    const double row = xm_row_seconds(6, 125);
    for (uint16_t fadeout : {uint16_t(0), uint16_t(0x0800)}) {
        SCOPED_TRACE(fadeout);
        XmModule m = one_pattern_module(32, s);
        XmEnvelope& env = m.instruments[0].volume_envelope;
        // The flat envelope never lowers the level, so only the fade-out can silence the note. It
        // has to be enabled, because in XM a key-off without a volume envelope cuts the note at
        // once.
        env.points = {{0, 64}, {10, 64}};
        env.enabled = env.sustain = true;
        env.sustain_point = 0;
        m.instruments[0].fadeout = fadeout;
        m.patterns[0].at(0, 0, 2) = {xm_note(4, 0), 1, 0, 0, 0};
        m.patterns[0].at(4, 0, 2) = {XM_KEY_OFF, 0, 0, 0, 0};
        const std::vector<float> audio = render(m);
        // The fade takes 65536 / fadeout ticks: 32 ticks, 0.64 s, at 0x800.
        const double late = energy(audio, RATE, 4 * row + 1.0, 3.0);
        // A fadeout of 0 means the note never fades. At 0x800 the key-off at 0.48 s leads to
        // silence by 1.12 s, before the window opens at 1.48 s.
        if (fadeout == 0) {
            EXPECT_GT(late, 1e-3);
        } else {
            EXPECT_LT(late, 1e-9);
        }
    }
}

TEST(XmWrite, AutoVibratoBendsThePitch)
{
    // Zero crossings in 40 ms windows vary when the pitch wobbles.
    auto spread = [](uint8_t depth) {
        // C-6 plays four times as fast as C-4, 33452 samples a second, so 80000 samples last about
        // 2.4 s and outlive the last window without a loop.
        XmModule m = one_pattern_module(32, sine_sample(80000, 8));
        m.instruments[0].vibrato_depth = depth;
        m.instruments[0].vibrato_rate = 20;
        m.patterns[0].at(0, 0, 2) = {xm_note(6, 0), 1, 0, 0, 0};  // about 4.2 kHz
        const std::vector<float> audio = render(m);
        int lo = 1 << 30, hi = 0;
        for (double t = 0.2; t < 2.0; t += 0.04) {
            // At a steady 4.2 kHz, 40 ms holds about 334 crossings, enough for a small bend in
            // pitch to change the count.
            const int n = zero_crossings(audio, t, t + 0.04);
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
        return hi - lo;
    };
    // A steady tone may still differ by a crossing or so, depending on where each window falls,
    // hence 2 and not 0.
    EXPECT_LE(spread(0), 2);
    EXPECT_GE(spread(15), 6);
}
