// The vase of the bump part: a turned profile (foot, belly, shoulder, neck,
// rolled lip, and the inside of the neck down to a plug) revolved into a
// smooth mesh, a light carrier beside it, their animation and the camera.
//
// World space as the renderer sees it: x right, y down, z away from the
// camera; the vase stands on the y axis centred on the origin. Vertex normals
// and face planes point into the clay: the renderer's environment lookup is
// brightest where the direction from the light to a vertex runs along the
// normal, and its visibility test sees a face where a.x + b.y + c.z + d <= 0.
#include "objects/objects.h"

#include <cmath>
#include <stdexcept>

#include "engine3d/camera_frame.h"
#include "engine3d/math3d.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kAround = 48;        // segments around the axis
constexpr int kAlong = 30;         // profile points
constexpr double kCentreHeight = 60.0;

struct P2 {
    double r, h;
};

// The turned profile from the centre of the foot's underside, out and up the
// outer wall, over the lip and down the inside of the neck to its plug.
const P2 kProfile[] = {
    {0.0, 1.2},    {10.0, 1.0},   {18.5, 0.0},   {22.5, 0.6},   {23.6, 2.6},   {22.6, 5.0},
    {18.6, 7.4},   {16.8, 10.5},  {19.5, 15.5},  {27.5, 24.0},  {35.0, 34.5},  {39.0, 46.5},
    {38.6, 57.0},  {34.2, 68.0},  {26.8, 79.0},  {19.2, 88.0},  {14.6, 96.0},  {13.9, 103.0},
    {15.6, 110.0}, {19.6, 115.6}, {22.1, 118.6}, {21.4, 120.6}, {19.0, 120.0}, {16.4, 117.0},
    {13.2, 110.0}, {12.0, 102.0}, {11.4, 96.5},  {8.0, 93.0},   {0.0, 92.4},
};
constexpr int kProfileCount = int(sizeof kProfile / sizeof kProfile[0]);

P2 catmull_rom(const P2& p0, const P2& p1, const P2& p2, const P2& p3, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    const auto f = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
    };
    return {f(p0.r, p1.r, p2.r, p3.r), f(p0.h, p1.h, p2.h, p3.h)};
}

struct ProfileSample {
    P2 p;
    P2 normal;  // towards the air, in (r, h)
    double along;  // 0 at the foot's centre, 1 at the plug's
};

// The profile as a dense polyline with the arc length at each point.
void dense_profile(std::vector<P2>& dense, std::vector<double>& length)
{
    const int per_segment = 64;
    for (int k = 0; k + 1 < kProfileCount; ++k) {
        const P2& p0 = kProfile[k > 0 ? k - 1 : 0];
        const P2& p3 = kProfile[k + 2 < kProfileCount ? k + 2 : kProfileCount - 1];
        for (int s = 0; s < per_segment; ++s)
            dense.push_back(catmull_rom(p0, kProfile[k], kProfile[k + 1], p3, double(s) / per_segment));
    }
    dense.push_back(kProfile[kProfileCount - 1]);
    length.assign(dense.size(), 0.0);
    for (size_t i = 1; i < dense.size(); ++i)
        length[i] = length[i - 1] + std::hypot(dense[i].r - dense[i - 1].r, dense[i].h - dense[i - 1].h);
}

