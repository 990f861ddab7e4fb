// Float to integer conversions of the object engine.
#pragma once

#include <cstdint>

// Truncation toward zero, as a plain conversion does for every value the show
// produces; values outside the 32-bit range (and NaN) give the limits (0)
// instead of undefined behaviour, so data from a file can never trap.
inline int32_t truncate_to_int(float f)
{
    if (f != f)
        return 0;
    if (f >= 2147483520.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(f);
}
