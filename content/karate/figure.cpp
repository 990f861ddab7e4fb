// The karateka: sixteen body parts, each a lofted tube with rounded ends whose
// origin is the joint it turns about, so that a part overlaps its parent at
// the joint and no gap opens when it bends. Normals are averaged over the
// faces around each vertex (smooth) and point out of the body; the renderer
// lights a vertex by how far its normal turns towards +z.
//
// Materials: the white gi, the skin of hands, feet, face and neck, the black
// belt, the hair. Each .gou holds eight tones of its material in 32 light
// levels: a texel names a tone at full light, and the shade table moves it
// down its own ramp, from the dojo's cool shadow to the warm paper light.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "imaging/noise.h"
#include "karate/karate.h"
#include "random.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 cross3(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot3(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 unit3(V3 a)
{
    const double l = std::sqrt(dot3(a, a));
    return l > 1e-12 ? a * (1.0 / l) : V3{0, 1, 0};
}

// A tube from a to b: rings across the axis with half widths (w along side,
// d along front) from the profile, rounded to a point at both ends. It has
// around x (2 along - 2) triangles. The figure's triangles cost more than its
// pixels (most are a few dozen pixels on screen), so each part has as many as
// its size on screen shows: the torso, pelvis and head twelve sides, the
// limbs ten, the hands, feet and the belt's knot fewer, with as many rings as
// the profile's curves and the material edges along it need.
struct Tube {
    V3 a, b;
    V3 side = {1, 0, 0};  // the w direction (made perpendicular to the axis)
    std::function<std::array<double, 2>(double)> profile;  // t 0..1 -> (w, d)
    std::function<uint8_t(V3 local, double t, double angle)> material;
    double roundness = 4.0;  // end shape: 2 round, larger flatter
    int around = 10;         // sides
    int along = 8;           // ring gaps from end to end
};

void add_tube(TkmObject& o, const Tube& tube)
{
    const V3 axis = tube.b - tube.a;
    const V3 ax = unit3(axis);
    const V3 side = unit3(tube.side - ax * dot3(tube.side, ax));
    const V3 front = cross3(side, ax);
    const size_t base = o.vertices.size();
    const int around = tube.around, along = tube.along;
    const int ring = around + 1;  // the seam column doubled for the mapping
    std::vector<V3> points;
    for (int k = 0; k <= along; ++k) {
        const double t = double(k) / along;
        const double end = std::pow(std::max(0.0, 1.0 - std::pow(std::fabs(2 * t - 1), tube.roundness)),
                                    1.0 / tube.roundness);
        const auto wd = tube.profile(t);
        for (int j = 0; j < ring; ++j) {
            const double angle = 2 * kPi * (j % around) / around;
            const V3 p = tube.a + axis * t + side * (std::cos(angle) * wd[0] * end) +
                         front * (std::sin(angle) * wd[1] * end);
            points.push_back(p);
            o.vertices.push_back({float(p.x), float(p.y), float(p.z)});
            const float u = float((j * 256.0 / around + 0.25) / 255.0);
            const float v = float(-(t * 254.0 + 0.25) / 255.0);
            o.mapping.push_back({u, v});
        }
    }
    const auto index = [&](int k, int j) { return k * ring + j; };
    std::vector<V3> normals(points.size(), V3{0, 0, 0});
    std::vector<std::array<int, 3>> faces;
    for (int k = 0; k < along; ++k)
        for (int j = 0; j < around; ++j) {
            const int a = index(k, j), b = index(k, j + 1), c = index(k + 1, j + 1), d = index(k + 1, j);
            if (k > 0)
                faces.push_back({a, c, b});
            if (k + 1 < along)
                faces.push_back({a, d, c});
        }
    // Smooth normals: face normals summed at each position (the seam column
    // and the pole rings share theirs).
    const auto key = [&](int i) {
        const int k = i / ring, j = (i % ring) % around;
        return (k == 0 || k == along) ? k * ring : (k * ring + j);
    };
    for (const auto& f : faces) {
        const V3 n = cross3(points[size_t(f[1])] - points[size_t(f[0])], points[size_t(f[2])] - points[size_t(f[0])]);
        for (int i : f)
            normals[size_t(key(i))] = normals[size_t(key(i))] + n;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        V3 n = unit3(normals[size_t(key(int(i)))]);
        // Outwards, away from the axis (and along it at the ends).
        const double t = double(i / size_t(ring)) / along;
        const V3 centre = tube.a + axis * t;
        V3 out = points[i] - centre;
        if (i / size_t(ring) == 0)
            out = ax * -1.0;
        if (i / size_t(ring) == size_t(along))
            out = ax;
        if (dot3(n, out) < 0)
            n = n * -1.0;
        o.normals.push_back({float(n.x), float(n.y), float(n.z)});
    }
    for (const auto& f : faces) {
        o.faces.push_back({int16_t(base + size_t(f[0])), int16_t(base + size_t(f[1])), int16_t(base + size_t(f[2]))});
        const TkmVertex& p0 = o.vertices[base + size_t(f[0])];
        const TkmVertex& p1 = o.vertices[base + size_t(f[1])];
        const TkmVertex& p2 = o.vertices[base + size_t(f[2])];
        const TkmVertex& n0 = o.normals[base + size_t(f[0])];
        const TkmVertex& n1 = o.normals[base + size_t(f[1])];
        const TkmVertex& n2 = o.normals[base + size_t(f[2])];
        // The face is seen from outside: its plane's normal points inwards.
        o.planes.push_back(tkm_face_plane(p0, p1, p2, {-(n0.x + n1.x + n2.x), -(n0.y + n1.y + n2.y), -(n0.z + n1.z + n2.z)}));
        const V3 c = (points[size_t(f[0])] + points[size_t(f[1])] + points[size_t(f[2])]) * (1.0 / 3.0);
        const double tc = dot3(c - tube.a, ax) / std::sqrt(dot3(axis, axis));
        const V3 r = c - (tube.a + axis * tc);
        const double angle = std::atan2(dot3(r, front), dot3(r, side));
        o.materials.push_back(tube.material ? tube.material(c, tc, angle) : uint8_t(kCloth));
    }
}

