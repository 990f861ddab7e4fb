// Each part's pictures against its stored hash list: any change to how a part
// looks shows up here. When the change is meant, scripts/frame-hashes writes
// the lists anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace {

// The window is half-open: a frame at from_s belongs to it, one at from_s + length_s does not.
struct Stretch {
    std::string part;
    double from_s = 0, length_s = 0;
};

const std::string kHashDir = std::string(TARVOK_SOURCE_DIR) + "/tests/e2e/frame_hashes";

std::vector<Stretch> stretches()
{
    std::vector<Stretch> list;
    std::ifstream in(kHashDir + "/stretches.txt");
    for (std::string line; std::getline(in, line);) {
        // Empty lines and lines starting with # are skipped. A line that does not yield a name and
        // two numbers is left out as well, without an error.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Stretch s;
        if (words >> s.part >> s.from_s >> s.length_s)
            list.push_back(s);
    }
    return list;
}

// The lines of a hash list whose show time falls in the stretch.
std::vector<std::string> lines_in(const std::string& text, const Stretch& s)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        double seconds = -1;
        // The format skips the first word and reads the second as the show time. A stretch from 2
        // s lasting 3 s keeps a line at 2.0 and drops one at 5.0.
        if (std::sscanf(line.c_str(), "%*s %lf", &seconds) == 1 && seconds >= s.from_s &&
            seconds < s.from_s + s.length_s)
            out.push_back(line);
    }
    return out;
}

TEST(FrameHashes, EveryPartLooksAsItsStoredListSays)
{
    const std::vector<Stretch> list = stretches();
    ASSERT_FALSE(list.empty());
    const std::string dir = make_scratch_dir();
    ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat"));
    for (const Stretch& s : list) {
        char until[32];
        std::snprintf(until, sizeof until, "esc@%.1f", s.from_s + s.length_s + 0.5);
        const ProgramRun r = run_program(TARVOK_BIN, {"--part", s.part, "--fps", "30", "--hashes", "all.txt",
                                                      "--press", until}, dir, 300);
        ASSERT_EQ(r.exit_code, 0) << s.part << ": " << r.out << r.err;
        const std::vector<std::string> got = lines_in(read_whole_file(dir + "/all.txt"), s);
        // The stored list passes through the same filter, so lines outside the stretch do not
        // matter on either side.
        const std::vector<std::string> stored = lines_in(read_whole_file(kHashDir + "/" + s.part + ".txt"), s);
        ASSERT_FALSE(stored.empty()) << "no stored hashes for " << s.part << " (run scripts/frame-hashes)";
        // The loop below indexes both lists with one counter, so the lengths must agree first.
        ASSERT_EQ(got.size(), stored.size()) << s.part;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], stored[i]) << s.part << ": the pictures changed (scripts/frame-hashes writes "
                                         << "the lists anew when that is meant)";
    }
    remove_tree(dir);
}

}  // namespace
