// The start and cave parts in the whole program: their steps in the log, the
// cave closing its world without a line, and the start part's screenshot
// showing the picture on screen.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/show_folder.h"

namespace {

// Runs are given four minutes: each flies a whole world.
class WorldParts : public ShowFolder {
protected:
    ProgramRun run(const std::vector<std::string>& args) { return ShowFolder::run(args, 240); }
};

// Index of the first line at or after from that holds text, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& text, int from = 0)
{
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[size_t(i)].find(text) != std::string::npos)
            return i;
    return -1;
}

TEST_F(WorldParts, StartOpensItsWorldZoomsAndShutsDown)
{
    const ProgramRun r = run({"--headless", "--fps", "20", "/log", "--part", "start", "--press", "esc@34"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = log_lines();
    int at = find_line(lines, "start()");
    ASSERT_GE(at, 0);
    for (const char* step : {"     load_world()", "          V\x82rtices  :", "     load_camera()",
                             "          camera_frames:", "     init_world()", "     init_surface_cache(629760)",
                             "     convert_texture_pal()", "     init_zoom()", "     play_music()",
                             "     shut_down_world()", "title(logo)"}) {
        const int next = find_line(lines, step, at + 1);
        EXPECT_GT(next, at) << step;
        if (next > at)
            at = next;
    }
    EXPECT_EQ(find_line(lines, "Total Tarvok"), -1);
}

TEST_F(WorldParts, CaveClosesItsWorldWithoutALogLine)
{
    const ProgramRun r = run({"--headless", "--fps", "20", "/log", "--part", "cueva", "--press", "esc@63"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = log_lines();
    const int cave = find_line(lines, "cueva()");
    ASSERT_GE(cave, 0);
    const int cache = find_line(lines, "     init_surface_cache(1382400)", cave);
    const int next_part = find_line(lines, "part(_320x200_avail)", cave);
    EXPECT_GT(cache, cave);
    ASSERT_GT(next_part, cache);
    EXPECT_EQ(find_line(lines, "shut_down_world()", cave), -1);
}

TEST_F(WorldParts, StartScreenshotShowsThePresentedPicture)
{
    const ProgramRun r = run({"--headless", "--part", "start", "--press", "f1@8", "--press", "esc@9"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string tga = read_whole_file(dir + "/tarvok00.tga");
    ASSERT_EQ(tga.size(), 18u + 640u * 480u * 3u);
    // The flight through the hall, not an empty or stale frame buffer.
    std::set<uint32_t> colours;
    for (size_t i = 18; i + 2 < tga.size(); i += 3)
        colours.insert(uint32_t(uint8_t(tga[i])) | uint32_t(uint8_t(tga[i + 1])) << 8 |
                       uint32_t(uint8_t(tga[i + 2])) << 16);
    EXPECT_GT(colours.size(), 200u);
}

}  // namespace
