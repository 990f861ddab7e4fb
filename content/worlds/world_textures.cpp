/*
 * Paints the pictures of the hall and the cave, pixel by pixel, from colour ramps, simple geometry
 * and noise. Each painter makes its own canvas, builds its noise masks from fixed seeds, then
 * starts from a base colour and multiplies or adds one effect after another. Where a painter takes
 * a light value, it is baked into the colours. The painters share only small helpers and no state,
 * so they can be called in any order. Colours are floats and may pass full brightness along the
 * way.
 */
#include "worlds/world_textures.h"

#include <algorithm>
#include <cmath>

#include "imaging/filters.h"
#include "imaging/noise.h"
#include "random.h"

namespace {

// Eases from 0 at a to 1 at b, flat outside; halfway gives 0.5. The two limits must differ, as
// their difference is the divisor. Callers write 1 - smoothstep for a falling edge.
float smoothstep(float a, float b, float x)
{
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Noise that wraps at the picture's borders, so repeats on a wall or floor show no seam from it.
Mask tiled(int w, int h, uint64_t seed, int cells, int octaves, bool ridge = false, float gain = 0.5f)
{
    FbmParams p;
    p.octaves = octaves;
    p.gain = gain;
    return noise_field_tiled(w, h, make_noise_table(seed), cells, p, ridge);
}

// Distance in pixels to the nearest joint of a grid of blocks, with wrap.
float joint_distance(int x, int y, int w, int h, int rows, int cols, bool offset_rows)
{
    const float bh = float(h) / float(rows), bw = float(w) / float(cols);
    const int row = int(float(y) / bh);
    // Odd rows shift by half a block, as in brickwork. With 64-pixel blocks, x = 0 in row 1
    // becomes 32, the middle of a block.
    float fx = float(x) + ((offset_rows && (row & 1)) ? bw * 0.5f : 0.0f);
    fx = std::fmod(fx, bw);
    const float fy = std::fmod(float(y), bh);
    // The distance counts to whichever side of the block is nearer, so a joint is dark on both its
    // sides.
    const float dx = std::min(fx, bw - fx), dy = std::min(fy, bh - fy);
    return std::min(dx, dy);
}

// The dusk sky from its top (0) to the horizon (1).
Rgb gradient_sky(float v)
{
    // Neighbouring ramps share the colour where they meet, at 0.45 and 0.75, so no step shows. The
    // last one is complete at 0.95 and holds to the bottom.
    if (v < 0.45f)
        return mix(rgb_hex(0x1a2250), rgb_hex(0x6a4a7a), v / 0.45f);
    if (v < 0.75f)
        return mix(rgb_hex(0x6a4a7a), rgb_hex(0xe88a50), (v - 0.45f) / 0.3f);
    return mix(rgb_hex(0xe88a50), rgb_hex(0xffc070), std::min(1.0f, (v - 0.75f) / 0.2f));
}

// The light of a material: shadowed colour, lit colour, and how bright.
Rgb lit(Rgb shadow, Rgb light_colour, float light) { return mix(shadow, light_colour, light) * (0.25f + 0.95f * light); }

}  // namespace

Canvas paint_hall_floor(float light)
{
    const int w = 128, h = 128;
    Canvas c = make_canvas(w, h);
    const Mask veins = tiled(w, h, 1101, 4, 5, true);
    const Mask cloud = tiled(w, h, 1102, 3, 4);
    const Mask grain = tiled(w, h, 1103, 32, 2);
    // Light 0 gives the first colour at a quarter of its strength, light 1 the second at 1.2
    // times.
    const Rgb tone = lit(rgb_hex(0x1c2436), rgb_hex(0xd8b27a), light);
    const Rgb dark_tile = lit(rgb_hex(0x121826), rgb_hex(0x8a5a3a), light);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Two by two tiles, alternating pale and dark stone.
            const bool dark = ((x / 64) + (y / 64)) & 1;
            Rgb col = dark ? dark_tile : tone;
            col = col * (0.85f + 0.3f * cloud.at(x, y));
            // Only the strongest veins show: nothing changes up to 0.75, and from 0.95 on the
            // stone drops to 0.65 of its brightness.
            col = col * (1.0f - 0.35f * smoothstep(0.75f, 0.95f, veins.at(x, y)));
            col = col * (0.95f + 0.1f * grain.at(x, y));
            // Two rows and columns give 64-pixel blocks, the same size as the tiles above; the
            // joints must follow if the tiles change. They are darkest within half a pixel and
            // gone at 3.
            const float j = joint_distance(x, y, w, h, 2, 2, false);
            col = col * (0.45f + 0.55f * smoothstep(0.5f, 3.0f, j));
            // A polished sheen near the joints' middle stays faint.
            c.at(x, y) = col;
        }
    return c;
}

