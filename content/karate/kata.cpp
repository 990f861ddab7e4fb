// The kata: a bow, a ready stance, then down blocks, lunge punches, rising
// blocks, front kicks with reverse punches, roundhouse kicks, a jumping front
// kick and combinations, each turning into a new direction, and a closing bow.
// Keys are joint angles; between two keys the angles follow an ease in and
// out, strikes are fast, chambers (the anticipation) slower, and every
// technique ends in a hold (kime).
//
// The feet: a foot on the ground is kept flat, and the pelvis height is
// chosen each frame so that the lowest sole touches the floor (y = 0), unless
// the figure is in the air.
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine3d/math3d.h"
#include "karate/karate.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Angles {
    double rx = 0, ry = 0, rz = 0;
};

struct Pose {
    double yaw = 0, px = 0, pz = 0, lift = 0, lean = 0;
    std::array<Angles, kKarateEntities> joint{};
    // Feet held flat on the ground (1) or posed by their angles (0).
    double flat_left = 1, flat_right = 1;
};

Pose mix(const Pose& a, const Pose& b, double t)
{
    const auto l = [t](double x, double y) { return x + (y - x) * t; };
    Pose p;
    p.yaw = l(a.yaw, b.yaw);
    p.px = l(a.px, b.px);
    p.pz = l(a.pz, b.pz);
    p.lift = l(a.lift, b.lift);
    p.lean = l(a.lean, b.lean);
    p.flat_left = l(a.flat_left, b.flat_left);
    p.flat_right = l(a.flat_right, b.flat_right);
    for (size_t i = 0; i < p.joint.size(); ++i)
        p.joint[i] = {l(a.joint[i].rx, b.joint[i].rx), l(a.joint[i].ry, b.joint[i].ry), l(a.joint[i].rz, b.joint[i].rz)};
    return p;
}

// ---- Rotations (row vectors: p' = p R). Positive rx swings a part hanging
// down (+y) forwards (+z); positive rz swings it to the figure's right (+x);
// positive ry turns +z towards +x.
using M3 = std::array<double, 9>;
M3 mul(const M3& a, const M3& b)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[size_t(3 * i + j)] = a[size_t(3 * i)] * b[size_t(j)] + a[size_t(3 * i + 1)] * b[size_t(3 + j)] +
                                   a[size_t(3 * i + 2)] * b[size_t(6 + j)];
    return r;
}
M3 transpose(const M3& a) { return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]}; }
M3 rot_x(double a) { return {1, 0, 0, 0, std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a)}; }
M3 rot_y(double a) { return {std::cos(a), 0, -std::sin(a), 0, 1, 0, std::sin(a), 0, std::cos(a)}; }
M3 rot_z(double a) { return {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}; }
M3 joint_rotation(const Angles& a) { return mul(mul(rot_y(a.ry), rot_x(a.rx)), rot_z(a.rz)); }

struct Vec {
    double x, y, z;
};
Vec rotate_point(Vec p, const M3& r)
{
    return {p.x * r[0] + p.y * r[3] + p.z * r[6], p.x * r[1] + p.y * r[4] + p.z * r[7],
            p.x * r[2] + p.y * r[5] + p.z * r[8]};
}

// The figure's joints: parent and offset in the parent's frame (as
// karate_scene places them).
struct Joint {
    int parent;
    Vec offset;
};
const Joint kJoints[kKarateEntities] = {
    {-1, {0, 0, 0}},        {kRoot, {0, -95, 0}},  {kPelvis, {0, -12, 0}},   {kTorso, {0, -53, 0}},
    {kTorso, {-20.5, -46, 0}}, {kUpperArmL, {0, 30, 0}}, {kForearmL, {0, 27, 0}},
    {kTorso, {20.5, -46, 0}},  {kUpperArmR, {0, 30, 0}}, {kForearmR, {0, 27, 0}},
    {kPelvis, {-9.5, 8, 0}},   {kThighL, {0, 44, 0}},    {kShinL, {0, 44, 0}},
    {kPelvis, {9.5, 8, 0}},    {kThighR, {0, 44, 0}},    {kShinR, {0, 44, 0}},
    {kPelvis, {0, -6.5, 12.5}},
};
// Points under each foot (foot space): heel, ball and toes, both edges.
const Vec kSolePoints[] = {{-3, 7.8, -5}, {3, 7.8, -5}, {-4, 7.4, 9}, {4, 7.4, 9}, {0, 6.6, 17}};

