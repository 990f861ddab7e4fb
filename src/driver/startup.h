// Start-up: the question, the log, the archive, the first module, the
// pictures, the display and the music start, then the sequence.
#pragma once

#include "driver/options.h"

// Start-up, then the sequence from options.first_part. Never returns: the
// process ends through demo_exit, fatal_error or a music error.
[[noreturn]] void run_show(const Options& options);

// Starts the sound system and loads a module from the archive into the
// player (mode: MUSIC_MODE_...). If either fails, the player's error text
// goes to the log and to standard error and the process ends with code 1.
struct FMUSIC_MODULE* start_music_module(const char* name, unsigned int mode);
