// The finale's blanket texture and its three overlay pages.
#include "art/finale_pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/tga_write.h"
#include "imaging/export.h"
#include "imaging/filters.h"
#include "imaging/glow.h"
#include "imaging/noise.h"
#include "imaging/relief.h"
#include "imaging/shapes.h"
#include "imaging/text.h"

namespace {

// Paints a 256x256 woven blanket and lays out three pages of centred text, returning the files as
// bytes. The blanket is built up on one canvas, each layer painted over the one before, with a
// brightness cap once the last is down. The pages share one routine that takes a table of text
// lines, gathers their coverage per ink, and turns each pixel into an index in a palette it builds
// itself. No state is kept between calls, so the pictures can be made in any order.
constexpr int kSide = 256;
constexpr float kPi = 3.14159265f;

// Eases from 0 at a to 1 at b and stays flat outside them; a and b must differ, since their
// difference is the divisor. With a = 0.6 and b = 0.9, x = 0.75 gives t = 0.5 and a result of 0.5.
float smoothstep(float a, float b, float x)
{
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - a) / (b - a)));
    return t * t * (3.0f - 2.0f * t);
}

// ---- The blanket

// Brightness of the weave at a pixel: threads eight pixels wide, warp and
// weft crossing over and under in a twill, each thread rounded across.
float weave(int x, int y)
{
    const int cell = 8;
    const int cx = x / cell, cy = y / cell;
    // In the top row of cells, 0 and 1 show the warp and 2 and 3 the weft; the next row down
    // starts one step further on, which slants the ribs. The pattern repeats every 32 pixels, a
    // divisor of 256, so it meets itself at the texture's edges.
    const bool warp_on_top = ((cx + cy) % 4) < 2;  // 2/2 twill: diagonal ribs
    const float fx = (float(x % cell) + 0.5f) / float(cell), fy = (float(y % cell) + 0.5f) / float(cell);
    const float across = warp_on_top ? fx : fy;
    const float along = warp_on_top ? fy : fx;
    const float round_profile = std::sin(across * kPi);
    // Samples sit at pixel centres, so the sines run from about 0.2 to 0.98 and the result from
    // about 0.77 to 0.99. As a factor it darkens the grooves between threads and never brightens a
    // colour.
    return 0.72f + 0.2f * round_profile + 0.08f * std::sin(along * kPi);
}

Path emblem_star(Point centre, float size)
{
    return star_path(centre, size, size * 0.42f, 8, kPi / 8.0f);
}

}  // namespace

