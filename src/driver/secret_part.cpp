// The secret part: white stars fall and sway over a hidden picture, leaving
// trails that stream up from the bottom centre and glow as they fade; only
// where their light falls does the picture show.
#include "driver/secret_part.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/tga.h"
#include "driver/frame_services.h"
#include "base/program_state.h"
#include "driver/random.h"
#include "driver/secret_picture.h"
#include "platform/input.h"
#include "platform/video.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr uint32_t kPixels = uint32_t(kW) * kH;

inline uint32_t average_pixels(uint32_t a, uint32_t b)
{
    return ((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu);
}

// Per channel: (a + b + c + d) / 4, then one level darker, stopping at 0.
inline uint32_t blur_pixel(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const uint32_t red_blue = (a & 0xFF00FFu) + (b & 0xFF00FFu) + (c & 0xFF00FFu) + (d & 0xFF00FFu);
    const uint32_t green = (a & 0xFF00u) + (b & 0xFF00u) + (c & 0xFF00u) + (d & 0xFF00u);
    const uint32_t v = ((red_blue >> 2) & 0xFF00FFu) | ((green >> 2) & 0xFF00u);
    // 0x80 in every channel that is not 0, moved down to 0x01.
    const uint32_t nonzero = (((v & 0x7F7F7Fu) + 0x7F7F7Fu) | v) & 0x808080u;
    return v - (nonzero >> 7);
}

uint8_t channel(uint32_t p, int k) { return uint8_t(p >> (8 * k)); }

uint32_t source_column(int x) { return uint32_t(x - ((x - 320) >> 5)); }
uint32_t source_row(int r) { return uint32_t((r - 1) - ((r - 1 - 480) >> 5)); }

}  // namespace

void make_secret_stars(SecretStar* stars)
{
    for (int i = 0; i < kSecretStars; ++i) {
        stars[i].column = demo_rand() % 380 + 240;
        stars[i].row = demo_rand() % 80;
        stars[i].phase = demo_rand() % 5000;
    }
}

void draw_secret_stars(const SecretStar* stars, uint32_t t, uint32_t* effect)
{
    for (int i = 0; i < kSecretStars; ++i) {
        const uint32_t u = uint32_t(stars[i].phase) + t;
        const int x = int(10.0f * std::sin(0.01f * float(u)) + float(stars[i].column));
        const int y = int(float(u % 5000) * 0.0002f * 380.0f + float(stars[i].row));
        if (x >= 0 && x < kW && y >= 0 && y < kH)  // always true for the stars made above
            effect[y * kW + x] = 0xFFFFFF;
    }
}

namespace {

// One row of the smear from a different source row; the columns come in
// blocks of 32 that all reach the same distance (10 - block) to the side.
void smear_row(uint32_t* __restrict row, const uint32_t* __restrict source)
{
    for (int block = 0; block < kW / 32; ++block) {
        const int shift = 10 - block;
        uint32_t* d = row + block * 32;
        const uint32_t* s = source + block * 32 + shift;
        for (int i = 0; i < 32; ++i)
            d[i] = average_pixels(s[i], d[i]);
    }
}

}  // namespace

void zoom_smear(uint32_t* picture)
{
    for (int r = 1; r < kH; ++r) {
        uint32_t* row = picture + r * kW;
        const uint32_t source = source_row(r);
        if (source != uint32_t(r)) {
            smear_row(row, picture + source * kW);
            continue;
        }
        // The lowest rows pull from themselves: left to right, so that the
        // right half reads pixels this pass has already rewritten.
        for (int x = 0; x < kW; ++x)
            row[x] = average_pixels(row[source_column(x)], row[x]);
    }
}

void zoom_smear_plain(uint32_t* picture)
{
    for (int r = 1; r < kH; ++r)
        for (int x = 0; x < kW; ++x) {
            const uint32_t s = picture[source_row(r) * kW + source_column(x)];
            uint32_t& d = picture[r * kW + x];
            uint32_t out = 0;
            for (int k = 0; k < 3; ++k)
                out |= uint32_t(channel(s, k) / 2 + channel(d, k) / 2) << (8 * k);
            d = out;
        }
}

namespace {

// One row of the blur. The row above (and the pixel before the row) already
// hold their new values; old is this row as it was, plus the pixel after it.
// The second pixel of each pair takes only old values and the row above, so
// all of them come first; the first pixel of each pair then takes the new
// second pixel of the pair before it as its left neighbour.
void blur_row(uint32_t* __restrict row, const uint32_t* __restrict old, const uint32_t* __restrict above,
              const uint32_t* __restrict below, uint32_t before, uint32_t up_left_first)
{
    row[1] = blur_pixel(up_left_first, below[1], old[0], old[2]);
    for (int x = 3; x < kW; x += 2)
        row[x] = blur_pixel(above[x - 2], below[x], old[x - 1], old[x + 1]);
    row[0] = blur_pixel(above[0], below[0], before, old[1]);
    for (int x = 2; x < kW; x += 2)
        row[x] = blur_pixel(above[x], below[x], row[x - 1], old[x + 1]);
}

}  // namespace

