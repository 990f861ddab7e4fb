// The program's random numbers: 0 to 32767, never seeded, the same sequence on
// every machine and every run, so the show always looks the same.
#pragma once

#include <cstdint>

inline constexpr int kDemoRandMax = 32767;

// The next number of the one sequence the whole program shares.
int demo_rand();

// The generator itself, for code that wants a sequence of its own.
struct DemoRandom {
    uint32_t state = 1;  // the start of an unseeded C library generator
};
int demo_rand_next(DemoRandom& generator);
