// Start-up: the question, the log, the archive, the first module, the
// pictures, the display and the music start, then the sequence.
#pragma once

#include "driver/options.h"

// Start-up, then the sequence from options.first_part. Never returns: the
// process ends through demo_exit, fatal_error or a music error.
[[noreturn]] void run_show(const Options& options);

// Starts the sound system; a failure takes the music error path.
void start_sound_system();

// Loads a module from the archive into the player (mode: MUSIC_MODE_...).
// Null when the player refuses it or the file is missing; the player's error
// code (FSOUND_GetError) then says why.
struct FMUSIC_MODULE* load_music_module(const char* name, unsigned int mode);

// The music error path: the player's text for code goes to the log and to
// standard error, and the process ends with code 1.
[[noreturn]] void music_error_exit(int code);

// Starts the sound system and loads a module from the archive into the
// player (mode: MUSIC_MODE_...). If either fails, the player's error text
// goes to the log and to standard error and the process ends with code 1.
struct FMUSIC_MODULE* start_music_module(const char* name, unsigned int mode);
