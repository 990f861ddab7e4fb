// The headless backend: nothing on screen, no sound device and a virtual
// clock that each presented frame moves on by 1/fps, so a run is exactly
// repeatable and as fast as the machine allows. Key presses come from the
// command line at show times; frames can be dumped as PNG files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/program_state.h"
#include "platform/backend.h"
#include "platform/capture.h"
#include "platform/capture_session.h"
#include "platform/music_output.h"
#include "platform/png_file.h"

namespace {

int fps = 60;       // fps / fps_den frames per second
int fps_den = 1;
uint64_t frames_presented = 0;
uint64_t slept_us = 0;
std::vector<KeyPress> presses;  // sorted by time
size_t next_press = 0;
std::string dump_dir;
int dump_every = 1;
int picture_width = 0;
int picture_height = 0;
bool video_is_open = false;
std::vector<uint8_t> dump_rgb;  // one dumped picture as R, G, B bytes, made when the video opens
bool dump_failed = false;       // said once, not at every frame

bool headless_start(const PlatformConfig& config, std::string& error)
{
    if (config.fps < 1 || config.fps_den < 1 || config.fps < config.fps_den ||
        int64_t(config.fps) > 1000 * int64_t(config.fps_den)) {
        error = "frames per second must be between 1 and 1000";
        return false;
    }
    if (config.every < 1) {
        error = "--every must be at least 1";
        return false;
    }
    fps = config.fps;
    fps_den = config.fps_den;
    frames_presented = 0;
    slept_us = 0;
    presses = config.presses;
    std::stable_sort(presses.begin(), presses.end(),
                     [](const KeyPress& a, const KeyPress& b) { return a.seconds < b.seconds; });
    next_press = 0;
    dump_dir = config.dump_dir;
    dump_every = config.every;
    dump_failed = false;
    key_events_reset();
    if (!dump_dir.empty() && mkdir(dump_dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = "cannot make the frame directory " + dump_dir;
        return false;
    }
    return capture_session_start(config, error);
}

int headless_video_open(int width, int height, const char*)
{
    if (width <= 0 || height <= 0)
        return 0;
    picture_width = width;
    picture_height = height;
    if (!dump_dir.empty())
        dump_rgb.assign(size_t(width) * size_t(height) * 3, 0);
    std::string error;
    if (!capture_session_video_open(width, height, error)) {
        std::fprintf(stderr, "tarvok: cannot capture: %s\n", error.c_str());
        return 0;
    }
    video_is_open = true;
    return 1;
}

void dump_frame(const uint32_t* picture)
{
    char path[4096];
    std::snprintf(path, sizeof path, "%s/frame%06llu.png", dump_dir.c_str(),
                  static_cast<unsigned long long>(frames_presented));
    for (size_t i = 0, n = size_t(picture_width) * size_t(picture_height); i < n; ++i) {
        dump_rgb[i * 3 + 0] = uint8_t(picture[i] >> 16);
        dump_rgb[i * 3 + 1] = uint8_t(picture[i] >> 8);
        dump_rgb[i * 3 + 2] = uint8_t(picture[i]);
    }
    if (!write_png_rgb(path, dump_rgb.data(), picture_width, picture_height) && !dump_failed) {
        std::fprintf(stderr, "tarvok: cannot write %s\n", path);
        dump_failed = true;
    }
}

// The headless "message pump": every press that is due by now is latched,
// and Escape asks to quit exactly as it does in a window.
void pump_presses()
{
    double now_ms = double(headless_clock_us()) / 1000.0;
    while (next_press < presses.size() && now_ms >= presses[next_press].seconds * 1000.0) {
        Key key = presses[next_press].key;
        key_event_tap(key);
        if (key == KEY_ESCAPE)
            quit_requested = true;
        ++next_press;
    }
}

int headless_video_present(const uint32_t* picture)
{
    if (!video_is_open || !picture)
        return 0;
    pump_presses();
    if (!dump_dir.empty() && frames_presented % uint64_t(dump_every) == 0)
        dump_frame(picture);
    if (capture_session_active())
        capture_session_frame(picture, picture_width, picture_height, frames_presented,
                              double(headless_clock_us()) / 1e6);
    ++frames_presented;
    if (capture_session_active()) {
        // The sound of the frame just shown: the music up to the next one.
        music_catch_up_now();
        capture_session_audio_until(headless_clock_samples(music_mix_rate()));
    }
    return 1;
}

// The caption is only remembered (video_last_title); there is no window.
void headless_video_set_title(const char*) {}

void headless_video_close() { video_is_open = false; }

uint32_t headless_tick_ms() { return uint32_t(headless_clock_us() / 1000); }

void headless_sleep_ms(uint32_t milliseconds) { slept_us += uint64_t(milliseconds) * 1000; }

// No one to ask: the answer is No, a window's worth of picture.
Answer headless_ask_yes_no(const char*, const char*, std::string&) { return Answer::No; }

}  // namespace

// Frame count x 10^6 x fps_den / fps rather than a sum of rounded frame
// times, so that 60 frames at 60 fps are exactly one second.
uint64_t headless_clock_us() { return frames_presented * 1000000 * uint64_t(fps_den) / uint64_t(fps) + slept_us; }

// The same clock counted in samples: the first sample of the frame to come,
// worked out from the frame count alone, so that the sound of a capture
// never drifts from its pictures.
uint64_t headless_clock_samples(int rate)
{
    return capture_first_sample(frames_presented, rate, fps, fps_den) + slept_us * uint64_t(rate) / 1000000;
}

const PlatformBackend headless_backend = {
    "headless",
    headless_start,
    headless_video_open,
    headless_video_present,
    headless_video_set_title,
    headless_video_close,
    headless_tick_ms,
    headless_sleep_ms,
    headless_ask_yes_no,
};