auto constant(double w, double d)
{
    return [w, d](double) { return std::array<double, 2>{w, d}; };
}
auto taper(double w0, double d0, double w1, double d1)
{
    return [=](double t) { return std::array<double, 2>{w0 + (w1 - w0) * t, d0 + (d1 - d0) * t}; };
}
auto only(uint8_t m)
{
    return [m](V3, double, double) { return m; };
}

// y runs down: a limb hanging from its joint extends along +y.
TkmObject pelvis()
{
    TkmObject o;
    Tube hips;
    hips.a = {0, -17, 0};
    hips.b = {0, 16, 0};
    hips.profile = [](double t) {
        const double w = 15.5 + 3.0 * std::sin(kPi * std::min(1.0, t * 1.3));
        return std::array<double, 2>{w, 10.5 + 1.5 * t};
    };
    // The belt wraps the waist; below it the trousers.
    hips.material = [](V3 p, double, double) { return (p.y > -9.5 && p.y < -3.5) ? kBelt : kCloth; };
    hips.roundness = 3.0;
    hips.around = 12;
    add_tube(o, hips);
    return o;
}

TkmObject torso()
{
    TkmObject o;
    Tube chest;
    chest.a = {0, 6, 0};
    chest.b = {0, -54, 0};
    chest.profile = [](double t) {
        const double w = 15.0 + 5.5 * std::sin(kPi * std::min(1.0, 0.25 + t * 0.85));
        const double d = 10.0 + 2.5 * std::sin(kPi * std::min(1.0, t * 1.1));
        return std::array<double, 2>{w, d};
    };
    // The lapels cross in a V over the chest, showing the skin.
    chest.material = [](V3 p, double, double) {
        const double h = -p.y;  // height above the waist joint
        if (p.z > 4.0 && h > 30.0 && std::fabs(p.x) < (h - 30.0) * 0.55)
            return kSkin;
        return kCloth;
    };
    chest.roundness = 3.2;
    chest.around = 12;
    chest.along = 10;
    add_tube(o, chest);
    return o;
}

