/*
 * Defines the shared state and switches the pixel fields of screen_params between two layouts,
 * leaving its screen sizes alone.
 */
#include "base/program_state.h"

ScreenParams screen_params;

bool windowed = false;
bool no_vsync = false;
bool hidden_mode_1 = false;
bool hidden_mode_2 = false;
bool quit_requested = false;

void use_frame_pixel_layout()
{
    screen_params.pixel_bits = 16;
    screen_params.red_bits = 5;
    screen_params.green_bits = 6;
    screen_params.blue_bits = 5;
    // Each shift is the sum of the widths below it: 5 + 6 = 11 for red.
    screen_params.red_shift = 11;
    screen_params.green_shift = 5;
    screen_params.blue_shift = 0;
}

void use_32bit_pixel_layout()
{
    screen_params.pixel_bits = 32;
    screen_params.red_bits = screen_params.green_bits = screen_params.blue_bits = 8;
    screen_params.red_shift = 24;
    screen_params.green_shift = 16;
    screen_params.blue_shift = 8;
}
