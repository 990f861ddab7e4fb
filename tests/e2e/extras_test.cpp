// The hidden switches end to end (the secret part before the show in hidden
// mode 2, and its absence without the switch), and the finale's path files.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/show_folder.h"

namespace {

class ShowExtras : public ShowFolder {
protected:
    ProgramRun run(const std::vector<std::string>& args) { return ShowFolder::run(args, 120); }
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
};

TEST_F(ShowExtras, SecretPartRunsBeforeTheShowAndEscapeDuringItEndsTheFirstPart)
{
    // At 10 frames a second: 51 frames until five seconds have passed, 50
    // fade frames; the start part then sees the Escape pressed during the
    // fade before its first frame (it looks at the quit request first).
    ProgramRun r = run({"--headless", "--fps", "10", "/dunirafs/log", "--dump-frames", dir + "/frames", "--every",
                        "1", "--press", "esc@6"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count_pngs(dir + "/frames"), 51 + 50);
    EXPECT_EQ(count_log("start()"), 1);
    EXPECT_EQ(count_log("title(logo)"), 0);
    // Hidden mode 2 also leaves loose copies of what it takes from the archive.
    EXPECT_TRUE(file_exists(dir + "/back.tga"));
}

TEST_F(ShowExtras, BothSwitchesRunTheSecretPartToo)
{
    ProgramRun r = run({"--headless", "--fps", "10", "/tovmakep", "/dunirafs", "--dump-frames", dir + "/frames",
                        "--every", "1", "--press", "esc@6"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count_pngs(dir + "/frames"), 51 + 50);
}

TEST_F(ShowExtras, WithoutTheSwitchThereIsNoSecretPartAndNoLooseFiles)
{
    ProgramRun r = run({"--headless", "--fps", "10", "--dump-frames", dir + "/frames", "--every", "1", "--press",
                        "esc@0.05"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_LE(count_pngs(dir + "/frames"), 2);  // the start part's first frames only
    EXPECT_FALSE(file_exists(dir + "/back.tga"));
}

// ---- The finale's paths, when they are missing or broken.

// Renames an entry in the archive's directory, so the show no longer finds it there.
bool hide_entry(const std::string& path, const std::string& name)
{
    std::string bytes = read_whole_file(path);
    const size_t directory = 4425492;
    const size_t at = bytes.size() > directory ? bytes.find(name + std::string(1, '\0'), directory) : std::string::npos;
    if (at == std::string::npos)
        return false;
    bytes[at + name.size() - 1] = '#';
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

TEST_F(ShowExtras, FinalePathThatIsMissingOrBrokenIsFatal)
{
    struct Case {
        const char* loose_file;  // ruta.nfo in the working folder, or null for none
        const char* message;
    };
    const Case cases[] = {
        {nullptr, " Total Tarvok: \n Can't find path!!"},
        {"1\n0,0,500\n", " Total Tarvok: \n Path too short!!"},
        {"3\n0,0,500\n1,1,600\n", " Total Tarvok: \n Can't read path!!"},
        {"2\n0 ,0,500\n1,1,600\n", " Total Tarvok: \n Can't read path!!"},
    };
    ASSERT_TRUE(hide_entry(dir + "/tarvok.dat", "ruta.nfo"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::remove((dir + "/ruta.nfo").c_str());
        if (c.loose_file) {
            std::FILE* f = std::fopen((dir + "/ruta.nfo").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs(c.loose_file, f);
            std::fclose(f);
        }
        ProgramRun r = run({"--headless", "--fps", "10", "--part", "blanket"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, c.message);
    }
}

TEST_F(ShowExtras, FinaleRunsToItsEndMarkAndEndsTheShow)
{
    ProgramRun r = run({"--headless", "--fps", "20", "/log", "--part", "blanket"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(count_log("blanket(xres,yres)"), 1);
    EXPECT_EQ(count_log(" Tarvok (c) 1997 - thanks for watching"), 1);
}

}  // namespace
