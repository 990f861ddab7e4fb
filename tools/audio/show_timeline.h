// The show's parts and marks on the clock of each module, and their
// real times in a built module. From a scratch program:
//     std::vector<uint8_t> file = xm_write(compose_fandor());
//     ShowTimes t;
//     if (show_times(show_module_fandor(), file.data(), file.size(), t).empty())
//         std::fputs(show_times_report(show_module_fandor(), t).c_str(), stdout);
#pragma once

#include "audio/module_timeline.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A part runs from start_mark to end_mark (song positions).
struct ShowPart {
    const char* name;
    uint32_t start_mark;
    uint32_t end_mark;
    double target_s;      // planned length
};

// An event inside a part. The targets are offsets the music is composed
// for, negative when there is none.
struct ShowMark {
    const char* name;
    const char* part;
    uint32_t position;
    double target_after_start_s;   // seconds after the part's start
    double target_before_end_s;    // seconds before the part's end
};

struct ShowModule {
    const char* file;              // name in the archive
    int base_pattern;              // subtracted from the pattern number by the clock
    std::vector<ShowPart> parts;
    std::vector<ShowMark> marks;
};

const ShowModule& show_module_fandor();
const ShowModule& show_module_fandor2();
// Both modules, in the order the show plays them.
const std::vector<const ShowModule*>& show_modules();

struct PartTime {
    std::string name;
    double start_s = -1, end_s = -1;   // negative: the position never gets there
    double target_s = 0;
    double length_s() const { return end_s - start_s; }
};

struct MarkTime {
    std::string name, part;
    uint32_t position = 0;
    double time_s = -1;                // negative: never reached
    double after_start_s = 0;          // time since the part's start
    double before_end_s = 0;           // time left until the part's end
    double target_after_start_s = -1, target_before_end_s = -1;
};

struct ShowTimes {
    ModuleTimeline timeline;
    std::vector<PartTime> parts;
    std::vector<MarkTime> marks;
};

// Times the module file against the show's table for it; empty string on success.
std::string show_times(const ShowModule& show, const uint8_t* data, size_t size, ShowTimes& times);

// The text that `tkpack timeline` prints for one module.
std::string show_times_report(const ShowModule& show, const ShowTimes& times);
