/*
 * Records a headless run as a movie, a list of picture hashes and a contact sheet, in whichever
 * combination is configured. Start checks that the outputs can be created; after that each
 * presented picture is passed to the recorders in use. Sound arrives separately and is counted, so
 * that silence can fill the gaps up to a given sample. A failed write or an interrupt asks the
 * program to quit through quit_requested, and capture_session_finish then closes what is open. The
 * state is a single set of globals, so one session exists at a time.
 */
#include "platform/capture_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/program_state.h"
#include "platform/capture.h"
#include "platform/capture_progress.h"
#include "platform/contact_sheet.h"
#include "platform/frame_hashes.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

bool active = false;
bool failed = false;
// Only the pointer is kept, not a copy. Starting a session leaves this and expected_s as they are.
const char* part_name = "";
double expected_s = 0;

CaptureSettings settings;
bool capturing = false;
CaptureFile* capture = nullptr;
// Stereo frames handed over since the start; this is the sound's position in the show.
uint64_t samples_written = 0;
std::vector<int16_t> silence;  // one block of zero samples, made at the start

std::FILE* hashes = nullptr;
std::string hashes_path;

std::string sheet_path;
constexpr double kSheetEverySeconds = 5;  // show time between the sheet's tiles
double next_tile_s = 0;
ContactSheet sheet;

bool show_progress = false;
uint64_t frames_done = 0;
double last_frame_s = 0;
Clock::time_point started_at;
Clock::time_point last_progress;

// The handler only sets this flag. capture_session_frame acts on it at the next picture, outside
// the signal handler, where printing is allowed.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int)
{
    interrupted = 1;
    // A second Ctrl+C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

// The newline moves off the progress line, which is printed without one, so the message does not
// run into it.
void say_failure(const char* what, const std::string& why)
{
    if (show_progress)
        std::fputc('\n', stderr);
    std::fprintf(stderr, "tarvok: %s: %s\n", what, why.c_str());
    failed = true;
    // The show stops here: what was written so far stays playable.
    quit_requested = true;
}

// True when path can be created; the test file is removed again.
bool can_create(const std::string& path, std::string& error, const char* what)
{
    // Append mode leaves the content of an existing file alone, where "w" would empty it.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        error = std::string("cannot create the ") + what + " " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool existed = std::ftell(f) > 0;
    std::fclose(f);
    if (!existed)
        std::remove(path.c_str());
    return true;
}

// The cap of 200 keeps the progress line within print_progress's buffer. Very narrow terminals,
// and output that is no terminal, count as 80 columns.
int terminal_width()
{
    winsize w{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col >= 40)
        return w.ws_col > 200 ? 200 : w.ws_col;
    return 80;
}

// Prints at most four times a second, however fast pictures arrive; the final line is always
// printed.
void print_progress(double show_s, uint64_t frames, bool final_line)
{
    const Clock::time_point now = Clock::now();
    if (!final_line && now - last_progress < std::chrono::milliseconds(250))
        return;
    last_progress = now;
    CaptureProgress p;
    p.show_s = show_s;
    p.total_s = expected_s;
    p.wall_s = std::chrono::duration<double>(now - started_at).count();
    p.frames = frames;
    p.part = part_name;
    char line[256];
    format_capture_progress(line, sizeof line, p, terminal_width() - 1);
    // Goes back to the start of the line, overwrites it and clears what a longer earlier line left
    // behind.
    std::fprintf(stderr, "\r%s\033[K%s", line, final_line ? "\n" : "");
    std::fflush(stderr);
}

}  // namespace

bool capture_session_start(const PlatformConfig& config, std::string& error)
{
    active = false;
    failed = false;
    samples_written = 0;
    frames_done = 0;
    last_frame_s = 0;
    interrupted = 0;
    capturing = !config.capture_path.empty();
    hashes_path = config.hashes_path;
    sheet_path = config.sheet_path;
    if (!capturing && hashes_path.empty() && sheet_path.empty())
        return true;

    if (capturing) {
        settings = CaptureSettings{};
        settings.path = config.capture_path;
        settings.fps_num = config.fps;
        settings.fps_den = config.fps_den;
        settings.scale = config.scale;
        settings.crf = config.crf;
        if (!can_create(settings.path, error, "capture"))
            return false;
        // 1024 stereo frames of zeros, about 23 ms at 44100 Hz.
        silence.assign(2 * 1024, 0);
    }
    if (!sheet_path.empty() && !can_create(sheet_path, error, "contact sheet"))
        return false;
    if (!hashes_path.empty()) {
        hashes = std::fopen(hashes_path.c_str(), "w");
        if (!hashes) {
            error = "cannot create the hash list " + hashes_path + ": " + std::strerror(errno);
            return false;
        }
    }
    next_tile_s = 0;
    sheet = ContactSheet{};
    show_progress = capturing && isatty(STDERR_FILENO);
    started_at = last_progress = Clock::now();
    if (capturing) {
        std::signal(SIGINT, on_interrupt);
        std::signal(SIGTERM, on_interrupt);
    }
    // Set last, so a failed start leaves the session inactive and finish has nothing to do.
    active = true;
    return true;
}

