// The SDL backend on SDL's "offscreen" video driver and without a sound
// device (--nosound), so it runs without a display or a sound card. Each test runs in a
// child process (the SDL backend starts once per process).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/program_state.h"
#include "formats/xm.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/music.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

// Exits the child with 1 and a message when a check fails.
void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::_Exit(1);
    }
}

void start_sdl(bool nosound)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    PlatformConfig config;
    config.nosound = nosound;
    std::string error;
    bool started = platform_start(config, error);
    require(started, error.c_str());
    require(!platform_is_headless(), "the SDL backend is in use");
}

void window_presents_pictures()
{
    start_sdl(true);
    windowed = true;
    require(video_open(640, 480, "Tarvok win32") == 1, "video_open");
    require(video_open(640, 480, "again") == 0, "a second video_open fails");
    std::vector<uint32_t> picture(640 * 480);
    for (int frame = 0; frame < 5; ++frame) {
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = uint32_t(i * 2654435761u + unsigned(frame)) & 0xF8FCF8;
        require(video_present(picture.data()) == 1, "video_present");
    }
    video_set_title("Tarvok win32 ::  50 fps  ::  Song pos: 70010 ");
    require(!quit_requested, "no quit without Escape or close");
    video_close();
    require(video_present(picture.data()) == 0, "present after close fails");
    std::_Exit(0);
}

void full_screen_opens_too()
{
    start_sdl(true);
    windowed = false;
    require(video_open(640, 480, "Tarvok win32") == 1, "video_open in full screen");
    std::vector<uint32_t> picture(640 * 480, 0x00FF0000);
    require(video_present(picture.data()) == 1, "video_present");
    std::_Exit(0);
}

void log_window_goes_with_the_file()
{
    start_sdl(true);
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tarvok_sdl_log_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    log_open("output.log");
    for (int i = 0; i < 40; ++i)  // more lines than the window shows
        log_message(i % 3, "line %d \x82\xC4\xC4", i);
    windowed = true;
    require(video_open(640, 480, "Tarvok win32") == 1, "video_open with the log window open");
    std::vector<uint32_t> picture(640 * 480, 0);
    require(video_present(picture.data()) == 1, "video_present");
    log_message(0, "after the main window");
    log_close();
    std::FILE* f = std::fopen("output.log", "r");
    require(f != nullptr, "output.log exists");
    int lines = 0;
    char text[300];
    bool window_failed = false;
    while (std::fgets(text, sizeof text, f)) {
        ++lines;
        window_failed = window_failed || std::strstr(text, "Can't create Window Log");
    }
    std::fclose(f);
    fs::current_path("/");
    fs::remove_all(dir);
    require(!window_failed, "the log window was made");
    require(lines == 41, "every line reached the file");
    std::_Exit(0);
}

void nosound_music_clock_runs()
{
    start_sdl(true);
    XmModule m;
    m.channels = 2;
    XmSample s;
    s.name = "square";
    for (int i = 0; i < 64; ++i)
        s.data.push_back(int16_t(i < 32 ? 9000 : -9000));
    m.instruments.push_back(xm_single_sample_instrument("square", s));
    m.patterns.push_back(m.make_pattern(64));
    m.orders = {0};
    std::vector<uint8_t> file = xm_write(m);
    for (int round = 0; round < 2; ++round) {  // the driver closes and starts the sound between modules
        require(FSOUND_Init(44100, 32, 0) != 0, "FSOUND_Init without a sound device");
        FMUSIC_MODULE* module = FMUSIC_LoadSongEx(file.data(), 0, int(file.size()), MUSIC_MODE_LOOPING, nullptr, 0);
        require(module != nullptr, "load");
        require(FMUSIC_PlaySong(module) == 1, "play");
        // 120 ms per row: well past row 2 after 600 ms, whatever the machine's load.
        uint32_t start = tick_ms();
        while (tick_ms() - start < 600)
            sleep_ms(10);
        require(FMUSIC_GetRow(module) >= 2, "the music clock advances without a sound device");
        require(FMUSIC_GetPattern(module) == 0, "pattern 0");
        require(FMUSIC_StopSong(module) == 1 && FMUSIC_FreeSong(module) == 1, "stop and free");
        FSOUND_Close();
    }
    std::_Exit(0);
}

