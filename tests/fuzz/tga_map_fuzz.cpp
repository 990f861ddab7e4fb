// Fuzz target: read_tga_map's decoder on one file, followed by convert_pal in
// the two layouts the show converts palettes in (RGB565, and the 32-bit one
// of the finale's overlays).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/tga.h"
#include "base/program_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Separate blocks of exactly the sizes the parts allocate.
    auto* pixels = static_cast<uint8_t*>(std::malloc(256 * 256));
    auto* palette = static_cast<uint32_t*>(std::malloc(256 * 4));
    if (!pixels || !palette)
        std::abort();
    if (decode_tga_map(data, size, pixels, palette) == 0) {
        uint32_t narrow[256];
        std::memcpy(narrow, palette, sizeof narrow);
        ScreenParams& s = screen_params;
        const ScreenParams standard = s;
        s.pixel_bits = 32;
        s.red_bits = s.green_bits = s.blue_bits = 8;
        s.red_shift = 24, s.green_shift = 16, s.blue_shift = 8;
        convert_pal(palette);
        s = standard;
        convert_pal(narrow);
    }
    std::free(pixels);
    std::free(palette);
    return 0;
}
