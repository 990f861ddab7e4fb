// The 50% mix of two RGB565 pictures, used by parts that fade or smear one
// picture into another.
#pragma once

#include <cstdint>

// destination = 50% mix of a and b, per RGB565 pixel; destination may be a or b.
void blend_average_565(void* destination, const void* a, const void* b, uint32_t byte_count);
// The per-pixel form of blend_average_565, kept beside the fast one to check it.
void blend_average_565_plain(void* destination, const void* a, const void* b, uint32_t byte_count);
