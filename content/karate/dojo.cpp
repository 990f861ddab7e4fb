// The dojo: a floor of sixty tatami mats (six by ten, each 180 x 90) with
// black cloth borders, dark cedar posts every 180 units along the walls, a
// beam (kamoi) at door height with white plaster above it, rice-paper screens
// (shoji) glowing with the daylight behind them on the bright side (+z), a
// plank wall with a scroll in its alcove opposite, and a ceiling of boards
// carried by beams. The engine has no lights, so the light is painted in: the
// mats, posts and boards come in levels that brighten towards the screens.
#include <cmath>
#include <stdexcept>
#include <string>

#include "formats/wrl.h"
#include "imaging/noise.h"
#include "karate/karate.h"
#include "random.h"
#include "worlds/scene_build.h"

namespace {

enum Tex {
    kMatDark, kMatMid, kMatLit,
    kPostDark, kPostLit,
    kPlasterDark, kPlasterLit,
    kShoji, kShojiDim,
    kPlanks,
    kCeiling,
    kScroll,
    kBeam,
};

constexpr double kX = kDojoHalfX, kZ = kDojoHalfZ, kH = kDojoHeight;
constexpr double kKamoi = 190;  // top of the screens and the beam under the plaster
constexpr double kBay = 180;
constexpr double kPost = 8;  // half width of a post

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// How much of the screens' light reaches a point on the floor.
double light_at(double x, double z) { return clamp01(0.25 + 0.55 * (z + kZ) / (2 * kZ) + 0.1 * (std::fabs(x) / kX)); }
int level3(double l, int dark) { return dark + (l < 0.45 ? 0 : l < 0.7 ? 1 : 2); }

// ---- Pictures.

Rgb shade(Rgb c, double s) { return {float(c.r * s), float(c.g * s), float(c.b * s)}; }

// One mat: woven rush in fine rows along its length, two black borders on
// its long sides. 128 x 64, the long side across.
Canvas paint_mat(float light)
{
    Canvas c = make_canvas(128, 64);
    const NoiseTable n = make_noise_table(0x7A7);
    FbmParams p;
    p.octaves = 3;
    const Rgb rush = rgb_hex(0xB8B070), border = rgb_hex(0x2A3024), edge = rgb_hex(0x6A6448);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const double weave = 0.88 + 0.12 * std::sin(y * 2.6) + 0.05 * std::sin(x * 0.35 + y);
            const double grain = 0.06 * fbm_tiled(n, x / 16.0f, y / 16.0f, 8, 4, p);
            Rgb v = shade(rush, (weave + grain) * (0.95 - 0.25 * std::fabs(x - 64) / 64.0 * 0.3));
            if (y < 4 || y >= 60)
                v = shade(border, 1.0 + 0.25 * std::sin(x * 0.9));
            if (y == 4 || y == 59)
                v = edge;
            if (x == 0 || x == 127)
                v = shade(v, 0.7);
            c.at(x, y) = shade(v, 0.45 + 0.6 * light);
        }
    return c;
}

// Cedar: dark, straight grain. 32 x 128, grain along the height.
Canvas paint_wood(float light, Rgb base, int seed)
{
    Canvas c = make_canvas(32, 128);
    const NoiseTable n = make_noise_table(uint64_t(seed));
    FbmParams p;
    p.octaves = 4;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 32; ++x) {
            const double g = fbm_tiled(n, x / 4.0f, y / 32.0f, 8, 4, p);
            const double rings = 0.85 + 0.15 * std::sin(x * 1.1 + g * 6.0);
            c.at(x, y) = shade(base, rings * (0.4 + 0.7 * light));
        }
    return c;
}

// Plaster: warm white, faintly mottled. 64 x 64.
Canvas paint_plaster(float light)
{
    Canvas c = make_canvas(64, 64);
    const NoiseTable n = make_noise_table(0x915);
    FbmParams p;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double g = 0.93 + 0.06 * fbm_tiled(n, x / 8.0f, y / 8.0f, 8, 8, p);
            c.at(x, y) = shade(rgb_hex(0xE8DCC4), g * (0.35 + 0.6 * light));
        }
    return c;
}

