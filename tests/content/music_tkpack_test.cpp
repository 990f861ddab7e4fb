// `tkpack timeline` and `tkpack render` on the built archive and on a loose module.
#include "music_fixtures.h"

#include "audio/show_timeline.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun run_tkpack(const std::string& args)
{
    ToolRun r;
    const std::string command = std::string(TKPACK_BIN) + " " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, got);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string temp_path(const char* name)
{
    return std::string(testing::TempDir()) + name;
}

long file_size(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

}  // namespace

TEST(MusicTkpack, TimelineOfTheArchivePrintsBothModulesAndEveryPart)
{
    const ToolRun r = run_tkpack(std::string("timeline ") + TARVOK_DAT);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("fandor.xm: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fandor2.xm: 21 orders"), std::string::npos) << r.out;
    for (const ShowModule* m : show_modules()) {
        for (const ShowPart& p : m->parts)
            EXPECT_NE(r.out.find(std::string("\n") + p.name + " "), std::string::npos) << p.name;
        for (const ShowMark& k : m->marks)
            EXPECT_NE(r.out.find(k.name), std::string::npos) << k.name;
    }
    EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
}

TEST(MusicTkpack, TimelineOfALooseModuleUsesItsTable)
{
    const std::vector<uint8_t>& file = composed_modules().fandor2_file;
    ASSERT_FALSE(file.empty());
    const std::string path = temp_path("finale_module.xm");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    const ToolRun r = run_tkpack("timeline " + path);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("blanket"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("karateka"), std::string::npos) << r.out;
    std::remove(path.c_str());
}

TEST(MusicTkpack, RenderWritesTheWholeFinale)
{
    const std::string wav = temp_path("finale.wav");
    const ToolRun r = run_tkpack(std::string("render ") + TARVOK_DAT + " fandor2.xm " + wav);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("LUFS"), std::string::npos) << r.out;
    double seconds = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find(": ") + 2, "%lf", &seconds), 1) << r.out;
    EXPECT_NEAR(double(file_size(wav) - 44) / (44100.0 * 4), seconds, 0.001);
    EXPECT_GT(seconds, 100.0);
    std::remove(wav.c_str());
}

TEST(MusicTkpack, BadArgumentsAndMissingFiles)
{
    EXPECT_EQ(run_tkpack("timeline").status, 2);
    EXPECT_EQ(run_tkpack("timeline a b c").status, 2);
    EXPECT_EQ(run_tkpack("render").status, 2);
    EXPECT_EQ(run_tkpack("render only-one").status, 2);
    const ToolRun missing = run_tkpack("timeline /nonexistent/module.xm");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("/nonexistent/module.xm"), std::string::npos) << missing.out;
    const ToolRun absent = run_tkpack(std::string("timeline ") + TARVOK_DAT + " nothere.xm");
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.out.find("nothere.xm"), std::string::npos) << absent.out;
    EXPECT_EQ(run_tkpack(std::string("render ") + TARVOK_DAT + " /nonexistent/dir/out.wav").status, 1);
}
