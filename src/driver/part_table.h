// The show's timeline in one table: every part of the sequence with the module
// it plays under, the pattern it begins on and the song position that ends it,
// and the marks inside parts where something changes. The sequence, --part,
// every part's end test and the timeline tool all read this table.
#pragma once

#include <cstdint>

// The parts of the sequence, in the order they run.
enum class DemoPart : int {
    Start, Title, Bump3d, Metaballs, Ray, Karateka, Cueva, Particles, Blanket,
};
inline constexpr int kDemoPartCount = 9;

// A song position written as pattern:row.
constexpr uint32_t song_mark(uint32_t pattern, uint32_t row) { return pattern * 0x10000u + row; }

struct PartEntry {
    DemoPart part;
    const char* name;       // the --part name
    int module;             // 0: fandor.xm, 1: fandor2.xm
    int first_order;        // the order position its module plays when the part begins
                            // (in the first module, also the pattern number)
    uint32_t end_mark;      // the part returns once the song position reaches this
    const char* log_line;   // what the sequence logs when the part begins
    double planned_s;       // the length the music is composed for, in seconds
};

inline constexpr PartEntry kPartTable[kDemoPartCount] = {
    {DemoPart::Start, "start", 0, 0, song_mark(5, 0), "start()", 32},
    {DemoPart::Title, "title", 0, 5, song_mark(7, 0), "title(logo)", 10},
    {DemoPart::Bump3d, "bump3d", 0, 7, song_mark(15, 0), "bump3d(logo)", 48},
    {DemoPart::Metaballs, "metaballs", 0, 15, song_mark(20, 0), "metaballs(back)", 34},
    {DemoPart::Ray, "ray", 0, 20, song_mark(31, 0), "ray(_320x200_avail)", 70},
    {DemoPart::Karateka, "karateka", 0, 31, song_mark(48, 0), "karateka()", 76},
    {DemoPart::Cueva, "cueva", 0, 48, song_mark(62, 0), "cueva()", 60},
    {DemoPart::Particles, "part", 0, 62, song_mark(66, 0), "part(_320x200_avail)", 26},
    // The finale plays the second module from its first order, pattern 32, and
    // counts from there (kSecondModuleBasePattern).
    {DemoPart::Blanket, "blanket", 1, 0, song_mark(20, 0), "blanket(xres,yres)", 106},
};

// The archive names of the two modules, by PartEntry::module.
inline constexpr const char* kModuleNames[2] = {"fandor.xm", "fandor2.xm"};

constexpr const PartEntry& part_entry(DemoPart part) { return kPartTable[int(part)]; }
constexpr uint32_t part_end_mark(DemoPart part) { return kPartTable[int(part)].end_mark; }

// Marks inside parts.
inline constexpr uint32_t kMarkLogoOff = song_mark(11, 0);     // bump3d: the logo until here, black after
inline constexpr uint32_t kMarkLines = song_mark(19, 33);      // metaballs: blue lines from here
inline constexpr uint32_t kMarkFight = song_mark(37, 208);     // karateka: the picture until here, then the fight
inline constexpr uint32_t kMarkRush = song_mark(65, 0);        // part: the cloud rushes once past this
inline constexpr uint32_t kSecondModuleBasePattern = 32;       // blanket: the clock counts from this pattern

// The marks inside parts, with the part each belongs to, for the timeline
// tool and the tests that hold the music to them.
struct PartMark {
    const char* name;
    DemoPart part;
    uint32_t first_shown;  // the first song position at which the change shows
};

inline constexpr PartMark kPartMarks[] = {
    {"logo off", DemoPart::Bump3d, kMarkLogoOff},
    {"lines", DemoPart::Metaballs, kMarkLines},
    {"fight", DemoPart::Karateka, kMarkFight},
    {"rush", DemoPart::Particles, kMarkRush + 1},  // once past the mark: from the row after it
};