// A shoji panel, 64 x 128: a lattice of thin bars over paper lit from behind,
// brighter in the middle, the frame dark.
Canvas paint_shoji(float glow, int w, int h)
{
    Canvas c = make_canvas(w, h);
    const NoiseTable n = make_noise_table(0x5A0);
    FbmParams p;
    p.octaves = 3;
    // The lattice: a bar every fourth texel across, every sixth down.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - (w - 1) * 0.5) / (w * 0.5), dy = (y - (h - 1) * 0.5) / (h * 0.5);
            const double fibre = 0.96 + 0.04 * fbm_tiled(n, x * 8.0f / w, y * 16.0f / h, 8, 16, p);
            const double centre = 1.0 - 0.22 * (dx * dx + dy * dy);
            Rgb v = shade(rgb_hex(0xFFF4D8), glow * fibre * centre);
            const bool bar = x % 4 == 0 || y % 6 == 0;
            if (bar)
                v = shade(rgb_hex(0x8A7050), 0.55 + 0.3 * glow);
            if (x == 0 || x == w - 1 || y == 0 || y == h - 1)
                v = shade(rgb_hex(0x3A2A1C), 0.7);
            c.at(x, y) = v;
        }
    return c;
}

// Boards of the ceiling, 64 x 64, running across.
Canvas paint_ceiling()
{
    Canvas c = make_canvas(64, 64);
    const NoiseTable n = make_noise_table(0xCE1);
    FbmParams p;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double g = fbm_tiled(n, x / 32.0f, y / 4.0f, 2, 16, p);
            Rgb v = shade(rgb_hex(0x6E5238), 0.42 + 0.08 * g + 0.04 * std::sin(y * 0.8 + g * 5));
            if (y % 16 == 0)
                v = shade(v, 0.5);
            c.at(x, y) = v;
        }
    return c;
}

// Vertical planks of the low wall, 64 x 64.
Canvas paint_planks()
{
    Canvas c = make_canvas(64, 64);
    const NoiseTable n = make_noise_table(0x91A);
    FbmParams p;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double g = fbm_tiled(n, x / 4.0f, y / 32.0f, 16, 2, p);
            Rgb v = shade(rgb_hex(0x7A5A3A), 0.5 + 0.08 * g + 0.05 * std::sin(x * 1.3 + g * 4));
            if (x % 16 == 0)
                v = shade(v, 0.45);
            c.at(x, y) = v;
        }
    return c;
}

// The hanging scroll, 64 x 128: silk mounting, a paper panel with a brushed
// enso (the circle) and a column of strokes, wooden rods top and bottom.
Canvas paint_scroll()
{
    Canvas c = make_canvas(64, 128);
    Random r(0x5C4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 64; ++x) {
            Rgb v = rgb_hex(0x3C5A50);  // the silk border
            if (x >= 8 && x < 56 && y >= 14 && y < 112)
                v = rgb_hex(0xE6DCC0);
            if (y < 5 || y >= 122)
                v = rgb_hex(0x2A1A10);
            c.at(x, y) = shade(v, 0.8);
        }
    // The enso: a thick brush circle, open at the top right, thinning as it goes.
    for (int s = 0; s < 1400; ++s) {
        const double a = 2 * 3.14159265 * s / 1400.0 * 0.9 + 0.9;
        const double w = 3.6 * (1.0 - 0.7 * s / 1400.0) + 0.6;
        const double cx = 32 + 15 * std::cos(a), cy = 44 + 15 * std::sin(a);
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -5; dx <= 5; ++dx)
                if (dx * dx + dy * dy <= w * w) {
                    const int x = int(cx + dx), y = int(cy + dy);
                    if (x >= 8 && x < 56 && y >= 14 && y < 112)
                        c.at(x, y) = shade(rgb_hex(0x141210), 1.0 + 0.3 * r.uniform());
                }
    }
    // A column of characters as brush strokes under it.
    for (int k = 0; k < 4; ++k) {
        const int y0 = 68 + k * 10;
        for (int s = 0; s < 3; ++s) {
            const int x0 = 26 + r.below(6), len = 6 + r.below(6);
            const bool vertical = r.below(2) == 0;
            for (int i = 0; i < len; ++i)
                for (int t = 0; t < 2; ++t) {
                    const int x = vertical ? x0 + t : x0 + i - 2, y = vertical ? y0 + i - 2 : y0 + s * 3 + t;
                    if (x >= 8 && x < 56 && y >= 14 && y < 112)
                        c.at(x, y) = rgb_hex(0x1A1614);
                }
        }
    }
    // The red seal.
    for (int y = 104; y < 109; ++y)
        for (int x = 40; x < 45; ++x)
            c.at(x, y) = rgb_hex(0xA02018);
    return c;
}

