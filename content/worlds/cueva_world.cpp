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

enum Tex { kRockDeep, kRockDark, kRockMid, kRockLit, kWarmMid, kWarmLit, kCrystal, kWater, kCrack, kDaylight, kRockCold };

constexpr int kSegments = 10;
constexpr double kRingStep = 140.0;
// World units per repeat of a 128-texel rock texture.
constexpr double kRockRepeat = 640.0;

// Centre line of the tube (heights upwards). It bends hard between the
// chambers, so that the view pyramid leaves most of the cave behind a turn
// (the renderer paints everything inside the pyramid, hidden or not).
const Vec3d kPath[] = {
    {0, 0, -300},       {0, 0, 0},          {60, -20, 450},     {200, 0, 900},     {300, 20, 1300},
    {650, -40, 1550},   {1050, -120, 1600}, {1450, -170, 1500}, {1850, -170, 1350}, {2150, -120, 1000},
    {2250, -60, 550},   {2150, 0, 180},     {1850, 30, -50},
};
constexpr int kCrystalKey = 3, kLakeKey = 7;
constexpr int kPathPoints = int(sizeof kPath / sizeof kPath[0]);

Vec3d catmull(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, const Vec3d& p3, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 + (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) *
           0.5;
}

constexpr int kSamples = 64;  // centre line points per key interval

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
            for (int i = 0; i < kSamples; ++i)
                c.points.push_back(catmull(p0, kPath[k], kPath[k + 1], p3, double(i) / kSamples));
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

// Where along the tube the chambers are: at their key points.
const double kCrystalChamber = centre_line().length[size_t(kCrystalKey * kSamples)];
const double kLakeChamber = centre_line().length[size_t(kLakeKey * kSamples)];

double radius_at(double s)
{
    return 125.0 + 210.0 * bump(s, kCrystalChamber, 420) + 300.0 * bump(s, kLakeChamber, 640);
}

// The lake's surface, in the lake chamber: heights below it are flattened.
double water_height(double s, double centre_height)
{
    return bump(s, kLakeChamber, 640) > 0.2 ? centre_height - 110.0 : -1e9;
}

