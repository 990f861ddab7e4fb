#include <gtest/gtest.h>

#include "driver/random.h"

namespace {

// The first numbers of an unseeded generator of that C library, as published.
TEST(DemoRandom, StartsWhereTheUnseededLibraryGeneratorStarts)
{
    DemoRandom g;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(demo_rand_next(g), value);
}

TEST(DemoRandom, StaysInRange)
{
    DemoRandom g;
    int low = kDemoRandMax, high = 0;
    for (int i = 0; i < 100000; ++i) {
        const int v = demo_rand_next(g);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, kDemoRandMax);
}

}  // namespace