Canvas paint_manta()
{
    Canvas c = make_canvas(kSide, kSide);
    const NoiseTable sheen_table = make_noise_table(701);
    const Mask sheen = noise_field_tiled(kSide, kSide, sheen_table, 3, FbmParams{4, 2.0f, 0.5f, NoiseKind::gradient});
    const Rgb teal = rgb_hex(0x1a8aa0), indigo = rgb_hex(0x3a34a0), violet = rgb_hex(0x8a40a8);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Silk sheen: broad diagonal bands of colour shift, with noise.
            const float band = 0.5f + 0.5f * std::sin((float(x) + float(y)) * 0.035f + 3.0f * sheen.at(x, y));
            Rgb base = mix(indigo, teal, band);
            base = mix(base, violet, smoothstep(0.6f, 0.9f, sheen.at(x, y)) * 0.6f);
            // The weave counts twice: once as a plain factor and once inside the bracket, scaled
            // by band. Threads therefore stand out more in the bright bands, where the factor can
            // pass 1, than where band is 0 and it is just 0.75 times the weave.
            c.at(x, y) = base * (0.75f + 0.5f * band * weave(x, y) * 0.9f) * weave(x, y);
        }

    // A golden border with a row of diamonds, woven like the rest.
    const Rgb gold = rgb_hex(0xc89a38), gold_light = rgb_hex(0xe0c880);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Distance to the nearest side, 0 on the outermost pixels. It sorts pixels into nested
            // frames: 0 to 2 solid gold, 6 to 17 diamonds, 20 and 21 a fainter line. Everywhere
            // else border stays 0 and the silk shows.
            const int edge = std::min(std::min(x, y), std::min(kSide - 1 - x, kSide - 1 - y));
            float border = 0;
            if (edge < 3)
                border = 1;
            else if (edge >= 6 && edge < 18) {
                // Diamonds along the band.
                const float along = float(edge == std::min(x, kSide - 1 - x) ? y : x);
                const float phase = std::fabs(std::fmod(along, 24.0f) - 12.0f);  // 0..12
                const float depth = std::fabs(float(edge) - 11.5f);               // 0..6
                // The sum grows with distance from a diamond's centre. At edge 11 depth is 0.5, so
                // only phase 12 fails and one pixel in 24 parts the neighbours; at edge 6 depth is
                // 5.5, so only phase below 2 passes, a tip three pixels wide.
                border = (phase * 0.5f + depth) < 6.5f ? 1.0f : 0.0f;
            } else if (edge == 20 || edge == 21)
                border = 0.8f;
            if (border > 0) {
                const Rgb g = mix(gold, gold_light, 0.5f + 0.5f * std::sin(float(x + 2 * y) * 0.21f));
                // The gold is multiplied by the same weave as the silk, so the threads run on
                // unbroken across the border.
                c.at(x, y) = mix(c.at(x, y), g * weave(x, y), border);
            }
        }

    // The emblem: an eight-pointed star in a ring, over a dark medallion.
    const Point mid{128.0f, 128.0f};
    const Mask medallion = circle_mask(kSide, kSide, mid, 62.0f);
    paint_mask(c, medallion, rgb_hex(0x0a0c2a), 0.75f);
    // Cutting the smaller disc out of the larger leaves a band 5 pixels wide, inside the
    // medallion's 62 and clear of the star's size of 46.
    Mask ring = mask_subtract(circle_mask(kSide, kSide, mid, 58.0f), circle_mask(kSide, kSide, mid, 53.0f));
    paint_mask(c, ring, gold_light, 0.9f);
    const Mask star = rasterize(emblem_star(mid, 46.0f), kSide, kSide);
    // The star's flat mask becomes a bevelled height, then normals, then a light value per pixel,
    // which picks a shade between dark bronze and pale gold.
    const NormalField n = height_normals(bevel_height(star, 6.0f), 6.0f);
    const Mask lit = emboss(n, {-0.5f, -0.7f, 0.6f});
    Canvas metal = make_canvas(kSide, kSide);
    for (size_t i = 0; i < metal.pixels.size(); ++i)
        metal.pixels[i] = mix(rgb_hex(0x5a3c12), rgb_hex(0xd0b070), lit.values[i]);
    // The metal fills its whole canvas; the star mask confines it to the emblem.
    paint_canvas(c, metal, &star);
    const Mask letters = text_mask_centred(kSide, kSide, "DejaVuSans-Bold.ttf", "TARVOK", 15.0f, 128.0f, 134.0f, 2.0f);
    const Mask letter_rim = dilate_mask(letters, 1.5f);
    // The rim contains the letters' own area, so it has to go down first or it would cover them.
    paint_mask(c, letter_rim, rgb_hex(0x140c04), 0.9f);
    paint_mask(c, letters, rgb_hex(0xa8c8d0));

    // At most three quarters: the overlay's letters add up with the blanket.
    for (Rgb& p : c.pixels) {
        // Each channel is capped by itself: one at 0.9 drops to 0.75 while a lower one keeps its
        // value. Anything painted after this loop would escape the cap.
        p.r = std::fmin(p.r, 0.75f);
        p.g = std::fmin(p.g, 0.75f);
        p.b = std::fmin(p.b, 0.75f);
    }
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> make_manta_tga() { return canvas_to_tga_mapped(paint_manta(), Dither::none); }

// ---- The overlay pages

namespace {

// One centred line of a page; size and baseline are in pixels, the baseline measured down from the
// top.
struct PageLine {
    const char* text;
    const char* font;
    float size;
    float baseline;
    // Must be 0 to 2, as it indexes both the ink masks and kInk without a check.
    int colour;  // 0 heading, 1 body, 2 names
    float tracking;
};

// The page's colours: bright enough to read, yet with the blanket's single
// layer under them no channel's sum reaches the bit the overlay blend drops
// (where it does, a letter wraps round to dark).
const Rgb kInk[3] = {rgb_hex(0xa08438), rgb_hex(0x8896a0), rgb_hex(0xa0a0a0)};
const Rgb kRim = rgb_hex(0x04060c);
// Three inks of 24 steps, plus the transparent entry and the rim, use palette entries 0 to 73.
// Indices are single bytes, so 84 steps would be the most that fit.
constexpr int kLevels = 24;  // anti-aliasing steps per ink

std::vector<uint8_t> page_tga(const std::vector<PageLine>& lines)
{
    // Coverage of each ink, and the rim around all of them.
    Mask ink[3] = {make_mask(kSide, kSide), make_mask(kSide, kSide), make_mask(kSide, kSide)};
    for (const PageLine& l : lines) {
        const Mask m = text_mask_centred(kSide, kSide, l.font, l.text, l.size, 128.0f, l.baseline, l.tracking);
        // Taking the maximum keeps coverage from adding up where lines of the same ink touch.
        ink[l.colour] = mask_max(ink[l.colour], m);
    }
    const Mask all = mask_max(mask_max(ink[0], ink[1]), ink[2]);
    // Grown from all inks together, so one line's rim cannot cover another line's letters.
    const Mask rim = dilate_mask(all, 2.6f);

    // Palette: 0 transparent, 1 the rim, then kLevels steps from rim to each ink.
    std::vector<uint8_t> palette(256 * 3, 0);
    // Rounds to the nearest byte and caps only the top; channels must not be negative.
    auto set = [&](int index, Rgb c) {
        palette[size_t(index) * 3 + 0] = uint8_t(std::lround(std::fmin(1.0f, c.r) * 255.0f));
        palette[size_t(index) * 3 + 1] = uint8_t(std::lround(std::fmin(1.0f, c.g) * 255.0f));
        palette[size_t(index) * 3 + 2] = uint8_t(std::lround(std::fmin(1.0f, c.b) * 255.0f));
    };
    set(1, kRim);
    for (int k = 0; k < 3; ++k)
        for (int level = 1; level <= kLevels; ++level)
            set(1 + k * kLevels + level, mix(kRim, kInk[k], float(level) / float(kLevels)));

    // Index 0 is transparent, so pixels skipped below need no write.
    std::vector<uint8_t> indices(size_t(kSide) * kSide, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const size_t i = size_t(y) * kSide + size_t(x);
            // The rim gets no blended steps: a pixel is either inside it or fully transparent.
            if (rim.values[i] < 0.5f)
                continue;
            // The ink with the greatest coverage wins, and the strict comparison gives ties to the
            // lower number. The palette holds no blends between two inks.
            int best = 0;
            float cover = 0;
            for (int k = 0; k < 3; ++k)
                if (ink[k].values[i] > cover) {
                    cover = ink[k].values[i];
                    best = k;
                }
            const int level = int(std::lround(cover * float(kLevels)));
            // For body ink at half coverage, level is 12 and the index 1 + 24 + 12 = 37. Level 0
            // needs its own case: for names the formula would give 49, which is the body ink at
            // full strength.
            indices[i] = uint8_t(level == 0 ? 1 : 1 + best * kLevels + level);
        }
    return tga_write_mapped(indices.data(), kSide, kSide, palette.data(), 256, 24, true);
}

constexpr const char* kSerif = "DejaVuSerif.ttf";
constexpr const char* kSerifBold = "DejaVuSerif-Bold.ttf";
constexpr const char* kSans = "DejaVuSans.ttf";
constexpr const char* kSansBold = "DejaVuSans-Bold.ttf";

}  // namespace