struct Posed {
    std::array<M3, kKarateEntities> local{}, world{};
    std::array<Vec, kKarateEntities> origin{};  // world position of each joint
};

// Local rotations from the pose; a flat foot's is solved so that it lies level
// in the direction the figure faces. The pelvis stands at height 0 here.
Posed forward(const Pose& p)
{
    Posed r;
    const M3 identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    r.world[kRoot] = identity;
    for (int e = 1; e < kKarateEntities; ++e) {
        const Joint& j = kJoints[e];
        M3 local = e == kPelvis ? mul(mul(rot_x(p.lean), joint_rotation(p.joint[size_t(e)])), rot_y(p.yaw))
                                : joint_rotation(p.joint[size_t(e)]);
        if (e == kFootL || e == kFootR) {
            const double flat = e == kFootL ? p.flat_left : p.flat_right;
            if (flat > 0) {
                // Level, turned out a little, in world space; then into the shin's frame.
                const double out = e == kFootL ? -0.22 : 0.22;
                const M3 level = mul(rot_y(out), rot_y(p.yaw));
                const M3 want = mul(level, transpose(r.world[size_t(j.parent)]));
                // Blend by angles is not needed: flat is 0 or 1 except in short moves.
                local = flat >= 0.5 ? want : local;
            }
        }
        r.local[size_t(e)] = local;
        r.world[size_t(e)] = mul(local, r.world[size_t(j.parent)]);
        const Vec o = e == kPelvis ? Vec{p.px, 0, p.pz} : rotate_point(j.offset, r.world[size_t(j.parent)]);
        r.origin[size_t(e)] =
            e == kPelvis ? o : Vec{r.origin[size_t(j.parent)].x + o.x, r.origin[size_t(j.parent)].y + o.y,
                                   r.origin[size_t(j.parent)].z + o.z};
    }
    return r;
}

double lowest_sole(const Posed& r)
{
    double y = -1e9;
    for (int e : {kFootL, kFootR})
        for (const Vec& s : kSolePoints)
            y = std::max(y, r.origin[size_t(e)].y + rotate_point(s, r.world[size_t(e)]).y);
    return y;
}

// ---- The poses, built up piece by piece.

Angles& J(Pose& p, int e) { return p.joint[size_t(e)]; }
// Mirrors a value for the left side (x negated: rz and ry change sign).
double side(bool right, double v) { return right ? v : -v; }

void legs_natural(Pose& p)
{
    J(p, kThighL) = {0.0, 0, -0.08};
    J(p, kThighR) = {0.0, 0, 0.08};
    J(p, kShinL) = {-0.05, 0, 0};
    J(p, kShinR) = {-0.05, 0, 0};
    p.flat_left = p.flat_right = 1;
    p.lift = 0;
    p.lean = 0;
}

void legs_front_stance(Pose& p, bool left_forward)
{
    const int front = left_forward ? kThighL : kThighR, back = left_forward ? kThighR : kThighL;
    J(p, front) = {0.85, 0, side(!left_forward, 0.12)};
    J(p, front + 1) = {-0.8, 0, 0};
    J(p, back) = {-0.5, 0, side(left_forward, 0.1)};
    J(p, back + 1) = {-0.06, 0, 0};
    p.flat_left = p.flat_right = 1;
    p.lean = 0;
}

void legs_horse_stance(Pose& p)
{
    J(p, kThighL) = {0.45, 0.3, -0.55};
    J(p, kThighR) = {0.45, -0.3, 0.55};
    J(p, kShinL) = {-0.75, 0, 0.3};
    J(p, kShinR) = {-0.75, 0, -0.3};
    p.flat_left = p.flat_right = 1;
}

void legs_kick_chamber(Pose& p, bool right)
{
    const int kick = right ? kThighR : kThighL, stand = right ? kThighL : kThighR;
    J(p, kick) = {1.75, 0, side(right, 0.05)};
    J(p, kick + 1) = {-1.95, 0, 0};
    J(p, kick + 2) = {0.5, 0, 0};
    J(p, stand) = {0.2, 0, side(!right, 0.06)};
    J(p, stand + 1) = {-0.3, 0, 0};
    (right ? p.flat_right : p.flat_left) = 0;
    (right ? p.flat_left : p.flat_right) = 1;
}

