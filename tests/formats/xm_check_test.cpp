// xm_check: what it refuses, and that what it accepts loads cleanly.
#include "xm_fixtures.h"

#include "audio/module_load.h"
#include "formats/xm.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xm_fixtures;

namespace {

// Tests xm_check by starting from one module that passes and changing it. This function builds
// that module, with a sample loop, an envelope and one filled cell. The acceptance tests take it
// as it is and at the limits, and the rejection test applies one edit per table row to a fresh
// copy. A good module yields an empty string and a bad one a message, so rejections are recognized
// by a fragment of the text. The accepted module is also written out and must load without a
// warning.
XmModule good_module()
{
    XmModule m = one_pattern_module(32, sine_sample(1000, 32));
    // Set before the patterns are made: the pattern that came with the module was built for 2
    // channels, and a cell count other than rows times channels is refused.
    m.channels = 4;
    m.patterns = {m.make_pattern(32), m.make_pattern(64)};
    m.orders = {0, 1, 0};
    m.instruments[0].samples[0].loop = XmLoop::Forward;
    m.instruments[0].samples[0].loop_start = 100;
    // 100 + 900 ends exactly at the sample's 1000th value, so the rejection case with a length of
    // 901 is one too far.
    m.instruments[0].samples[0].loop_length = 900;
    XmEnvelope& env = m.instruments[0].volume_envelope;
    // Three points give the valid indices 0 to 2. The loop end below uses the last one, and the
    // rejection cases go just past it with 3.
    env.points = {{0, 64}, {10, 40}, {30, 0}};
    env.enabled = env.sustain = env.loop = true;
    env.sustain_point = 1;
    env.loop_start = 0;
    env.loop_end = 2;
    // The last row and last channel of the 64-row pattern; the third argument is the channel count
    // needed to find the cell. Instrument 1 is the only one in the list, as cells count
    // instruments from 1, and 35 is the highest effect accepted.
    m.patterns[1].at(63, 3, 4) = {XM_KEY_OFF, 1, 0xC5, 35, 0xFF};
    return m;
}

// One table row: a label for the failure output, the edit that spoils a good module, and a piece
// of text the resulting message must contain.
struct BadCase {
    const char* what;
    std::function<void(XmModule&)> spoil;
    const char* message_has;
};

}  // namespace

TEST(XmCheck, AcceptsAGoodModuleThatThenLoadsCleanly)
{
    const XmModule m = good_module();
    // Checked before writing, so a later load failure cannot be blamed on a module that xm_check
    // would have refused.
    EXPECT_EQ(xm_check(m), "");
    const std::vector<uint8_t> file = xm_write(m);
    const ModuleLoadReport r = module_load_report(file.data(), file.size());
    EXPECT_TRUE(r.loaded) << r.error;
    EXPECT_EQ(r.warnings, "");
}

TEST(XmCheck, AcceptsTheLimits)
{
    XmModule m = good_module();
    m.channels = 32;
    m.tempo = 31;
    m.bpm = 255;
    // Rebuilt because the channel count changed, with the longest and the shortest pattern
    // allowed.
    m.patterns = {m.make_pattern(256), m.make_pattern(1)};
    m.orders.assign(256, 1);
    // Instrument 0 stays as it was and the added ones are default-made, so this also requires that
    // instruments nobody filled in are accepted.
    m.instruments.resize(128);
    m.instruments[5].samples.assign(16, sine_sample(10, 5));
    EXPECT_EQ(xm_check(m), "");
    // The second round takes the low ends of tempo, BPM and channels. The patterns are made again,
    // as cells laid out for 32 channels would not fit 2.
    m.tempo = 1;
    m.bpm = 32;
    m.channels = 2;
    m.patterns = {m.make_pattern(256), m.make_pattern(1)};
    EXPECT_EQ(xm_check(m), "");
}

