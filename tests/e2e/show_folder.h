// The fixture of the tests that run the real program: a scratch folder with
// a copy of the built archive, the program run in it with a time limit, and
// its log read back.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_program.h"

class ShowFolder : public testing::Test {
protected:
    void SetUp() override
    {
        dir = make_scratch_dir();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(copy_file(TARVOK_DAT, dir + "/tarvok.dat"));
    }
    void TearDown() override { remove_tree(dir); }

    // The program with args in the folder; it must start and end in time.
    ProgramRun run(const std::vector<std::string>& args, double timeout_seconds = 300)
    {
        ProgramRun r = run_program(TARVOK_BIN, args, dir, timeout_seconds);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timed_out) << "the program did not end in " << timeout_seconds << " s";
        return r;
    }

    // The lines of output.log without their time stamps ("[hh:mm] ").
    std::vector<std::string> log_lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(read_whole_file(dir + "/output.log"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.size() >= 8 ? line.substr(8) : line);
        return lines;
    }

    std::string dir;
};