void legs_front_kick(Pose& p, bool right)
{
    legs_kick_chamber(p, right);
    const int kick = right ? kThighR : kThighL;
    J(p, kick) = {1.55, 0, side(right, 0.03)};
    J(p, kick + 1) = {-0.05, 0, 0};
    J(p, kick + 2) = {-0.5, 0, 0};  // the ball of the foot, toes pulled back
    p.lean = 0.12;
}

void legs_round_chamber(Pose& p, bool right)
{
    const int kick = right ? kThighR : kThighL, stand = right ? kThighL : kThighR;
    J(p, kick) = {1.2, side(right, -0.5), side(right, 1.15)};
    J(p, kick + 1) = {-1.9, 0, 0};
    J(p, kick + 2) = {0.7, 0, 0};
    J(p, stand) = {0.15, side(right, 0.5), side(!right, 0.12)};
    J(p, stand + 1) = {-0.3, 0, 0};
    (right ? p.flat_right : p.flat_left) = 0;
    (right ? p.flat_left : p.flat_right) = 1;
    J(p, kTorso).rz = side(right, -0.28);
}

void legs_roundhouse(Pose& p, bool right)
{
    legs_round_chamber(p, right);
    const int kick = right ? kThighR : kThighL;
    J(p, kick) = {1.0, side(right, -0.6), side(right, 1.35)};
    J(p, kick + 1) = {-0.12, 0, 0};
    J(p, kick + 2) = {0.9, 0, 0};
    J(p, kTorso).rz = side(right, -0.42);
}

void legs_crouch(Pose& p)
{
    J(p, kThighL) = {1.15, 0, -0.12};
    J(p, kThighR) = {1.15, 0, 0.12};
    J(p, kShinL) = {-1.6, 0, 0};
    J(p, kShinR) = {-1.6, 0, 0};
    p.flat_left = p.flat_right = 1;
    p.lean = 0.28;
}

void legs_jump_kick(Pose& p)
{
    J(p, kThighL) = {1.9, 0, -0.1};
    J(p, kShinL) = {-2.2, 0, 0};
    J(p, kFootL) = {0.6, 0, 0};
    J(p, kThighR) = {1.65, 0, 0.05};
    J(p, kShinR) = {-0.05, 0, 0};
    J(p, kFootR) = {-0.5, 0, 0};
    p.flat_left = p.flat_right = 0;
    p.lean = 0.15;
}

void arms_sides(Pose& p)
{
    J(p, kUpperArmL) = {0.02, 0, 0.08};
    J(p, kUpperArmR) = {0.02, 0, -0.08};
    J(p, kUpperArmL).rz = -0.1;
    J(p, kUpperArmR).rz = 0.1;
    J(p, kForearmL) = {0.1, 0, 0};
    J(p, kForearmR) = {0.1, 0, 0};
    J(p, kHandL) = {};
    J(p, kHandR) = {};
}

// Yoi: fists in front of the belt, elbows out.
void arms_ready(Pose& p)
{
    J(p, kUpperArmL) = {0.25, 0, -0.32};
    J(p, kUpperArmR) = {0.25, 0, 0.32};
    J(p, kForearmL) = {0.95, 0, 0.5};
    J(p, kForearmR) = {0.95, 0, -0.5};
    J(p, kHandL) = {0, 0, 0.2};
    J(p, kHandR) = {0, 0, -0.2};
}

// The pulling hand (hikite): fist at the hip, palm up.
void arm_hikite(Pose& p, bool right)
{
    const int a = right ? kUpperArmR : kUpperArmL;
    J(p, a) = {-0.55, 0, side(right, 0.12)};
    J(p, a + 1) = {1.85, 0, 0};
    J(p, a + 2) = {0.1, side(right, 1.2), 0};
}

void arm_punch(Pose& p, bool right)
{
    const int a = right ? kUpperArmR : kUpperArmL;
    J(p, a) = {1.5, 0, side(right, -0.28)};
    J(p, a + 1) = {0.02, 0, 0};
    J(p, a + 2) = {0.05, 0, 0};
}

void arm_down_block(Pose& p, bool right)
{
    const int a = right ? kUpperArmR : kUpperArmL;
    J(p, a) = {0.55, 0, side(right, 0.38)};
    J(p, a + 1) = {0.12, 0, 0};
    J(p, a + 2) = {0, 0, 0};
}

