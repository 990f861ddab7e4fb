// Fuzz target: read_tga_picture's decoder on one file, at the sizes the show
// asks for and in both pixel layouts it reads pictures in (RGB565, and the
// 32-bit layout of the ray part). The destination is exactly the asked size,
// so a write past it is caught; a picture of no size the show reads is
// asked for at the full screen and given a one-byte destination, since a
// refused picture must leave the destination alone.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "data/tga.h"
#include "base/program_state.h"

namespace {

struct Size {
    int width, height;
};

// Every size the parts read pictures at; the first is the full screen.
const Size kShowSizes[] = {
    {640, 480}, {256, 256}, {320, 240}, {15, 14}, {29, 28}, {150, 156},
    {18, 17},   {35, 33},   {11, 11},   {14, 14}, {61, 61}, {51, 51},
};

void set_layout(bool wide)
{
    ScreenParams& s = screen_params;
    if (wide) {
        s.pixel_bits = 32;
        s.red_bits = s.green_bits = s.blue_bits = 8;
        s.red_shift = 24, s.green_shift = 16, s.blue_shift = 8;
    } else {
        s.pixel_bits = 16;
        s.red_bits = 5, s.green_bits = 6, s.blue_bits = 5;
        s.red_shift = 11, s.green_shift = 5, s.blue_shift = 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The size the part asks for: the one the header names when the show
    // reads a picture of that size, else the full screen (refused).
    Size asked = kShowSizes[0];
    bool matched = false;
    if (size >= 16) {
        int w = data[12] | data[13] << 8, h = data[14] | data[15] << 8;
        for (const Size& s : kShowSizes)
            if (s.width == w && s.height == h) {
                asked = s;
                matched = true;
            }
    }
    for (bool wide : {false, true}) {
        set_layout(wide);
        size_t bytes = matched ? size_t(asked.width) * size_t(asked.height) * (wide ? 4 : 2) : 1;
        void* picture = std::malloc(bytes);
        if (!picture)
            std::abort();
        decode_tga_picture(data, size, picture, asked.width, asked.height);
        std::free(picture);
    }
    set_layout(false);
    return 0;
}
