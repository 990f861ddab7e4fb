/*
 * Turns timed camera keys into evenly spaced frames, and measures how close points and segments
 * come to a compiled world's polygons. Sampling runs in passes, because the bank at one frame
 * needs the headings of its neighbours: positions and headings first, then turning rates, then the
 * smoothed bank. Everything stays in world coordinates until the frames are written. The world
 * queries rebuild each polygon's corners through compiled_outline and test them against a normal
 * summed from those corners.
 */
#include "worlds/camera_path.h"

#include <algorithm>
#include <cmath>

namespace {

// Velocity at key k of a sequence of values at the keys' times.
template <typename Get>
Vec3d key_velocity(const std::vector<CameraKey>& keys, size_t k, Get get)
{
    if (k == 0 || k + 1 >= keys.size())
        return {};
    // Key times must strictly rise, since both intervals are divisors. With times 0, 1, 3 and
    // values 0, 2, 3 the slopes are 2 and 0.5, and the result is (2 * 2 + 0.5 * 1) / 3 = 1.5.
    const double t0 = keys[k - 1].time, t1 = keys[k].time, t2 = keys[k + 1].time;
    const Vec3d a = (get(keys[k]) - get(keys[k - 1])) * (1.0 / (t1 - t0));
    const Vec3d b = (get(keys[k + 1]) - get(keys[k])) * (1.0 / (t2 - t1));
    // Weighted so that a short interval's slope counts more near its key.
    return (a * (t2 - t1) + b * (t1 - t0)) * (1.0 / (t2 - t0));
}

template <typename Get>
Vec3d hermite(const std::vector<CameraKey>& keys, size_t k, double t, Get get)
{
    const double t0 = keys[k].time, t1 = keys[k + 1].time, h = t1 - t0;
    const double s = (t - t0) / h;
    const double s2 = s * s, s3 = s2 * s;
    const Vec3d p0 = get(keys[k]), p1 = get(keys[k + 1]);
    // Velocities are per second but s runs from 0 to 1, hence the factor h. Neighbouring spans use
    // the same velocity at their shared key, so the motion has no jerk in speed there.
    const Vec3d m0 = key_velocity(keys, k, get) * h, m1 = key_velocity(keys, k + 1, get) * h;
    return p0 * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + p1 * (-2 * s3 + 3 * s2) + m1 * (s3 - s2);
}

}  // namespace

void camera_path_at(const std::vector<CameraKey>& keys, double t, Vec3d& eye, Vec3d& target, double& roll)
{
    // At least one key is required. Past this test there are two or more, so the span search below
    // has a valid k + 1.
    if (keys.size() == 1 || t <= keys.front().time) {
        eye = keys.front().eye;
        target = keys.front().target;
        roll = keys.front().roll;
        return;
    }
    if (t >= keys.back().time) {
        eye = keys.back().eye;
        target = keys.back().target;
        roll = keys.back().roll;
        return;
    }
    size_t k = 0;
    // A time exactly on an inner key starts the span after it: with keys at 0, 2, 5, t = 2 gives k
    // = 1.
    while (k + 2 < keys.size() && keys[k + 1].time <= t)
        ++k;
    eye = hermite(keys, k, t, [](const CameraKey& c) { return c.eye; });
    target = hermite(keys, k, t, [](const CameraKey& c) { return c.target; });
    roll = hermite(keys, k, t, [](const CameraKey& c) { return Vec3d{c.roll, 0, 0}; }).x;
}