// The blocking arm's chamber: fist by the opposite ear.
void arm_block_chamber(Pose& p, bool right)
{
    const int a = right ? kUpperArmR : kUpperArmL;
    J(p, a) = {0.9, 0, side(right, -0.55)};
    J(p, a + 1) = {1.9, 0, 0};
    J(p, a + 2) = {0, 0, 0};
}

void arm_rising_block(Pose& p, bool right)
{
    const int a = right ? kUpperArmR : kUpperArmL;
    J(p, a) = {2.35, 0, side(right, -0.25)};
    J(p, a + 1) = {1.05, side(right, 0.2), side(right, -0.5)};
    J(p, a + 2) = {0, 0, 0};
}

void arms_guard(Pose& p, bool right_front)
{
    const int f = right_front ? kUpperArmR : kUpperArmL, b = right_front ? kUpperArmL : kUpperArmR;
    J(p, f) = {1.0, 0, side(right_front, -0.2)};
    J(p, f + 1) = {1.0, 0, 0};
    J(p, f + 2) = {};
    J(p, b) = {0.35, 0, side(!right_front, -0.1)};
    J(p, b + 1) = {1.7, 0, 0};
    J(p, b + 2) = {};
}

// ---- The timeline.

struct Key {
    double t;
    Pose pose;
    bool strike = false;  // a fast move that lands a technique
};

struct Kata {
    std::vector<Key> keys;
    Pose now;
    double t = 0;

    // The next key dt after the last one: the current pose changed by edit.
    void to(double dt, const std::function<void(Pose&)>& edit)
    {
        t += dt;
        edit(now);
        keys.push_back({t, now, dt <= 0.22});
    }
    void hold(double dt)
    {
        to(dt, [](Pose&) {});
        keys.back().strike = false;
    }
    // Steps forward (or back) along the facing direction.
    void step(Pose& p, double distance) const
    {
        p.px += std::sin(p.yaw) * distance;
        p.pz += std::cos(p.yaw) * distance;
    }
};

// Front stance with a technique, stepping in: the arms chamber while the
// rear foot passes the front one, then the stance lands with the strike.
void stepping_technique(Kata& k, bool lead_left, double distance, double turn,
                        const std::function<void(Pose&)>& chamber, const std::function<void(Pose&)>& strike)
{
    k.to(0.38, [&](Pose& p) {
        legs_natural(p);
        J(p, kShinL).rx = J(p, kShinR).rx = -0.45;
        J(p, kThighL).rx = J(p, kThighR).rx = 0.3;
        p.yaw += turn;
        k.step(p, distance * 0.5);
        chamber(p);
    });
    k.to(0.2, [&](Pose& p) {
        legs_front_stance(p, lead_left);
        k.step(p, distance * 0.5);
        strike(p);
    });
    k.hold(0.55);
}

// The fight's music runs at 128 beats a minute from the moment the fight
// starts: every strike is moved to the nearest eighth note, and the keys
// between two strikes are spread evenly over the new interval.
void on_the_beat(Kata& k)
{
    const double grid = 60.0 / 128.0 / 2.0;
    std::vector<std::pair<double, double>> anchors = {{0.0, 0.0}};
    for (const Key& key : k.keys) {
        if (!key.strike)
            continue;
        const double snapped = std::round(key.t / grid) * grid;
        if (snapped > anchors.back().second + 0.25 && key.t > anchors.back().first + 0.25)
            anchors.push_back({key.t, snapped});
    }
    anchors.push_back({k.t, std::max(k.t, anchors.back().second + 0.25)});
    size_t a = 1;
    for (Key& key : k.keys) {
        while (a + 1 < anchors.size() && key.t > anchors[a].first)
            ++a;
        const auto& [old0, new0] = anchors[a - 1];
        const auto& [old1, new1] = anchors[a];
        key.t = old1 > old0 ? new0 + (key.t - old0) * (new1 - new0) / (old1 - old0) : new1;
    }
    k.t = anchors.back().second;
}

