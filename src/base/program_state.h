// The state that the driver, the platform layer and the data layer all read:
// the screen parameters with the pixel layout, the window flags and the quit
// request. Set at start-up (switches, start-up question) or by the window's
// events, and read everywhere. This header depends on nothing, so every layer
// may include it without including the layers above it.
#pragma once

#include <cstdint>

struct ScreenParams {
    int screen_width = 640;
    int screen_height = 480;
    int screen_pitch = 1280;  // bytes between rows of the frame buffer
    int screen_center_x = 320;
    int screen_center_y = 240;
    // Start-up replaces these with 554.2562 before the first part runs.
    float projection_scale_x = 480.0f;
    float projection_scale_y = 512.0f;
    // Pixel layout used by the picture readers and the screenshot writer.
    int red_bits = 5, green_bits = 6, blue_bits = 5;
    int red_shift = 11, green_shift = 5, blue_shift = 0;
    int pixel_bits = 16;
};

extern ScreenParams screen_params;

// The pixel layout of the frame buffer (RGB565), and the 32-bit one that the
// picture readers are switched to while a part reads colours it wants at
// 8 bits a channel (red << 24 | green << 16 | blue << 8).
void use_frame_pixel_layout();
void use_32bit_pixel_layout();

extern bool windowed;        // window of the frame size instead of full screen
extern bool no_vsync;        // /novsynch
extern bool hidden_mode_1;   // /tovmakep
extern bool hidden_mode_2;   // /dunirafs
extern bool quit_requested;  // Escape or the close button; never cleared
