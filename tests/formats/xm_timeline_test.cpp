// Module timelines: when orders and marks play, tempo changes included,
// and the show's parts timed on modules of known length.
#include "xm_fixtures.h"

#include "audio/module_timeline.h"
#include "audio/show_timeline.h"

#include <gtest/gtest.h>

using namespace xm_fixtures;

namespace {

// A tick lasts 2.5 / BPM seconds, here 0.02 s, and speed 6 gives each row six ticks.
constexpr double ROW = 0.12;  // speed 6, BPM 125

// Takes the module the whole way: checks it, writes it as a file and times the bytes, so these
// tests cover the writer as well. The checks are EXPECTs, so after a failure the caller still gets
// whatever is in t and must check sizes before indexing.
ModuleTimeline time_module(const XmModule& m, int base, const std::vector<uint32_t>& marks)
{
    EXPECT_EQ(xm_check(m), "");
    const std::vector<uint8_t> file = xm_write(m);
    ModuleTimeline t;
    EXPECT_EQ(module_timeline(file.data(), file.size(), base, marks, t), "");
    return t;
}

// Orders 0 1 2 1; pattern 1 doubles the BPM on its first row.
XmModule tempo_change_module()
{
    XmModule m = one_pattern_module(16, sine_sample(100, 20));
    m.patterns = {m.make_pattern(16), m.make_pattern(32), m.make_pattern(8)};
    // A parameter of 0x20 or more makes effect F set the BPM, and 250 halves the row to 0.06 s.
    // The BPM stays in force after the pattern ends, so pattern 2 runs fast too.
    m.patterns[1].at(0, 1, 2) = {0, 0, 0, xm_effect('F'), 250};
    m.orders = {0, 1, 2, 1};
    return m;
}

// Patterns 0..count-1 of 64 rows each, played in order, but `long_pattern` of 256.
XmModule straight_module(int count, int long_pattern, const std::vector<uint8_t>& orders)
{
    XmModule m = one_pattern_module(64, sine_sample(100, 20));
    m.patterns.clear();
    // Passing -1 as long_pattern matches no index, so every pattern gets 64 rows.
    for (int p = 0; p < count; ++p)
        m.patterns.push_back(m.make_pattern(p == long_pattern ? 256 : 64));
    m.orders = orders;
    return m;
}

// Both ends are included: range(32, 52) gives 21 orders. Values must fit in a byte, as the order
// list stores them that way.
std::vector<uint8_t> range(int first, int last)
{
    std::vector<uint8_t> v;
    for (int p = first; p <= last; ++p)
        v.push_back(uint8_t(p));
    return v;
}

}  // namespace

TEST(ModuleTimeline, OrdersStartWhereTheirRowsAndTempoPutThem)
{
    const ModuleTimeline t = time_module(tempo_change_module(), 0, {});
    ASSERT_EQ(t.orders.size(), 4u);
    const int patterns[] = {0, 1, 2, 1}, rows[] = {16, 32, 8, 32};
    const double fast = ROW * 125 / 250;
    // In seconds: 0, 1.92, 3.84 and 4.32. Only the first 16 rows run at the slow tempo; the other
    // 72 take 0.06 s each, so the song ends at 6.24 s.
    const double starts[] = {0, 16 * ROW, 16 * ROW + 32 * fast, 16 * ROW + 40 * fast};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.orders[i].order, int(i));
        EXPECT_EQ(t.orders[i].pattern, patterns[i]);
        EXPECT_EQ(t.orders[i].rows, rows[i]);
        EXPECT_NEAR(t.orders[i].start_s, starts[i], 0.002);
    }
    EXPECT_NEAR(t.duration_s, 16 * ROW + 72 * fast, 0.002);
    EXPECT_NEAR(t.orders[3].length_s, 32 * fast, 0.002);
    EXPECT_NEAR(t.orders[0].length_s, 16 * ROW, 0.002);
}