TkmObject head()
{
    TkmObject o;
    Tube neck;
    neck.a = {0, 4, 0};
    neck.b = {0, -11, 0};
    neck.profile = constant(5.2, 5.0);
    neck.material = only(kSkin);
    neck.roundness = 6.0;
    neck.along = 4;
    add_tube(o, neck);
    Tube skull;
    skull.a = {0, -5, 0.5};
    skull.b = {0, -30, -0.5};
    skull.profile = [](double t) {
        return std::array<double, 2>{8.0 + 1.2 * std::sin(kPi * t), 9.2 + 1.4 * std::sin(kPi * t)};
    };
    // Short black hair over the crown and the back of the head.
    skull.material = [](V3 p, double t, double angle) {
        const double front = std::sin(angle);  // +1 at the face
        if (t > 0.62 || (front < -0.1 && t > 0.25))
            return kHair;
        (void)p;
        return kSkin;
    };
    skull.roundness = 2.0;
    skull.around = 12;
    add_tube(o, skull);
    return o;
}

TkmObject upper_arm(bool right)
{
    TkmObject o;
    Tube arm;
    arm.a = {0, -6, 0};
    arm.b = {0, 31, 0};
    arm.side = {1, 0, 0};
    arm.profile = taper(7.0, 6.5, 5.6, 5.2);
    arm.material = only(kCloth);
    (void)right;
    add_tube(o, arm);
    return o;
}

TkmObject forearm()
{
    TkmObject o;
    Tube arm;
    arm.a = {0, -4, 0};
    arm.b = {0, 28, 0};
    arm.profile = [](double t) {
        // The wide sleeve ends two thirds down; then the wrist.
        return t < 0.62 ? std::array<double, 2>{6.2 - 0.8 * t, 6.0 - 0.8 * t} : std::array<double, 2>{4.1, 3.4};
    };
    arm.material = [](V3, double t, double) { return t < 0.62 ? kCloth : kSkin; };
    add_tube(o, arm);
    return o;
}

TkmObject hand()
{
    TkmObject o;
    Tube fist;
    fist.a = {0, -2, 0};
    fist.b = {0, 10, 0.8};
    fist.profile = [](double t) { return std::array<double, 2>{4.6 - 0.6 * t, 3.6 + 0.8 * std::sin(kPi * t)}; };
    fist.material = only(kSkin);
    fist.roundness = 3.0;
    fist.around = 8;
    fist.along = 6;
    add_tube(o, fist);
    return o;
}

TkmObject thigh()
{
    TkmObject o;
    Tube leg;
    leg.a = {0, -8, 0};
    leg.b = {0, 47, 0};
    leg.profile = taper(10.5, 10.5, 7.4, 7.6);
    leg.material = only(kCloth);
    add_tube(o, leg);
    return o;
}

TkmObject shin()
{
    TkmObject o;
    Tube leg;
    leg.a = {0, -6, 0};
    leg.b = {0, 47, 0};
    leg.profile = [](double t) {
        // The trouser leg ends above the ankle.
        return t < 0.78 ? std::array<double, 2>{8.0 - 1.4 * t, 8.0 - 1.4 * t} : std::array<double, 2>{4.2, 4.6};
    };
    leg.material = [](V3, double t, double) { return t < 0.78 ? kCloth : kSkin; };
    add_tube(o, leg);
    return o;
}

// The foot from the heel forwards; its sole lies about 8 units below the
// ankle (the kata's sole points are taken there).
TkmObject foot()
{
    TkmObject o;
    Tube f;
    f.a = {0, 4.0, -8.0};
    f.b = {0, 5.0, 19.0};
    f.side = {1, 0, 0};
    f.profile = [](double t) { return std::array<double, 2>{3.6 + 1.6 * std::sin(kPi * std::min(1.0, t * 1.2)), 3.9 - 1.6 * t}; };
    f.material = only(kSkin);
    f.roundness = 3.0;
    f.along = 6;
    add_tube(o, f);
    // The ankle joint, a ball that fills the bend.
    Tube ankle;
    ankle.a = {0, -4.5, 0};
    ankle.b = {0, 5.5, 0};
    ankle.profile = constant(4.4, 4.6);
    ankle.material = only(kSkin);
    ankle.roundness = 2.0;
    ankle.around = 8;
    ankle.along = 5;
    add_tube(o, ankle);
    return o;
}

