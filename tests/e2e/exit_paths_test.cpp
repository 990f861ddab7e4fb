// How the program ends, part by part: Escape in each of the nine parts and in
// the secret part, a missing display or sound device, and no allocation in
// any part's frames (the allocation check build of the program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/show_folder.h"

namespace {

const char kClosingLine[] = " Tarvok (c) 1997 - thanks for watching";

// The parts as --part names them, with the line the sequence logs for each.
struct PartRow {
    const char* name;
    const char* line;
};
const PartRow kParts[] = {
    {"start", "start()"},
    {"title", "title(logo)"},
    {"bump3d", "bump3d(logo)"},
    {"metaballs", "metaballs(back)"},
    {"ray", "ray(_320x200_avail)"},
    {"karateka", "karateka()"},
    {"cueva", "cueva()"},
    {"part", "part(_320x200_avail)"},
    {"blanket", "blanket(xres,yres)"},
};

class ExitPaths : public ShowFolder {
protected:

    long count(const std::string& line) const
    {
        long n = 0;
        for (const std::string& l : log_lines())
            n += l == line;
        return n;
    }
};

TEST_F(ExitPaths, EscapeInEveryPartEndsWithCodeZeroAndTheClosingLineLast)
{
    for (size_t i = 0; i < std::size(kParts); ++i) {
        const PartRow& p = kParts[i];
        SCOPED_TRACE(p.name);
        remove_tree(dir + "/output.log");
        ProgramRun r = run_program(TARVOK_BIN, {"--headless", "--fps", "10", "/log", "--part", p.name, "--press", "esc@3"},
                                   dir, 120);
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::vector<std::string> lines = log_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), kClosingLine);
        EXPECT_EQ(count(p.line), 1);
        if (i + 1 < std::size(kParts)) {
            EXPECT_EQ(count(kParts[i + 1].line), 0) << "Escape did not end the show in " << p.name;
        }
        EXPECT_EQ(r.out.find("Total Tarvok"), std::string::npos) << r.out;
    }
}

TEST_F(ExitPaths, EscapeDuringTheSecretPartEndsAtTheFirstFrameAfterIt)
{
    // The secret part does not look at the quit request; the first part's
    // first frame does.
    ProgramRun r = run_program(TARVOK_BIN, {"--headless", "--fps", "10", "/log/dunirafs", "--press", "esc@1"}, dir, 120);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kClosingLine);
    EXPECT_EQ(count("start()"), 1);
    EXPECT_EQ(count("title(logo)"), 0);
}

// Each part, run by the allocation check build: no heap allocation on the
// main thread between two presented frames that log nothing.
TEST_F(ExitPaths, NoPartAllocatesInItsFrames)
{
    for (const PartRow& p : kParts) {
        SCOPED_TRACE(p.name);
        ProgramRun r = run_program(TARVOK_ALLOC_CHECK_BIN, {"--headless", "--fps", "10", "--part", p.name, "--press", "esc@4"},
                                   dir, 180);
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::string tally = std::string("allocation check: ") + p.line + ": ";
        const size_t at = r.err.find(tally);
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string rest = r.err.substr(at + tally.size(), r.err.find('\n', at) - at - tally.size());
        EXPECT_NE(rest.find(" frames, 0 allocations"), std::string::npos) << rest;
        EXPECT_NE(rest.rfind("0 frames", 0), 0u) << "no frames counted: " << rest;
    }
}

TEST_F(ExitPaths, AMissingDisplayOrSoundDeviceIsAClearFailureUnlessTheShowDoesWithout)
{
    // SDL's offscreen video stands in for a display; an audio driver that
    // does not exist for a missing sound device.
    const std::vector<std::string> no_sound =
        environment_without({"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"}, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=none-here"});
    ProgramRun failed = run_program(TARVOK_BIN, {"--window", "/log"}, dir, 30, &no_sound);
    ASSERT_TRUE(failed.started);
    EXPECT_EQ(failed.exit_code, 1) << failed.err;
    EXPECT_EQ(failed.err, "tarvok: Error initializing output device.\n");
    std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Error initializing output device.");

    // With --nosound the show plays in the window (it is stopped here after
    // a few seconds, in the first part).
    remove_tree(dir + "/output.log");
    ProgramRun silent = run_program(TARVOK_BIN, {"--window", "--nosound", "/log"}, dir, 6, &no_sound);
    ASSERT_TRUE(silent.started);
    EXPECT_TRUE(silent.timed_out) << silent.err;
    EXPECT_EQ(count("start()"), 1) << silent.err;

    // No display at all: a clear message and code 1, with or without sound;
    // --headless needs neither.
    const std::vector<std::string> nothing =
        environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"}, {"SDL_AUDIODRIVER=none-here"});
    ProgramRun no_display = run_program(TARVOK_BIN, {"--nosound", "--window"}, dir, 10, &nothing);
    if (!no_display.timed_out) {
        EXPECT_EQ(no_display.exit_code, 1);
        EXPECT_EQ(no_display.out, " Total Tarvok: No display found: run with --headless!!");
    }
    remove_tree(dir + "/output.log");
    ProgramRun headless = run_program(TARVOK_BIN, {"--headless", "--fps", "10", "/log", "--part", "blanket", "--press", "esc@1"},
                                      dir, 60, &nothing);
    EXPECT_EQ(headless.exit_code, 0) << headless.err;
    lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kClosingLine);
}

}  // namespace