TEST(XmCheck, RejectsWhatCannotBeWritten)
{
    // Most edits go one step past a limit and leave the rest valid, so that the intended check is
    // the one that answers. 34 channels is even, so only the upper bound can refuse it, and the
    // pattern of 0 rows also drops its cells so that the two still agree. An envelope tick equal
    // to the one before it is refused too: ticks must strictly increase.
    const BadCase cases[] = {
        {"odd channel count", [](XmModule& m) { m.channels = 5; }, "channels"},
        {"too many channels", [](XmModule& m) { m.channels = 34; }, "channels"},
        {"no channels", [](XmModule& m) { m.channels = 0; }, "channels"},
        {"tempo 0", [](XmModule& m) { m.tempo = 0; }, "tempo"},
        {"tempo 32", [](XmModule& m) { m.tempo = 32; }, "tempo"},
        {"BPM 31", [](XmModule& m) { m.bpm = 31; }, "BPM"},
        {"BPM 256", [](XmModule& m) { m.bpm = 256; }, "BPM"},
        {"no orders", [](XmModule& m) { m.orders.clear(); }, "orders"},
        {"257 orders", [](XmModule& m) { m.orders.assign(257, 0); }, "orders"},
        {"order past the patterns", [](XmModule& m) { m.orders[2] = 2; }, "order 2"},
        {"restart past the orders", [](XmModule& m) { m.restart_position = 3; }, "restart"},
        {"no patterns", [](XmModule& m) { m.patterns.clear(); }, "patterns"},
        {"pattern of 0 rows", [](XmModule& m) { m.patterns[1] = m.make_pattern(1); m.patterns[1].rows = 0; m.patterns[1].cells.clear(); }, "rows"},
        {"pattern of 257 rows", [](XmModule& m) { m.patterns[1] = m.make_pattern(257); }, "rows"},
        {"cells not rows x channels", [](XmModule& m) { m.patterns[0].cells.pop_back(); }, "cells"},
        {"note 98", [](XmModule& m) { m.patterns[0].at(3, 1, 4).note = 98; }, "note 98"},
        {"instrument past the list", [](XmModule& m) { m.patterns[0].at(3, 1, 4).instrument = 2; }, "instrument 2"},
        {"volume column 0x05", [](XmModule& m) { m.patterns[0].at(0, 0, 4).volume = 0x05; }, "volume column"},
        {"volume column 0x51", [](XmModule& m) { m.patterns[0].at(0, 0, 4).volume = 0x51; }, "volume column"},
        {"effect 36", [](XmModule& m) { m.patterns[0].at(0, 0, 4).effect = 36; }, "effect"},
        {"129 instruments", [](XmModule& m) { m.instruments.resize(129); }, "instruments"},
        {"17 samples", [](XmModule& m) { m.instruments[0].samples.resize(17); }, "samples"},
        {"sample map past the samples", [](XmModule& m) { m.instruments[0].sample_map[95] = 1; }, "maps to sample"},
        {"loop past the end", [](XmModule& m) { m.instruments[0].samples[0].loop_length = 901; }, "loop"},
        {"loop of length 0", [](XmModule& m) { m.instruments[0].samples[0].loop_length = 0; }, "loop"},
        {"unknown loop type", [](XmModule& m) { m.instruments[0].samples[0].loop = XmLoop(3); }, "loop type"},
        {"sample volume 65", [](XmModule& m) { m.instruments[0].samples[0].volume = 65; }, "volume 65"},
        {"13 envelope points", [](XmModule& m) {
             auto& p = m.instruments[0].volume_envelope.points;
             p.clear();
             // The ticks run 0, 4, up to 48 and the value 32 is in range, so the number of points
             // is the only thing wrong.
             for (uint16_t i = 0; i < 13; ++i)
                 p.push_back({uint16_t(i * 4), 32});
         }, "points"},
        {"envelope ticks not increasing", [](XmModule& m) { m.instruments[0].volume_envelope.points[2].tick = 10; }, "not after"},
        {"envelope value 65", [](XmModule& m) { m.instruments[0].panning_envelope.points = {{0, 65}}; }, "value 65"},
        {"envelope on without points", [](XmModule& m) { m.instruments[0].panning_envelope.enabled = true; }, "no points"},
        {"sustain past the points", [](XmModule& m) { m.instruments[0].volume_envelope.sustain_point = 3; }, "sustain"},
        {"envelope loop backwards", [](XmModule& m) { m.instruments[0].volume_envelope.loop_start = 2; m.instruments[0].volume_envelope.loop_end = 1; }, "loop"},
        {"envelope loop past the points", [](XmModule& m) { m.instruments[0].volume_envelope.loop_end = 3; }, "loop"},
        {"fade-out 4096", [](XmModule& m) { m.instruments[0].fadeout = 4096; }, "fade-out"},
        {"module name of 21", [](XmModule& m) { m.name = std::string(21, 'x'); }, "name"},
        {"tracker name of 21", [](XmModule& m) { m.tracker_name = std::string(21, 'x'); }, "tracker name"},
        {"instrument name of 23", [](XmModule& m) { m.instruments[0].name = std::string(23, 'x'); }, "name"},
        {"sample name of 23", [](XmModule& m) { m.instruments[0].samples[0].name = std::string(23, 'x'); }, "name"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new module for each row keeps one edit from hiding or causing the failure of the next.
        XmModule m = good_module();
        c.spoil(m);
        const std::string message = xm_check(m);
        // An empty message fails here as well, since no fragment can be found in it, so a bad
        // module that is accepted is caught.
        EXPECT_NE(message.find(c.message_has), std::string::npos) << "message: \"" << message << "\"";
    }
}
