/*
 * Feeds made-up command lines to parse_options and compares the Options or the refusal that comes
 * back with what is expected. Most tests go through parse, which puts a program name in front and
 * starts from a fresh Options; one calls parse_options directly to reuse an Options that already
 * holds values. Slash switches and long options are tested apart because they follow different
 * rules: the first are searched for in the line as text, the second are checked word by word and
 * can make the parse fail. The last tests hold the part names, their first patterns and the usage
 * text to the same set of options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"

namespace {

// What one parse gave. When ok is false the tests look only at error, which must then hold a
// message.
struct Parsed {
    bool ok;
    Options options;
    std::string error;
};

// The pointers in argv are borrowed from the strings in words, so words must stay alive and
// unchanged until parse_options returns. The parameter is a copy owned by this call, which makes
// temporary lists from the tests fine.
Parsed parse(std::vector<std::string> words)
{
    // The program name takes argv[0], so an empty word list still gives an argc of 1.
    std::vector<const char*> argv{"tarvok"};
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    Parsed p;
    p.ok = parse_options(int(argv.size()), argv.data(), p.options, p.error);
    return p;
}

// A command line and the four flags it should leave set. A flag expected to be false is checked as
// well, so a switch that sets a neighbour's flag is caught.
struct SwitchCase {
    std::vector<std::string> words;
    bool log, no_vsync, hidden_1, hidden_2;
};

TEST(Switches, FoundAsCaseSensitiveSubstringsOfTheWholeLine)
{
    const SwitchCase cases[] = {
        {{}, false, false, false, false},
        {{"/log"}, true, false, false, false},
        {{"x/logfile"}, true, false, false, false},          // inside a longer word
        {{"/LOG", "/Log", "/NOVSYNCH"}, false, false, false, false},  // case-sensitive
        {{"/novsynch/log"}, true, true, false, false},       // two in one word
        {{"/tovmakep"}, false, false, true, false},
        {{"/dunirafs"}, false, false, false, true},
        {{"/dunirafs", "/tovmakep"}, false, false, true, true},
        {{"/lo", "g"}, false, false, false, false},          // words are joined with a blank
        {{"--dump-frames", "/tmp/logs"}, true, false, false, false},  // option values are part of the line
    };
    for (const SwitchCase& c : cases) {
        std::string line;
        for (const std::string& w : c.words)
            line += w + " ";
        // Names the command line in a failure message, since the rows share the same checks.
        SCOPED_TRACE(line);
        Parsed p = parse(c.words);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.log, c.log);
        EXPECT_EQ(p.options.no_vsync, c.no_vsync);
        EXPECT_EQ(p.options.hidden_1, c.hidden_1);
        EXPECT_EQ(p.options.hidden_2, c.hidden_2);
    }
}

TEST(Options, PlainWordsAndSlashWordsAreNotErrors)
{
    // A word with one leading slash is accepted even if it matches no switch, while an unknown
    // word with a leading dash is refused (see BadCommandLinesAreErrors).
    Parsed p = parse({"hello", "/whatever", "/log", "C:\\demo"});
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.log);
}

TEST(Options, Defaults)
{
    Parsed p = parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_FALSE(p.options.help);
    EXPECT_FALSE(p.options.version);
    // Ask stands for neither --window nor --fullscreen having been given.
    EXPECT_EQ(p.options.screen, ScreenChoice::Ask);
    EXPECT_EQ(p.options.first_part, DemoPart::Start);
    EXPECT_FALSE(p.options.platform.headless);
    EXPECT_FALSE(p.options.platform.nosound);
    EXPECT_EQ(p.options.platform.fps, 60);
    EXPECT_EQ(p.options.platform.every, 1);
    EXPECT_TRUE(p.options.platform.presses.empty());
    EXPECT_TRUE(p.options.platform.dump_dir.empty());
}

TEST(Options, LongOptionsSetTheirFields)
{
    // Mixes the two ways to give a value, as the next word or after an equals sign. --help comes
    // before --version and both end up set, so --help must not end the parse early.
    Parsed p = parse({"--headless", "--nosound", "--fps", "10", "--every=3", "--dump-frames", "out",
                      "--window", "--part", "ray", "--help", "--version"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.platform.headless);
    EXPECT_TRUE(p.options.platform.nosound);
    EXPECT_EQ(p.options.platform.fps, 10);
    EXPECT_EQ(p.options.platform.every, 3);
    EXPECT_EQ(p.options.platform.dump_dir, "out");
    EXPECT_EQ(p.options.screen, ScreenChoice::Window);
    EXPECT_EQ(p.options.first_part, DemoPart::Ray);
    EXPECT_TRUE(p.options.help);
    EXPECT_TRUE(p.options.version);

    // Needs a line of its own because --window and --fullscreen exclude each other. 1000 is the
    // highest whole rate accepted; 1001 is among the bad lines below.
    Parsed full = parse({"--fullscreen", "--fps=1000"});
    ASSERT_TRUE(full.ok) << full.error;
    EXPECT_EQ(full.options.screen, ScreenChoice::FullScreen);
    EXPECT_EQ(full.options.platform.fps, 1000);
}

TEST(Options, RecordingOptionsRunHeadless)
{
    // The numerator 60000 is far above the 1000 allowed for a whole rate, but 60000/1001 is about
    // 59.94 frames per second and passes. The fraction is kept as two integers, so the rate stays
    // exact.
    Parsed p = parse({"--capture", "show.mkv", "--crf=23", "--scale", "3", "--fps", "60000/1001"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.platform.headless);
    EXPECT_EQ(p.options.platform.capture_path, "show.mkv");
    EXPECT_EQ(p.options.platform.crf, 23);
    EXPECT_EQ(p.options.platform.scale, 3);
    EXPECT_EQ(p.options.platform.fps, 60000);
    EXPECT_EQ(p.options.platform.fps_den, 1001);
    // Each of these options must switch to headless by itself, without --headless or --capture
    // beside it.
    for (const char* option : {"--hashes", "--contact-sheet"}) {
        Parsed q = parse({option, "x"});
        ASSERT_TRUE(q.ok) << q.error;
        EXPECT_TRUE(q.options.platform.headless) << option;
    }
    Parsed window = parse({"--scale", "2", "--filter", "linear"});
    ASSERT_TRUE(window.ok) << window.error;
    EXPECT_FALSE(window.options.platform.headless);  // scaling alone is for the window too
    EXPECT_TRUE(window.options.platform.linear_filter);
}

TEST(Options, PressesAreKeptInOrder)
{
    // The times run 12.5, 30, 0, so a list sorted by time would put k first. It must stay last, as
    // given.
    Parsed p = parse({"--press", "f1@12.5", "--press=esc@30", "--press", "k@0"});
    ASSERT_TRUE(p.ok) << p.error;
    // Stops the test here if the count is wrong, as the lines below index the list.
    ASSERT_EQ(p.options.platform.presses.size(), 3u);
    EXPECT_EQ(p.options.platform.presses[0].key, KEY_F1);
    EXPECT_DOUBLE_EQ(p.options.platform.presses[0].seconds, 12.5);
    EXPECT_EQ(p.options.platform.presses[1].key, KEY_ESCAPE);
    EXPECT_DOUBLE_EQ(p.options.platform.presses[1].seconds, 30.0);
    EXPECT_EQ(p.options.platform.presses[2].key, KEY_K);
    EXPECT_DOUBLE_EQ(p.options.platform.presses[2].seconds, 0.0);
}

TEST(Options, BadCommandLinesAreErrors)
{
    // Each row breaks one rule: an unknown or wrongly cased name, a missing or empty value,
    // trailing text after a number, a value out of range, a value given to a plain flag, or two
    // screen choices in either order. "nan" has its own row because C number parsing can accept it
    // and a test for less than zero is false for it. 1/2 is well formed but comes to only half a
    // frame per second.
    const std::vector<std::string> cases[] = {
        {"--bogus"}, {"--Help"}, {"-x"}, {"-"}, {"--log"},
        {"--fps"}, {"--fps", "0"}, {"--fps", "1001"}, {"--fps", "10x"}, {"--fps", ""}, {"--fps", "-5"},
        {"--every", "0"}, {"--every", "two"},
        {"--part", "bogus"}, {"--part", "Start"}, {"--part"},
        {"--press", "f1"}, {"--press", "@3"}, {"--press", "nokey@3"}, {"--press", "f1@-1"},
        {"--press", "f1@x"}, {"--press", "f1@"}, {"--press", "f1@nan"},
        {"--dump-frames", ""}, {"--dump-frames", TARVOK_SOURCE_DIR "/README.md"},  // a file, not a folder
        {"--help=yes"},
        {"--window", "--fullscreen"}, {"--fullscreen", "--window"},
        {"--fps", "60/0"}, {"--fps", "1/2"}, {"--capture", ""}, {"--hashes"}, {"--contact-sheet", ""},
        {"--crf", "52"}, {"--crf", "-1"}, {"--scale", "0"}, {"--scale", "9"}, {"--filter", "cubic"},
    };
    for (const std::vector<std::string>& c : cases) {
        std::string line;
        for (const std::string& w : c)
            line += w + " ";
        SCOPED_TRACE(line);
        Parsed p = parse(c);
        // These do not stop the loop, so one run reports every row that is wrongly accepted.
        EXPECT_FALSE(p.ok);
        EXPECT_FALSE(p.error.empty());
    }
}

TEST(Options, ParsingStartsFromScratchEachTime)
{
    // Both calls share this object. The parse helper would hide leftovers, as it makes a new
    // Options each time.
    Options options;
    std::string error;
    const char* first[] = {"tarvok", "--fps", "5", "--press", "f1@1", "/log"};
    // 6 is the number of words in first, program name included, and must change with the list.
    ASSERT_TRUE(parse_options(6, first, options, error));
    const char* second[] = {"tarvok"};
    ASSERT_TRUE(parse_options(1, second, options, error));
    EXPECT_EQ(options.platform.fps, 60);
    EXPECT_TRUE(options.platform.presses.empty());
    EXPECT_FALSE(options.log);
}

TEST(Parts, NamesAndFirstPatterns)
{
    // One row per part, checked both ways: the name must select the part and the part must give
    // back the same name. The pattern number does not identify a part, as start and blanket both
    // have 0.
    struct Case {
        const char* name;
        DemoPart part;
        int first_pattern;
    };
    const Case cases[] = {
        {"start", DemoPart::Start, 0},         {"title", DemoPart::Title, 5},
        {"bump3d", DemoPart::Bump3d, 7},       {"metaballs", DemoPart::Metaballs, 15},
        {"ray", DemoPart::Ray, 20},            {"karateka", DemoPart::Karateka, 31},
        {"cueva", DemoPart::Cueva, 48},        {"part", DemoPart::Particles, 62},
        {"blanket", DemoPart::Blanket, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p = parse({"--part", c.name});
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.first_part, c.part);
        EXPECT_STREQ(demo_part_name(c.part), c.name);
        EXPECT_EQ(demo_part_first_pattern(c.part), c.first_pattern);
    }
}

TEST(Usage, ListsEveryLongOptionTheParserAccepts)
{
    const std::string usage = usage_text();
    // The value placeholders are part of the searched text, so rewording one in the usage text
    // fails here too.
    const char* options[] = {"--help", "--version", "--window", "--fullscreen", "--headless", "--nosound",
                             "--part NAME", "--fps N", "--press KEY@SECONDS", "--dump-frames DIR", "--every N",
                             "--capture FILE", "--crf N", "--scale N", "--filter nearest|linear", "--hashes FILE",
                             "--contact-sheet FILE"};
    for (const char* o : options)
        EXPECT_NE(usage.find(o), std::string::npos) << o;
    EXPECT_NE(usage.find("/log"), std::string::npos);
    // The hidden switches stay hidden.
    EXPECT_EQ(usage.find("/tovmakep"), std::string::npos);
    EXPECT_EQ(usage.find("/dunirafs"), std::string::npos);
}

}  // namespace