Kata build_kata()
{
    Kata k;
    legs_natural(k.now);
    arms_sides(k.now);
    k.keys.push_back({0.0, k.now});
    k.hold(1.2);
    // The bow.
    k.to(0.8, [](Pose& p) {
        J(p, kTorso).rx = -0.42;
        J(p, kHead).rx = -0.25;
    });
    k.hold(0.7);
    k.to(0.8, [](Pose& p) {
        J(p, kTorso).rx = 0;
        J(p, kHead).rx = 0;
    });
    // Yoi: the feet apart, the fists in front.
    k.to(0.7, [](Pose& p) {
        arms_ready(p);
        J(p, kThighL).rz = -0.13;
        J(p, kThighR).rz = 0.13;
    });
    k.hold(1.3);

    const auto down_block = [](bool right) {
        return std::pair<std::function<void(Pose&)>, std::function<void(Pose&)>>{
            [right](Pose& p) {
                arm_block_chamber(p, right);
                arm_punch(p, !right);
            },
            [right](Pose& p) {
                arm_down_block(p, right);
                arm_hikite(p, !right);
            }};
    };
    const auto punch = [](bool right) {
        return std::pair<std::function<void(Pose&)>, std::function<void(Pose&)>>{
            [right](Pose& p) {
                arm_hikite(p, right);
                arm_punch(p, !right);
            },
            [right](Pose& p) {
                arm_punch(p, right);
                arm_hikite(p, !right);
            }};
    };
    const auto rising = [](bool right) {
        return std::pair<std::function<void(Pose&)>, std::function<void(Pose&)>>{
            [right](Pose& p) {
                arm_hikite(p, right);
                arm_punch(p, !right);
                J(p, right ? kUpperArmL : kUpperArmR).rx = 2.0;
            },
            [right](Pose& p) {
                arm_rising_block(p, right);
                arm_hikite(p, !right);
            }};
    };
    const auto technique = [&](bool lead_left, double distance, double turn, auto pair) {
        stepping_technique(k, lead_left, distance, turn, pair.first, pair.second);
    };

    // Left, down block; step, lunge punch. Then turn about and the same to the right.
    technique(true, 10, -kPi / 2, down_block(false));
    technique(false, 55, 0, punch(true));
    technique(false, 10, kPi, down_block(true));
    technique(true, 55, 0, punch(false));
    // To the front: down block, then three rising blocks stepping forwards.
    technique(true, 10, -kPi / 2, down_block(false));
    technique(false, 45, 0, rising(true));
    technique(true, 45, 0, rising(false));
    technique(false, 45, 0, rising(true));
    k.hold(0.5);  // kiai

    // Front kicks, each landing forwards with a reverse punch.
    for (bool right : {false, true}) {
        k.to(0.45, [&](Pose& p) {
            legs_kick_chamber(p, right);
            arms_guard(p, !right);
        });
        k.to(0.16, [&](Pose& p) { legs_front_kick(p, right); });
        k.hold(0.25);
        k.to(0.22, [&](Pose& p) { legs_kick_chamber(p, right); p.lean = 0; });
        k.to(0.3, [&](Pose& p) {
            legs_front_stance(p, !right);
            k.step(p, 55);
            arm_punch(p, right);
            arm_hikite(p, !right);
        });
        k.to(0.16, [&](Pose& p) {
            arm_punch(p, !right);
            arm_hikite(p, right);
        });
        k.hold(0.6);
    }
    // Turn about into a fighting stance: roundhouse kicks, right then left.
    k.to(0.6, [&](Pose& p) {
        legs_front_stance(p, true);
        p.yaw += kPi;
        arms_guard(p, false);
    });
    k.hold(0.4);
    for (bool right : {true, false}) {
        k.to(0.42, [&](Pose& p) {
            legs_round_chamber(p, right);
            p.yaw += side(right, -0.5);
        });
        k.to(0.16, [&](Pose& p) {
            legs_roundhouse(p, right);
            p.yaw += side(right, -0.35);
        });
        k.hold(0.3);
        k.to(0.28, [&](Pose& p) { legs_round_chamber(p, right); });
        k.to(0.38, [&](Pose& p) {
            J(p, kTorso).rz = 0;
            legs_front_stance(p, right);
            p.yaw += side(right, 0.85);
            k.step(p, 45);
            arms_guard(p, right);
        });
        k.hold(0.5);
    }
    // A combination in place: jab, reverse punch, jab.
    for (int i = 0; i < 3; ++i) {
        const bool right = i % 2 == 1;
        k.to(0.14, [&](Pose& p) {
            arm_punch(p, right);
            arm_hikite(p, !right);
        });
        k.hold(i == 2 ? 0.7 : 0.18);
    }
    // Horse stance facing sideways: punches to both sides.
    k.to(0.7, [&](Pose& p) {
        p.yaw += kPi / 2;
        legs_horse_stance(p);
        arm_hikite(p, true);
        arm_hikite(p, false);
        p.lean = 0;
    });
    k.hold(0.6);
    for (int i = 0; i < 4; ++i) {
        const bool right = i % 2 == 0;
        k.to(0.15, [&](Pose& p) {
            arm_punch(p, right);
            J(p, right ? kUpperArmR : kUpperArmL).rz = side(right, -0.1);
            arm_hikite(p, !right);
        });
        k.hold(0.35);
    }
    // The jump: turn, crouch (anticipation), take off, kick in the air, land.
    k.to(0.6, [&](Pose& p) {
        p.yaw -= kPi / 2;
        legs_front_stance(p, true);
        arms_guard(p, false);
    });
    k.to(0.45, [&](Pose& p) { legs_crouch(p); });
    k.hold(0.15);
    k.to(0.22, [&](Pose& p) {
        legs_jump_kick(p);
        p.lift = 55;
        k.step(p, 40);
        arm_punch(p, false);
        arm_hikite(p, true);
    });
    k.to(0.14, [&](Pose& p) {
        p.lift = 62;
        k.step(p, 15);
    });
    k.to(0.24, [&](Pose& p) {
        legs_crouch(p);
        p.lift = 0;
        k.step(p, 25);
    });
    k.to(0.3, [&](Pose& p) {
        legs_front_stance(p, true);
        arm_punch(p, true);
        arm_hikite(p, false);
    });
    k.hold(0.9);

    // Back the other way: down block, punch, rising block, front kick; all again.
    for (int round = 0; round < 2; ++round) {
        technique(round == 0, 10, kPi, down_block(round != 0));
        technique(round != 0, 65, 0, punch(round == 0));
        technique(round == 0, 65, 0, rising(round != 0));
        const bool right = round == 0;
        k.to(0.42, [&](Pose& p) {
            legs_kick_chamber(p, right);
            arms_guard(p, !right);
        });
        k.to(0.15, [&](Pose& p) { legs_front_kick(p, right); });
        k.hold(0.22);
        k.to(0.22, [&](Pose& p) { legs_kick_chamber(p, right); p.lean = 0; });
        k.to(0.3, [&](Pose& p) {
            legs_front_stance(p, !right);
            k.step(p, -5);
            arm_punch(p, !right);
            arm_hikite(p, right);
        });
        k.hold(0.7);
    }
    // Home: to the front, the feet together, yoi, the bow, and stillness.
    k.to(1.0, [&](Pose& p) {
        p.yaw = std::round(p.yaw / (2 * kPi)) * 2 * kPi;
        legs_natural(p);
        arms_ready(p);
        J(p, kThighL).rz = -0.13;
        J(p, kThighR).rz = 0.13;
        p.px *= 0.5;
        p.pz *= 0.5;
    });
    k.hold(1.2);
    k.to(0.8, [](Pose& p) {
        legs_natural(p);
        arms_sides(p);
    });
    k.to(0.8, [](Pose& p) {
        J(p, kTorso).rx = -0.42;
        J(p, kHead).rx = -0.25;
    });
    k.hold(0.7);
    k.to(0.8, [](Pose& p) {
        J(p, kTorso).rx = 0;
        J(p, kHead).rx = 0;
    });
    // The kata's ground, centred on the middle of the room.
    double lo_x = 1e9, hi_x = -1e9, lo_z = 1e9, hi_z = -1e9;
    for (const Key& key : k.keys) {
        lo_x = std::min(lo_x, key.pose.px);
        hi_x = std::max(hi_x, key.pose.px);
        lo_z = std::min(lo_z, key.pose.pz);
        hi_z = std::max(hi_z, key.pose.pz);
    }
    for (Key& key : k.keys) {
        key.pose.px -= (lo_x + hi_x) * 0.5;
        key.pose.pz -= (lo_z + hi_z) * 0.5;
    }
    // Stretch the timeline over the fight so that it ends with the music.
    const double scale = (kKarateSeconds - 2.5) / k.t;
    for (Key& key : k.keys)
        key.t *= scale;
    k.t *= scale;
    on_the_beat(k);
    return k;
}

