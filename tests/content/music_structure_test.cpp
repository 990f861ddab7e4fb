// The two modules against the show's timeline: order lists, pattern
// lengths, the parts' and marks' times, and the space they take packed.
#include "music_fixtures.h"

#include "audio/module_load.h"
#include "audio/module_timeline.h"
#include "audio/show_timeline.h"
#include "formats/lzari_encode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// These tests check the composed modules without rendering any audio: first that they load without
// complaint, then their order lists, then the times that show_times works out from the file bytes.
// Most timing tests turn one file into a ShowTimes, build a text report from it and attach that
// report to each check, so a failure shows the whole timeline. Marks and parts are looked up by
// name in that same ShowTimes. The last test packs both files and limits their sum.
constexpr double PART_TOLERANCE_S = 1.0;

// The check here is EXPECT because googletest's ASSERT macros need a function that returns void.
// After an error the caller therefore goes on with whatever times were filled in.
ShowTimes times_of(const ShowModule& show, const std::vector<uint8_t>& file)
{
    ShowTimes t;
    const std::string e = show_times(show, file.data(), file.size(), t);
    EXPECT_EQ(e, "") << show.file;
    return t;
}

// The pointer leads into t.marks, so it is good only while that ShowTimes lives unchanged. An
// unknown name gives null, which callers must assert against.
const MarkTime* mark(const ShowTimes& t, const char* name)
{
    for (const MarkTime& m : t.marks)
        if (m.name == name)
            return &m;
    return nullptr;
}

