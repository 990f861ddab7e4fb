// Frame services every part uses: presenting, the music clock, the wall clock,
// screenshots and the two ways the program ends.
#pragma once

#include <cstdint>

struct FMUSIC_MODULE;

extern uint16_t* frame_buffer;    // the picture parts draw into (may point at a work picture for a while)
extern uint16_t* previous_frame;  // copy of the picture given to the last present_frame
extern FMUSIC_MODULE* music_song;
extern uint32_t start_tick;
extern int32_t base_pattern;
extern int32_t base_row;

uint16_t* lib_set_mode(int width, int height, int bits_per_pixel);
uint32_t* present_frame(const uint16_t* picture);
uint32_t song_position();
float elapsed_seconds();
void take_screenshot();
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void demo_exit();

// ---- Pieces of the services above, kept apart so they can be tested alone.

// The frame size every part works with.
inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;
inline constexpr uint32_t kFramePixels = 640u * 480u;
inline constexpr uint32_t kFrameBytes = kFramePixels * 2;  // RGB565

// The song position from the numbers the player gives, with 32-bit wrap-around:
// (pattern - base_pattern) x 0x10000 + (row - base_row).
uint32_t song_position_from(int32_t pattern, int32_t row, int32_t base_pattern_value, int32_t base_row_value);

// Where song_position reads the player's row and pattern.
struct SongClockReader {
    int (*row)(FMUSIC_MODULE* module);
    int (*pattern)(FMUSIC_MODULE* module);
};
// Reads the row first, then the pattern (at a pattern change the two reads
// may straddle it; every part tolerates that).
uint32_t read_song_position(const SongClockReader& reader, FMUSIC_MODULE* module,
                            int32_t base_pattern_value, int32_t base_row_value);

// The frames-per-second caption of hidden mode 1. Returns the length written.
int format_fps_caption(char* buffer, unsigned size, int frames, uint32_t position);

// First free screenshot name "tarvok%02d.tga" (00..99) in directory ("" for
// the working folder), written into name. False when all hundred exist.
bool find_free_screenshot_name(const char* directory, char* name, unsigned size);

// Size of the fatal message buffer (the longest message of the program has 58 characters).
inline constexpr unsigned kFatalMessageSize = 256;
