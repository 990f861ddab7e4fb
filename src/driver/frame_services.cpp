/*
 * Runs the services around each frame: it opens the display, shows 16-bit pictures, reads the
 * music and wall clocks and ends the program. lib_set_mode has to run first, because present_frame
 * writes into the buffers it allocates. A presented picture is kept in previous_frame and widened
 * to 32 bits for the video layer. Both clocks subtract a stored starting point in wrapping
 * unsigned arithmetic. Both ways of ending close the recording before the process goes.
 */
#include "driver/frame_services.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/program_state.h"
#include "data/screenshot.h"
#include "driver/widen.h"
#include "platform/input.h"
#include "platform/capture_session.h"
#include "platform/log.h"
#include "platform/music.h"
#include "platform/video.h"

uint16_t* frame_buffer = nullptr;
uint16_t* previous_frame = nullptr;
FMUSIC_MODULE* music_song = nullptr;
uint32_t start_tick = 0;
int32_t base_pattern = 0;
int32_t base_row = 0;

namespace {

// Reused for every picture: the pointer present_frame returns is this one, so the next call
// overwrites what it shows.
uint32_t* widening_buffer = nullptr;

// Frames-per-second caption state (hidden mode 1 only).
bool fps_started = false;
uint32_t fps_tick = 0;
int fps_frames = 0;

char fatal_message[kFatalMessageSize];

}  // namespace

uint16_t* lib_set_mode(int width, int height, int bits_per_pixel)
{
    if (!video_open(width, height, "Tarvok win32"))
        fatal_error("Can't open the display");
    size_t pixels = size_t(width) * size_t(height);
    // present_frame converts kFramePixels whatever size was asked for here, so the mode has to
    // cover 640 x 480 at 16 bits.
    widening_buffer = static_cast<uint32_t*>(std::calloc(pixels, 4));
    // Some parts blend with the previous frame on their very first frame: start it black.
    previous_frame = static_cast<uint16_t*>(std::calloc(pixels, size_t(bits_per_pixel) / 8));
    uint16_t* picture = static_cast<uint16_t*>(std::malloc(pixels * size_t(bits_per_pixel) / 8));
    if (!widening_buffer || !previous_frame || !picture)
        fatal_error("Not enough memory (lib_set_mode)");
    return picture;
}

uint32_t* present_frame(const uint16_t* picture)
{
    if (hidden_mode_1) {
        if (!fps_started) {
            fps_tick = tick_ms();
            fps_started = true;
        }
        // The signed difference stays right when the tick counter wraps. The frame that triggers
        // the caption counts towards the next interval, since the increment comes after the reset.
        if (int32_t(tick_ms() - fps_tick) > 1000) {
            char caption[128];
            format_fps_caption(caption, sizeof caption, fps_frames, song_position());
            video_set_title(caption);
            fps_tick = tick_ms();
            fps_frames = 0;
        }
        ++fps_frames;
    }
    if (picture == previous_frame)
        widen_565_to_xrgb(picture, widening_buffer, kFramePixels);  // it is its own copy already
    else
        copy_and_widen_565(picture, previous_frame, widening_buffer, kFramePixels);
    video_present(widening_buffer);
    return widening_buffer;
}

uint32_t song_position()
{
    return read_song_position({FMUSIC_GetRow, FMUSIC_GetPattern}, music_song, base_pattern, base_row);
}

float elapsed_seconds()
{
    // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFF00 to 0x100 is 512 ms, or
    // 0.512 s.
    uint32_t milliseconds = tick_ms() - start_tick;
    return float(double(milliseconds) * 0.001);
}

void take_screenshot()
{
    char name[64];
    if (!find_free_screenshot_name("", name, sizeof name))
        return;  // all hundred names are taken: nothing is written
    write_tga_screenshot(frame_buffer, name);
    log_message(2, "Photo!");
}

void fatal_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(fatal_message, sizeof fatal_message, format, args);
    va_end(args);
    std::printf(" Total Tarvok: %s!!", fatal_message);
    std::fflush(stdout);
    log_message(0, "%s", "");
    log_message(0, "Total Tarvok: %s!!", fatal_message);
    capture_session_finish();  // what was recorded until now stays readable
    std::exit(1);
}

void demo_exit()
{
    log_message(0, " Tarvok (c) 1997 - thanks for watching");
    // std::_Exit need not flush streams, so buffered output has to go out here.
    std::fflush(stdout);
    // A recording is closed first; one that failed (a full disk) makes the
    // run a failure.
    const bool recorded = capture_session_finish();
    // Ends at once, as the show always has: no exit handlers, nothing released.
    std::_Exit(recorded ? 0 : 1);
}

uint32_t song_position_from(int32_t pattern, int32_t row, int32_t base_pattern_value, int32_t base_row_value)
{
    // Pattern 33, row 5 with base 32:0 gives 0x10005. A position before the base wraps to a huge
    // value: 0:0 with base 1:0 gives 0xFFFF0000.
    return (uint32_t(pattern) - uint32_t(base_pattern_value)) * 0x10000u + (uint32_t(row) - uint32_t(base_row_value));
}

uint32_t read_song_position(const SongClockReader& reader, FMUSIC_MODULE* module,
                            int32_t base_pattern_value, int32_t base_row_value)
{
    // If the pattern changes between the reads, row 63 of pattern 4 can come out as 5:63, nearly a
    // pattern ahead for a moment.
    int row = reader.row(module);
    int pattern = reader.pattern(module);
    return song_position_from(pattern, row, base_pattern_value, base_row_value);
}

// The result is snprintf's: the length the whole caption needs without its terminator, so a value
// of size or more means it was cut.
int format_fps_caption(char* buffer, unsigned size, int frames, uint32_t position)
{
    // "%.x": precision 0, so a position of 0 prints nothing.
    return std::snprintf(buffer, size, "Tarvok win32 ::  %d fps  ::  Song pos: %.x ", frames, position);
}

bool find_free_screenshot_name(const char* directory, char* name, unsigned size)
{
    // A name counts as free when it can't be opened for reading; with 00 and 01 present, name ends
    // as tarvok02.tga. Nothing is created here, so the name isn't reserved.
    for (int n = 0; n <= 99; ++n) {
        if (*directory)
            std::snprintf(name, size, "%s/tarvok%02d.tga", directory, n);
        else
            std::snprintf(name, size, "tarvok%02d.tga", n);
        std::FILE* f = std::fopen(name, "rb");
        if (!f)
            return true;
        std::fclose(f);
    }
    return false;
}
