// Everything a part may call: the frame picture and presenting, the two
// clocks, screenshots, the ways the program ends, keys, the log, the archive,
// pictures, palettes and the 50% blend, the screen parameters and flags, the
// part table's end marks and the program's random numbers. A part includes
// this one header for its frame services.
#pragma once

#include "base/program_state.h"
#include "data/archive.h"
#include "data/blend.h"
#include "data/tga.h"
#include "driver/frame_services.h"
#include "driver/part_table.h"
#include "driver/random.h"
#include "platform/input.h"
#include "platform/log.h"
