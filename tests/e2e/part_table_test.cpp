// The part table against the music in the built archive and against what the
// program does: every part ends where the table says, at the time the
// module's patterns put that mark, as the sequence's log shows.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/show_timeline.h"
#include "data/archive.h"
#include "driver/part_table.h"
#include "e2e/run_program.h"

namespace {

constexpr int kFps = 10;
// The part ends on the first frame at or past its mark, and a press is seen
// on the first frame at or past its time: both up to a frame late.
constexpr double kMargin = 0.3;

// The show's times of both modules, read from the archive the program uses.
const std::vector<ShowTimes>& archive_times()
{
    static const std::vector<ShowTimes> times = [] {
        std::vector<ShowTimes> all;
        EXPECT_EQ(archive_open(TARVOK_DAT), ARCHIVE_OK);
        for (const ShowModule* m : show_modules()) {
            uint8_t* data = archive_extract(m->file);
            EXPECT_NE(data, nullptr) << m->file;
            ShowTimes t;
            if (data) {
                EXPECT_EQ(show_times(*m, data, archive_file_size(m->file), t), "") << m->file;
            }
            std::free(data);
            all.push_back(t);
        }
        archive_close();
        return all;
    }();
    return times;
}

const PartTime* part_time(const PartEntry& entry)
{
    for (const PartTime& p : archive_times()[size_t(entry.module)].parts)
        if (p.name == entry.name)
            return &p;
    return nullptr;
}

bool log_has_line(const std::string& log, const std::string& message)
{
    // Each line is "[hh:mm] " and the message.
    size_t at = 0;
    while ((at = log.find(message, at)) != std::string::npos) {
        bool starts = at >= 8 && log[at - 1] == ' ' && log[at - 8] == '[';
        bool ends = at + message.size() == log.size() || log[at + message.size()] == '\n';
        if (starts && ends)
            return true;
        at += message.size();
    }
    return false;
}

class PartTable : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        dir = make_scratch_dir();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat"));
    }
    void TearDown() override { remove_tree(dir); }

    // Runs the show from the part, headless, with the log; escape at the time if given.
    std::string run_part(const PartEntry& entry, double escape_at, const std::vector<std::string>& more = {})
    {
        std::remove((dir + "/output.log").c_str());
        std::vector<std::string> args = {"--headless", "--fps", std::to_string(kFps), "/log", "--part", entry.name};
        if (escape_at >= 0) {
            char press[64];
            std::snprintf(press, sizeof press, "esc@%.3f", escape_at);
            args.insert(args.end(), {"--press", press});
        }
        args.insert(args.end(), more.begin(), more.end());
        ProgramRun r = run_program(TARVOK_BIN, args, dir, 600);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return read_whole_file(dir + "/output.log");
    }

    std::string dir;
};

// Consecutive parts of a module meet: each begins on the pattern where the
// one before it ends, at its first row, and the module plays that far.
TEST(PartTableOrder, PartsFollowEachOtherWithoutGapsAndTheMusicReachesEveryEnd)
{
    for (int i = 0; i < kDemoPartCount; ++i) {
        const PartEntry& entry = kPartTable[i];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(int(entry.part), i);
        if (i + 1 < kDemoPartCount && kPartTable[i + 1].module == entry.module) {
            EXPECT_EQ(entry.end_mark, song_mark(uint32_t(kPartTable[i + 1].first_order), 0));
        } else if (i + 1 < kDemoPartCount) {
            EXPECT_EQ(kPartTable[i + 1].first_order, 0) << "the next module starts from its start";
        }
        const PartTime* t = part_time(entry);
        ASSERT_NE(t, nullptr);
        EXPECT_GE(t->start_s, 0.0);
        EXPECT_GT(t->end_s, t->start_s) << "the module never reaches the end mark";
    }
    for (const PartMark& mark : kPartMarks) {
        SCOPED_TRACE(mark.name);
        const PartEntry& entry = part_entry(mark.part);
        uint32_t start = song_mark(uint32_t(entry.first_order), 0);
        EXPECT_GT(mark.first_shown, start);
        EXPECT_LT(mark.first_shown, entry.end_mark);
    }
}

// Begun at a part, the program logs the next part's line once the music
// reaches the part's end mark, and not before.
TEST_P(PartTable, PartEndsWhenTheMusicReachesItsEndMark)
{
    const PartEntry& entry = kPartTable[GetParam()];
    ASSERT_LT(GetParam() + 1, kDemoPartCount);
    const PartEntry& next = kPartTable[GetParam() + 1];
    const PartTime* t = part_time(entry);
    ASSERT_NE(t, nullptr);
    double length = t->length_s();
    SCOPED_TRACE(std::string(entry.name) + ", " + std::to_string(length) + " s of music");

    std::string before = run_part(entry, length - kMargin);
    EXPECT_TRUE(log_has_line(before, entry.log_line)) << before;
    EXPECT_FALSE(log_has_line(before, next.log_line)) << "the part ended before its mark\n" << before;

    std::string after = run_part(entry, length + kMargin);
    EXPECT_TRUE(log_has_line(after, next.log_line)) << "the part did not end at its mark\n" << after;
}

INSTANTIATE_TEST_SUITE_P(EveryPartButTheFinale, PartTable, testing::Range(0, kDemoPartCount - 1),
                         [](const testing::TestParamInfo<int>& param) {
                             return std::string(kPartTable[param.param].name);
                         });

// The finale is the last part: the program ends when it returns. Its length
// shows as the number of frames presented (the dump's last frame number).
TEST(PartTableFinale, FinaleEndsTheShowWhenTheMusicReachesItsEndMark)
{
    const PartEntry& entry = part_entry(DemoPart::Blanket);
    const PartTime* t = part_time(entry);
    ASSERT_NE(t, nullptr);
    std::string dir = make_scratch_dir();
    ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat"));
    ProgramRun r = run_program(TARVOK_BIN,
                               {"--headless", "--fps", std::to_string(kFps), "--part", "blanket", "--dump-frames",
                                dir + "/frames", "--every", std::to_string(kFps)},
                               dir, 600);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    long last = -1;
    if (DIR* d = opendir((dir + "/frames").c_str())) {
        while (dirent* e = readdir(d)) {
            long n = -1;
            if (std::sscanf(e->d_name, "frame%ld.png", &n) == 1 && n > last)
                last = n;
        }
        closedir(d);
    }
    remove_tree(dir);
    // One frame kept a second: the last one lies within the finale's last second.
    double seconds = double(last) / kFps;
    EXPECT_GT(seconds, t->length_s() - 1.0 - kMargin);
    EXPECT_LE(seconds, t->length_s() + kMargin);
}

}  // namespace