const Kata& kata()
{
    static const Kata k = build_kata();
    return k;
}

double ease(double t) { return t * t * (3 - 2 * t); }

Pose pose_at(double seconds)
{
    const auto& keys = kata().keys;
    if (seconds <= keys.front().t)
        return keys.front().pose;
    for (size_t i = 1; i < keys.size(); ++i)
        if (seconds < keys[i].t) {
            const double u = (seconds - keys[i - 1].t) / (keys[i].t - keys[i - 1].t);
            return mix(keys[i - 1].pose, keys[i].pose, ease(u));
        }
    return keys.back().pose;
}

Posed grounded(const Pose& p, double& height)
{
    Posed r = forward(p);
    height = -lowest_sole(r) - p.lift;  // world y of the pelvis
    return r;
}

}  // namespace

KataPose kata_pose(double seconds)
{
    const Pose p = pose_at(seconds);
    double y = 0;
    const Posed r = grounded(p, y);
    KataPose out{};
    for (int e = 1; e < kKarateEntities; ++e) {
        auto& l = out.local[size_t(e)];
        for (int i = 0; i < 9; ++i)
            l[size_t(i)] = r.local[size_t(e)][size_t(i)];
        const Vec o = e == kPelvis ? Vec{p.px, y, p.pz} : kJoints[e].offset;
        l[9] = o.x;
        l[10] = o.y;
        l[11] = o.z;
    }
    return out;
}

