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
