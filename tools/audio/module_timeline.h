// When each order of a module plays, as libopenmpt plays it from order 0
// (tempo and BPM changes included), and when the song position reaches given marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/part_table.h"  // song_mark: song positions as marks are written

struct ModuleOrderTime {
    int order = 0;
    int pattern = 0;
    int rows = 0;
    double start_s = 0;
    double length_s = 0;   // until the next order starts (the last: until the song ends)
};

struct ModuleTimeline {
    std::vector<ModuleOrderTime> orders;
    double duration_s = 0;            // libopenmpt's length of the song, played once
    std::vector<double> mark_s;       // per asked mark; negative when the position never reaches it
};

// Fills timeline from the module file; the marks are song positions
// (pattern - base_pattern) x 0x10000 + row, reached when the position,
// compared unsigned, is at or past the mark. Returns an empty string on
// success, otherwise why the module could not be timed.
std::string module_timeline(const uint8_t* data, size_t size, int base_pattern, const std::vector<uint32_t>& marks,
                            ModuleTimeline& timeline);

// The first (order, row) of the order list at which the position reaches
// mark, or false. Pure arithmetic over the order table.
bool timeline_find_mark(const ModuleTimeline& timeline, int base_pattern, uint32_t mark, int& order, int& row);