void blur_fade(uint32_t* picture)
{
    // Memory order: the row above is already blurred, and so is the pixel
    // left of each pair; the pair itself and everything after it are not.
    // The very first pair's up-and-left pixel would lie before the picture:
    // it is taken as black.
    static uint32_t old[kW + 1];
    for (int r = 1; r < kH - 1; ++r) {
        uint32_t* row = picture + r * kW;
        for (int x = 0; x <= kW; ++x)
            old[x] = row[x];  // the pixel after the row is the next row's first
        const uint32_t up_left_first = r == 1 ? 0u : row[-kW - 1];
        blur_row(row, old, row - kW, row + kW, row[-1], up_left_first);
    }
    for (int x = 0; x < kW; ++x) {
        picture[x] = 0;
        picture[(kH - 1) * kW + x] = 0;
    }
}

void blur_fade_plain(uint32_t* picture)
{
    for (uint32_t i = kW; i < uint32_t(kW) * (kH - 1); i += 2) {
        const uint32_t in0[4] = {picture[i - kW], picture[i + kW], picture[i - 1], picture[i + 1]};
        const uint32_t up_left = i == uint32_t(kW) ? 0u : picture[i - kW - 1];
        const uint32_t in1[4] = {up_left, picture[i + 1 + kW], picture[i], picture[i + 2]};
        uint32_t out0 = 0, out1 = 0;
        for (int k = 0; k < 3; ++k) {
            int a = (channel(in0[0], k) + channel(in0[1], k) + channel(in0[2], k) + channel(in0[3], k)) / 4;
            int b = (channel(in1[0], k) + channel(in1[1], k) + channel(in1[2], k) + channel(in1[3], k)) / 4;
            out0 |= uint32_t(a > 0 ? a - 1 : 0) << (8 * k);
            out1 |= uint32_t(b > 0 ? b - 1 : 0) << (8 * k);
        }
        picture[i] = out0;
        picture[i + 1] = out1;
    }
    for (int x = 0; x < kW; ++x) {
        picture[x] = 0;
        picture[(kH - 1) * kW + x] = 0;
    }
}

void light_secret_picture(const uint16_t* picture, const uint32_t* effect, uint32_t* output)
{
    for (uint32_t i = 0; i < kPixels; ++i) {
        const uint32_t v = (effect[i] >> 16) & 0xFF;
        const uint32_t p = picture[i];
        const uint32_t red = ((p & 0xF800u) * v) >> 16;
        const uint32_t green = (((p >> 3) & 0xFCu) * v) >> 8;
        const uint32_t blue = ((p & 0x1Fu) * v) >> 5;
        output[i] = red << 16 | green << 8 | blue;
    }
}

void light_secret_picture_plain(const uint16_t* picture, const uint32_t* effect, uint32_t* output)
{
    for (uint32_t i = 0; i < kPixels; ++i) {
        const uint32_t v = (effect[i] >> 16) & 0xFF;
        const uint32_t p = picture[i];
        // Each channel widened to 8 bits, scaled by v / 256, rounded down.
        const uint32_t red8 = ((p >> 11) & 31) * 8, green8 = ((p >> 5) & 63) * 4, blue8 = (p & 31) * 8;
        output[i] = (red8 * v / 256) << 16 | (green8 * v / 256) << 8 | (blue8 * v / 256);
    }
}

void secret_part()
{
    uint16_t* picture = static_cast<uint16_t*>(std::malloc(kFrameBytes));
    uint32_t* output = static_cast<uint32_t*>(std::malloc(kPixels * 4));
    // The effect picture; it starts black.
    uint32_t* effect = static_cast<uint32_t*>(std::calloc(kPixels, 4));
    SecretStar* stars = static_cast<SecretStar*>(std::malloc(kSecretStars * sizeof(SecretStar)));
    if (!picture || !output || !effect || !stars)
        fatal_error("Not enough memory");
    if (decode_tga_picture(secret_picture_file(), secret_picture_file_size(), picture, kW, kH) != 0)
        fatal_error("Can't load tga");
    make_secret_stars(stars);

    uint32_t caption_tick = tick_ms();
    int caption_frames = 0;
    for (;;) {
        zoom_smear(effect);
        blur_fade(effect);
        const uint32_t t = tick_ms() - start_tick;
        draw_secret_stars(stars, t, effect);
        light_secret_picture(picture, effect, output);
        if (hidden_mode_1) {
            if (int32_t(tick_ms() - caption_tick) > 1000) {
                char caption[64];
                std::snprintf(caption, sizeof caption, "Tarvok win32 :: %d fps", caption_frames);
                video_set_title(caption);
                caption_tick = tick_ms();
                caption_frames = 0;
            }
            ++caption_frames;
        }
        video_present(output);
        if (t >= kSecretPartMs)
            break;
    }
    for (int i = 0; i < kSecretFadeFrames; ++i) {
        blur_fade(output);
        video_present(output);
        sleep_ms(50);
    }
    // The pictures are kept to the end of the program, as the show always has.
    std::free(effect);
    std::free(stars);
}