// The profile at kAlong points, spaced by arc length plus turning, so that
// the lip and the foot get the points their curves need.
std::vector<ProfileSample> sample_profile()
{
    std::vector<P2> dense;
    std::vector<double> arc;
    dense_profile(dense, arc);
    const size_t n = dense.size();
    std::vector<double> length(n, 0.0), cost(n, 0.0);
    double previous_angle = 0.0;
    for (size_t i = 1; i < n; ++i) {
        const double dr = dense[i].r - dense[i - 1].r, dh = dense[i].h - dense[i - 1].h;
        const double step = std::sqrt(dr * dr + dh * dh);
        const double angle = std::atan2(dh, dr);
        double turn = i > 1 ? std::fabs(std::remainder(angle - previous_angle, 2 * kPi)) : 0.0;
        previous_angle = angle;
        length[i] = length[i - 1] + step;
        cost[i] = cost[i - 1] + step + 14.0 * turn;
    }
    std::vector<ProfileSample> out;
    size_t i = 0;
    for (int k = 0; k < kAlong; ++k) {
        const double target = cost[n - 1] * k / (kAlong - 1);
        while (i + 1 < n - 1 && cost[i + 1] < target)
            ++i;
        const double span = cost[i + 1] - cost[i];
        const double f = span > 0 ? std::fmin(1.0, std::fmax(0.0, (target - cost[i]) / span)) : 0.0;
        ProfileSample s;
        s.p = {dense[i].r + (dense[i + 1].r - dense[i].r) * f, dense[i].h + (dense[i + 1].h - dense[i].h) * f};
        if (k == 0)
            s.p = kProfile[0];
        if (k == kAlong - 1)
            s.p = kProfile[kProfileCount - 1];
        // Tangent over a few dense steps; the air side is to its right.
        const size_t a = i >= 2 ? i - 2 : 0, b = std::min(n - 1, i + 3);
        const double tr = dense[b].r - dense[a].r, th = dense[b].h - dense[a].h;
        const double tl = std::sqrt(tr * tr + th * th);
        s.normal = {th / tl, -tr / tl};
        s.along = (length[i] + (length[i + 1] - length[i]) * f) / length[n - 1];
        out.push_back(s);
    }
    // The axis points look straight down (the foot) and up (the plug).
    out.front().normal = {0.0, -1.0};
    out.back().normal = {0.0, 1.0};
    return out;
}

TkmVertex world_point(double r, double h, double angle)
{
    return {float(r * std::sin(angle)), float(-(h - kCentreHeight)), float(-r * std::cos(angle))};
}

TkmObject turned_vase()
{
    const std::vector<ProfileSample> profile = sample_profile();
    TkmObject o;
    const int ring = kAround + 1;  // the seam column is doubled for the mapping
    for (int k = 0; k < kAlong; ++k) {
        const ProfileSample& s = profile[size_t(k)];
        for (int j = 0; j < ring; ++j) {
            // The seam column repeats column 0 exactly (only its mapping differs).
            const double angle = 2 * kPi * (j % kAround) / kAround;
            o.vertices.push_back(world_point(s.p.r, s.p.h, angle));
            // Into the clay: the opposite of the air side.
            const TkmVertex air = {float(s.normal.r * std::sin(angle)), float(-s.normal.h),
                                   float(-s.normal.r * std::cos(angle))};
            o.normals.push_back({-air.x, -air.y, -air.z});
            // Once around and once along; the seam column reaches u = 256,
            // which the fillers wrap to 0, so the texture closes on itself.
            const float u = float((j * 256.0 / kAround + 0.25) / 255.0);
            const float v = float(-(s.along * 255.0 + 0.25) / 255.0);
            o.mapping.push_back({u, v});
        }
    }
    const auto index = [&](int k, int j) { return int16_t(k * ring + j); };
    for (int k = 0; k + 1 < kAlong; ++k) {
        const bool pole_top = profile[size_t(k)].p.r < 1e-6;
        const bool pole_bottom = profile[size_t(k + 1)].p.r < 1e-6;
        for (int j = 0; j < kAround; ++j) {
            const int16_t a = index(k, j), b = index(k, j + 1), c = index(k + 1, j + 1), d = index(k + 1, j);
            if (!pole_top)
                o.faces.push_back({a, b, c});
            if (!pole_bottom)
                o.faces.push_back({a, c, d});
        }
    }
    for (const auto& f : o.faces) {
        const TkmVertex& p0 = o.vertices[size_t(f[0])];
        const TkmVertex& p1 = o.vertices[size_t(f[1])];
        const TkmVertex& p2 = o.vertices[size_t(f[2])];
        const TkmVertex& n0 = o.normals[size_t(f[0])];
        const TkmVertex& n1 = o.normals[size_t(f[1])];
        const TkmVertex& n2 = o.normals[size_t(f[2])];
        const TkmVertex inward = {n0.x + n1.x + n2.x, n0.y + n1.y + n2.y, n0.z + n1.z + n2.z};
        o.planes.push_back(tkm_face_plane(p0, p1, p2, inward));
        o.materials.push_back(1);
    }
    return o;
}