// Each small label in body ink sits 18 pixels above its bold line, and the label pairs repeat
// every 46 pixels.
std::vector<uint8_t> make_credit_tga()
{
    return page_tga({
        {"TARVOK", kSerifBold, 30.0f, 44.0f, 0, 6.0f},
        {"the Linux port", kSerif, 14.0f, 64.0f, 1, 1.0f},
        {"code", kSans, 11.0f, 98.0f, 1, 3.0f},
        {"The Tarvok Linux Port Team", kSansBold, 14.0f, 116.0f, 2, 0.0f},
        {"music", kSans, 11.0f, 144.0f, 1, 3.0f},
        {"composed note by note in code", kSansBold, 13.0f, 162.0f, 2, 0.0f},
        {"art", kSans, 11.0f, 190.0f, 1, 3.0f},
        {"every picture painted by code", kSansBold, 13.0f, 208.0f, 2, 0.0f},
        {"all of it made in this project", kSerif, 11.5f, 236.0f, 1, 0.5f},
    });
}

// The groups greeted are made up for this show.
std::vector<uint8_t> make_greet1_tga()
{
    // Names step down by 24 pixels from baseline 70; the eighth, at 238, leaves no room for a
    // ninth on a 256-pixel page.
    return page_tga({
        {"greetings to", kSerifBold, 20.0f, 36.0f, 0, 2.0f},
        {"Lumen Forge", kSansBold, 15.0f, 70.0f, 2, 0.5f},
        {"Quartz Owls", kSansBold, 15.0f, 94.0f, 2, 0.5f},
        {"Nimbus Cartel", kSansBold, 15.0f, 118.0f, 2, 0.5f},
        {"Pixel Monks", kSansBold, 15.0f, 142.0f, 2, 0.5f},
        {"Velvet Raster", kSansBold, 15.0f, 166.0f, 2, 0.5f},
        {"Cobalt Hymn", kSansBold, 15.0f, 190.0f, 2, 0.5f},
        {"Tidal Vector", kSansBold, 15.0f, 214.0f, 2, 0.5f},
        {"Saffron Loop", kSansBold, 15.0f, 238.0f, 2, 0.5f},
    });
}

std::vector<uint8_t> make_greet2_tga()
{
    // Keeps the other greeting page's heading position and name spacing, but stops after six names
    // to make room for the two closing lines.
    return page_tga({
        {"and to", kSerifBold, 20.0f, 36.0f, 0, 2.0f},
        {"Iron Lantern", kSansBold, 15.0f, 70.0f, 2, 0.5f},
        {"Marble Foundry", kSansBold, 15.0f, 94.0f, 2, 0.5f},
        {"Polar Choir", kSansBold, 15.0f, 118.0f, 2, 0.5f},
        {"Glass Orchard", kSansBold, 15.0f, 142.0f, 2, 0.5f},
        {"Hollow Comet", kSansBold, 15.0f, 166.0f, 2, 0.5f},
        {"Ember Syntax", kSansBold, 15.0f, 190.0f, 2, 0.5f},
        {"thanks for watching", kSerif, 13.0f, 222.0f, 0, 1.0f},
        {"see you in the next one", kSerif, 11.0f, 240.0f, 1, 0.5f},
    });
}