// ---- Geometry.

void quad(Scene& s, Vec3d a, Vec3d b, Vec3d c, Vec3d d, Vec3d facing, int tex, double su, double sv, Vec3d origin,
          const std::string& tag)
{
    add_polygon(s, {a, b, c, d}, facing, tex, su, sv, origin, tag);
}

void add_floor(Scene& s)
{
    // Six rows across x of mats 180 long, ten along z of 90 wide; every
    // other row is shifted by half a mat so that no four corners meet.
    int n = 0;
    for (int row = 0; row < 10; ++row) {
        const double z0 = -kZ + row * 90, z1 = z0 + 90;
        const double shift = (row % 2) ? 90 : 0;
        for (int k = -1; k < 6; ++k) {
            double x0 = -kX + shift + k * 180, x1 = x0 + 180;
            x0 = std::max(x0, -kX);
            x1 = std::min(x1, kX);
            if (x1 - x0 < 1)
                continue;
            const int tex = level3(light_at((x0 + x1) / 2, (z0 + z1) / 2), kMatDark);
            ScenePolygon p;
            p.points = {at(x0, 0, z0), at(x1, 0, z0), at(x1, 0, z1), at(x0, 0, z1)};
            p.facing = dir_up(0, 1, 0);
            p.texture = tex;
            // One mat per repeat: u along x (180), v along z (90).
            p.origin = at(-kX + shift + k * 180, 0, z0);
            p.u_axis = {180, 0, 0};
            p.v_axis = {0, 0, 90};
            p.tag = "mat " + std::to_string(n++);
            s.polygons.push_back(std::move(p));
        }
    }
}

// One wall along x at z = zw (facing into the room), or along z at x = xw.
struct Wall {
    bool along_x;
    double where;  // the wall's plane coordinate
    int inward;    // +1 or -1: the side of the room
};

Vec3d wall_point(const Wall& w, double along, double h)
{
    return w.along_x ? at(along, h, w.where) : at(w.where, h, along);
}

Vec3d wall_facing(const Wall& w) { return w.along_x ? dir_up(0, 0, w.inward) : dir_up(w.inward, 0, 0); }

void wall_panel(Scene& s, const Wall& w, double a0, double a1, double h0, double h1, int tex, double su, double sv,
                const std::string& tag)
{
    quad(s, wall_point(w, a0, h0), wall_point(w, a1, h0), wall_point(w, a1, h1), wall_point(w, a0, h1), wall_facing(w),
         tex, su, sv, wall_point(w, a0, h1), tag);
}

// A post standing against the wall, three faces into the room.
void add_post(Scene& s, const Wall& w, double along, int tex, const std::string& tag)
{
    const double d = 12.0 * w.inward;
    const double lo = along - kPost, hi = along + kPost;
    Vec3d a0 = wall_point(w, lo, 0), a1 = wall_point(w, hi, 0);
    const Vec3d in = w.along_x ? Vec3d{0, 0, d} : Vec3d{d, 0, 0};
    const Vec3d up = at(0, kH, 0);
    // Front face.
    quad(s, a0 + in, a1 + in, a1 + in + up, a0 + in + up, wall_facing(w), tex, 32, 2 * kH, a0 + in + up, tag + " front");
    // The two sides.
    const Vec3d along_dir = w.along_x ? Vec3d{1, 0, 0} : Vec3d{0, 0, 1};
    quad(s, a0, a0 + in, a0 + in + up, a0 + up, along_dir * -1.0, tex, 32, 2 * kH, a0 + up, tag + " left");
    quad(s, a1 + in, a1, a1 + up, a1 + in + up, along_dir, tex, 32, 2 * kH, a1 + in + up, tag + " right");
}

