// The vase part's maps and colours: the intensity curve, the environment map,
// the five tints and their fade, the bump map derived from the texture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/triangle_fill.h"

// The part's buffer: the four maps of fill_bump_triangle, then a work picture
// of frame size, then 65536 spare bytes.
inline constexpr size_t kBumpWorkPictureOffset = kBumpMapsBytes;
inline constexpr size_t kBumpBufferFixedBytes = 394240;  // everything but the work picture

inline constexpr int kTintCount = 5;
inline constexpr int kFadeSteps = 20;

// 0xF7DF for RGB565, 0xFBDF for RGB555: clears the lowest bit of red and
// green so that the sum of two masked pixels halves without carries.
uint16_t halving_mask(int pixel_format);

// f[i]: 25 at 0 rising to 255, a soft body with a sharp highlight.
void make_intensity_table(uint8_t table[256]);
// 256x256, row j column k: f[255 - t], t the distance from the centre scaled
// so that the corners reach 255.
void make_environment_map(const uint8_t table[256], uint8_t* map);
// Five tints of 256 entries, each 4 bytes (unused, blue, green, red) as
// convert_pal reads them: white, cyan, magenta, yellow, red.
void make_tint_palettes(const uint8_t table[256], uint32_t palettes[kTintCount][256]);
// AND of both 16-bit halves of every entry with the mask.
void filter_palette(uint32_t* palette, uint16_t mask);
// AND of every texel with the mask.
void filter_texture(uint16_t* texture, uint16_t mask);
// The bump pairs (horizontal, vertical) from the brightness differences of
// each texel's neighbours (wrapping), 4 x the difference clamped to -64..64.
// pixel_format 16 (RGB565) or 15 (RGB555).
void make_bump_map(const uint16_t* texture, int pixel_format, int8_t* bump);

// The palette fade: current colours and per-step deltas in signed 16.16.
struct PaletteFade {
    int32_t current[256][3];  // blue, green, red
    int32_t delta[256][3];
    int32_t steps;            // 0: a new fade starts on the next frame
};

void start_palette_fade(PaletteFade& fade, const uint32_t target[256]);
// Moves the fade by trunc(frames_due) steps (the last step lands on the
// target), writes the colours into palette and converts and masks it.
void step_palette_fade(PaletteFade& fade, float frames_due, uint32_t* palette, uint16_t mask);