TEST(ModuleTimeline, PatternBreakShortensTheOrder)
{
    XmModule m = tempo_change_module();
    // D00 on row 7 leaves the pattern once that row has played, so rows 0 to 7 sound and the next
    // order starts at 0.96 s, not 1.92 s.
    m.patterns[0].at(7, 0, 2) = {0, 0, 0, xm_effect('D'), 0};
    // Mark 0:10 lies in the rows that the break skips; mark 1:0 must still be met at the start of
    // the next order.
    const ModuleTimeline t = time_module(m, 0, {song_mark(0, 10), song_mark(1, 0)});
    EXPECT_NEAR(t.orders[1].start_s, 8 * ROW, 0.002);
    EXPECT_NEAR(t.orders[0].length_s, 8 * ROW, 0.002);
    EXPECT_NEAR(t.mark_s[1], 8 * ROW, 0.002);
}

// One mark to look up. The position compared with it is the playing pattern less base, together
// with the row, and the mark is reached at the first position at or above it. That is why row 40
// of a 32-row pattern is reached when pattern 2 begins.
struct MarkCase {
    const char* what;
    int base;
    uint32_t mark;
    double seconds;  // negative: never reached
    // Cases that leave this out play the default order list with its BPM change; the ones that
    // give their own all start on pattern 1.
    std::vector<uint8_t> orders = {0, 1, 2, 1};
};

TEST(ModuleTimeline, MarksAreReachedLikeTheProgramsClock)
{
    const double fast = ROW / 2;
    const MarkCase cases[] = {
        {"start", 0, song_mark(0, 0), 0},
        {"a row inside", 0, song_mark(0, 5), 5 * ROW},
        {"a row after the BPM change", 0, song_mark(1, 10), 16 * ROW + 10 * fast},
        {"a later pattern", 0, song_mark(2, 0), 16 * ROW + 32 * fast},
        {"a row past its pattern's end: the next pattern above it", 0, song_mark(1, 40), 16 * ROW + 32 * fast},
        {"a row past the last pattern's end", 0, song_mark(2, 9), -1},
        {"a pattern never played", 0, song_mark(5, 0), -1},
        {"below the base pattern the position wraps and is past every mark", 1, song_mark(1, 0), 0},
        {"relative to the base", 1, song_mark(0, 3), 3 * ROW, {1, 2, 1}},
        {"relative to the base, next pattern", 1, song_mark(1, 0), 32 * ROW, {1, 2, 1}},
        {"back below the base later", 1, song_mark(1, 5), 32 * ROW, {1, 0, 2}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.what);
        XmModule m = tempo_change_module();
        m.orders = c.orders;
        // Clears the BPM change for lists that start on pattern 1, so their expected times are
        // plain multiples of ROW: 32 rows are 3.84 s.
        if (m.orders[0] == 1)
            m.patterns[1].at(0, 1, 2) = {};  // same speed all through
        const ModuleTimeline t = time_module(m, c.base, {c.mark});
        ASSERT_EQ(t.mark_s.size(), 1u);
        // An unreached mark is any negative time, so only the sign is compared.
        if (c.seconds < 0) {
            EXPECT_LT(t.mark_s[0], 0);
        } else {
            EXPECT_NEAR(t.mark_s[0], c.seconds, 0.002);
        }
    }
}

TEST(ModuleTimeline, BrokenFileIsAnError)
{
    const std::vector<uint8_t> junk(100, 0x55);
    ModuleTimeline t;
    EXPECT_NE(module_timeline(junk.data(), junk.size(), 0, {}, t), "");
    EXPECT_TRUE(t.orders.empty());
}

