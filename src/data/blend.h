// The 50% mix of two RGB565 pictures, used by parts that fade or smear one
// picture into another.
#pragma once

#include <cstdint>
#include <span>

// destination = 50% mix of a and b, per RGB565 pixel; destination may be a or b.
// Uses the first of blend_average_565_forms that the processor can run.
void blend_average_565(void* destination, const void* a, const void* b, uint32_t byte_count);
// The per-pixel form of blend_average_565, kept beside the fast one to check it.
void blend_average_565_plain(void* destination, const void* a, const void* b, uint32_t byte_count);

using BlendFunction = void (*)(void* destination, const void* a, const void* b, uint32_t byte_count);

// One form of the fast blend: usable tells whether this processor can run it
// (null: any can).
struct BlendForm {
    const char* name;
    bool (*usable)();
    BlendFunction blend;
};

// The forms this build holds, the preferred first; each is checked against
// the plain one.
std::span<const BlendForm> blend_average_565_forms();