// The belt's knot and its two hanging ends at the front of the waist.
TkmObject belt_knot()
{
    TkmObject o;
    Tube knot;
    knot.a = {-3.5, 0, 0};
    knot.b = {3.5, 0, 0};
    knot.side = {0, 1, 0};
    knot.profile = constant(2.6, 2.0);
    knot.material = only(kBelt);
    knot.roundness = 3.0;
    knot.around = 6;
    knot.along = 4;
    add_tube(o, knot);
    for (int s = -1; s <= 1; s += 2) {
        Tube end;
        end.a = {s * 1.5, -1, 0.5};
        end.b = {s * 4.0, 20, 1.5};
        end.side = {1, 0, 0};
        end.profile = constant(2.3, 0.9);
        end.material = only(kBelt);
        end.roundness = 6.0;
        end.around = 4;
        end.along = 3;
        add_tube(o, end);
    }
    return o;
}

std::array<float, 12> at_offset(double x, double y, double z)
{
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, float(x), float(y), float(z)};
}

// ---- Materials.

// Eight tones x 32 light levels. tones: the material's colours at full light.
std::vector<uint8_t> shaded_texture(const std::array<uint32_t, 8>& tones, const std::function<int(int, int)>& tone_at)
{
    std::vector<uint8_t> texture(65536), shade(65536), palette(768);
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            texture[size_t(v * 256 + u)] = uint8_t(std::clamp(tone_at(u, v), 0, 7) * 32 + 31);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 256; ++c)
            shade[size_t(i * 256 + c)] = uint8_t((c / 32) * 32 + i * 31 / 255);
    for (int t = 0; t < 8; ++t)
        for (int l = 0; l < 32; ++l) {
            const double x = l / 31.0;
            // Shadow keeps a cool ambient; the light warms towards the paper screens.
            const double light = 0.36 + 0.68 * x;  // the dojo bounces much light back
            const double warm = 0.06 * x * x;
            const double cool = 0.05 * (1 - x);
            const double red = (tones[size_t(t)] >> 16) & 255, green = (tones[size_t(t)] >> 8) & 255,
                         blue = tones[size_t(t)] & 255, grey = (red + green + blue) / 3.0;
            const double r = red * (light + warm) + grey * cool * 0.1;
            const double g = green * (light + warm * 0.4) + grey * cool * 0.2;
            const double b = blue * (light - warm * 0.6) + grey * cool * 0.55;
            const size_t e = size_t(t * 32 + l) * 3;
            palette[e] = uint8_t(std::clamp(r, 0.0, 255.0));
            palette[e + 1] = uint8_t(std::clamp(g, 0.0, 255.0));
            palette[e + 2] = uint8_t(std::clamp(b, 0.0, 255.0));
        }
    return gou_write(texture, shade, palette);
}

int noise_tone(const NoiseTable& n, int u, int v, double cells, double spread, double centre)
{
    FbmParams p;
    p.octaves = 4;
    const double f = fbm_tiled(n, float(u * cells / 256.0), float(v * cells / 256.0), int(cells), int(cells), p);
    return int(std::lround(centre + f * spread));
}

}  // namespace

