// Recording the real show: the capture read back against the hash list and a
// rendering of the music, interrupted captures, the hash list's repeatability
// and the contact sheet.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/media_read.h"
#include "data/archive.h"
#include "e2e/show_folder.h"

namespace {

struct HashLine {
    unsigned long long frame = 0;
    double seconds = 0;
    std::string part;
    uint64_t hash = 0;
};

std::vector<HashLine> read_hashes(const std::string& path)
{
    std::vector<HashLine> lines;
    std::istringstream in(read_whole_file(path));
    std::string hash;
    HashLine h;
    while (in >> h.frame >> h.seconds >> h.part >> hash) {
        h.hash = std::strtoull(hash.c_str(), nullptr, 16);
        lines.push_back(h);
    }
    return lines;
}

// The first seconds of the first module as libopenmpt renders it without
// dither, left channel.
std::vector<float> render_first_module(double seconds)
{
    std::vector<float> left;
    if (archive_open(TARVOK_DAT) != ARCHIVE_OK)
        return left;
    const uint32_t size = archive_file_size("fandor.xm");
    uint8_t* file = archive_extract("fandor.xm");
    archive_close();
    if (!file)
        return left;
    openmpt_module* mod = openmpt_module_create_from_memory2(file, size, nullptr, nullptr, nullptr, nullptr,
                                                              nullptr, nullptr, nullptr);
    std::free(file);
    if (!mod)
        return left;
    openmpt_module_ctl_set_integer(mod, "dither", 0);  // as the show plays it
    const size_t frames = size_t(seconds * 44100);
    std::vector<int16_t> buffer(frames * 2);
    const size_t got = openmpt_module_read_interleaved_stereo(mod, 44100, frames, buffer.data());
    openmpt_module_destroy(mod);
    for (size_t i = 0; i < got; ++i)
        left.push_back(float(buffer[2 * i]) / 32768.0f);
    return left;
}

class Capture : public ShowFolder {
protected:
    ProgramRun run(const std::vector<std::string>& args, double timeout = 900) { return ShowFolder::run(args, timeout); }
};

// The whole show, losslessly at 5 frames per second: every picture of the
// file is the picture the hash list names, at the rate and length it says,
// and the sound is the music as libopenmpt renders it.
TEST_F(Capture, TheWholeShowLosslessMatchesItsHashesAndTheMusic)
{
    const ProgramRun r = run({"--capture", "show.mkv", "--fps", "5", "--hashes", "show.txt"}, 1800);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<HashLine> hashes = read_hashes(dir + "/show.txt");
    ASSERT_GT(hashes.size(), 2000u);  // more than 400 s of show
    EXPECT_EQ(hashes.front().part, "start");
    EXPECT_EQ(hashes.back().part, "blanket");

    const MediaReadBack media = read_media(dir + "/show.mkv", false);
    ASSERT_EQ(media.hashes.size(), hashes.size());
    EXPECT_EQ(media.rate.num, 5 * media.rate.den);
    EXPECT_NEAR(media.duration_s, double(hashes.size()) / 5.0, 0.3);
    for (size_t k = 0; k < hashes.size(); ++k)
        ASSERT_EQ(media.hashes[k], hashes[k].hash) << "picture " << k << " (" << hashes[k].part << ")";

    // FLAC gives the samples back exactly, so the first 30 s are the
    // module's, sample for sample in place. The player renders in pieces of
    // its own size, which moves the mixer's rounding by a step at times.
    const std::vector<float> music = render_first_module(30);
    ASSERT_EQ(music.size(), size_t(30 * 44100));
    ASSERT_GE(media.left.size(), music.size());
    const float step = 1.0f / 32768.0f;
    size_t differing = 0;
    for (size_t i = 0; i < music.size(); ++i) {
        ASSERT_LE(std::fabs(media.left[i] - music[i]), 2.5f * step) << "sample " << i;
        differing += media.left[i] != music[i];
    }
    EXPECT_LT(differing, music.size() / 50);
    EXPECT_NEAR(double(media.left.size()) / 44100.0, double(hashes.size()) / 5.0, 0.25);
}

TEST_F(Capture, Mp4ScaledAtAFractionalRateEndsOnEscape)
{
    const ProgramRun r = run({"--part", "title", "--capture", "t.mp4", "--fps", "60000/1001", "--scale", "2",
                              "--press", "esc@8", "--hashes", "t.txt"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("t.mp4"), std::string::npos) << r.err;  // says where the capture went
    const MediaReadBack media = read_media(dir + "/t.mp4", false);
    EXPECT_EQ(media.width, 1280);
    EXPECT_EQ(media.height, 960);
    EXPECT_EQ(int64_t(media.rate.num) * 1001, int64_t(media.rate.den) * 60000);
    EXPECT_EQ(media.hashes.size(), read_hashes(dir + "/t.txt").size());
    EXPECT_NEAR(media.duration_s, double(media.hashes.size()) * 1001.0 / 60000.0, 0.1);
}

TEST_F(Capture, CtrlCFinishesAPlayableFile)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        execl(TARVOK_BIN, TARVOK_BIN, "--capture", "cut.mp4", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until some of the show is in the file, then interrupt.
    for (int i = 0; i < 200 && file_size(dir + "/cut.mp4") < 200000; ++i)
        usleep(50000);
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const MediaReadBack media = read_media(dir + "/cut.mp4", false);
    EXPECT_GT(media.hashes.size(), 30u);
    EXPECT_GT(media.left.size(), 44100u / 2);
}

// A disk that fills up: the file may not grow past 400 kB (writes beyond
// fail as they do on a full disk, with SIGXFSZ ignored).
TEST_F(Capture, AFullDiskStopsTheShowWithAMessageAndWhatWasWrittenPlays)
{
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        dup2(err_pipe[1], STDERR_FILENO);
        close(err_pipe[0]);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{400000, 400000};
        setrlimit(RLIMIT_FSIZE, &limit);
        execl(TARVOK_BIN, TARVOK_BIN, "--capture", "full.mp4", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err_pipe[1]);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = read(err_pipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, size_t(n));
    close(err_pipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("capture stopped"), std::string::npos) << err;
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    const MediaReadBack media = read_media(dir + "/full.mp4", false);
    EXPECT_GT(media.hashes.size(), 10u);
}

TEST_F(Capture, TwoRunsGiveTheSameHashes)
{
    for (const char* name : {"a.txt", "b.txt"}) {
        const ProgramRun r = run({"--part", "title", "--fps", "30", "--hashes", name, "--press", "esc@6"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    const std::string a = read_whole_file(dir + "/a.txt");
    EXPECT_GT(a.size(), 100u);
    EXPECT_EQ(a, read_whole_file(dir + "/b.txt"));
}

TEST_F(Capture, ContactSheetOfAPartRun)
{
    const ProgramRun r = run({"--part", "title", "--fps", "20", "--contact-sheet", "sheet.png", "--press", "esc@20"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("sheet.png"), std::string::npos) << r.err;
    // A PNG of 20 s, a tile every 5 s: a signature and some size.
    const std::string png = read_whole_file(dir + "/sheet.png");
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(Capture, RecordingFilesThatCannotBeMadeAreErrorsBeforeTheShow)
{
    for (const char* option : {"--capture", "--hashes", "--contact-sheet"}) {
        const ProgramRun r = run({option, "/nonexistent-dir/x"});
        EXPECT_EQ(r.exit_code, 1) << option;
        // The program's fatal message, on standard output.
        EXPECT_NE(r.out.find("/nonexistent-dir/x"), std::string::npos) << option << ": " << r.out;
    }
}

}  // namespace