// The kamoi beam along a wall at the screens' top, its front and underside.
void add_kamoi(Scene& s, const Wall& w, double a0, double a1, const std::string& tag)
{
    const double d = 8.0 * w.inward;
    const Vec3d in = w.along_x ? Vec3d{0, 0, d} : Vec3d{d, 0, 0};
    const Vec3d p0 = wall_point(w, a0, kKamoi), p1 = wall_point(w, a1, kKamoi);
    const Vec3d q0 = wall_point(w, a0, kKamoi + 14), q1 = wall_point(w, a1, kKamoi + 14);
    quad(s, p0 + in, p1 + in, q1 + in, q0 + in, wall_facing(w), kBeam, 256, 96, q0 + in, tag + " face");
    quad(s, p0, p1, p1 + in, p0 + in, dir_up(0, -1, 0), kBeam, 256, 96, p0, tag + " underside");
}

void add_walls(Scene& s)
{
    const Wall bright{true, kZ, -1}, back{true, -kZ, 1}, left{false, -kX, 1}, right{false, kX, -1};
    // The bright wall: shoji from the floor to the kamoi between every pair of posts.
    for (int b = 0; b < 6; ++b) {
        const double a0 = -kX + b * kBay, a1 = a0 + kBay;
        wall_panel(s, bright, a0, a0 + kBay * 0.5, 0, kKamoi, kShoji, kBay * 0.5, kKamoi, "shoji " + std::to_string(2 * b));
        wall_panel(s, bright, a0 + kBay * 0.5, a1, 0, kKamoi, kShoji, kBay * 0.5, kKamoi,
                   "shoji " + std::to_string(2 * b + 1));
    }
    // The side walls: planks below, paper above the middle rail in the bays
    // nearer the bright wall, plaster elsewhere.
    for (const Wall* w : {&left, &right}) {
        for (int b = 0; b < 5; ++b) {
            const double a0 = -kZ + b * kBay, a1 = a0 + kBay;
            const std::string tag = std::string(w == &left ? "left" : "right") + " wall " + std::to_string(b);
            wall_panel(s, *w, a0, a1, 0, 80, kPlanks, 96, 96, tag + " planks");
            if (b >= 3)
                wall_panel(s, *w, a0, a1, 80, kKamoi, kShojiDim, kBay * 0.5, kKamoi - 80, tag + " shoji");
            else
                wall_panel(s, *w, a0, a1, 80, kKamoi, b == 0 ? kPlasterDark : kPlasterLit, 128, 110, tag + " plaster");
        }
    }
    // The back wall: planks, the alcove's scroll between the middle posts.
    for (int b = 0; b < 6; ++b) {
        const double a0 = -kX + b * kBay, a1 = a0 + kBay;
        const std::string tag = "back wall " + std::to_string(b);
        if (b == 2 || b == 3) {
            wall_panel(s, back, a0, a1, 0, kKamoi, kPlasterDark, 128, 128, tag);
            continue;
        }
        wall_panel(s, back, a0, a1, 0, kKamoi, kPlanks, 96, 96, tag);
    }
    // The scroll hangs a hand's breadth in front of the plaster.
    quad(s, at(-40, 40, -kZ + 1.5), at(40, 40, -kZ + 1.5), at(40, 180, -kZ + 1.5), at(-40, 180, -kZ + 1.5),
         dir_up(0, 0, 1), kScroll, 80, 140, at(-40, 180, -kZ + 1.5), "scroll");
    // Plaster above the kamoi all round.
    for (const Wall* w : {&bright, &back}) {
        for (int b = 0; b < 6; ++b) {
            const double a0 = -kX + b * kBay;
            wall_panel(s, *w, a0, a0 + kBay, kKamoi, kH, w == &bright ? kPlasterLit : kPlasterDark, 128, 110,
                       std::string(w == &bright ? "bright" : "back") + " upper " + std::to_string(b));
        }
        add_kamoi(s, *w, -kX, kX, w == &bright ? "bright kamoi" : "back kamoi");
    }
    for (const Wall* w : {&left, &right}) {
        for (int b = 0; b < 5; ++b) {
            const double a0 = -kZ + b * kBay;
            wall_panel(s, *w, a0, a0 + kBay, kKamoi, kH, b >= 3 ? kPlasterLit : kPlasterDark, 128, 110,
                       std::string(w == &left ? "left" : "right") + " upper " + std::to_string(b));
        }
        add_kamoi(s, *w, -kZ, kZ, w == &left ? "left kamoi" : "right kamoi");
    }
    // Posts: at every bay boundary, the corners excepted.
    for (int b = 1; b < 6; ++b) {
        const double a = -kX + b * kBay;
        add_post(s, bright, a, kPostLit, "bright post " + std::to_string(b));
        add_post(s, back, a, kPostDark, "back post " + std::to_string(b));
    }
    for (int b = 1; b < 5; ++b) {
        const double a = -kZ + b * kBay;
        add_post(s, left, a, b >= 3 ? kPostLit : kPostDark, "left post " + std::to_string(b));
        add_post(s, right, a, b >= 3 ? kPostLit : kPostDark, "right post " + std::to_string(b));
    }
}