// The crack of daylight in the lake chamber's roof, and the crystals' glow.
const Vec3d kCrackLight = kPath[kLakeKey] + Vec3d{0, 700, 0};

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
        {"rock deep", paint_cave_rock(0.22f, 0)}, {"rock dark", paint_cave_rock(0.4f, 1)},
        {"rock mid", paint_cave_rock(0.62f, 2)},  {"rock lit", paint_cave_rock(0.88f, 3)},
        {"rock warm mid", paint_cave_rock_warm(0.55f)}, {"rock warm lit", paint_cave_rock_warm(0.9f)},
        {"crystal", paint_cave_crystal()},        {"water", paint_cave_water()},
        {"crack", paint_cave_crack()},            {"daylight", paint_cave_daylight()},
        {"rock cold", paint_cave_rock_cold(0.8f)},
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
    // Light reaching a point whose surface faces `facing` (heights up): a
    // little everywhere, the crystals' glow in their chamber, the crack's
    // daylight over the lake, and the day at the far end of the cave.
    const NoiseTable speckle = make_noise_table(4343);
    auto light = [&](Vec3d p, Vec3d facing, double s_here, int& warm) {
        const Vec3d to_crack = kCrackLight - p;
        const double dc = length(to_crack);
        const double toward = 0.35 + 0.65 * std::max(0.0, dot(unit(to_crack), unit(facing)));
        const double crack = toward * std::exp(-dc / 950.0) * 1.9 * bump(s_here, kLakeChamber, 900);
        const double crystals = 0.7 * bump(s_here, kCrystalChamber, 560);
        const double exit = 0.9 * smoothstep(line.total() - 1100, line.total() - 150, s_here);
        const double entry = 0.25 * (1.0 - smoothstep(200, 700, s_here));
        // Surfaces facing up catch more of whatever light there is.
        const double up = 0.08 * unit(facing).y;
        const double grain = 0.12 * value_noise(speckle, float(p.x / 90.0), float((p.z + p.y) / 90.0));
        warm = crack > crystals + exit ? 1 : (crystals > 0.3 && crystals > exit ? 2 : 0);
        return 0.2 + up + grain + entry + crack + crystals + exit;
    };
    auto rock_for = [&](double l, int warm) {
        if (warm == 1 && l > 0.45)
            return l > 0.8 ? int(kWarmLit) : int(kWarmMid);
        if (warm == 2 && l > 0.75)
            return int(kRockCold);
        return l < 0.28 ? int(kRockDeep) : l < 0.45 ? int(kRockDark) : l < 0.7 ? int(kRockMid) : int(kRockLit);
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
                const bool roof = dot(n, Vec3d{0, -1, 0}) > 0.75 && length(Vec3d{mid.x - kCrackLight.x, 0, mid.z - kCrackLight.z}) < 260;
                if (tri.flat)
                    tex = kWater;
                else if (roof)
                    tex = kCrack;
                const double scale = tex == kCrack ? 400 : kRockRepeat;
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
            // The far end opens on the day: a bright haze closes the tube.
            add_polygon(s, {world(a), world(b), world(centre)}, dir_up(facing.x, facing.y, facing.z),
                        end == 0 ? int(kRockDeep) : int(kDaylight), kRockRepeat, kRockRepeat, at(0, 0, 0),
                        end == 0 ? "tube start cap" : "tube end cap");
        }
    }

    // Crystals: six-sided points growing from the chamber's walls towards
    // its middle, keeping clear of the flight.
    Random rnd(777);
    for (int i = 0; i < 14; ++i) {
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

namespace {

// Distance flown along the centre line at time t: a smooth, never falling
// curve through timed marks (monotone cubic: the slopes at the marks are
// limited so that it never overshoots).
double flown_at(double t)
{
    const CentreLine& line = centre_line();
    const double c = kCrystalChamber, l = kLakeChamber, e = line.total();
    const double marks[][2] = {
        {0, 260},       {6, 520},        {13, c - 260},   {20, c + 260},  {25, c + 800},
        {30, l - 480},  {39, l + 260},   {46, l + 760},   {53, e - 1000}, {61, e - 260},
    };
    const int n = int(sizeof marks / sizeof marks[0]);
    if (t <= marks[0][0])
        return marks[0][1];
    if (t >= marks[n - 1][0])
        return marks[n - 1][1];
    std::vector<double> slope(size_t(n), 0.0);
    for (int k = 1; k + 1 < n; ++k) {
        const double a = (marks[k][1] - marks[k - 1][1]) / (marks[k][0] - marks[k - 1][0]);
        const double b = (marks[k + 1][1] - marks[k][1]) / (marks[k + 1][0] - marks[k][0]);
        slope[size_t(k)] = a * b <= 0 ? 0.0 : 2.0 / (1.0 / a + 1.0 / b);
    }
    int k = 0;
    while (t > marks[k + 1][0])
        ++k;
    const double h = marks[k + 1][0] - marks[k][0], u = (t - marks[k][0]) / h;
    const double u2 = u * u, u3 = u2 * u;
    return marks[k][1] * (2 * u3 - 3 * u2 + 1) + slope[size_t(k)] * h * (u3 - 2 * u2 + u) +
           marks[k + 1][1] * (-2 * u3 + 3 * u2) + slope[size_t(k + 1)] * h * (u3 - u2);
}

}  // namespace

std::vector<CameraKey> cueva_camera_keys()
{
    // Keys every second and a half along the centre line: slow through the
    // crystals, quick through the tunnels, a long glide over the lake, and
    // out towards the day.
    std::vector<CameraKey> keys;
    for (int i = 0; i <= 41; ++i) {
        const double t = 1.5 * i;
        const double u = t / 61.0;
        const double s = flown_at(t);
        const Frame f = frame_at(s);
        const double lake = bump(s, kLakeChamber, 470);
        const double chamber = bump(s, kCrystalChamber, 420);
        // Drifting to one side in the crystal hall, looking down on the water.
        Vec3d eye = f.centre + f.up * (-10.0 - 10.0 * lake) + f.side * (60.0 * chamber * std::sin(u * 9.0));
        const Frame g = frame_at(s + 300);
        Vec3d target = g.centre + g.up * (20.0 * chamber - 70.0 * lake) + g.side * (-80.0 * chamber * std::sin(u * 7.0));
        keys.push_back({t, at(eye.x, eye.y, eye.z), at(target.x, target.y, target.z), 0.0});
    }
    return keys;
}
