// Everything a part may call: the frame picture and presenting, the two
// clocks, screenshots, the ways the program ends, keys, the log, the archive,
// pictures and palettes, the screen parameters and flags, and the program's
// random numbers. A part includes this one header for its frame services.
#pragma once

#include "data/archive.h"
#include "data/tga.h"
#include "driver/frame.h"
#include "driver/globals.h"
#include "driver/part_table.h"
#include "driver/random.h"
#include "platform/input.h"
#include "platform/log.h"
