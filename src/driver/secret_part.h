// The secret part of hidden mode 2: stars fall over the built-in picture and
// light it, in silence, before the music starts.
#pragma once

#include <cstdint>

// Runs about five seconds and a 2.5-second fade; start_tick must be set.
void secret_part();

inline constexpr int kSecretStars = 5000;
inline constexpr uint32_t kSecretPartMs = 5000;
inline constexpr int kSecretFadeFrames = 50;

struct SecretStar {
    int32_t column, row, phase;  // column 240..619, row 0..79, phase 0..4999 ms
};

// The stars, taken from demo_rand: column, row, phase for each in turn.
void make_secret_stars(SecretStar* stars);
// Sets the effect pixel of every star at t milliseconds to white.
void draw_secret_stars(const SecretStar* stars, uint32_t t, uint32_t* effect);

// In place over a 640x480 picture of 0x00RRGGBB pixels: each pixel of rows
// 1..479 averaged with the pixel 1/32 farther from the bottom centre.
void zoom_smear(uint32_t* picture);
// A four-neighbour blur of rows 1..478 in place, one level darker per
// channel; rows 0 and 479 become black.
void blur_fade(uint32_t* picture);
// The picture (RGB565) lit by the effect's red channel, into output (0x00RRGGBB).
void light_secret_picture(const uint16_t* picture, const uint32_t* effect, uint32_t* output);

// One-pixel-at-a-time twins of the kernels above, the reference they are
// tested against.
void zoom_smear_plain(uint32_t* picture);
void blur_fade_plain(uint32_t* picture);
void light_secret_picture_plain(const uint16_t* picture, const uint32_t* effect, uint32_t* output);
