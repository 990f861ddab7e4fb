/*
 * Writes messages through the log's open, message and close calls and reads the file back from
 * disk to compare it line by line. The fixture makes a fresh directory the current one, so the
 * relative names the tests open land there. The calls take no handle: the log is one state for the
 * whole process, so the fixture closes it after each test, or the next one would start with it
 * open.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a scratch directory of its own, the log closed.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_dir = fs::current_path();
        // The process number keeps two runs at the same time apart; remove_all clears what an
        // earlier run with the same number left behind.
        dir = fs::temp_directory_path() / ("tarvok_log_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // This also runs after tests that closed the log themselves, so a second log_close must do
        // no harm. The old directory comes back before the delete, as the scratch one is still
        // current until then.
        log_close();
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }
    // A file that cannot be opened gives an empty list, just as an empty file does.
    static std::vector<std::string> lines(const char* name)
    {
        std::ifstream in(name, std::ios::binary);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
    fs::path old_dir, dir;
};

TEST_F(LogTest, WithoutOpenNothingIsWrittenAndNoFileIsMade)
{
    log_message(0, "lost %d", 1);
    log_close();
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(LogTest, LinesHaveTheStampAndFiveBlanksPerLevel)
{
    log_open("output.log");
    log_message(0, "tarvok.dat checked");
    log_message(1, "Show Title");
    log_message(2, "%s", "Photo!");
    log_message(0, "%s", "");
    std::vector<std::string> got = lines("output.log");
    ASSERT_EQ(got.size(), 4u);
    // A blank pads the hour, as in "[ 9:05] ", so the stamp is 8 characters long. The pattern lets
    // hours 24 to 29 through, hence the check as a number below.
    const std::regex stamp(R"(\[[ 12]\d:[0-5]\d\] )");
    const char* bodies[] = {"tarvok.dat checked", "     Show Title", "          Photo!", ""};
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_GE(got[i].size(), 8u);
        EXPECT_TRUE(std::regex_match(got[i].substr(0, 8), stamp)) << got[i];
        EXPECT_EQ(got[i].substr(8), bodies[i]);
        int hour = std::stoi(got[i].substr(1, 2));
        EXPECT_LT(hour, 24);
    }
}

TEST_F(LogTest, MessageIsCutTo199Characters)
{
    log_open("output.log");
    std::string long_text(300, 'x');
    log_message(1, "%s", long_text.c_str());
    std::vector<std::string> got = lines("output.log");
    ASSERT_EQ(got.size(), 1u);
    // The limit counts the message alone: 8 for the stamp, 5 for the level and 199 of text make a
    // line of 212.
    EXPECT_EQ(got[0].substr(8), std::string(5, ' ') + std::string(199, 'x'));
}

TEST_F(LogTest, CodePage437BytesAndFormatCharactersInDataStayAsTheyAre)
{
    log_open("output.log");
    const char text[] = "Camino \x82 \xA4 100% %s";
    log_message(0, "%s", text);
    std::vector<std::string> got = lines("output.log");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(8), text);
}

TEST_F(LogTest, OpenTwiceKeepsTheFirstFileAndItIsEmptiedAtOpen)
{
    {
        // The inner block closes this stream, so the old text is on disk before log_open empties
        // the file.
        std::ofstream old("output.log");
        old << "old contents\n";
    }
    log_open("output.log");
    log_message(0, "one");
    log_open("other.log");
    log_message(0, "two");
    EXPECT_FALSE(fs::exists("other.log"));
    std::vector<std::string> got = lines("output.log");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].substr(8), "one");
    EXPECT_EQ(got[1].substr(8), "two");
}

TEST_F(LogTest, EachLineIsOnDiskAtOnceAndNothingAfterClose)
{
    log_open("output.log");
    log_message(0, "first");
    EXPECT_EQ(lines("output.log").size(), 1u);  // read while the file is still open
    log_close();
    log_message(0, "after close");
    EXPECT_EQ(lines("output.log").size(), 1u);
}

TEST_F(LogTest, FileThatCannotBeMadeLeavesTheLogOff)
{
    log_open("no_such_dir/output.log");
    log_message(0, "nowhere");
    log_open("output.log");  // the log was never on, so this one opens
    log_message(0, "here");
    std::vector<std::string> got = lines("output.log");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(8), "here");
}

}  // namespace