// Courses are 32 pixels high with blocks 64 wide, and this layout appears both in the block index
// and in the joint distance. The two have to agree, or the shades would change in the middle of a
// block.
Canvas paint_hall_wall(float light)
{
    const int w = 128, h = 128;
    Canvas c = make_canvas(w, h);
    const Mask stone = tiled(w, h, 1201, 6, 5);
    const Mask pits = tiled(w, h, 1202, 16, 3, true);
    Random r(1203);
    float block_shade[8][4];
    for (auto& row : block_shade)
        for (float& v : row)
            v = float(r.range(0.82, 1.08));
    const Rgb tone = lit(rgb_hex(0x1a2030), rgb_hex(0xc89a64), light);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int row = y / 32;
            // The wrap to 0 or 1 joins the halves of a block cut by the picture's edge: in row 1,
            // x = 10 and x = 100 both give 0, so the repeat shows one block in one shade.
            const int col_index = ((x + ((row & 1) ? 32 : 0)) / 64) & 1;
            // Even courses use shades 0 and 1 of their row, odd ones 2 and 3.
            Rgb col = tone * block_shade[row][col_index + 2 * (row & 1)];
            col = col * (0.8f + 0.35f * stone.at(x, y));
            col = col * (1.0f - 0.25f * smoothstep(0.8f, 0.97f, pits.at(x, y)));
            const float j = joint_distance(x, y, w, h, 4, 2, true);
            // Mortar sunk in shadow, the block edges worn and a little lit.
            col = col * (0.3f + 0.7f * smoothstep(0.6f, 2.5f, j)) * (1.0f + 0.12f * (1.0f - smoothstep(2.5f, 5.0f, j)));
            // Light from above: each course a little brighter at its top.
            const float fy = std::fmod(float(y), 32.0f) / 32.0f;
            // Goes from 1.05 at the top of a course to about 0.93 at its bottom.
            col = col * (1.05f - 0.12f * fy);
            c.at(x, y) = col;
        }
    return c;
}

Canvas paint_hall_column(float light)
{
    const int w = 32, h = 32;
    Canvas c = make_canvas(w, h);
    const Mask stone = tiled(w, h, 1301, 4, 5);
    const Rgb tone = lit(rgb_hex(0x1e2434), rgb_hex(0xe0be8a), light);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Eight flutes around: a rounded groove across each.
            const float f = std::fmod(float(x), 4.0f) / 4.0f;
            // Four pixels make one flute, with factors of about 0.55, 0.87, 1 and 0.87. As 32 is a
            // multiple of 4, the flutes carry on across the repeat.
            const float groove = 0.55f + 0.45f * std::sin(f * 3.14159265f);
            Rgb col = tone * groove * (0.85f + 0.3f * stone.at(x, y));
            c.at(x, y) = col;
        }
    return c;
}

