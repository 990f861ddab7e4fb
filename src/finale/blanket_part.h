// The finale: the waving blanket that carries the credits, on the second module.
#pragma once

#include <cstdint>

// Counts the song position from pattern 32 of the second module and runs
// until it reaches the finale's end mark.
void blanket(int xres, int yres);

// Pieces of the part, for the frame loop and the tests.
void init_blanket(const char* texture, const char* credit, const char* greetings1, const char* greetings2);
void blanket_frame();
void end_blanket();

// Overlay brightness 1..255 at dt seconds into the part (a 36-second swell).
int blanket_brightness(float dt);
// 0 credits, then 1 once dt > 35, then 2 once dt > 70.
int blanket_overlay_choice(float dt, int current);
// Blends a 256x256 picture, centred, over the frame buffer with brightness
// 0..255; palette entries are 32-bit pixels (bytes 0, B, G, R); index 0 is
// transparent.
void overlay_picture(const uint8_t* picture, const uint32_t* palette, int brightness);
