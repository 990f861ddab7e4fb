// The command line: the show's own switches (/log, /novsynch and the two
// hidden ones), found anywhere in the line, and our long options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/part_table.h"
#include "platform/platform.h"


// How the full-screen question is answered.
enum class ScreenChoice : int { Ask, Window, FullScreen };

struct Options {
    // Switches, found by substring search in the whole command line.
    bool log = false;        // /log
    bool no_vsync = false;   // /novsynch
    bool hidden_1 = false;   // /tovmakep
    bool hidden_2 = false;   // /dunirafs

    bool help = false;
    bool version = false;
    ScreenChoice screen = ScreenChoice::Ask;
    DemoPart first_part = DemoPart::Start;
    PlatformConfig platform;
};

// Parses argv[1..argc-1]. No side effects: on a bad command line returns false
// and says why in error (one line, no usage text).
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error);
// The help text: every long option with its argument and meaning.
std::string usage_text();

// A part by its command-line name ("start", "title", ..., "part", "blanket").
bool demo_part_from_name(const char* name, DemoPart& part);
const char* demo_part_name(DemoPart part);
// The pattern the first module plays when the part begins (its order list
// plays patterns 0..66 in order, so this is also the order position).
int demo_part_first_pattern(DemoPart part);
