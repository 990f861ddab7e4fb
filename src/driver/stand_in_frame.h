// Plain labelled frames for parts whose real effect has not landed yet: a dark
// picture (or a given backdrop), a colour band that moves with the wall clock,
// the part's name in big blocky letters and the song position below it.
#pragma once

#include <cstdint>

#include "driver/part_table.h"

// Draws one frame into picture (640x480 RGB565).
void draw_stand_in_frame(uint16_t* picture, const char* label, float seconds, uint32_t position,
                         const uint16_t* backdrop);
// The frame loop of a stand-in part: draw, present, quit check, F1 screenshot,
// until the song position reaches end_mark (tested before the first frame),
// which a stand-in takes from the part table (part_end_mark).
// backdrop may be null.
void run_stand_in_loop(const char* label, uint32_t end_mark, const uint16_t* backdrop);