// The rings depend on the distance from the centre alone, so the coffer is symmetric and its
// outermost rim meets the rim of the next repeat.
Canvas paint_hall_ceiling()
{
    const int w = 128, h = 128;
    Canvas c = make_canvas(w, h);
    const Mask stone = tiled(w, h, 1401, 8, 4);
    const Rgb base = rgb_hex(0x161a28), rim = rgb_hex(0x3a3448), gold = rgb_hex(0x8a6a30);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // One coffer per repeat: a sunken square, stepped rims, a gilt rose.
            const float dx = std::fabs(float(x) - 63.5f), dy = std::fabs(float(y) - 63.5f);
            // The larger of the two distances makes the rings square; the rose below uses the true
            // distance and comes out round.
            const float d = std::max(dx, dy);
            Rgb col = base;
            if (d > 56)
                col = rim * 1.1f;
            else if (d > 48)
                col = rim * (0.5f + 0.5f * (d - 48) / 8.0f);
            else if (d > 44)
                col = base * 0.6f;
            const float rr = std::sqrt(dx * dx + dy * dy);
            // Added, not mixed, so the gilding lies over the base colour: full within 6 pixels of
            // the centre, gone at 11.
            col = col + gold * (0.8f * (1.0f - smoothstep(6.0f, 11.0f, rr)));
            col = col * (0.8f + 0.4f * stone.at(x, y));
            c.at(x, y) = col;
        }
    return c;
}

Canvas paint_hall_trim(float light)
{
    const int w = 64, h = 64;
    Canvas c = make_canvas(w, h);
    const Mask stone = tiled(w, h, 1501, 4, 4);
    const Rgb tone = lit(rgb_hex(0x20263a), rgb_hex(0xf0cc90), light);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Mouldings across v, a row of egg-shaped bosses across u.
            const float v = float(y) / 64.0f;
            float band = 0.8f;
            if (v < 0.12f || v > 0.88f)
                band = 1.1f;
            else if (v < 0.2f || v > 0.8f)
                band = 0.45f;
            // ex repeats every 16 pixels and runs from -8 to 7, which sets four bosses side by
            // side; ey is the distance in pixels from the middle row.
            const float ex = std::fmod(float(x), 16.0f) - 8.0f, ey = (v - 0.5f) * 64.0f;
            // The root is 1 on an ellipse with half axes of 6 and 14 pixels, so the boss is full
            // inside 0.6 of that size and fades out at its rim.
            const float egg = 1.0f - smoothstep(0.6f, 1.0f, std::sqrt(ex * ex / 36.0f + ey * ey / 196.0f));
            // The middle zone replaces the flat value set above: 0.5 between the bosses, up to 1.2
            // on them.
            if (v >= 0.2f && v <= 0.8f)
                band = 0.5f + 0.7f * egg;
            c.at(x, y) = tone * band * (0.85f + 0.3f * stone.at(x, y));
        }
    return c;
}

Canvas paint_hall_window()
{
    const int w = 32, h = 64;
    Canvas c = make_canvas(w, h);
    const Mask glass = tiled(w, h, 1601, 4, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            // Leaded panes: a lattice of thin dark lines over bright glass,
            // hotter in the middle.
            const float cx = std::fabs(u - 0.5f) * 2.0f;
            // The share for glass noise is 0.2 and for the distance from the middle 0.8, so
            // together they stay within the ramp for noise from 0 to 1.
            Rgb col = mix(rgb_hex(0xfff4d0), rgb_hex(0xf0a040), cx * 0.8f + 0.2f * glass.at(x, y));
            col = col * (1.05f - 0.3f * v);
            // Lines at every 16th pixel make two by four panes. They sit only at the start of each
            // pane, so repeats side by side show a single line at the seam, not a double one.
            const bool lead = (x % 16 == 0) || (y % 16 == 0);
            if (lead)
                col = rgb_hex(0x302418);
            c.at(x, y) = col;
        }
    return c;
}