TkmScene karate_scene()
{
    TkmScene s;
    s.materials = {"gi.tga", "skin.tga", "belt.tga", "hair.tga"};
    s.entities.resize(kKarateEntities);
    s.entities[kRoot].children = {kPelvis};
    const auto place = [&](int entity, TkmObject object, std::array<float, 12> frame, std::vector<uint32_t> children) {
        s.entities[size_t(entity)].object = int32_t(s.objects.size());
        s.objects.push_back(std::move(object));
        s.entities[size_t(entity)].frame = frame;
        s.entities[size_t(entity)].children = std::move(children);
    };
    // Object 0 is the pelvis; the objects follow the entities' order.
    place(kPelvis, pelvis(), at_offset(0, -95, 0), {kTorso, kThighL, kThighR, kBeltKnot});
    place(kTorso, torso(), at_offset(0, -12, 0), {kHead, kUpperArmL, kUpperArmR});
    place(kHead, head(), at_offset(0, -53, 0), {});
    place(kUpperArmL, upper_arm(false), at_offset(-20.5, -46, 0), {kForearmL});
    place(kForearmL, forearm(), at_offset(0, 30, 0), {kHandL});
    place(kHandL, hand(), at_offset(0, 27, 0), {});
    place(kUpperArmR, upper_arm(true), at_offset(20.5, -46, 0), {kForearmR});
    place(kForearmR, forearm(), at_offset(0, 30, 0), {kHandR});
    place(kHandR, hand(), at_offset(0, 27, 0), {});
    place(kThighL, thigh(), at_offset(-9.5, 8, 0), {kShinL});
    place(kShinL, shin(), at_offset(0, 44, 0), {kFootL});
    place(kFootL, foot(), at_offset(0, 44, 0), {});
    place(kThighR, thigh(), at_offset(9.5, 8, 0), {kShinR});
    place(kShinR, shin(), at_offset(0, 44, 0), {kFootR});
    place(kFootR, foot(), at_offset(0, 44, 0), {});
    place(kBeltKnot, belt_knot(), at_offset(0, -6.5, 12.5), {});
    // The file holds the kata's first pose; the sequence moves on from it.
    const KataPose first = kata_pose(0.0);
    for (int e = 1; e < kKarateEntities; ++e)
        for (int i = 0; i < 12; ++i)
            s.entities[size_t(e)].frame[size_t(i)] = float(first.local[size_t(e)][size_t(i)]);
    return s;
}

std::vector<uint8_t> make_karate_tkm()
{
    const TkmScene s = karate_scene();
    if (s.objects.size() > 200)
        throw std::runtime_error("karate.tkm: more than 200 objects");
    return tkm_write(s);
}

std::vector<uint8_t> make_gi_gou()
{
    // Heavy white cotton: a fine weave, soft folds and a stitched hem line.
    const NoiseTable n = make_noise_table(0x6A1);
    return shaded_texture({0xC8C6BE, 0xD4D2CA, 0xDEDCD4, 0xE6E4DC, 0xEEECE4, 0xF4F2EA, 0xF9F7F0, 0xFFFEF8},
                          [&](int u, int v) {
                              int t = noise_tone(n, u, v, 8, 2.2, 5.2);
                              if (((u + v) & 3) == 0)
                                  t -= 1;  // the weave
                              if (v % 64 < 2)
                                  t -= 2;  // stitching
                              return t;
                          });
}

std::vector<uint8_t> make_skin_gou()
{
    const NoiseTable n = make_noise_table(0x5C1);
    return shaded_texture({0x8A5A40, 0x9A6648, 0xA87050, 0xB47A58, 0xC08662, 0xCA906C, 0xD49C78, 0xDEA886},
                          [&](int u, int v) { return noise_tone(n, u, v, 16, 1.6, 4.5); });
}

std::vector<uint8_t> make_belt_gou()
{
    // Worn black cotton: stitched rows along its length, a little sheen.
    const NoiseTable n = make_noise_table(0xB17);
    return shaded_texture({0x0C0C0E, 0x141416, 0x1C1C20, 0x24242A, 0x2E2E34, 0x3A3A40, 0x48484E, 0x5A5A60},
                          [&](int u, int v) {
                              int t = noise_tone(n, u, v, 8, 1.5, 2.5);
                              if (v % 16 < 2)
                                  t += 2;
                              return t;
                          });
}

std::vector<uint8_t> make_hair_gou()
{
    Random r(0x4A1);
    std::vector<int> strand(256);
    for (int& s : strand)
        s = r.below(5);
    return shaded_texture({0x060504, 0x0C0A08, 0x14100C, 0x1C1610, 0x261E16, 0x30261C, 0x3C3024, 0x4A3C2E},
                          [&](int u, int v) { return strand[size_t(u)] + ((v / 8 + u) % 7 == 0 ? 2 : 0); });
}