const PartTime* part(const ShowTimes& t, const char* name)
{
    for (const PartTime& p : t.parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

// True when the mark's row is really played in its own pattern (not cut
// off by a pattern break, nor past the pattern's end).
bool mark_plays_in_its_pattern(const ShowTimes& t, int base, const MarkTime& m)
{
    int order = 0, row = 0;
    // A mark whose position has no place in the timeline counts as not played.
    if (!timeline_find_mark(t.timeline, base, m.position, order, row))
        return false;
    const ModuleOrderTime& o = t.timeline.orders[size_t(order)];
    // The upper 16 bits of a position hold a pattern number counted from base. With base 32, an
    // order that plays pattern 35 matches only a position whose upper half is 3. The time must
    // also fall before the order ends, so a mark exactly on the end belongs to the next order and
    // fails.
    return uint32_t(o.pattern - base) == m.position >> 16 && m.time_s < o.start_s + o.length_s;
}

}  // namespace

TEST(MusicStructure, BothModulesPassTheCheckAndLoadCleanly)
{
    const ComposedModules& c = composed_modules();
    EXPECT_EQ(c.fandor_check, "");
    EXPECT_EQ(c.fandor2_check, "");
    for (const std::vector<uint8_t>* file : {&c.fandor_file, &c.fandor2_file}) {
        const ModuleLoadReport r = module_load_report(file->data(), file->size());
        EXPECT_TRUE(r.loaded) << r.error;
        EXPECT_EQ(r.warnings, "");
        std::string log;
        for (const std::string& line : r.log)
            log += line + "\n";
        // Warnings and log are checked apart from the loaded flag, because a module can load and
        // still draw remarks from the library.
        EXPECT_EQ(log, "") << "libopenmpt said this while loading";
    }
}

TEST(MusicStructure, FirstModulePlaysPatterns0To66InOrder)
{
    const XmModule& m = composed_modules().fandor;
    // This has to be an ASSERT: the loop below indexes orders 0 to 66 and would read past a
    // shorter list. Longer lists are allowed.
    ASSERT_GE(m.orders.size(), 67u);
    for (size_t i = 0; i <= 66; ++i)
        EXPECT_EQ(m.orders[i], i) << "order " << i;
    ASSERT_GE(m.patterns.size(), 67u);
    // Rows count from 0, so row 33 exists only when the pattern has at least 34 rows.
    EXPECT_GE(m.patterns[19].rows, 34) << "the lines start at row 33 of pattern 19";
    EXPECT_GE(m.patterns[37].rows, 209) << "the fight starts at row 208 of pattern 37";
}

TEST(MusicStructure, FinalePlaysPatterns32To52InOrder)
{
    const XmModule& m = composed_modules().fandor2;
    ASSERT_GE(m.orders.size(), 21u);
    for (size_t i = 0; i <= 20; ++i)
        EXPECT_EQ(m.orders[i], 32 + i) << "order " << i;
    // Pattern 52 is the last one played, and numbering from 0 makes that 53 patterns, though the
    // order list uses only 21 of them here.
    EXPECT_GE(m.patterns.size(), 53u);
}

TEST(MusicStructure, PartsLastTheirTargets)
{
    const ComposedModules& c = composed_modules();
    ASSERT_FALSE(c.fandor_file.empty()) << c.fandor_check;
    const ShowTimes t = times_of(show_module_fandor(), c.fandor_file);
    const std::string report = show_times_report(show_module_fandor(), t);
    ASSERT_EQ(t.parts.size(), show_module_fandor().parts.size());
    for (const PartTime& p : t.parts) {
        SCOPED_TRACE(p.name);
        // A negative time marks a start or end that was not found; without these two checks the
        // length below could come from such a value.
        ASSERT_GE(p.start_s, 0) << report;
        ASSERT_GE(p.end_s, 0) << report;
        EXPECT_NEAR(p.length_s(), p.target_s, PART_TOLERANCE_S) << report;
    }
}

TEST(MusicStructure, MarksFallWhereThePartsNeedThem)
{
    const ComposedModules& c = composed_modules();
    ASSERT_FALSE(c.fandor_file.empty()) << c.fandor_check;
    const ShowTimes t = times_of(show_module_fandor(), c.fandor_file);
    const std::string report = show_times_report(show_module_fandor(), t);
    for (const MarkTime& m : t.marks) {
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(mark_plays_in_its_pattern(t, 0, m)) << report;
        const PartTime* p = part(t, m.part.c_str());
        ASSERT_NE(p, nullptr);
        // Both bounds are strict: a mark on the very start or end of its part fails.
        EXPECT_GT(m.time_s, p->start_s) << report;
        EXPECT_LT(m.time_s, p->end_s) << report;
    }
    const MarkTime* fight = mark(t, "fight");
    ASSERT_NE(fight, nullptr);
    EXPECT_NEAR(fight->after_start_s, 16.0, 1.0) << report;
    EXPECT_NEAR(fight->before_end_s, 60.0, 1.0) << report;
    const MarkTime* rush = mark(t, "rush");
    ASSERT_NE(rush, nullptr);
    EXPECT_NEAR(rush->before_end_s, 4.0, 1.0) << report;
}

TEST(MusicStructure, FinaleLastsForItsThreeOverlays)
{
    const ComposedModules& c = composed_modules();
    ASSERT_FALSE(c.fandor2_file.empty()) << c.fandor2_check;
    const ShowTimes t = times_of(show_module_fandor2(), c.fandor2_file);
    const std::string report = show_times_report(show_module_fandor2(), t);
    ASSERT_EQ(t.parts.size(), 1u);
    EXPECT_NEAR(t.parts[0].start_s, 0.0, 1e-6) << report;
    EXPECT_GE(t.parts[0].length_s(), 100.0) << report;
    EXPECT_LE(t.parts[0].length_s(), 110.0) << report;
    for (const MarkTime& m : t.marks) {
        SCOPED_TRACE(m.name);
        // The base is 32 because the finale's first order plays pattern 32, which its marks count
        // as pattern 0.
        EXPECT_TRUE(mark_plays_in_its_pattern(t, 32, m)) << report;
    }
}

TEST(MusicStructure, BothModulesFitTheirShareOfTheArchive)
{
    const ComposedModules& c = composed_modules();
    ASSERT_FALSE(c.fandor_file.empty()) << c.fandor_check;
    ASSERT_FALSE(c.fandor2_file.empty()) << c.fandor2_check;
    const size_t a = lzari_encode(c.fandor_file.data(), c.fandor_file.size()).size();
    const size_t b = lzari_encode(c.fandor2_file.data(), c.fandor2_file.size()).size();
    // Only the sum is limited, so one module may grow by as much as the other shrinks; the message
    // gives both sizes to show which one did.
    EXPECT_LE(a + b, 1228800u) << "fandor.xm " << c.fandor_file.size() << " bytes, " << a << " packed; fandor2.xm "
                               << c.fandor2_file.size() << " bytes, " << b << " packed";
}