Canvas paint_gateway_light()
{
    const int w = 128, h = 128;
    Canvas c = make_canvas(w, h);
    const Mask haze = tiled(w, h, 1701, 3, 4);
    const Mask clouds = tiled(w, h, 1702, 4, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Mapped once over the opening: a dusk sky, deep blue above a gold
            // horizon, banks of lit cloud, and a low sun that the zoom blur
            // streams into the hall.
            const float v = (float(y) + 0.5f) / float(h);
            Rgb col = gradient_sky(v);
            // Clouds thin out from v = 0.55 and are gone at 0.8, which leaves the glowing horizon
            // clear.
            const float cl = smoothstep(0.55f, 0.8f, clouds.at(x, y)) * (1.0f - smoothstep(0.55f, 0.8f, v));
            col = mix(col, mix(rgb_hex(0xff9a58), rgb_hex(0x6a3a6a), v * 1.4f), 0.6f * cl);
            // The sun is centred on pixel (64, 84), and 64 pixels make one unit of r.
            const float dx = (float(x) - 64.0f) / 64.0f, dy = (float(y) - 84.0f) / 64.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The soft glow reaches 32 pixels out. The disc that follows is solid to about 5
            // pixels and gone at 9. Both come after the clouds, so no bank covers the sun.
            col = col + rgb_hex(0xffb870) * (0.45f * (1.0f - smoothstep(0.0f, 0.5f, r)));
            col = mix(col, rgb_hex(0xfffff0), 1.0f - smoothstep(0.08f, 0.14f, r));
            col = col * (0.94f + 0.08f * haze.at(x, y));
            c.at(x, y) = col;
        }
    return c;
}

// The seed shifts all four noise fields together, so rocks with different seeds differ in shape
// and not only in tint.
Canvas paint_cave_rock(float light, int seed)
{
    const int w = 128, h = 128;
    Canvas c = make_canvas(w, h);
    // Features a few texels across: the texture is spread over 640 units.
    const Mask body = tiled(w, h, 2101 + uint64_t(seed), 8, 5, false, 0.6f);
    const Mask cracks = tiled(w, h, 2201 + uint64_t(seed), 10, 3, true);
    const Mask strata = tiled(w, h, 2301 + uint64_t(seed), 4, 3);
    const Mask flecks = tiled(w, h, 2401 + uint64_t(seed), 32, 2);
    const Rgb shadow = rgb_hex(0x0a0c14), stone = rgb_hex(0x8a7c86), cool = rgb_hex(0x4a6890), ochre = rgb_hex(0x9a7450);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Layered stone: bands that wander, lumps, dark fissures with a
            // lit lip, and a few mineral flecks.
            const float band = 0.5f + 0.5f * std::sin((float(y) / 128.0f * 6.2831853f) * 6.0f + strata.at(x, y) * 7.0f);
            Rgb col = mix(mix(stone, cool, 0.6f * band), ochre, 0.35f * smoothstep(0.55f, 0.8f, strata.at(x, y)));
            const float lump = body.at(x, y);
            col = col * (0.45f + 1.0f * lump);
            const float k = cracks.at(x, y);
            // The crack noise is used twice. Between 0.6 and 0.78 it brightens the stone up to
            // 1.25 times as the lip, which fades out by 0.86, while from 0.8 to 0.95 the fissure
            // darkens to 0.15.
            col = col * (1.0f - 0.85f * smoothstep(0.8f, 0.95f, k)) * (1.0f + 0.25f * smoothstep(0.6f, 0.78f, k) * (1.0f - smoothstep(0.8f, 0.86f, k)));
            col = col + rgb_hex(0xc0d0ff) * (0.25f * smoothstep(0.86f, 0.95f, flecks.at(x, y)));
            // Light acts twice, on the share of the stone's own colour and on the brightness: at 0
            // a fifth of the colour shows at 0.3 strength, at 1 all of it at 1.15.
            c.at(x, y) = mix(shadow, col, 0.2f + 0.8f * light) * (0.3f + 0.85f * light);
        }
    return c;
}

// Tints the finished rock, so the light has already been applied; the factor of 1.25 makes up for
// part of what the tint takes away.
Canvas paint_cave_rock_warm(float light)
{
    Canvas c = paint_cave_rock(light, 7);
    const Rgb warm = rgb_hex(0xffc880);
    for (Rgb& p : c.pixels)
        p = p * warm * 1.25f;
    return c;
}

