/*
 * Turns a brightness curve and a texture into the vase's lookup data and runs its colour fade. The
 * curve must be built first, since the environment map and the tint palettes both read it; the
 * bump map needs only the texture. The fade keeps its exact colours in the caller's PaletteFade: a
 * start sets the deltas, and steps add them until the step count returns to 0.
 */
#include "objects/bump3d_maps.h"

#include <cmath>
#include <cstring>

#include "data/tga.h"
#include "engine3d/math3d.h"

uint16_t halving_mask(int pixel_format)
{
    return pixel_format == 15 ? 0xFBDF : 0xF7DF;
}

void make_intensity_table(uint8_t table[256])
{
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; ++i) {
        // The angle falls from 90 degrees to 0, so s climbs from 0 to 1. At i = 255 the sum is
        // 1.2, giving 306, which the cap brings to 255.
        const double s = std::cos(pi / 2.0 - i * pi / 510.0);
        const double s15 = std::pow(double(float(s)), 15.0);
        const double f = std::trunc(255.0 * (0.4 * s + 0.7 * s15 + 0.1));
        table[i] = uint8_t(f > 255.0 ? 255.0 : f);
    }
}

void make_environment_map(const uint8_t table[256], uint8_t* map)
{
    for (int j = 0; j < 256; ++j) {
        for (int k = 0; k < 256; ++k) {
            const double distance = std::sqrt(double((j - 128) * (j - 128) + (k - 128) * (k - 128)));
            int t = int(distance * 255.0 * 0.005524862);
            // A corner is 181.02 from the centre, so t = 255 picks table[0], the dimmest entry;
            // the centre picks table[255].
            if (t > 255)
                t = 255;
            map[j * 256 + k] = table[255 - t];
        }
    }
}

void make_tint_palettes(const uint8_t table[256], uint32_t palettes[kTintCount][256])
{
    static const float kTints[kTintCount][3] = {
        // red, green, blue
        {1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, 0.1f, 0.2f},
    };
    for (int k = 0; k < kTintCount; ++k) {
        for (int i = 0; i < 256; ++i) {
            const float f = float(table[i]);
            const uint8_t bytes[4] = {0, uint8_t(truncate_to_int(kTints[k][2] * f)),
                                      uint8_t(truncate_to_int(kTints[k][1] * f)),
                                      uint8_t(truncate_to_int(kTints[k][0] * f))};
            std::memcpy(&palettes[k][i], bytes, 4);
        }
    }
}

void filter_palette(uint32_t* palette, uint16_t mask)
{
    const uint32_t both = uint32_t(mask) | (uint32_t(mask) << 16);
    for (int i = 0; i < 256; ++i)
        palette[i] &= both;
}

void filter_texture(uint16_t* texture, uint16_t mask)
{
    for (int i = 0; i < 65536; ++i)
        texture[i] &= mask;
}

namespace {

// Length of the colour vector, with 5-bit channels doubled to the range of 6-bit green. RGB565
// white is (62, 63, 62), giving 107.
int brightness(uint16_t p, int pixel_format)
{
    int red, green, blue;
    if (pixel_format == 15) {
        red = ((p >> 10) & 31) * 2;
        green = ((p >> 5) & 31) * 2;
        blue = (p & 31) * 2;
    } else {
        red = ((p >> 11) & 31) * 2;
        green = (p >> 5) & 63;
        blue = (p & 31) * 2;
    }
    return int(std::sqrt(double(red * red + green * green + blue * blue)));
}

int8_t clamp_offset(int v)
{
    return int8_t(v < -64 ? -64 : v > 64 ? 64 : v);
}

}  // namespace

void make_bump_map(const uint16_t* texture, int pixel_format, int8_t* bump)
{
    const auto br = [&](int x, int y) { return brightness(texture[(y & 255) * 256 + (x & 255)], pixel_format); };
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            bump[2 * (y * 256 + x)] = clamp_offset(4 * (br(x - 1, y) - br(x + 1, y)));
            bump[2 * (y * 256 + x) + 1] = clamp_offset(4 * (br(x, y - 1) - br(x, y + 1)));
        }
    }
}

void start_palette_fade(PaletteFade& fade, const uint32_t target[256])
{
    for (int i = 0; i < 256; ++i) {
        uint8_t bytes[4];
        std::memcpy(bytes, &target[i], 4);
        // Measured from the current colour, not the last target, so a remainder dropped by this
        // division does not build up over later fades.
        for (int c = 0; c < 3; ++c)
            fade.delta[i][c] = (int32_t(bytes[1 + c]) * 65536 - fade.current[i][c]) / kFadeSteps;
    }
}

void step_palette_fade(PaletteFade& fade, float frames_due, uint32_t* palette, uint16_t mask)
{
    int64_t n = truncate_to_int(frames_due);
    if (n < 0)
        n = 0;
    const int64_t before = fade.steps;
    int64_t after = before + n;
    // With 18 steps done and 5 due, only 2 are applied and the count returns to 0. Landing exactly
    // on 20 keeps the count there until the next due step resets it without moving the colours.
    if (after > kFadeSteps) {
        n = kFadeSteps - before;
        after = 0;
    }
    fade.steps = int32_t(after);
    for (int i = 0; i < 256; ++i) {
        uint8_t bytes[4];
        std::memcpy(bytes, &palette[i], 4);
        for (int c = 0; c < 3; ++c) {
            fade.current[i][c] += int32_t(n) * fade.delta[i][c];
            bytes[1 + c] = uint8_t(fade.current[i][c] >> 16);
        }
        std::memcpy(&palette[i], bytes, 4);
    }
    // Conversion overwrites the colour bytes with pixels, which is why the fade continues from
    // fade.current and not from the palette. The mask fits the pixel layout, so it comes second.
    convert_pal(palette);
    filter_palette(palette, mask);
}