Vec3d kata_chest(double seconds)
{
    const Pose p = pose_at(seconds);
    double y = 0;
    const Posed r = grounded(p, y);
    const Vec t = r.origin[kTorso];
    return {t.x, y + t.y - 25.0, t.z};
}

bool kata_airborne(double seconds) { return pose_at(seconds).lift > 0.5; }

std::vector<uint8_t> make_karate_seq()
{
    // Each frame turns every joint from the pose the player holds now to the
    // next one: T = next x current^-1, with current followed in the player's
    // own float products so that rounding never drifts. Entries are rounded
    // to 1/65536 (the next frame corrects the remainder); a joint whose step
    // rounds to nothing is written as the identity marker.
    //
    // The player applies the last slot's transform once more to object 0 in
    // every call. The last slot is the belt knot, which never turns: its
    // transform is always the identity, so that extra product leaves object
    // 0 (the pelvis) as it is.
    const double q = 65536.0;
    std::array<Matrix4, kKarateEntities> current;
    const KataPose start = kata_pose(0.0);
    for (int e = 1; e < kKarateEntities; ++e) {
        matrix_identity(current[size_t(e)]);
        static const int kElements[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
        for (int i = 0; i < 12; ++i)
            current[size_t(e)].m[kElements[i]] = float(start.local[size_t(e)][size_t(i)]);
    }
    std::vector<std::vector<SeqCompactSlot>> frames;
    for (int f = 0; f < kKarateFrames; ++f) {
        const KataPose next = kata_pose((f + 1) / kKarateRate);
        std::vector<SeqCompactSlot> slots(kAnimatedSlots);
        for (int e = 1; e < kKarateEntities; ++e) {
            SeqCompactSlot& slot = slots[size_t(e - 1)];
            const auto& n = next.local[size_t(e)];
            const Matrix4& c = current[size_t(e)];
            // current^-1 of a rotation (nearly orthonormal): solve exactly with the inverse.
            double m[3][3], inv[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[i][j] = c.m[4 * i + j];
            const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
                    inv[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
                }
            bool identity = e == kBeltKnot;
            std::array<float, 9> t{};
            if (!identity) {
                identity = true;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) {
                        double v = 0;
                        for (int k = 0; k < 3; ++k)
                            v += n[size_t(3 * i + k)] * inv[k][j];
                        const float r = float(std::round(v * q) / q);
                        t[size_t(3 * i + j)] = r;
                        if (r != (i == j ? 1.0f : 0.0f))
                            identity = false;
                    }
            }
            slot.identity = identity;
            if (!identity) {
                slot.rotation = t;
                Matrix4 step;
                matrix_identity(step);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        step.m[4 * i + j] = t[size_t(3 * i + j)];
                matrix_prepend(step, current[size_t(e)]);
            }
            if (e == kPelvis) {
                // File (x, y, z) becomes the position (x, -z, y).
                const float x = float(std::round(n[9] * 64) / 64), y = float(std::round(n[10] * 64) / 64),
                            z = float(std::round(n[11] * 64) / 64);
                slot.position = {x, z, -y};
                current[size_t(e)].m[12] = x;
                current[size_t(e)].m[13] = y;
                current[size_t(e)].m[14] = z;
            }
        }
        frames.push_back(std::move(slots));
    }
    return seq_write_compact(kAnimatedSlots, frames);
}