void add_ceiling(Scene& s)
{
    for (int b = 0; b < 5; ++b) {
        const double z0 = -kZ + b * kBay, z1 = z0 + kBay;
        quad(s, at(-kX, kH, z0), at(kX, kH, z0), at(kX, kH, z1), at(-kX, kH, z1), dir_up(0, -1, 0), kCeiling, 192, 192,
             at(-kX, kH, z0), "ceiling " + std::to_string(b));
    }
    // Beams across the room over the posts, their underside and two sides.
    for (int b = 1; b < 5; ++b) {
        const double z = -kZ + b * kBay, h = kH - 22;
        const std::string tag = "beam " + std::to_string(b);
        quad(s, at(-kX, h, z - 9), at(kX, h, z - 9), at(kX, h, z + 9), at(-kX, h, z + 9), dir_up(0, -1, 0), kBeam, 256,
             96, at(-kX, h, z - 9), tag + " underside");
        quad(s, at(-kX, h, z - 9), at(kX, h, z - 9), at(kX, kH, z - 9), at(-kX, kH, z - 9), dir_up(0, 0, -1), kBeam, 256,
             96, at(-kX, kH, z - 9), tag + " near side");
        quad(s, at(-kX, h, z + 9), at(kX, h, z + 9), at(kX, kH, z + 9), at(-kX, kH, z + 9), dir_up(0, 0, 1), kBeam, 256,
             96, at(-kX, kH, z + 9), tag + " far side");
    }
}

Scene tatami_scene()
{
    Scene s;
    const struct {
        const char* name;
        Canvas picture;
    } pictures[] = {
        // The part's surface cache is small (133120 bytes), so the room is
        // painted at a low texel density: large calm shapes that hold up
        // when magnified, the detail left to the geometry.
        {"mat dark", mip_level(paint_mat(0.35f), 2)},
        {"mat mid", mip_level(paint_mat(0.6f), 2)},
        {"mat lit", mip_level(paint_mat(0.85f), 2)},
        {"post dark", mip_level(paint_wood(0.3f, rgb_hex(0x5A3C24), 0x105), 2)},
        {"post lit", mip_level(paint_wood(0.7f, rgb_hex(0x5A3C24), 0x106), 2)},
        {"plaster dark", mip_level(paint_plaster(0.45f), 2)},
        {"plaster lit", mip_level(paint_plaster(0.85f), 2)},
        {"shoji", paint_shoji(1.0f, 16, 32)},
        {"shoji dim", paint_shoji(0.78f, 16, 32)},
        {"planks", mip_level(paint_planks(), 2)},
        {"ceiling", mip_level(paint_ceiling(), 2)},
        {"scroll", mip_level(paint_scroll(), 1)},
        {"beam", mip_level(paint_wood(0.45f, rgb_hex(0x4A3020), 0x107), 2)},
    };
    for (const auto& p : pictures)
        s.textures.push_back({p.name, p.picture});
    add_floor(s);
    add_walls(s);
    add_ceiling(s);
    return s;
}

}  // namespace

const Scene& tatami_world_scene()
{
    static const Scene scene = tatami_scene();
    return scene;
}

const CompiledWorld& tatami_world()
{
    static const CompiledWorld w = [] {
        CompileOptions o;
        o.max_surface = 128.0;
        CompileResult r = compile_world(tatami_world_scene(), o);
        if (!r.problem.empty())
            throw std::runtime_error("tatami.wrl: " + r.problem);
        return std::move(r.world);
    }();
    return w;
}

std::vector<uint8_t> make_tatami_wrl() { return wrl_write(compiled_to_wrl(tatami_world())); }
