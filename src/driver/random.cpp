#include "driver/random.h"

namespace {

DemoRandom shared_generator;

}  // namespace

// The linear congruential step of the C library the show was first built with
// (multiplier 214013, increment 2531011, bits 16 to 30 returned), so that an
// unseeded sequence is the one it always had.
int demo_rand_next(DemoRandom& generator)
{
    generator.state = generator.state * 214013u + 2531011u;
    return int((generator.state >> 16) & 0x7FFFu);
}

int demo_rand()
{
    return demo_rand_next(shared_generator);
}
