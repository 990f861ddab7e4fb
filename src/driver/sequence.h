// The fixed sequence of parts and the change of music before the finale.
#pragma once

#include <cstdint>

#include "driver/part_table.h"

// Runs the parts from first to the finale, then demo_exit. Frees the title
// picture once no part needs it; the back picture goes to the metaballs part
// (or is freed here when that part is skipped).
[[noreturn]] void run_sequence(DemoPart first, uint16_t* title_picture, uint16_t* back_picture);

// Loads the finale's module into the player (the sound system must be
// started) and keeps it for switch_music; a failure is only remembered.
void preload_second_module();

// Replaces the first module by the preloaded second one in a restarted sound
// system and starts it from its first order. A failed preload takes the
// music error path here.
void switch_music();