std::vector<CameraFrame> sample_camera_path(const std::vector<CameraKey>& keys, const CameraPathOptions& options)
{
    // The end time itself is not sampled when it falls on a frame: 2 seconds at 40 make 80 frames,
    // the last at 1.975.
    const size_t count = size_t(std::ceil(options.seconds * options.rate));
    std::vector<Vec3d> eyes(count), targets(count);
    std::vector<double> rolls(count), heading(count);
    for (size_t i = 0; i < count; ++i) {
        camera_path_at(keys, double(i) / options.rate, eyes[i], targets[i], rolls[i]);
        const Vec3d d = targets[i] - eyes[i];
        heading[i] = std::atan2(d.x, d.z);
    }
    // Turning rate of the heading, unwrapped, then smoothed over a second.
    std::vector<double> turn(count, 0.0);
    for (size_t i = 1; i + 1 < count; ++i) {
        double dh = heading[i + 1] - heading[i - 1];
        // A heading going from 3.1 to -3.1 differs by -6.2, but is really a turn of about 0.08.
        while (dh > M_PI)
            dh -= 2 * M_PI;
        while (dh < -M_PI)
            dh += 2 * M_PI;
        turn[i] = dh * options.rate * 0.5;
    }
    const int window = int(options.rate);
    std::vector<CameraFrame> frames(count);
    for (size_t i = 0; i < count; ++i) {
        double sum = 0, weight = 0;
        for (int j = -window; j <= window; ++j) {
            const long k = long(i) + j;
            if (k < 0 || k >= long(count))
                continue;
            // Dividing by window + 1 keeps the outermost weights above zero. The centre frame
            // always counts with weight 2, so the sum of weights is never zero, even at the path's
            // ends.
            const double w = 1.0 + std::cos(M_PI * j / (window + 1));
            sum += turn[size_t(k)] * w;
            weight += w;
        }
        // Only the bank is limited; the keys' own roll is added afterwards in full.
        const double bank = std::clamp(options.bank * sum / weight, -options.max_bank, options.max_bank);
        frames[i].eye = file_from_world(eyes[i]);
        frames[i].target = file_from_world(targets[i]);
        frames[i].roll = float(rolls[i] + bank);
    }
    return frames;
}

std::vector<Vec3d> compiled_outline(const CompiledWorld& world, size_t n)
{
    const CompiledPolygon& p = world.polygons[n];
    std::vector<Vec3d> out;
    for (int k = 0; k < p.entry_count; ++k) {
        const int e = world.edge_list[p.first_entry + uint32_t(k)];
        // The sign gives the walking direction: entry -7 runs edge 7 backwards and so starts at
        // its second vertex.
        const auto& edge = world.edges[size_t(e > 0 ? e : -e)];
        out.push_back(world.vertices[e > 0 ? edge.first : edge.second]);
    }
    return out;
}

double distance_to_polygon(const std::vector<Vec3d>& outline, Vec3d p)
{
    if (outline.size() < 3)
        return 1e30;
    // Summing over all corners tolerates collinear ones. The normal follows the winding, so the
    // inside test works for either order.
    Vec3d n;
    for (size_t i = 0; i < outline.size(); ++i)
        n = n + cross(outline[i], outline[(i + 1) % outline.size()]);
    n = unit(n);
    const double plane = dot(n, p - outline[0]);
    const Vec3d q = p - n * plane;
    bool inside = true;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec3d a = outline[i], b = outline[(i + 1) % outline.size()];
        if (dot(cross(b - a, q - a), n) < 0) {
            inside = false;
            break;
        }
    }
    if (inside)
        return std::fabs(plane);
    double best = 1e30;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec3d a = outline[i], b = outline[(i + 1) % outline.size()];
        const Vec3d ab = b - a;
        const double l2 = dot(ab, ab);
        // Clamping keeps the nearest point on the edge, and a zero-length edge falls back to its
        // corner.
        const double t = l2 > 0 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, length(p - (a + ab * t)));
    }
    return best;
}

double distance_to_world(const CompiledWorld& world, Vec3d p)
{
    double best = 1e30;
    for (size_t n = 0; n < world.polygons.size(); ++n) {
        best = std::min(best, distance_to_polygon(compiled_outline(world, n), p));
    }
    return best;
}

bool segment_crosses_world(const CompiledWorld& world, Vec3d a, Vec3d b)
{
    for (size_t n = 0; n < world.polygons.size(); ++n) {
        const std::vector<Vec3d> o = compiled_outline(world, n);
        if (o.size() < 3)
            continue;
        Vec3d nrm;
        for (size_t i = 0; i < o.size(); ++i)
            nrm = nrm + cross(o[i], o[(i + 1) % o.size()]);
        nrm = unit(nrm);
        const double da = dot(nrm, a - o[0]), db = dot(nrm, b - o[0]);
        // A distance of zero counts as the negative side, so a segment lying in the plane is
        // skipped. Past this test da and db differ, which keeps the division below valid.
        if ((da > 0) == (db > 0))
            continue;
        const Vec3d q = a + (b - a) * (da / (da - db));
        bool inside = true;
        for (size_t i = 0; i < o.size() && inside; ++i)
            if (dot(cross(o[(i + 1) % o.size()] - o[i], q - o[i]), nrm) < 0)
                inside = false;
        if (inside)
            return true;
    }
    return false;
}
