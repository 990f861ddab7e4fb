// The show from start-up to the end: the start-up steps, the fixed sequence
// of parts and the change of music before the finale.
#pragma once

#include <cstdint>

#include "driver/options.h"

// Start-up (question, log, archive, first module, pictures, display, music
// start), then the sequence from options.first_part. Never returns: the
// process ends through demo_exit, fatal_error or a music error.
[[noreturn]] void run_show(const Options& options);

// Runs the parts from first to the finale, then demo_exit. Frees the title
// picture once no part needs it; the back picture goes to the metaballs part
// (or is freed here when that part is skipped).
[[noreturn]] void run_sequence(DemoPart first, uint16_t* title_picture, uint16_t* back_picture);

// Replaces the first module by the second one in a restarted sound system
// and starts it from its first order.
void switch_music();

// Starts the sound system and loads a module from the archive into the
// player (mode: MUSIC_MODE_...). If either fails, the player's error text
// goes to the log and to standard error and the process ends with code 1.
struct FMUSIC_MODULE* start_music_module(const char* name, unsigned int mode);
