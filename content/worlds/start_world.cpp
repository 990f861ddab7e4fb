// The opening flight's world: a long basilica of columns and arches, dark at
// its entrance and warming towards a great gate at the far end through which
// a low sun floods in. Tall windows along the aisles throw pools of light.
//
// Plan (world units, heights upwards): the hall runs along z from 0 to 3200,
// 960 wide (x -480..480), 900 high. Two arcades at x = +-260 divide a nave from
// two aisles; their columns stand every 400 units. The gate opens in the far
// wall; the sky beyond it is a backdrop at z = 3520.
#include <cmath>
#include <string>

#include "worlds/camera_path.h"
#include "worlds/scene_build.h"
#include "worlds/world_textures.h"
#include "worlds/worlds.h"

namespace {

enum Tex {
    kFloorDark, kFloorMid, kFloorLit,
    kWallDark, kWallMid, kWallLit,
    kColumnDark, kColumnLit,
    kCeiling,
    kTrimDark, kTrimLit,
    kWindow,
    kGateway,
};

constexpr double kHallEnd = 3200, kHalfWidth = 480, kHeight = 900;
constexpr double kArcade = 260, kArcadeHalf = 20;  // arcade walls 40 thick
constexpr double kBay = 400;
constexpr double kCapital = 560, kPierHalf = 50;
constexpr double kGateHalf = 200, kGateSpring = 480, kGateDepth = 60;
constexpr double kBackdrop = 3520;
constexpr int kArchSegments = 4;
// World units per texel, times the textures' sizes, gives the repeats.
constexpr double kStretch = 5.0;

// How much light reaches a point: the gate's glow grows towards the far end.
double light_at(double z, double x)
{
    const double gate = std::exp(-(kHallEnd - z) / 1100.0);
    const double aisle = std::fabs(x) > kArcade ? 0.12 : 0.0;  // the windows
    return std::min(1.0, gate + aisle);
}
int level3(double light, int dark) { return dark + (light < 0.3 ? 0 : light < 0.62 ? 1 : 2); }
int level2(double light, int dark) { return dark + (light < 0.4 ? 0 : 1); }

std::string name(const char* what, int k)
{
    return std::string(what) + " " + std::to_string(k);
}

void add_floor_and_ceiling(Scene& s)
{
    for (int k = 0; k * kBay < kHallEnd; ++k) {
        const double z0 = k * kBay, z1 = z0 + kBay;
        for (int side = -1; side <= 1; ++side) {
            // Three strips across: aisle, nave, aisle.
            const double x0 = side < 0 ? -kHalfWidth : side == 0 ? -kArcade : kArcade;
            const double x1 = side < 0 ? -kArcade : side == 0 ? kArcade : kHalfWidth;
            const double l = light_at(z0 + kBay * 0.5, (x0 + x1) * 0.5);
            add_polygon(s, {at(x0, 0, z0), at(x1, 0, z0), at(x1, 0, z1), at(x0, 0, z1)}, dir_up(0, 1, 0),
                        level3(l, kFloorDark), 256 * kStretch, 256 * kStretch, at(0, 0, 0), name("floor", k));
        }
        add_polygon(s, {at(-kHalfWidth, kHeight, z0), at(kHalfWidth, kHeight, z0), at(kHalfWidth, kHeight, z1),
                        at(-kHalfWidth, kHeight, z1)},
                    dir_up(0, -1, 0), kCeiling, 960, 800, at(0, kHeight, 0), name("ceiling", k));
    }
}

void add_outer_walls(Scene& s)
{
    for (int k = 0; k * kBay < kHallEnd; ++k) {
        const double z0 = k * kBay, z1 = z0 + kBay, zc = z0 + kBay * 0.5;
        for (int side = -1; side <= 1; side += 2) {
            const double x = side * kHalfWidth;
            const double l = light_at(zc, x);
            add_polygon(s, {at(x, 0, z0), at(x, 0, z1), at(x, kHeight, z1), at(x, kHeight, z0)}, dir_up(-side, 0, 0),
                        level3(l, kWallDark), 256 * kStretch, 256 * kStretch, at(x, kHeight, 0), name("aisle wall", k));
            // A tall window just in front of the wall.
            const double xw = x - side * 2.0;
            add_polygon(s, {at(xw, 240, zc - 50), at(xw, 240, zc + 50), at(xw, 760, zc + 50), at(xw, 760, zc - 50)},
                        dir_up(-side, 0, 0), kWindow, 100, 520, at(xw, 760, zc - 50), name("window", k));
        }
    }
    // The entrance wall, in shadow.
    for (int p = 0; p < 4; ++p) {
        const double x0 = -kHalfWidth + p * 240, x1 = x0 + 240;
        add_polygon(s, {at(x0, 0, 0), at(x1, 0, 0), at(x1, kHeight, 0), at(x0, kHeight, 0)}, dir_up(0, 0, 1), kWallDark,
                    256 * kStretch, 256 * kStretch, at(0, kHeight, 0), name("entrance wall", p));
    }
}

// One arcade wall at x = side * kArcade: piers over the capitals and an arch
// between each pair, both faces and the arch's underside.
void add_arcade(Scene& s, int side)
{
    const double xi = side * (kArcade - kArcadeHalf), xo = side * (kArcade + kArcadeHalf);
    const char* which = side < 0 ? "left arcade" : "right arcade";
    const int bays = int(kHallEnd / kBay);
    for (int k = 0; k <= bays; ++k) {
        // Pier above column k (half piers against the end walls).
        const double zc = k * kBay;
        const double z0 = std::max(0.0, zc - kPierHalf), z1 = std::min(kHallEnd, zc + kPierHalf);
        const double l = light_at(zc, 0);
        for (int face = 0; face < 2; ++face) {
            const double x = face == 0 ? xi : xo;
            const Vec3d facing = dir_up(face == 0 ? -side : side, 0, 0);
            add_polygon(s, {at(x, kCapital, z0), at(x, kCapital, z1), at(x, kHeight, z1), at(x, kHeight, z0)}, facing,
                        level3(l, kWallDark), 256 * kStretch, 256 * kStretch, at(x, kHeight, 0), name(which, k) + " pier");
        }
        if (k == bays)
            break;
        // The arch from this pier to the next.
        const double a0 = zc + kPierHalf, a1 = zc + kBay - kPierHalf;
        const double centre = (a0 + a1) * 0.5, radius = (a1 - a0) * 0.5;
        const double la = light_at(centre, 0);
        for (int i = 0; i < kArchSegments; ++i) {
            const double t0 = M_PI * (1.0 - double(i) / kArchSegments);
            const double t1 = M_PI * (1.0 - double(i + 1) / kArchSegments);
            const double za = centre + radius * std::cos(t0), ha = kCapital + radius * std::sin(t0);
            const double zb = centre + radius * std::cos(t1), hb = kCapital + radius * std::sin(t1);
            for (int face = 0; face < 2; ++face) {
                const double x = face == 0 ? xi : xo;
                const Vec3d facing = dir_up(face == 0 ? -side : side, 0, 0);
                add_polygon(s, {at(x, ha, za), at(x, hb, zb), at(x, kHeight, zb), at(x, kHeight, za)}, facing,
                            level3(la, kWallDark), 256 * kStretch, 256 * kStretch, at(x, kHeight, 0), name(which, k) + " arch face");
            }
            // Underside: faces the arch's centre.
            const double tm = (t0 + t1) * 0.5;
            add_polygon(s, {at(xi, ha, za), at(xo, ha, za), at(xo, hb, zb), at(xi, hb, zb)},
                        dir_up(0, -std::sin(tm), -std::cos(tm)), level2(la, kTrimDark), 64 * 4.0, 64 * 4.0, at(xi, ha, za),
                        name(which, k) + " arch soffit");
        }
    }
}

void add_column(Scene& s, double x, double z, int k)
{
    const double l = light_at(z, 0);
    const std::string tag = name("column", k);
    const int trim = level2(l, kTrimDark);
    // Plinth and capital: square blocks.
    add_box(s, at(x - 48, 50, z - 48), at(x + 48, 0, z + 48), trim, 384, 200, tag + " plinth", true, false);
    add_box(s, at(x - kPierHalf, kCapital, z - kPierHalf), at(x + kPierHalf, kCapital - 40, z + kPierHalf), trim, 400, 160,
            tag + " capital", false, true);
    // The shaft: eight faces, the texture wrapped once around.
    const double r = 34, h0 = 50, h1 = kCapital - 40;
    const double around = 8 * 2 * r * std::sin(M_PI / 8);
    for (int i = 0; i < 8; ++i) {
        const double t0 = 2 * M_PI * i / 8, t1 = 2 * M_PI * (i + 1) / 8, tm = (t0 + t1) * 0.5;
        const Vec3d p0 = at(x + r * std::cos(t0), h1, z + r * std::sin(t0));
        const Vec3d p1 = at(x + r * std::cos(t1), h1, z + r * std::sin(t1));
        const Vec3d p2 = at(x + r * std::cos(t1), h0, z + r * std::sin(t1));
        const Vec3d p3 = at(x + r * std::cos(t0), h0, z + r * std::sin(t0));
        ScenePolygon p;
        p.points = {p0, p1, p2, p3};
        p.facing = dir_up(std::cos(tm), 0, std::sin(tm));
        p.texture = level2(l, kColumnDark);
        plane_axes(p.facing, around, h1 - h0, p.u_axis, p.v_axis);
        // The face's left edge (seen from outside) sits at i/8 of a repeat.
        const Vec3d left = dot(p1 - p0, p.u_axis) < 0 ? p1 : p0;
        p.origin = left - p.u_axis * (double(i) / 8.0);
        p.origin.y = -h1;
        p.tag = tag + " shaft";
        s.polygons.push_back(std::move(p));
    }
}

void add_gate(Scene& s)
{
    const double z = kHallEnd, zo = kHallEnd + kGateDepth;
    const double l = 1.0;
    // The far wall beside the gate.
    for (int side = -1; side <= 1; side += 2) {
        const double x0 = side * kHalfWidth, x1 = side * kGateHalf;
        add_polygon(s, {at(x0, 0, z), at(x1, 0, z), at(x1, kHeight, z), at(x0, kHeight, z)}, dir_up(0, 0, -1), kWallLit,
                    256 * kStretch, 256 * kStretch, at(0, kHeight, z), side < 0 ? "gate wall left" : "gate wall right");
        // The jambs of the opening.
        const double xj = side * kGateHalf;
        add_polygon(s, {at(xj, 0, z), at(xj, 0, zo), at(xj, kGateSpring, zo), at(xj, kGateSpring, z)},
                    dir_up(-side, 0, 0), kTrimLit, 64 * 4.0, 64 * 4.0, at(xj, kGateSpring, z), "gate jamb");
    }
    // Above the opening: the arch, its face and its underside.
    for (int i = 0; i < 8; ++i) {
        const double t0 = M_PI * (1.0 - i / 8.0), t1 = M_PI * (1.0 - (i + 1) / 8.0), tm = (t0 + t1) * 0.5;
        const double xa = kGateHalf * std::cos(t0), ha = kGateSpring + kGateHalf * std::sin(t0);
        const double xb = kGateHalf * std::cos(t1), hb = kGateSpring + kGateHalf * std::sin(t1);
        add_polygon(s, {at(xa, ha, z), at(xb, hb, z), at(xb, kHeight, z), at(xa, kHeight, z)}, dir_up(0, 0, -1),
                    level3(l, kWallDark), 256 * kStretch, 256 * kStretch, at(0, kHeight, z), "gate arch face");
        add_polygon(s, {at(xa, ha, z), at(xb, hb, z), at(xb, hb, zo), at(xa, ha, zo)},
                    dir_up(-std::cos(tm), -std::sin(tm), 0), kTrimLit, 64 * 4.0, 64 * 4.0, at(xa, ha, z), "gate arch soffit");
    }
    // The threshold under the arch.
    add_polygon(s, {at(-kGateHalf, 0, z), at(kGateHalf, 0, z), at(kGateHalf, 0, zo), at(-kGateHalf, 0, zo)}, dir_up(0, 1, 0),
                kFloorLit, 256 * kStretch, 256 * kStretch, at(0, 0, 0), "gate threshold");
    // Outside: a sunlit terrace and the sky.
    add_polygon(s, {at(-700, 0, zo), at(700, 0, zo), at(700, 0, kBackdrop), at(-700, 0, kBackdrop)}, dir_up(0, 1, 0),
                kFloorLit, 256 * kStretch, 256 * kStretch, at(0, 0, 0), "terrace");
    add_polygon(s, {at(-700, -20, kBackdrop), at(700, -20, kBackdrop), at(700, 1300, kBackdrop), at(-700, 1300, kBackdrop)},
                dir_up(0, 0, -1), kGateway, 1400, 1320, at(-700, 1300, kBackdrop), "sky");
}

Scene start_scene()
{
    Scene s;
    const struct {
        const char* name;
        Canvas picture;
    } pictures[] = {
        {"floor dark", paint_hall_floor(0.12f)},  {"floor mid", paint_hall_floor(0.45f)},
        {"floor lit", paint_hall_floor(0.95f)},   {"wall dark", paint_hall_wall(0.1f)},
        {"wall mid", paint_hall_wall(0.42f)},     {"wall lit", paint_hall_wall(0.9f)},
        {"column dark", paint_hall_column(0.2f)}, {"column lit", paint_hall_column(0.85f)},
        {"ceiling", paint_hall_ceiling()},        {"trim dark", paint_hall_trim(0.25f)},
        {"trim lit", paint_hall_trim(0.9f)},      {"window", paint_hall_window()},
        {"gateway", paint_gateway_light()},
    };
    for (const auto& p : pictures)
        s.textures.push_back({p.name, p.picture});
    add_floor_and_ceiling(s);
    add_outer_walls(s);
    add_arcade(s, -1);
    add_arcade(s, 1);
    for (int k = 1; k * kBay < kHallEnd; ++k) {
        add_column(s, -kArcade, k * kBay, 2 * k);
        add_column(s, kArcade, k * kBay, 2 * k + 1);
    }
    add_gate(s);
    return s;
}

}  // namespace

const Scene& start_world_scene()
{
    static const Scene scene = start_scene();
    return scene;
}

std::vector<CameraKey> start_camera_keys()
{
    // Slow at first, low along the nave towards the far light; then a sweep
    // out through an arch into the right aisle, along the windows, back into
    // the nave and through the gate into the sun.
    return {
        {0.0, at(30, 110, 140), at(0, 330, 1400), 0},
        {5.0, at(-50, 190, 520), at(20, 260, 1700), 0},
        {10.0, at(100, 280, 1020), at(400, 330, 1800), 0},
        {13.0, at(260, 350, 1400), at(420, 380, 2300), 0},
        {16.0, at(370, 400, 1700), at(340, 420, 2800), 0},
        {19.0, at(340, 430, 2150), at(0, 420, 2900), 0},
        {22.5, at(160, 420, 2400), at(-220, 400, 3000), 0},
        {25.5, at(-110, 380, 2520), at(-60, 360, 3300), 0},
        {28.5, at(-40, 340, 2760), at(0, 330, 3500), 0},
        {31.0, at(0, 330, 3120), at(0, 320, 3600), 0},
        {33.5, at(0, 320, 3380), at(0, 320, 3700), 0},
    };
}