// Without a sound device the music clock must keep the wall clock's pace:
// the parts that use both (camera flights, the karate fight) lose their sync
// otherwise. Rows of 10 ms (speed 1 at 250 BPM: 441 frames a row at 44100 Hz)
// over four patterns of 256 rows, measured for six seconds against the
// system's steady clock.
void nosound_music_clock_keeps_real_time()
{
    start_sdl(true);
    constexpr int kRows = 256;
    constexpr double kRowSeconds = 0.010;
    XmModule m;
    m.channels = 2;
    m.tempo = 1;
    m.bpm = 250;
    XmSample s;
    s.name = "square";
    for (int i = 0; i < 64; ++i)
        s.data.push_back(int16_t(i < 32 ? 9000 : -9000));
    m.instruments.push_back(xm_single_sample_instrument("square", s));
    for (int p = 0; p < 4; ++p)
        m.patterns.push_back(m.make_pattern(kRows));
    m.orders = {0, 1, 2, 3};
    std::vector<uint8_t> file = xm_write(m);
    require(FSOUND_Init(44100, 32, 0) != 0, "FSOUND_Init without a sound device");
    FMUSIC_MODULE* module = FMUSIC_LoadSongEx(file.data(), 0, int(file.size()), MUSIC_MODE_LOOPING, nullptr, 0);
    require(module != nullptr, "load");
    using Clock = std::chrono::steady_clock;
    require(FMUSIC_PlaySong(module) == 1, "play");
    Clock::time_point start = Clock::now();
    double wall = 0.0;
    double music = 0.0;
    while (wall < 6.0) {
        sleep_ms(7);  // frames come at their own pace; each reads the clock
        int row = FMUSIC_GetRow(module);
        int pattern = FMUSIC_GetPattern(module);
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        music = (pattern * kRows + row) * kRowSeconds;
    }
    // The row read lags the wall clock by up to one row; a clock that runs 1 %
    // slow loses 60 ms here.
    double drift = (music + kRowSeconds / 2 - wall) / wall;
    std::fprintf(stderr, "music %.3f s after %.3f s of wall time: drift %+.3f %%\n", music, wall, drift * 100);
    require(std::abs(drift) < 0.003, "the music clock keeps the wall clock's pace within 0.3 %");
    std::_Exit(0);
}

void no_sound_device_is_error_3()
{
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);  // as on a machine without sound
    start_sdl(false);
    require(FSOUND_Init(44100, 32, 0) == 0, "FSOUND_Init fails");
    require(FSOUND_GetError() == 3, "error 3");
    require(std::strcmp(music_error_text(FSOUND_GetError()), "Error initializing output device.") == 0, "its text");
    std::vector<uint8_t> some(100, 0);
    require(FMUSIC_LoadSongEx(some.data(), 0, 100, MUSIC_MODE_LOOPING, nullptr, 0) == nullptr, "no load without init");
    std::_Exit(0);
}

void display_test_without_display()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    bool found = platform_has_display();  // SDL falls back to its offscreen driver here
    bool again = platform_has_display();
    require(found == again, "the same answer twice");
    // Without X11 or Wayland only a console display (KMSDRM) could count.
    require(!found || std::filesystem::exists("/dev/dri"), "no display is found");
    std::string error;
    PlatformConfig config;
    require(found || !platform_start(config, error), "the SDL backend does not start without a display");
    std::_Exit(0);
}

void display_asked_for_by_name()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    require(platform_has_display(), "a driver asked for by name counts");
    std::_Exit(0);
}

// Each check above, as one test in a child process of its own: it exits
// with 0 when all its requirements hold.
struct ChildCheck {
    const char* name;
    void (*run)();
};

const ChildCheck kChildChecks[] = {
    {"NoDisplayIsFoundWithoutOne", display_test_without_display},
    {"DriverAskedForByNameCountsAsADisplay", display_asked_for_by_name},
    {"WindowPresentsPictures", window_presents_pictures},
    {"FullScreenOpensToo", full_screen_opens_too},
    {"LogWindowGoesWithTheFile", log_window_goes_with_the_file},
    {"WithoutASoundDeviceInitFailsWithError3", no_sound_device_is_error_3},
    {"NosoundMusicClockRuns", nosound_music_clock_runs},
    {"NosoundMusicClockKeepsRealTime", nosound_music_clock_keeps_real_time},
};

class SdlBackend : public testing::TestWithParam<ChildCheck> {};

TEST_P(SdlBackend, PassesInAChildProcess)
{
    EXPECT_EXIT(GetParam().run(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Checks, SdlBackend, testing::ValuesIn(kChildChecks),
                         [](const testing::TestParamInfo<ChildCheck>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