bool capture_session_active() { return active; }

void capture_session_part(const char* name) { part_name = name ? name : ""; }

void capture_session_expect(double seconds) { expected_s = seconds; }

// Only the first call opens the file. Later calls succeed without a change, so the capture keeps
// the size it was opened with.
bool capture_session_video_open(int width, int height, std::string& error)
{
    if (!capturing || capture)
        return true;
    capture = capture_open(settings, width, height, error);
    return capture != nullptr;
}

void capture_session_frame(const uint32_t* picture, int width, int height, uint64_t frame, double seconds)
{
    if (!active)
        return;
    if (interrupted) {
        // Cleared so that the message appears once, although more pictures may come before the
        // program quits.
        interrupted = 0;
        if (show_progress)
            std::fputc('\n', stderr);
        std::fprintf(stderr, "tarvok: interrupted: finishing the capture\n");
        quit_requested = true;
    }
    if (hashes) {
        char line[160];
        format_hash_line(line, sizeof line, frame, seconds, part_name, frame_hash(picture, size_t(width) * height));
        if (std::fputs(line, hashes) < 0)
            say_failure("cannot write the hash list", std::strerror(errno));
    }
    // The small tolerance accepts a time that rounding has put just below the mark, such as
    // 4.9999999999 for 5.
    if (!sheet_path.empty() && seconds + 1e-9 >= next_tile_s) {
        if (sheet.tiles == 0)
            contact_sheet_start(sheet, width, height);
        contact_sheet_add(sheet, picture, width, height, part_name, seconds);
        // Advances from the planned time and not from seconds, so the tiles stay on the grid of 0,
        // 5, 10 without drifting.
        next_tile_s += kSheetEverySeconds;
    }
    if (capture && !failed) {
        if (!capture_video(capture, picture))
            say_failure("capture stopped", capture_error(capture));
        // Pictures are numbered from 0, so the count is one more.
        frames_done = frame + 1;
        last_frame_s = seconds;
        if (show_progress)
            print_progress(seconds, frames_done, false);
    }
}

void capture_session_audio_until(uint64_t sample)
{
    if (capturing && capture)
        capture_session_silence_until(sample);
}

void capture_session_sound(const int16_t* samples, int frames)
{
    if (!capturing || !capture || failed)
        return;
    if (!capture_audio(capture, samples, frames))
        say_failure("capture stopped", capture_error(capture));
    samples_written += uint64_t(frames);
}

// Writes nothing if the music already reaches that sample. From 1000 to 3500 it sends blocks of
// 1024, 1024 and 452; capture_session_sound advances samples_written, and a failure there ends the
// loop.
void capture_session_silence_until(uint64_t sample)
{
    while (capturing && capture && !failed && samples_written < sample) {
        const uint64_t n = std::min<uint64_t>(sample - samples_written, silence.size() / 2);
        capture_session_sound(silence.data(), int(n));
    }
}

// A second call returns true and does nothing, because the first one clears active. A failure in
// one output does not keep the others from being closed.
bool capture_session_finish()
{
    if (!active)
        return true;
    active = false;
    bool ok = !failed;
    if (capture) {
        std::string error;
        if (show_progress)
            print_progress(last_frame_s, frames_done, true);
        if (!capture_close(capture, error)) {
            std::fprintf(stderr, "tarvok: cannot finish the capture %s: %s\n", settings.path.c_str(), error.c_str());
            ok = false;
        } else {
            // The length comes from the sound handed over: 125.5 seconds is shown as 2:05.5.
            const double seconds = double(samples_written) / settings.sample_rate;
            std::fprintf(stderr, "tarvok: captured %d:%04.1f of the show into %s\n", int(seconds) / 60,
                         seconds - 60.0 * (int(seconds) / 60), settings.path.c_str());
        }
        capture = nullptr;
    }
    if (hashes) {
        // fclose writes out the buffered rest of the list, so an error may appear only now.
        if (std::fclose(hashes) != 0) {
            std::fprintf(stderr, "tarvok: cannot write the hash list %s\n", hashes_path.c_str());
            ok = false;
        }
        hashes = nullptr;
    }
    if (!sheet_path.empty()) {
        std::string error;
        if (!contact_sheet_write(sheet, sheet_path.c_str(), error)) {
            std::fprintf(stderr, "tarvok: %s\n", error.c_str());
            ok = false;
        } else {
            std::fprintf(stderr, "tarvok: contact sheet of %d frames in %s\n", sheet.tiles, sheet_path.c_str());
        }
    }
    return ok;
}