Canvas paint_cave_rock_cold(float light)
{
    Canvas c = paint_cave_rock(light, 11);
    // Factors for red, green and blue: red loses a fifth, blue gains 15 percent.
    const Rgb cold = {0.8f, 0.94f, 1.15f};
    for (Rgb& p : c.pixels)
        p = p * cold;
    return c;
}

Canvas paint_cave_crystal()
{
    const int w = 64, h = 64;
    Canvas c = make_canvas(w, h);
    const Mask sparkle = tiled(w, h, 2401, 8, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Glowing from within: bright along the long axis, facet lines.
            const float u = float(x) / 64.0f, v = float(y) / 64.0f;
            // One full cosine across the width: 1 in the middle, 0 at both sides, so neighbouring
            // repeats meet in the dark colour.
            const float core = 0.5f + 0.5f * std::cos((u - 0.5f) * 6.2831853f);
            Rgb col = mix(rgb_hex(0x203070), rgb_hex(0x60e0ff), core);
            col = col + rgb_hex(0xc0a0ff) * (0.35f * (1.0f - v));
            // Runs from 0 midway between two lines to 0.5 on a line. At u = 0.25, v = 0 the sum is
            // exactly 1, so the pixel lies on a line and is brightened to 1.2. The v term makes
            // the lines lean.
            const float facet = std::fabs(std::fmod(u * 4.0f + v * 1.5f, 1.0f) - 0.5f);
            col = col * (0.8f + 0.4f * smoothstep(0.35f, 0.5f, facet));
            col = col + rgb_hex(0xffffff) * (0.6f * smoothstep(0.85f, 0.98f, sparkle.at(x, y)));
            c.at(x, y) = col;
        }
    return c;
}

Canvas paint_cave_water()
{
    const int w = 128, h = 128;
    Canvas c = make_canvas(w, h);
    const Mask ripple = tiled(w, h, 2501, 10, 3, true);
    const Mask depth = tiled(w, h, 2502, 2, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb col = mix(rgb_hex(0x06283a), rgb_hex(0x1a6a80), depth.at(x, y));
            // Light on the ripples' crests, from the crack above.
            const float r = ripple.at(x, y);
            // Two thresholds on the same ripple: a broad blue-green sheen from 0.6 up, and a warm
            // glint from 0.88 that only the sharpest crests reach.
            col = col + rgb_hex(0x70d8e8) * (0.35f * smoothstep(0.6f, 0.85f, r)) + rgb_hex(0xfff0d0) * (0.6f * smoothstep(0.88f, 0.98f, r));
            c.at(x, y) = col;
        }
    return c;
}

Canvas paint_cave_crack()
{
    const int w = 64, h = 64;
    Canvas c = make_canvas(w, h);
    const Mask edge = tiled(w, h, 2601, 4, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A bright slit of daylight along u, ragged rims of lit rock.
            const float v = (float(y) + 0.5f) / 64.0f;
            // Reads row 0 for every y, so the middle of the slit depends on x alone and wanders
            // along the picture without breaking up.
            const float centre = 0.5f + 0.18f * (edge.at(x, 0) - 0.5f);
            // Here the noise of the pixel itself roughens the rim. The distance may fall a little
            // below 0 near the middle; smoothstep clamps that to pure white.
            const float d = std::fabs(v - centre) + 0.08f * (edge.at(x, y) - 0.5f);
            Rgb rock = rgb_hex(0xb08850) * (0.6f + 0.6f * edge.at(x, y));
            Rgb col = mix(rgb_hex(0xffffff), rock, smoothstep(0.06f, 0.22f, d));
            c.at(x, y) = col;
        }
    return c;
}

// Plain haze between a warm and a cool white, with no shapes that would give the repeat away.
Canvas paint_cave_daylight()
{
    const int w = 64, h = 64;
    Canvas c = make_canvas(w, h);
    const Mask haze = tiled(w, h, 2701, 3, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.at(x, y) = mix(rgb_hex(0xfff6e0), rgb_hex(0xd8e8ff), haze.at(x, y)) * 1.05f;
    return c;
}
