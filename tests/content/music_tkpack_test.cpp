// `tkpack timeline` and `tkpack render` on the built archive and on a loose module.
#include "music_fixtures.h"

#include "audio/show_timeline.h"
#include "common/run_tool.h"

#include <gtest/gtest.h>


#include <cstdio>
#include <string>

namespace {

// These tests run the tkpack program as a separate process and judge it by its exit code, its
// printed text and the files it leaves. Expected part and mark names come from the same show
// tables the other music tests use, so a renamed part needs no change in the archive test. Files
// made here go to googletest's temporary directory and are removed at the end of a test that gets
// that far.
ToolRun run_tkpack(const std::string& args) { return run_tool(TKPACK_BIN, args); }

std::string temp_path(const char* name)
{
    return std::string(testing::TempDir()) + name;
}

// The size comes from seeking to the end; a file that cannot be opened gives -1, which no real
// size can be.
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
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("fandor.xm: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("fandor2.xm: 21 orders"), std::string::npos) << r.output;
    for (const ShowModule* m : show_modules()) {
        // The newline before and the space after tie the match to a whole name at the start of a
        // line, so a longer name or a mention elsewhere does not count.
        for (const ShowPart& p : m->parts)
            EXPECT_NE(r.output.find(std::string("\n") + p.name + " "), std::string::npos) << p.name;
        for (const ShowMark& k : m->marks)
            EXPECT_NE(r.output.find(k.name), std::string::npos) << k.name;
    }
    EXPECT_EQ(r.output.find("never"), std::string::npos) << r.output;
}

TEST(MusicTkpack, TimelineOfALooseModuleUsesItsTable)
{
    const std::vector<uint8_t>& file = composed_modules().fandor2_file;
    ASSERT_FALSE(file.empty());
    // The name differs from the archive's fandor2.xm, so the right table must be found without an
    // exact match on that name.
    const std::string path = temp_path("finale_module.xm");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    // Closing flushes the buffered bytes, which must happen before tkpack opens the file.
    std::fclose(f);
    const ToolRun r = run_tkpack("timeline " + path);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("blanket"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("karateka"), std::string::npos) << r.output;
    std::remove(path.c_str());
}

TEST(MusicTkpack, RenderWritesTheWholeFinale)
{
    const std::string wav = temp_path("finale.wav");
    const ToolRun r = run_tkpack(std::string("render ") + TARVOK_DAT + " fandor2.xm " + wav);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("LUFS"), std::string::npos) << r.output;
    double seconds = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + r.output.find(": ") + 2, "%lf", &seconds), 1) << r.output;
    // The file is taken as a 44-byte header, then 4 bytes per sample frame at 44100 Hz. A render
    // of 105 s would hold 18522000 bytes of samples, and the tolerance is about 176 bytes.
    EXPECT_NEAR(double(file_size(wav) - 44) / (44100.0 * 4), seconds, 0.001);
    EXPECT_GT(seconds, 100.0);
    std::remove(wav.c_str());
}

TEST(MusicTkpack, BadArgumentsAndMissingFiles)
{
    // Code 2 stands for a wrong number of arguments, code 1 for a well-formed command that fails
    // on its files.
    EXPECT_EQ(run_tkpack("timeline").code, 2);
    EXPECT_EQ(run_tkpack("timeline a b c").code, 2);
    EXPECT_EQ(run_tkpack("render").code, 2);
    EXPECT_EQ(run_tkpack("render only-one").code, 2);
    const ToolRun missing = run_tkpack("timeline /nonexistent/module.xm");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.output.find("/nonexistent/module.xm"), std::string::npos) << missing.output;
    const ToolRun absent = run_tkpack(std::string("timeline ") + TARVOK_DAT + " nothere.xm");
    EXPECT_EQ(absent.code, 1);
    EXPECT_NE(absent.output.find("nothere.xm"), std::string::npos) << absent.output;
    EXPECT_EQ(run_tkpack(std::string("render ") + TARVOK_DAT + " /nonexistent/dir/out.wav").code, 1);
}
