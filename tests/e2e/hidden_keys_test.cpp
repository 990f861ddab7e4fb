// The viewer keys of hidden mode 1, part by part, through --press: with
// /tovmakep a key changes the pictures from the frame it is pressed on and
// never before; without the switch the same press changes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace {

struct KeyCase {
    const char* part;
    const char* key;
    double at_s;  // show time of the press, from the part's start
};

// One key of each part that has them: the world camera's flight (start,
// cueva, and the karate room after the fight begins), the vase's turn, the
// metaballs' lines, sphere 1 of the ray part and the particles' scene.
const KeyCase kCases[] = {
    {"start", "up", 3.0},  {"cueva", "up", 3.0},     {"karateka", "up", 20.0}, {"bump3d", "z", 3.0},
    {"metaballs", "l", 3.0}, {"ray", "up", 3.0},     {"part", "up", 3.0},
};

struct Frame {
    double seconds;
    std::string hash;
};

std::vector<Frame> hashes_of(const std::string& dir, const KeyCase& c, bool hidden, bool press)
{
    char key[64], esc[32];
    std::snprintf(key, sizeof key, "%s@%.2f", c.key, c.at_s);
    std::snprintf(esc, sizeof esc, "esc@%.2f", c.at_s + 1.5);
    std::vector<std::string> args = {"--part", c.part, "--fps", "30", "--hashes", "h.txt", "--press", esc};
    if (hidden)
        args.push_back("/tovmakep");
    if (press) {
        args.push_back("--press");
        args.push_back(key);
    }
    const ProgramRun r = run_program(TARVOK_BIN, args, dir, 300);
    EXPECT_EQ(r.exit_code, 0) << c.part << ": " << r.out << r.err;
    std::vector<Frame> frames;
    std::istringstream in(read_whole_file(dir + "/h.txt"));
    std::string number, part;
    Frame f;
    while (in >> number >> f.seconds >> part >> f.hash)
        frames.push_back(f);
    return frames;
}

TEST(HiddenKeys, ChangeThePicturesOnlyInHiddenModeAndOnlyFromTheirPress)
{
    const std::string dir = make_scratch_dir();
    ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat"));
    for (const KeyCase& c : kCases) {
        const std::vector<Frame> plain = hashes_of(dir, c, true, false);
        const std::vector<Frame> pressed = hashes_of(dir, c, true, true);
        ASSERT_EQ(plain.size(), pressed.size()) << c.part;
        ASSERT_GT(plain.size(), size_t(30 * c.at_s)) << c.part;
        bool changed = false;
        for (size_t i = 0; i < plain.size(); ++i) {
            if (plain[i].seconds < c.at_s - 1e-6)
                ASSERT_EQ(plain[i].hash, pressed[i].hash) << c.part << ": changed before the press";
            else
                changed = changed || plain[i].hash != pressed[i].hash;
        }
        EXPECT_TRUE(changed) << c.part << ": '" << c.key << "' changed nothing in hidden mode";

        // Without the switch the key is nobody's business.
        const std::vector<Frame> normal = hashes_of(dir, c, false, false);
        const std::vector<Frame> normal_pressed = hashes_of(dir, c, false, true);
        ASSERT_EQ(normal.size(), normal_pressed.size()) << c.part;
        for (size_t i = 0; i < normal.size(); ++i)
            ASSERT_EQ(normal[i].hash, normal_pressed[i].hash) << c.part << ": the key acted without /tovmakep";
    }
    remove_tree(dir);
}

}  // namespace