TEST(ShowTimeline, FirstModulePartsFollowThePatterns)
{
    // Pattern 37 has 256 rows, 192 more than the rest. Whatever starts after it shifts by 192 *
    // ROW, and the part that contains it, patterns 31 to 47, grows by the same amount.
    const XmModule m = straight_module(67, 37, range(0, 66));
    const std::vector<uint8_t> file = xm_write(m);
    ShowTimes times;
    ASSERT_EQ(show_times(show_module_fandor(), file.data(), file.size(), times), "");
    const double pattern = 64 * ROW;
    struct Expected { const char* name; double start, length; } expected[] = {
        {"start", 0, 5 * pattern},
        {"title", 5 * pattern, 2 * pattern},
        {"bump3d", 7 * pattern, 8 * pattern},
        {"metaballs", 15 * pattern, 5 * pattern},
        {"ray", 20 * pattern, 11 * pattern},
        {"karateka", 31 * pattern, 17 * pattern + 192 * ROW},
        {"cueva", 48 * pattern + 192 * ROW, 14 * pattern},
        {"part", 62 * pattern + 192 * ROW, 4 * pattern},
    };
    // Must be an ASSERT, because the loop below indexes parts by the expected count.
    ASSERT_EQ(times.parts.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(times.parts[i].name, expected[i].name);
        EXPECT_NEAR(times.parts[i].start_s, expected[i].start, 0.005);
        EXPECT_NEAR(times.parts[i].length_s(), expected[i].length, 0.005);
    }
    ASSERT_EQ(times.marks.size(), 4u);
    EXPECT_EQ(times.marks[2].name, "fight");
    // The pattern sits above the low 16 bits and the row within them: 0x25 is 37 and 0xD0 is 208.
    // The part starts at pattern 31, so the mark comes 6 patterns and 208 rows into it.
    EXPECT_EQ(times.marks[2].position, 0x2500D0u);
    EXPECT_NEAR(times.marks[2].after_start_s, 6 * pattern + 208 * ROW, 0.005);
    EXPECT_EQ(times.marks[3].name, "rush");
    EXPECT_NEAR(times.marks[3].before_end_s, 63 * ROW, 0.005);
    EXPECT_NEAR(times.marks[1].time_s, 19 * pattern + 33 * ROW, 0.005);

    const std::string report = show_times_report(show_module_fandor(), times);
    EXPECT_NE(report.find("fandor.xm: 67 orders"), std::string::npos) << report;
    EXPECT_NE(report.find("37:208"), std::string::npos) << report;
    EXPECT_NE(report.find("karateka"), std::string::npos) << report;
}

TEST(ShowTimeline, FinaleCountsFromPattern32)
{
    // All 53 patterns exist so that numbers up to 52 are valid, but only 32 to 52 are played. Time
    // 0 is therefore the start of pattern 32.
    const XmModule m = straight_module(53, -1, range(32, 52));
    const std::vector<uint8_t> file = xm_write(m);
    ShowTimes times;
    ASSERT_EQ(show_times(show_module_fandor2(), file.data(), file.size(), times), "");
    ASSERT_EQ(times.parts.size(), 1u);
    EXPECT_EQ(times.parts[0].name, "blanket");
    EXPECT_NEAR(times.parts[0].start_s, 0, 1e-9);
    // 21 orders play but the part lasts 20 patterns, 153.6 s: it ends as pattern 52 begins.
    EXPECT_NEAR(times.parts[0].end_s, 20 * 64 * ROW, 0.005);
    ASSERT_EQ(times.marks.size(), 9u);
    EXPECT_NEAR(times.marks[0].time_s, 3 * 64 * ROW + 9 * ROW, 0.005);   // 35:9
    EXPECT_NEAR(times.marks[8].time_s, 7 * 64 * ROW + 9 * ROW, 0.005);   // 39:9
}

TEST(ShowTimeline, MissingPatternsReadAsNever)
{
    // Only the first twenty patterns: the later parts never start.
    const XmModule m = straight_module(20, -1, range(0, 19));
    const std::vector<uint8_t> file = xm_write(m);
    ShowTimes times;
    // A song that is too short is not an error; the parts it cannot reach get negative times
    // instead.
    ASSERT_EQ(show_times(show_module_fandor(), file.data(), file.size(), times), "");
    // Part 3 runs from pattern 15 to the start of pattern 20, which is not played here, so it has
    // a start and no end. Part 5 would begin at pattern 31 and has neither.
    EXPECT_GE(times.parts[3].start_s, 0);
    EXPECT_LT(times.parts[3].end_s, 0);
    EXPECT_LT(times.parts[5].start_s, 0);
    const std::string report = show_times_report(show_module_fandor(), times);
    EXPECT_NE(report.find("never"), std::string::npos) << report;
}
