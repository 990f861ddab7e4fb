// The karate part run by the program itself from --part karateka: the
// picture until the fight's mark with the scene loaded behind it, the fight,
// the tear-down, and the messages its missing or broken files end with.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/show_folder.h"

namespace {

constexpr size_t kDirectoryOffset = 4425492;

struct KaratePart : ShowFolder {
    ProgramRun run(const std::vector<std::string>& args) { return ShowFolder::run(args, 180); }

    // Renames an archive entry so that the program no longer finds it.
    bool hide_entry(const std::string& name)
    {
        std::string bytes = read_whole_file(dir + "/tarvok.dat");
        const size_t at = bytes.find(name + std::string(1, '\0'), kDirectoryOffset);
        if (bytes.size() <= kDirectoryOffset || at == std::string::npos)
            return false;
        bytes[at + name.size() - 1] = '#';
        return write(dir + "/tarvok.dat", bytes);
    }
    static bool write(const std::string& path, const std::string& bytes)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }

    // The log's messages without their time stamps, indentation kept.
    std::vector<std::string> log_lines()
    {
        std::istringstream in(read_whole_file(dir + "/output.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.size() >= 8 ? line.substr(8) : line);
        return lines;
    }
};

struct HashLine {
    double time;
    std::string part, hash;
};

std::vector<HashLine> read_hashes(const std::string& path)
{
    std::istringstream in(read_whole_file(path));
    std::vector<HashLine> lines;
    std::string number;
    HashLine h;
    while (in >> number >> h.time >> h.part >> h.hash)
        lines.push_back(h);
    return lines;
}

TEST_F(KaratePart, ThePictureHoldsUntilTheFightThenTheFigureMovesUntilThePartEnds)
{
    ProgramRun r = run({"--headless", "--part", "karateka", "/log", "--hashes", dir + "/h.txt", "--press", "esc@79"});
    EXPECT_EQ(r.exit_code, 0);
    const std::vector<HashLine> frames = read_hashes(dir + "/h.txt");
    ASSERT_GT(frames.size(), 100u);

    // The picture phase: the same picture, presented again and again.
    size_t picture = 0;
    while (picture < frames.size() && frames[picture].hash == frames[0].hash)
        ++picture;
    ASSERT_LT(picture, frames.size());
    EXPECT_GT(frames[picture].time, 14.0) << "the fight starts at its mark, about 16 s in";
    EXPECT_LT(frames[picture].time, 18.0);

    // The fight: every frame new, until the part hands over to the cave.
    size_t end = picture;
    size_t repeated = 0;
    while (end < frames.size() && frames[end].part == "karateka") {
        repeated += frames[end].hash == frames[end - 1].hash;
        EXPECT_NE(frames[end].hash, frames[0].hash);
        ++end;
    }
    ASSERT_LT(end, frames.size()) << "the part ended";
    EXPECT_EQ(frames[end].part, "cueva");
    EXPECT_GT(frames[end].time - frames[picture].time, 55.0) << "a fight of about 60 s";
    EXPECT_LT(repeated, 3u);

    // The steps in order: the scene loads behind the picture, the view is
    // set at the mark, everything is released at the end.
    const std::vector<std::string> lines = log_lines();
    const std::vector<std::string> steps = {
        "karateka()",
        "     read_tga_picture('demon.tga')",
        "     init_karateka()",
        "          load_object",
        "          load_seq",
        "          load_object_camera('karate.cam')",
        "     open_world('tatami.wrl')",
        "     init_karateka_view()",
        "     shut_down_world()",
        "     end_karateka()",
        "cueva()",
    };
    size_t at = 0;
    for (const std::string& step : steps) {
        while (at < lines.size() && lines[at] != step)
            ++at;
        ASSERT_LT(at, lines.size()) << "missing or out of order: " << step;
    }
}

TEST_F(KaratePart, MissingAndBrokenFilesEndTheProgramWithTheirMessages)
{
    struct Case {
        const char* file;
        std::string loose;  // a loose file read instead ("" for none)
        const char* message;
    };
    const Case cases[] = {
        {"demon.tga", "", "Can't open Background"},
        {"karate.tkm", "", "Can't load karate tkm (init_karateka)"},
        {"karate.tkm", std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x10\x00", 10), "Can't load karate tkm (init_karateka)"},
        {"gi.gou", "", "Can't load gi.gou"},
        {"karate.seq", "", "Can't load karate seq (init_karateka)"},
        {"karate.seq", std::string("\x10\x00\x00\x00\x10\x00\x00\x00\x00\x00\x80\x40", 12),
         "Can't load karate seq (init_karateka)"},
        {"karate.cam", "", "Can't load bump camera"},
        {"karate.cam", std::string("\x09\x00\x00\x00", 4), "Can't load bump camera"},
        {"tatami.wrl", "", "Can't open world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.loose.empty() ? " missing" : " broken"));
        ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat"));
        remove_tree(dir + "/output.log");
        std::remove((dir + "/" + c.file).c_str());
        ASSERT_TRUE(hide_entry(c.file));
        if (!c.loose.empty()) {
            ASSERT_TRUE(write(dir + "/" + c.file, c.loose));
        }
        ProgramRun r = run({"--headless", "--part", "karateka", "/log", "--press", "esc@30"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, std::string(" Total Tarvok: ") + c.message + "!!");
        const std::vector<std::string> lines = log_lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), std::string("Total Tarvok: ") + c.message + "!!");
        std::remove((dir + "/" + c.file).c_str());
    }
}

}  // namespace
