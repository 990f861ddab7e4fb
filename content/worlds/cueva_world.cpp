// The cave flight's world: a winding tube of rock that opens into a chamber
// of glowing crystals, dives, and widens into a cavern with a still lake
// under a crack of daylight, before it narrows again.
//
// The tube follows a spline through key points; its rings of corners are
// pushed in and out by noise, and every quad between two rings is two
// triangles, so every polygon is planar. Light is painted: each triangle takes
// the rock texture of the light that reaches it (the crystals' cold glow, the
// crack's warm daylight, a little everywhere), so the light falls off in
// facets like hewn stone.
#include <algorithm>
#include <cmath>
#include <string>

#include "imaging/noise.h"
#include "random.h"
#include "worlds/camera_path.h"
#include "worlds/scene_build.h"
#include "worlds/world_textures.h"
#include "worlds/worlds.h"

namespace {

enum Tex { kRockDark, kRockMid, kRockLit, kWarmMid, kWarmLit, kCrystal, kWater, kCrack };

constexpr int kSegments = 12;
constexpr double kRingStep = 95.0;

// Centre line of the tube (heights upwards).
const Vec3d kPath[] = {
    {0, 0, -200}, {0, 0, 0},        {0, 0, 400},        {160, -20, 800},    {320, 0, 1250},
    {260, 0, 1650}, {0, -90, 1950}, {-300, -160, 2200}, {-520, -170, 2600}, {-520, -170, 3000},
    {-320, -120, 3400}, {-20, -60, 3650}, {260, 0, 3850}, {420, 20, 4050},
};
constexpr int kPathPoints = int(sizeof kPath / sizeof kPath[0]);

Vec3d catmull(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, const Vec3d& p3, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 + (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) *
           0.5;
}

// The centre line sampled densely, with its arc length.
struct CentreLine {
    std::vector<Vec3d> points;
    std::vector<double> length;
    Vec3d at_length(double s) const
    {
        s = std::clamp(s, 0.0, length.back());
        size_t i = size_t(std::upper_bound(length.begin(), length.end(), s) - length.begin());
        i = std::clamp<size_t>(i, 1, points.size() - 1);
        const double f = (s - length[i - 1]) / std::max(1e-9, length[i] - length[i - 1]);
        return points[i - 1] + (points[i] - points[i - 1]) * f;
    }
    double total() const { return length.back(); }
};

const CentreLine& centre_line()
{
    static const CentreLine line = [] {
        CentreLine c;
        for (int k = 0; k + 1 < kPathPoints; ++k) {
            const Vec3d& p0 = kPath[std::max(0, k - 1)];
            const Vec3d& p3 = kPath[std::min(kPathPoints - 1, k + 2)];
            for (int i = 0; i < 64; ++i)
                c.points.push_back(catmull(p0, kPath[k], kPath[k + 1], p3, i / 64.0));
        }
        c.points.push_back(kPath[kPathPoints - 1]);
        c.length.push_back(0);
        for (size_t i = 1; i < c.points.size(); ++i)
            c.length.push_back(c.length.back() + length(c.points[i] - c.points[i - 1]));
        return c;
    }();
    return line;
}

double smoothstep(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
double bump(double s, double centre, double half)
{
    return smoothstep(centre - half, centre - half * 0.4, s) * (1.0 - smoothstep(centre + half * 0.4, centre + half, s));
}

// Where along the tube the chambers are.
constexpr double kCrystalChamber = 1300, kLakeChamber = 2860;

double radius_at(double s)
{
    return 125.0 + 210.0 * bump(s, kCrystalChamber, 420) + 300.0 * bump(s, kLakeChamber, 560);
}

// The lake's surface, in the lake chamber: heights below it are flattened.
double water_height(double s, double centre_height)
{
    return centre_height - 110.0 - 1e6 * (1.0 - bump(s, kLakeChamber, 470));
}

// The crack of daylight in the lake chamber's roof, and the crystals' glow.
const Vec3d kCrackLight = {-520, -170 + 700, 2860};

struct Frame {
    Vec3d centre, tangent, side, up;
};

Frame frame_at(double s)
{
    const CentreLine& c = centre_line();
    Frame f;
    f.centre = c.at_length(s);
    f.tangent = unit(c.at_length(s + 20) - c.at_length(s - 20));
    f.side = unit(cross(Vec3d{0, 1, 0}, f.tangent));
    f.up = unit(cross(f.tangent, f.side));
    return f;
}

}  // namespace

// (The frame's vectors are in the designer's heights-up space; points are
// turned into world coordinates only when polygons are made.)
namespace {

struct Crystal {
    Vec3d base, tip;  // heights up
    double radius;
};

Scene cueva_scene()
{
    Scene s;
    const struct {
        const char* name;
        Canvas picture;
    } pictures[] = {
        {"rock dark", paint_cave_rock(0.12f, 1)}, {"rock mid", paint_cave_rock(0.4f, 2)},
        {"rock lit", paint_cave_rock(0.8f, 3)},   {"rock warm mid", paint_cave_rock_warm(0.45f)},
        {"rock warm lit", paint_cave_rock_warm(0.85f)}, {"crystal", paint_cave_crystal()},
        {"water", paint_cave_water()},            {"crack", paint_cave_crack()},
    };
    for (const auto& p : pictures)
        s.textures.push_back({p.name, p.picture});

    const NoiseTable noise = make_noise_table(4242);
    const CentreLine& line = centre_line();
    const int rings = int(line.total() / kRingStep) + 1;
    const size_t ring_count = size_t(rings);
    std::vector<std::vector<Vec3d>> ring(ring_count);  // heights up
    std::vector<double> ring_s(ring_count);
    std::vector<std::vector<bool>> flat(ring_count);
    for (int r = 0; r < rings; ++r) {
        const double sr = std::min(line.total(), r * kRingStep);
        ring_s[size_t(r)] = sr;
        const Frame f = frame_at(sr);
        const double radius = radius_at(sr);
        const double water = water_height(sr, f.centre.y);
        for (int k = 0; k < kSegments; ++k) {
            const double a = 2 * M_PI * (k + 0.5 * (r & 1)) / kSegments;
            const double n = fbm(noise, float(sr / 260.0), float(k * 1.3 + r * 0.17), FbmParams{4, 2.0f, 0.5f, NoiseKind::gradient});
            const double rr = radius * (1.0 + 0.28 * n);
            // Wider than tall, the floor a little flatter than the roof.
            const double cx = std::cos(a) * 1.3, cy = std::sin(a) * (std::sin(a) < 0 ? 0.75 : 1.0);
            Vec3d p = f.centre + f.side * (rr * cx) + f.up * (rr * cy);
            bool is_flat = false;
            if (p.y < water) {
                p.y = water;
                is_flat = true;
            }
            ring[size_t(r)].push_back(p);
            flat[size_t(r)].push_back(is_flat);
        }
    }

    // Light reaching a point whose surface faces `facing` (heights up).
    auto light = [&](Vec3d p, Vec3d facing, double s_here, int& warm) {
        const Vec3d to_crack = kCrackLight - p;
        const double dc = length(to_crack);
        const double crack = std::max(0.0, dot(unit(to_crack), unit(facing))) * std::exp(-dc / 420.0) * 1.6;
        const double crystals = 0.75 * bump(s_here, kCrystalChamber, 500);
        const double ambient = 0.16 + 0.1 * std::sin(s_here / 300.0);
        warm = crack > crystals ? 1 : 0;
        return ambient + crack + crystals;
    };
    auto rock_for = [&](double l, int warm) {
        if (warm && l > 0.35)
            return l > 0.7 ? int(kWarmLit) : int(kWarmMid);
        return l < 0.3 ? int(kRockDark) : l < 0.6 ? int(kRockMid) : int(kRockLit);
    };
    auto world = [](Vec3d p) { return at(p.x, p.y, p.z); };

    for (int r = 0; r + 1 < rings; ++r) {
        const Frame f = frame_at((ring_s[size_t(r)] + ring_s[size_t(r + 1)]) * 0.5);
        for (int k = 0; k < kSegments; ++k) {
            const int k1 = (k + 1) % kSegments;
            // The odd rings are turned half a segment: triangles zigzag.
            const bool odd = r & 1;
            const Vec3d a = ring[size_t(r)][size_t(k)], b = ring[size_t(r)][size_t(k1)];
            const Vec3d c = ring[size_t(r + 1)][size_t(k)], d = ring[size_t(r + 1)][size_t(k1)];
            const bool fa = flat[size_t(r)][size_t(k)], fb = flat[size_t(r)][size_t(k1)];
            const bool fc = flat[size_t(r + 1)][size_t(k)], fd = flat[size_t(r + 1)][size_t(k1)];
            struct Tri {
                Vec3d p[3];
                bool flat;
            };
            Tri tris[2];
            if (!odd) {
                tris[0] = {{a, b, c}, fa && fb && fc};
                tris[1] = {{b, d, c}, fb && fd && fc};
            } else {
                tris[0] = {{a, b, d}, fa && fb && fd};
                tris[1] = {{a, d, c}, fa && fd && fc};
            }
            for (int t = 0; t < 2; ++t) {
                const Tri& tri = tris[t];
                const Vec3d mid = (tri.p[0] + tri.p[1] + tri.p[2]) * (1.0 / 3.0);
                // Seen from inside the tube.
                const Vec3d inward = f.centre - mid;
                Vec3d n = unit(cross(tri.p[1] - tri.p[0], tri.p[2] - tri.p[0]));
                if (dot(n, inward) < 0)
                    n = n * -1.0;
                int warm = 0;
                const double l = light(mid, n, ring_s[size_t(r)], warm);
                int tex = rock_for(l, warm);
                const bool roof = dot(n, Vec3d{0, -1, 0}) > 0.75 && length(Vec3d{mid.x - kCrackLight.x, 0, mid.z - kCrackLight.z}) < 170;
                if (tri.flat)
                    tex = kWater;
                else if (roof)
                    tex = kCrack;
                const double scale = tex == kCrack ? 200 : 256;
                add_polygon(s, {world(tri.p[0]), world(tri.p[1]), world(tri.p[2])}, dir_up(n.x, n.y, n.z), tex, scale,
                            scale, at(0, 0, 0), "tube ring " + std::to_string(r));
            }
        }
    }
    // Both ends closed with a fan of dark rock.
    for (int end = 0; end < 2; ++end) {
        const int r = end == 0 ? 0 : rings - 1;
        const Frame f = frame_at(ring_s[size_t(r)]);
        Vec3d centre = f.centre;
        for (int k = 0; k < kSegments; ++k) {
            const Vec3d a = ring[size_t(r)][size_t(k)], b = ring[size_t(r)][size_t((k + 1) % kSegments)];
            const Vec3d facing = end == 0 ? f.tangent : f.tangent * -1.0;
            add_polygon(s, {world(a), world(b), world(centre)}, dir_up(facing.x, facing.y, facing.z), kRockDark, 256, 256,
                        at(0, 0, 0), end == 0 ? "tube start cap" : "tube end cap");
        }
    }

    // Crystals: six-sided points growing from the chamber's walls towards
    // its middle, keeping clear of the flight.
    Random rnd(777);
    for (int i = 0; i < 22; ++i) {
        const double sc = kCrystalChamber + rnd.range(-300, 300);
        const Frame f = frame_at(sc);
        const double ang = rnd.range(0, 2 * M_PI);
        const double rr = radius_at(sc);
        const Vec3d out = unit(f.side * (std::cos(ang) * 1.3) + f.up * (std::sin(ang) * (std::sin(ang) < 0 ? 0.75 : 1.0)));
        const Vec3d base = f.centre + out * (rr * 1.15);
        Vec3d axis = unit(out * -1.0 + f.tangent * rnd.range(-0.4, 0.4) + f.up * 0.2);
        const double len = rr * rnd.range(0.35, 0.6), width = rnd.range(14, 30);
        const Vec3d tip = base + axis * len;
        const Vec3d shoulder = base + axis * (len * 0.78);
        const Vec3d e1 = unit(cross(axis, std::fabs(axis.y) < 0.9 ? Vec3d{0, 1, 0} : Vec3d{1, 0, 0}));
        const Vec3d e2 = cross(axis, e1);
        std::vector<Vec3d> rim_b, rim_s;
        for (int k = 0; k < 6; ++k) {
            const double a = 2 * M_PI * k / 6;
            const Vec3d o = e1 * (std::cos(a) * width) + e2 * (std::sin(a) * width);
            rim_b.push_back(base + o);
            rim_s.push_back(shoulder + o);
        }
        const std::string tag = "crystal " + std::to_string(i);
        for (int k = 0; k < 6; ++k) {
            const int k1 = (k + 1) % 6;
            const Vec3d mid_side = (rim_b[size_t(k)] + rim_s[size_t(k1)]) * 0.5 - (base + shoulder) * 0.5;
            add_polygon(s, {world(rim_b[size_t(k)]), world(rim_b[size_t(k1)]), world(rim_s[size_t(k1)]), world(rim_s[size_t(k)])},
                        dir_up(mid_side.x, mid_side.y, mid_side.z), kCrystal, width * 6, len * 0.8, world(base), tag);
            const Vec3d mid_tip = (rim_s[size_t(k)] + rim_s[size_t(k1)] + tip) * (1.0 / 3.0) - shoulder;
            add_polygon(s, {world(rim_s[size_t(k)]), world(rim_s[size_t(k1)]), world(tip)}, dir_up(mid_tip.x, mid_tip.y, mid_tip.z),
                        kCrystal, width * 6, len * 0.8, world(base), tag + " tip");
        }
    }
    return s;
}

}  // namespace

const Scene& cueva_world_scene()
{
    static const Scene scene = cueva_scene();
    return scene;
}

std::vector<CameraKey> cueva_camera_keys()
{
    // Keys every 2.5 s along the centre line; the distance flown eases in,
    // slows in the chambers to look around and skims low over the lake.
    const CentreLine& line = centre_line();
    const double start = 260, end = line.total() - 320;
    std::vector<CameraKey> keys;
    const double seconds = 61.0;
    for (int i = 0; i <= 24; ++i) {
        const double t = seconds * i / 24.0;
        const double u = t / seconds;
        // Progress: eased at both ends, lingering in the chambers.
        double p = u - 0.045 * std::sin(2 * M_PI * u * 2.0);
        p = std::clamp(p * p * (3 - 2 * p) * 0.35 + p * 0.65, 0.0, 1.0);
        const double s = start + (end - start) * p;
        const Frame f = frame_at(s);
        const double lake = bump(s, kLakeChamber, 470);
        const double chamber = bump(s, kCrystalChamber, 420);
        // Low over the water, drifting to one side in the crystal hall.
        Vec3d eye = f.centre + f.up * (-10.0 - 50.0 * lake) + f.side * (60.0 * chamber * std::sin(u * 9.0));
        const Frame g = frame_at(s + 300);
        Vec3d target = g.centre + g.up * (20.0 * chamber + 50.0 * lake) + g.side * (-80.0 * chamber * std::sin(u * 7.0));
        keys.push_back({t, at(eye.x, eye.y, eye.z), at(target.x, target.y, target.z), 0.0});
    }
    return keys;
}
