// The hidden switches end to end: the secret part before the show in hidden
// mode 2, and its absence without the switch.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace {

class HiddenModes : public testing::Test {
protected:
    void SetUp() override
    {
        dir = make_scratch_dir();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat"));
    }
    void TearDown() override { remove_tree(dir); }

    ProgramRun run(const std::vector<std::string>& args)
    {
        ProgramRun r = run_program(TARVOK_BIN, args, dir, 120);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timed_out);
        return r;
    }
    int count_pngs(const std::string& folder)
    {
        int pngs = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                pngs += name.size() > 4 && name.substr(name.size() - 4) == ".png";
            }
            closedir(d);
        }
        return pngs;
    }
    int count_log(const std::string& line)
    {
        const std::string text = read_whole_file(dir + "/output.log");
        int n = 0;
        for (size_t at = text.find("] " + line + "\n"); at != std::string::npos;
             at = text.find("] " + line + "\n", at + 1))
            ++n;
        return n;
    }

    std::string dir;
};

TEST_F(HiddenModes, SecretPartRunsBeforeTheShowAndEscapeDuringItEndsTheFirstPart)
{
    // At 10 frames a second: 51 frames until five seconds have passed, 50
    // fade frames, then one frame of the start part sees the Escape pressed
    // during the fade.
    ProgramRun r = run({"--headless", "--fps", "10", "/dunirafs/log", "--dump-frames", dir + "/frames", "--every",
                        "1", "--press", "esc@6"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count_pngs(dir + "/frames"), 51 + 50 + 1);
    EXPECT_EQ(count_log("start()"), 1);
    EXPECT_EQ(count_log("title(logo)"), 0);
    // Hidden mode 2 also leaves loose copies of what it takes from the archive.
    EXPECT_TRUE(file_exists(dir + "/back.tga"));
}

TEST_F(HiddenModes, BothSwitchesRunTheSecretPartToo)
{
    ProgramRun r = run({"--headless", "--fps", "10", "/tovmakep", "/dunirafs", "--dump-frames", dir + "/frames",
                        "--every", "1", "--press", "esc@6"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count_pngs(dir + "/frames"), 51 + 50 + 1);
}

TEST_F(HiddenModes, WithoutTheSwitchThereIsNoSecretPartAndNoLooseFiles)
{
    ProgramRun r = run({"--headless", "--fps", "10", "--dump-frames", dir + "/frames", "--every", "1", "--press",
                        "esc@0.05"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_LE(count_pngs(dir + "/frames"), 2);  // the start part's first frames only
    EXPECT_FALSE(file_exists(dir + "/back.tga"));
}

}  // namespace
