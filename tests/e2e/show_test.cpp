// The real program, run headless in a scratch folder with a copy of the archive.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace {

// Runs the program as a child process, once or more per test, and judges it by its exit code, its
// captured output, output.log and the files it leaves. The fixture gives each test a fresh scratch
// folder; the test then copies the archive in, damages it or leaves it out, calls run(), and reads
// the log back with log_lines(). Two helpers judge the log: expect_in_order checks the sequence
// but lets extra lines pass, so count is used beside it to prove that a line came once or not at
// all. The later tests damage their copy through hide_archive_entry, so that a chosen entry cannot
// be found.
const char kClosingLine[] = " Tarvok (c) 1997 - thanks for watching";
constexpr double kShortRun = 120;   // seconds of real time a short run may take
constexpr double kWholeShow = 900;  // the whole show, every part

class Show : public testing::Test {
protected:
    void SetUp() override
    {
        dir = make_scratch_dir();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no program is started
        // with an empty folder name.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { remove_tree(dir); }

    // Kept out of SetUp because some tests need a folder without the archive. Tests that damage
    // their copy call it again for each case, so one case's damage does not reach the next.
    void copy_archive() { ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat")); }

    // Uses EXPECT and not ASSERT because ASSERT needs a function returning void. A run that failed
    // to start or was stopped is therefore still returned, and the test goes on to its own checks.
    ProgramRun run(std::vector<std::string> args, double timeout = kShortRun)
    {
        ProgramRun r = run_program(TARVOK_BIN, args, dir, timeout);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timed_out) << "the program did not end in " << timeout << " s";
        return r;
    }

    // The log's messages without their time stamps ("[hh:mm] "), indentation kept.
    std::vector<std::string> log_lines()
    {
        std::string text = read_whole_file(dir + "/output.log");
        std::vector<std::string> lines;
        // Matches eight characters, with a space allowed for the first digit of the hour: "[ 9:05]
        // start()" passes and becomes "start()". It is static so that the pattern is compiled
        // once.
        static const std::regex stamp("^\\[[ 0-9][0-9]:[0-9][0-9]\\] ");
        size_t begin = 0;
        // A newline at the end of the text adds no empty last line, because begin then equals the
        // size. An empty text gives an empty vector, so callers check for that before they use
        // front() or back().
        while (begin < text.size()) {
            size_t end = text.find('\n', begin);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(begin, end - begin);
            EXPECT_TRUE(std::regex_search(line, stamp)) << "no time stamp: " << line;
            // A line under eight characters is kept whole, as substr(8) would throw on it. A line
            // holding just the stamp becomes "", which is how the empty log lines in the
            // expectations arise.
            lines.push_back(line.size() >= 8 ? line.substr(8) : line);
            begin = end + 1;
        }
        return lines;
    }

    std::string dir;
};

// With the defaults, {"text"} means this exact line somewhere later. {"text", true} ties it to the
// line before, and a third true accepts any ending, as for the "Compiled at" line, whose rest is
// left open.
struct Expected {
    std::string text;
    bool right_after = false;  // must be the line right after the previous expected one
    bool prefix = false;       // the line only starts with text
};

// Checks that the expected lines appear in this order (other lines may come between).
void expect_in_order(const std::vector<std::string>& lines, const std::vector<Expected>& expected)
{
    // Index of the first line not yet used up. It moves forward and never back, so one log line
    // cannot satisfy two expectations.
    size_t at = 0;
    bool first = true;
    for (const Expected& e : expected) {
        // rfind with position 0 can match at the start of the line alone, so it is a "starts with"
        // test that does not search the rest.
        auto matches = [&](const std::string& line) {
            return e.prefix ? line.rfind(e.text, 0) == 0 : line == e.text;
        };
        // The very first expectation has no line before it, so its right_after is ignored and it
        // is searched for like a free one.
        if (e.right_after && !first) {
            // Must come before lines[at] is read, as the log may have ended. A failed ASSERT
            // leaves this helper alone; the calling test carries on with its remaining checks.
            ASSERT_LT(at, lines.size()) << "log ends before '" << e.text << "'";
            ASSERT_TRUE(matches(lines[at])) << "expected '" << e.text << "' right after the line before, got '"
                                            << lines[at] << "' (line " << at + 1 << ")";
            ++at;
        } else {
            // Takes the nearest match and never tries a later one. With {""}, {"start()", true}
            // the next empty line after the previous match must be the one directly above
            // "start()"; another empty line in between makes the check fail.
            auto found = std::find_if(lines.begin() + long(at), lines.end(), matches);
            ASSERT_NE(found, lines.end()) << "missing (in this order): '" << e.text << "'";
            at = size_t(found - lines.begin()) + 1;
        }
        first = false;
    }
}

// Compares whole lines, so "start()" does not count an indented or longer line that contains it.
long count(const std::vector<std::string>& lines, const std::string& text)
{
    return std::count(lines.begin(), lines.end(), text);
}

// The log of the start-up, up to "init_bump3d()". Apart from the first line, "tarvok.dat checked"
// is the one entry that may have other lines before it; the rest must follow each other without a
// gap. These steps do not depend on the part chosen, so the test with --part blanket expects them
// too.
const std::vector<Expected> kOpening = {
    {"Tarvok - a real-time show, first shown in 1997"},
    {"", true},
    {"Tarvok v1.0 - Compiled at ", true, true},
    {"   Demo Version: 1.0", true},
    {"   Linux port by the Tarvok Linux port team", true},
    {"   Checking tarvok.dat", true},
    {"tarvok.dat checked"},
    {"fandor.xm loaded", true},
    {"    Loading. Please wait...", true},
    {"Normal mode", true},
    {"read_tga_picture('back.tga')", true},
    {"read_tga_picture('title.tga')", true},
    {"", true},
    {"init_bump3d()", true},
};

// Plays the show with no --part and no key press, so it must reach its end by itself. The order,
// the single occurrence of each part and the last line are checked separately, since no one of
// these checks implies the others.
TEST_F(Show, WholeShowLogsEveryStepInOrderAndEndsWithTheClosingLine)
{
    copy_archive();
    ProgramRun r = run({"--headless", "--fps", "10", "/log"}, kWholeShow);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    // expect_in_order would skip lines standing before the first expected one, so the start of the
    // log is pinned here.
    EXPECT_EQ(lines.front(), kOpening.front().text);

    std::vector<Expected> expected = kOpening;
    // Most parts show up as an empty line with the name of the part right below it. Entries
    // without the right_after mark leave room for lines that a part or a loading step writes in
    // between.
    const std::vector<Expected> sequence = {
        {""}, {"start()", true},
        {""}, {"title(logo)", true}, {"     Show Title"},
        {""}, {"bump3d(logo)", true},
        {""}, {"metaballs(back)", true},
        {""}, {"ray(_320x200_avail)", true},
        {"lib_set_mode"}, {"", true}, {"karateka()", true},
        {""}, {"cueva()", true},
        {""}, {"part(_320x200_avail)", true},
        {"fandor2.xm loaded"}, {"play_music", true},
        {"blanket(xres,yres)", true},
        {kClosingLine},
    };
    expected.insert(expected.end(), sequence.begin(), sequence.end());
    expect_in_order(lines, expected);
    EXPECT_EQ(lines.back(), kClosingLine);
    // A part logged twice would still pass the order check, because extra lines are allowed there.
    for (const char* once : {"start()", "title(logo)", "bump3d(logo)", "metaballs(back)", "ray(_320x200_avail)",
                             "karateka()", "cueva()", "part(_320x200_avail)", "blanket(xres,yres)",
                             "fandor2.xm loaded"})
        EXPECT_EQ(count(lines, once), 1) << once;
    EXPECT_EQ(count(lines, "ERROR!"), 0);
    // This is the first name a screenshot gets, and no F1 was pressed in this run.
    EXPECT_FALSE(file_exists(dir + "/tarvok00.tga"));
}

// Ends the show early in its first part, in a middle one and in the last. The number after the @
// is the time of the key press in seconds.
TEST_F(Show, EscapeEndsTheShowWithTheClosingLineLast)
{
    struct Case {
        std::vector<std::string> args;
        const char* last_part;   // the part running when Escape came
        const char* not_reached;  // a line of a later step, never written
    };
    const Case cases[] = {
        {{"--press", "esc@5"}, "start()", "title(logo)"},
        {{"--part", "metaballs", "--press", "esc@4"}, "metaballs(back)", "ray(_320x200_avail)"},
        {{"--part", "blanket", "--press", "esc@3"}, "blanket(xres,yres)", ""},
    };
    copy_archive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_part);
        // All cases share one folder. Without this, a run that wrote no log would be judged by the
        // lines of the case before it.
        remove_tree(dir + "/output.log");
        std::vector<std::string> args = {"--headless", "--fps", "10", "/log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramRun r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> lines = log_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), kClosingLine);
        EXPECT_EQ(count(lines, c.last_part), 1);
        // A case may leave not_reached empty when it has no later line to rule out; its first
        // character is then the terminating zero and the check is skipped.
        if (*c.not_reached) {
            EXPECT_EQ(count(lines, c.not_reached), 0);
        }
    }
}

