// The part's loading as the program does it: the show's archive with one
// file broken, and the fatal message that ends the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/run_tool.h"
#include "common/scratch_dir.h"
#include "formats/tga_write.h"

namespace {

// Returns void because a failed ASSERT_NE leaves the function it stands in with a plain return.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> picture(int width, int height)
{
    // A flat grey picture at three bytes a pixel; the cases choose only its size.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3, 0x40);
    return tga_write_truecolor(rgb.data(), width, height, 24, false);
}

TEST(RayLoad, ABrokenFileEndsTheProgramWithItsMessage)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // The path file's seven bytes are fewer than the twelve that one sample takes, so not even one
    // can be read from it.
    const Case cases[] = {
        {"newdone.tga", picture(320, 200), "Total Tarvok: Loading newdone.tga!!"},
        {"near3.tga", picture(12, 11), "Total Tarvok: Loading near3.tga!!"},
        // The glow's message spells its name in full.
        {"mainligt.tga", picture(150, 150), "Total Tarvok: Loading mainlight.tga!!"},
        {"sphere3.pth", std::vector<uint8_t>(7, 1), "Total Tarvok: Can't load path!!"},
    };
    for (const Case& c : cases) {
        // A new directory and archive copy for each case keep one broken file out of the next run,
        // and the archive at TARVOK_DAT is never changed.
        ScratchDir dir;
        ASSERT_FALSE(dir.path.empty());
        ASSERT_EQ(run_tool("cp", std::string(TARVOK_DAT) + " " + dir.path + "/tarvok.dat").code, 0);
        write_file(dir.path + "/" + c.name, c.bytes);
        const ToolRun add = run_tool(TKPACK_BIN, "add " + dir.path + "/tarvok.dat " + dir.path + "/" + c.name);
        ASSERT_EQ(add.code, 0) << add.output;
        // The loose file is deleted before the run, so that just the packed copy is left.
        std::remove((dir.path + "/" + c.name).c_str());
        const ToolRun run = run_tool(std::string(TARVOK_BIN), "--headless --nosound --part ray --press esc@200");
        // The exit code must be 1, while the message may stand anywhere in the output.
        EXPECT_EQ(run.code, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    }
}

}  // namespace