// A small tetrahedron; never drawn, it carries the light point.
TkmObject light_carrier()
{
    TkmObject o;
    const float s = 2.0f;
    o.vertices = {{s, s, s}, {-s, -s, s}, {-s, s, -s}, {s, -s, -s}};
    for (const TkmVertex& v : o.vertices) {
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        o.normals.push_back({-v.x / l, -v.y / l, -v.z / l});
    }
    o.faces = {{{0, 1, 2}}, {{0, 3, 1}}, {{0, 2, 3}}, {{1, 3, 2}}};
    for (const auto& f : o.faces) {
        const TkmVertex& a = o.vertices[size_t(f[0])];
        const TkmVertex& b = o.vertices[size_t(f[1])];
        const TkmVertex& c = o.vertices[size_t(f[2])];
        const TkmVertex centre = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        o.planes.push_back(tkm_face_plane(a, b, c, {-centre.x, -centre.y, -centre.z}));
        o.materials.push_back(0);
    }
    return o;
}

// ---- Animation, in seconds of the part.

double smoothstep(double a, double b, double x)
{
    const double t = std::fmin(1.0, std::fmax(0.0, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
}

Matrix4 rotation_x(double a)
{
    Matrix4 m;
    matrix_identity(m);
    matrix_turn_x(m, float(a));
    return m;
}

Matrix4 times(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    matrix_identity(out);
    matrix_concat(out, a, b);
    return out;
}

// The vase's pose: a slow turn about its own axis, then a tumble that tips
// it towards and away from the camera and side to side.
Matrix4 vase_pose(double t)
{
    Matrix4 spin, tip, roll;
    matrix_identity(spin);
    matrix_turn_y(spin, float(2 * kPi * t / 19.0));
    const double tumble = 0.35 + 0.65 * smoothstep(20.0, 30.0, t);
    tip = rotation_x(tumble * (0.42 * std::sin(2 * kPi * t / 16.0) + 0.12));
    matrix_identity(roll);
    matrix_turn_z(roll, float(tumble * 0.30 * std::sin(2 * kPi * t / 23.0 + 1.1)));
    Matrix4 m = times(times(spin, tip), roll);
    m.m[13] = float(3.0 * std::sin(2 * kPi * t / 11.0));
    return m;
}

// The light circles the vase once every 13 s, above its belly, swinging in
// height so that it grazes the relief from below and above too.
Vector3 light_point(double t)
{
    const double angle = -0.9 + 2 * kPi * t / 13.0;
    const double radius = 95.0;
    return {float(radius * std::sin(angle)), float(-30.0 + 30.0 * std::sin(2 * kPi * t / 9.0)),
            float(-radius * std::cos(angle))};
}

Matrix4 light_pose(double t)
{
    Matrix4 m;
    matrix_identity(m);
    const Vector3 p = light_point(t);
    m.m[12] = p.x;
    m.m[13] = p.y;
    m.m[14] = p.z;
    return m;
}

// The inverse of a frame (3x3 part and translation), in double precision, so
// that the player's own products land on the poses instead of drifting.
Matrix4 inverse_frame(const Matrix4& m)
{
    const auto a = [&](int i, int j) { return double(m.m[4 * i + j]); };
    const double det = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                       a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                       a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
    double inv[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            inv[i][j] = (a(i1, j1) * a(i2, j2) - a(i1, j2) * a(i2, j1)) / det;
        }
    Matrix4 r;
    matrix_identity(r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[4 * i + j] = float(inv[i][j]);
    for (int j = 0; j < 3; ++j)
        r.m[12 + j] = float(-(a(3, 0) * inv[0][j] + a(3, 1) * inv[1][j] + a(3, 2) * inv[2][j]));
    return r;
}

SeqRecord record_of(const Matrix4& m)
{
    return {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10], m.m[12], m.m[13], m.m[14]};
}

std::array<float, 12> frame_of(const Matrix4& m)
{
    return record_of(m);
}

// ---- The camera, in the path's own coordinates (y up: world y negated).

CamFrameRecord camera_at(double t)
{
    // Over the logo the vase sits low and small, under the letters; once the
    // logo has gone the camera comes down to the vase's centre, swings a
    // little to the side and pushes in.
    const double logo_off = kVaseLogoFrames / 10.0;
    const double settle = smoothstep(logo_off - 1.0, logo_off + 5.0, t);
    const double push = smoothstep(logo_off, 48.0, t);
    const double distance = 365.0 - 30.0 * smoothstep(0.0, logo_off, t) - 110.0 * push;
    const double swing = 0.28 * std::sin(2 * kPi * (t - logo_off) / 40.0) * settle;
    const double lift = 18.0 + 40.0 * settle;
    CamFrameRecord f;
    f.eye[0] = float(distance * std::sin(swing));
    f.eye[1] = float(lift - 12.0 * push);
    f.eye[2] = float(-distance * std::cos(swing));
    f.target[0] = 0.0f;
    f.target[1] = float(56.0 * (1.0 - settle) + 2.0 * settle);
    f.target[2] = 0.0f;
    f.roll = float(0.05 * std::sin(2 * kPi * t / 21.0) * settle);
    return f;
}

}  // namespace

double vase_outer_along(double height)
{
    std::vector<P2> dense;
    std::vector<double> length;
    dense_profile(dense, length);
    // Up the outer wall from the foot's rim (past the underside).
    size_t i = 0;
    while (i + 1 < dense.size() && dense[i].r < 23.0)
        ++i;
    while (i + 1 < dense.size() && dense[i].h < height)
        ++i;
    return length[i] / length.back();
}

TkmScene vase_scene()
{
    TkmScene s;
    s.materials = {"bump.tga"};
    s.objects = {turned_vase(), light_carrier()};
    TkmEntity root, vase, light;
    root.children = {1, 2};
    vase.object = 0;
    vase.frame = frame_of(vase_pose(0.0));
    light.object = 1;
    light.frame = frame_of(light_pose(0.0));
    s.entities = {root, vase, light};
    return s;
}

std::vector<uint8_t> make_jarron_tkm()
{
    const TkmScene s = vase_scene();
    const size_t faces = s.objects[0].faces.size();
    if (faces < 1000 || faces > 3000)
        throw std::runtime_error("jarron.tkm: the vase should have 1000 to 3000 faces");
    return tkm_write(s);
}

std::vector<uint8_t> make_jarron_seq()
{
    // Each record turns the entity's current frame into the next pose; the
    // player's own float products are followed, so the poses do not drift.
    Matrix4 vase = vase_pose(0.0), light = light_pose(0.0);
    std::vector<std::vector<SeqRecord>> frames;
    for (int f = 0; f < kVaseFrames; ++f) {
        const double t = (f + 1) / 10.0;
        std::vector<SeqRecord> slots;
        for (Matrix4* current : {&vase, &light}) {
            const Matrix4 target = current == &vase ? vase_pose(t) : light_pose(t);
            Matrix4 step = times(target, inverse_frame(*current));
            const SeqRecord r = record_of(step);
            slots.push_back(r);
            matrix_identity(step);
            static const int kElements[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
            for (int i = 0; i < 12; ++i)
                step.m[kElements[i]] = r[size_t(i)];
            matrix_prepend(step, *current);
        }
        frames.push_back(slots);
    }
    return seq_write_full(2, frames);
}

std::vector<uint8_t> make_bump_cam()
{
    std::vector<CamFrameRecord> frames;
    for (int f = 0; f <= kVaseFrames; ++f)
        frames.push_back(camera_at(f / 10.0));
    return object_cam_write(frames);
}