// No key is pressed here, so the chosen part runs to its own end. The closing line must then stand
// right below the part's line, which is stricter than in the test of the whole show.
TEST_F(Show, SkippedPartsAreNeitherRunNorLogged)
{
    copy_archive();
    ProgramRun r = run({"--headless", "--fps", "10", "/log", "--part", "blanket"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = log_lines();
    std::vector<Expected> expected = kOpening;
    expected.push_back({"fandor2.xm loaded"});
    expected.push_back({"play_music", true});
    expected.push_back({"blanket(xres,yres)", true});
    expected.push_back({kClosingLine, true});
    expect_in_order(lines, expected);
    // The order check alone would let these lines pass as extra ones, so each must be counted as
    // absent.
    for (const char* skipped : {"start()", "title(logo)", "     Show Title", "bump3d(logo)", "metaballs(back)",
                                "ray(_320x200_avail)", "lib_set_mode", "karateka()", "cueva()",
                                "part(_320x200_avail)"})
        EXPECT_EQ(count(lines, skipped), 0) << skipped;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kClosingLine);
}

// The log is read back although "/log" is not an argument of its own here: it has to be recognised
// inside the longer one. The greeting takes the second line of the log, which is empty in a usual
// run.
TEST_F(Show, HiddenModeOneGreetsTheBoss)
{
    copy_archive();
    ProgramRun r = run({"--headless", "--fps", "10", "x/tovmakep/log", "--part", "blanket", "--press", "esc@1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Hello Boss!!");
}

// No archive, or a folder of its name: not found, not corrupt.
TEST_F(Show, MissingArchiveIsFatal)
{
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder named tarvok.dat" : "no tarvok.dat");
        // Clears the name for both rounds, so that mkdir below cannot fail because something is
        // already there.
        remove_tree(dir + "/tarvok.dat");
        remove_tree(dir + "/output.log");
        if (folder) {
            // On Linux a folder can be opened for reading and fails only when it is read. The
            // program must still report it as not found, and not as a corrupt archive.
            ASSERT_EQ(mkdir((dir + "/tarvok.dat").c_str(), 0755), 0);
        }
        ProgramRun r = run({"--headless", "/log"});
        EXPECT_EQ(r.exit_code, 1);
        // The console text starts with a space and has no newline at its end. The log has the same
        // message without that space, below an empty line.
        EXPECT_EQ(r.out, " Total Tarvok: Tarvok.dat not found!!");
        std::vector<std::string> lines = log_lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_EQ(lines.back(), "Total Tarvok: Tarvok.dat not found!!");
        EXPECT_EQ(count(lines, kClosingLine), 0);
    }
}

TEST_F(Show, WrongSignatureIsFatal)
{
    copy_archive();
    std::string bytes = read_whole_file(dir + "/tarvok.dat");
    // Guarantees that bytes[5] below exists, even if the archive was not read or copied as a
    // whole.
    ASSERT_GT(bytes.size(), 40u);
    // In ASCII, upper and lower case differ by the bit 0x20, as in 0x61 for 'a' and 0x41 for 'A'.
    // The length and all other bytes stay, so the message must come from the signature alone.
    bytes[5] ^= 0x20;  // one letter of the signature changes case
    {
        std::FILE* f = std::fopen((dir + "/tarvok.dat").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing writes out the buffered bytes, so it has to happen before the program opens the
        // file.
        std::fclose(f);
    }
    ProgramRun r = run({"--headless", "/log"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, " Total Tarvok: Tarvok.dat is corrupt!!");
    std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Total Tarvok: Tarvok.dat is corrupt!!");
}

TEST_F(Show, F1SavesNumberedScreenshots)
{
    copy_archive();
    ProgramRun r = run({"--headless", "--fps", "10", "/log", "--part", "title", "--press", "f1@2",
                        "--press", "f1@3", "--press", "esc@4"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // An 18-byte TGA header and 640 x 480 pixels of three bytes: 18 + 921600 = 921618. The size
    // shows that the picture was written to its end.
    EXPECT_EQ(file_size(dir + "/tarvok00.tga"), 921618);
    EXPECT_EQ(file_size(dir + "/tarvok01.tga"), 921618);
    // Two presses give the numbers 00 and 01; a third file would mean that one press was taken
    // twice.
    EXPECT_FALSE(file_exists(dir + "/tarvok02.tga"));
    std::vector<std::string> lines = log_lines();
    EXPECT_EQ(count(lines, "          Photo!"), 2);
}

TEST_F(Show, WithoutTheLogSwitchNoLogIsMade)
{
    copy_archive();
    ProgramRun r = run({"--headless", "--fps", "10", "--part", "blanket", "--press", "esc@2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(file_exists(dir + "/output.log"));
}

TEST_F(Show, DumpFramesWritesPngFiles)
{
    copy_archive();
    // The frames folder is not made by the test, so the program has to create it.
    ProgramRun r = run({"--headless", "--fps", "10", "--part", "title", "--dump-frames", dir + "/frames",
                        "--every", "5", "--press", "esc@3"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    DIR* d = opendir((dir + "/frames").c_str());
    ASSERT_NE(d, nullptr);
    int pngs = 0;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        // This also passes over "." and "..". The length is tested first because size() - 4 is
        // unsigned and would wrap round for a shorter name.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".png")
            continue;
        ++pngs;
        std::string bytes = read_whole_file(dir + "/frames/" + name);
        // Compares the eight-byte signature that begins a PNG file. For a shorter file substr
        // returns what there is, so the check fails instead of throwing.
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    }
    closedir(d);
    // About 30 frames in 3 s at 10 frames per second, every fifth kept.
    EXPECT_GE(pngs, 4);
    // Thirty frames with every fifth kept make six files; the two bounds leave room for two fewer
    // or two more.
    EXPECT_LE(pngs, 8);
}

TEST_F(Show, BadCommandLineExitsTwoWithUsageBeforeAnythingStarts)
{
    copy_archive();
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/log", "--bogus"},
                                                 std::vector<std::string>{"/log", "--fps", "0"},
                                                 std::vector<std::string>{"/log", "--part", "nowhere"}}) {
        SCOPED_TRACE(args[1]);
        ProgramRun r = run(args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find("usage: tarvok"), std::string::npos) << r.err;
        // The message must name the offending word: the option itself when it is unknown,
        // otherwise its value, such as "nowhere". The "--bogus" case has just two arguments, so
        // args[2] must not be read for it.
        EXPECT_NE(r.err.find(args[1] == "--bogus" ? "--bogus" : args[2]), std::string::npos) << r.err;
        // Each case passes /log, so the absence of the file shows that the command line is judged
        // before the log is opened.
        EXPECT_FALSE(file_exists(dir + "/output.log"));
    }
}

TEST_F(Show, WithoutADisplayTheProgramAsksForHeadless)
{
    copy_archive();
    // No X or Wayland display and no video driver asked for by name.
    std::vector<std::string> env = environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {});
    // Goes round run(), which takes no environment and would count a timeout as a failure. Here a
    // timeout leads to a skip.
    ProgramRun r = run_program(TARVOK_BIN, {"/log", "--nosound"}, dir, 10, &env);
    if (r.timed_out)
        GTEST_SKIP() << "SDL reached a display without X or Wayland (the start-up question waited)";
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, " Total Tarvok: No display found: run with --headless!!");
    EXPECT_FALSE(file_exists(dir + "/output.log"));  // ended before the question and the log
}

// SDL's offscreen driver counts as a display when asked for by name, but has
// no message box, and without an X display SDL's own box cannot open either:
// the question is not shown, the program says so and runs in a window (here
// it then stops, as there is no archive).
TEST_F(Show, AQuestionThatCannotBeShownIsReportedAndTheShowRunsInAWindow)
{
    std::vector<std::string> env =
        environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {"SDL_VIDEODRIVER=offscreen"});
    ProgramRun r = run_program(TARVOK_BIN, {"/log", "--nosound"}, dir, kShortRun, &env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, " Total Tarvok: Tarvok.dat not found!!");
    // The reason in the brackets is left open: the text before it and the text after it are
    // searched for separately, so its wording may change.
    EXPECT_NE(r.err.find("tarvok: cannot show the start-up question ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("): running in a window; --window or --fullscreen answers it without asking\n"),
              std::string::npos)
        << r.err;
    std::vector<std::string> lines = log_lines();
    auto failed = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Can't show the start-up question (", 0) == 0;
    });
    ASSERT_NE(failed, lines.end());
    EXPECT_NE(failed->find("): running in a window"), std::string::npos) << *failed;
    // failed[1] below reads the next line, so the message must not be the last one in the log.
    ASSERT_NE(failed + 1, lines.end());
    EXPECT_EQ(failed[1], "   --window or --fullscreen answers it without asking");
    EXPECT_EQ(lines.back(), "Total Tarvok: Tarvok.dat not found!!");

    // Answered on the command line, nothing is asked and nothing is said.
    remove_tree(dir + "/output.log");
    // The same environment and folder as before, so --window is the one difference that can
    // silence the question.
    r = run_program(TARVOK_BIN, {"/log", "--nosound", "--window"}, dir, kShortRun, &env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    for (const std::string& line : log_lines())
        EXPECT_EQ(line.find("start-up question"), std::string::npos) << line;
}

// No archive is copied and no --headless is passed, so neither answer may depend on an archive or
// a display. The usage goes to standard output here, but to standard error after a bad command
// line.
TEST_F(Show, HelpAndVersion)
{
    ProgramRun help = run({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: tarvok", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--dump-frames DIR"), std::string::npos);
    ProgramRun version = run({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "tarvok 1.0\n");
}

}  // namespace

namespace {

// Renames an entry in the archive's directory, so the show no longer finds it.
bool hide_archive_entry(const std::string& path, const std::string& name)
{
    std::string bytes = read_whole_file(path);
    // The search starts at this offset, so equal bytes earlier in the archive are left alone. A
    // file that ends before it is refused.
    const size_t directory = 4425492;
    if (bytes.size() <= directory)
        return false;
    // The zero byte makes the match stop where the stored name stops, so a longer name that merely
    // begins the same is not hit.
    size_t at = bytes.find(name + std::string(1, '\0'), directory);
    if (at == std::string::npos)
        return false;
    // "back.tga" becomes "back.tg#". The length stays the same, so nothing behind the name moves.
    bytes[at + name.size() - 1] = '#';
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, as buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// A full-screen picture missing from the archive (and with no loose file of
// its name) ends the start-up.
TEST_F(Show, MissingPictureIsFatal)
{
    struct Case {
        const char* picture;
        const char* last_step;  // the last line before the error's empty line
    };
    // The line for a picture appears once it has been read. With back.tga missing, the log
    // therefore stops at "Normal mode"; with title.tga missing, it stops at the line for back.tga.
    const Case cases[] = {
        {"back.tga", "Normal mode"},
        {"title.tga", "read_tga_picture('back.tga')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        copy_archive();
        remove_tree(dir + "/output.log");
        ASSERT_TRUE(hide_archive_entry(dir + "/tarvok.dat", c.picture));
        ProgramRun r = run({"--headless", "/log"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, " Total Tarvok: Can't open Background!!");
        std::vector<std::string> lines = log_lines();
        // The last three lines are the last step, an empty line and the error. The size is checked
        // first, as the index is unsigned.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.back(), "Total Tarvok: Can't open Background!!");
        EXPECT_EQ(lines[lines.size() - 3], c.last_step);
    }
}

TEST_F(Show, MissingModuleTakesTheMusicErrorPath)
{
    struct Case {
        const char* module;
        std::vector<std::string> args;
        const char* last_step;  // the last line before the error
    };
    const Case cases[] = {
        {"fandor.xm", {}, "tarvok.dat checked"},
        // The vase's loading step runs at start-up; its last log line is the camera's.
        {"fandor2.xm", {"--part", "blanket"}, "          load_camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        copy_archive();
        remove_tree(dir + "/output.log");
        ASSERT_TRUE(hide_archive_entry(dir + "/tarvok.dat", c.module));
        std::vector<std::string> args = {"--headless", "--fps", "10", "/log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramRun r = run(args);
        EXPECT_EQ(r.exit_code, 1);
        const std::string text = "An invalid parameter was passed to this function";
        // This error takes another way out than the "Total Tarvok" ones: it goes to standard error
        // with the program's name, and to the log as bare text with no empty line above it. The
        // last step is thus second from the end.
        EXPECT_EQ(r.err, "tarvok: " + text + "\n");
        std::vector<std::string> lines = log_lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), text);
        EXPECT_EQ(lines[lines.size() - 2], c.last_step);
        EXPECT_EQ(count(lines, kClosingLine), 0);
    }
}

}  // namespace

namespace {

// Replaces an existing file of that name. True means that all bytes were written and the file
// closed without an error.
bool write_loose_file(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

TEST_F(Show, BrokenVaseFilesEndTheProgramWithTheirMessages)
{
    struct Case {
        const char* file;
        std::string loose;  // a loose file of that name read instead ("" for none)
        const char* message;
    };
    // The byte strings are given their length because they contain zeros; without it they would
    // end at the first one. A missing file and a short one must give the same message.
    const Case cases[] = {
        {"jarron.tkm", "", "Can't load jarron tkm (init_bump3d)"},
        {"jarron.tkm", std::string("\x02\x00\x00\x00\x00\x00\x00\x00\x10\x00", 10), "Can't load jarron tkm (init_bump3d)"},
        {"jarron.seq", "", "Can't load jarron seq (init_bump3d)"},
        {"jarron.seq", std::string("\xe8\x03\x00\x00\x02\x00\x00\x00", 8), "Can't load jarron seq (init_bump3d)"},
        {"bump.cam", "", "Can't load bump camera"},
        {"bump.cam", std::string("\x05\x00\x00\x00", 4), "Can't load bump camera"},
        {"bump.tga", "", "Reading Tga file (init_bump3d)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.loose.empty() ? " missing" : " short"));
        copy_archive();
        remove_tree(dir + "/output.log");
        remove_tree(dir + "/" + c.file);
        // Hidden in the short cases as well, so that the loose file is what the program gets to
        // read.
        ASSERT_TRUE(hide_archive_entry(dir + "/tarvok.dat", c.file));
        if (!c.loose.empty()) {
            ASSERT_TRUE(write_loose_file(dir + "/" + c.file, c.loose));
        }
        ProgramRun r = run({"--headless", "--fps", "10", "/log", "--part", "blanket"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, std::string(" Total Tarvok: ") + c.message + "!!");
        std::vector<std::string> lines = log_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), std::string("Total Tarvok: ") + c.message + "!!");
    }
}

}  // namespace
