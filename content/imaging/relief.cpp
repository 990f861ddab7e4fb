/*
 * Shades height fields. bevel_height makes a height from a shape, height_normals turns heights
 * into unit normals, and emboss, specular and chrome each compute a pixel from its normal alone,
 * chrome also reading the face value. The shading formulas rely on normals of length 1.
 */
#include "imaging/relief.h"

#include <algorithm>
#include <cmath>

#include "imaging/filters.h"

Vec3f normalized(Vec3f v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector has no direction; it becomes one facing the viewer instead of dividing by
    // zero.
    if (len <= 0.0f)
        return {0, 0, 1};
    return {v.x / len, v.y / len, v.z / len};
}

NormalField height_normals(const Mask& height, float depth)
{
    NormalField f;
    f.width = height.width;
    f.height = height.height;
    f.normals.resize(height.values.size());
    const int w = height.width, h = height.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Neighbours are clamped at the border, so a constant slope reads half as steep there.
            const float l = height.at(std::max(x - 1, 0), y), r = height.at(std::min(x + 1, w - 1), y);
            const float u = height.at(x, std::max(y - 1, 0)), d = height.at(x, std::min(y + 1, h - 1));
            // A rise of 0.1 per pixel at depth 10 gives dx = 0.2 * 0.5 * 10 = 1, so the normal
            // leans back by 45 degrees: (-0.71, 0, 0.71).
            const float dx = (r - l) * 0.5f * depth, dy = (d - u) * 0.5f * depth;
            f.normals[size_t(y) * size_t(w) + size_t(x)] = normalized({-dx, -dy, 1.0f});
        }
    return f;
}

Mask bevel_height(const Mask& shape, float width)
{
    Mask d = distance_inside(shape, width);
    for (float& v : d.values) {
        // The width must not be zero. Halfway in, t = 0.5 gives sqrt(1 - 0.25) = 0.87.
        const float t = v / width;
        // Quarter circle profile: steep at the edge, flat on top.
        v = std::sqrt(std::max(0.0f, 1.0f - (1.0f - t) * (1.0f - t)));
    }
    return d;
}

Mask emboss(const NormalField& normals, Vec3f light)
{
    const Vec3f l = normalized(light);
    Mask m = make_mask(normals.width, normals.height);
    for (size_t i = 0; i < m.values.size(); ++i) {
        const Vec3f n = normals.normals[i];
        m.values[i] = std::max(0.0f, n.x * l.x + n.y * l.y + n.z * l.z);
    }
    return m;
}

Mask specular(const NormalField& normals, Vec3f light, float shininess)
{
    const Vec3f l = normalized(light);
    Mask m = make_mask(normals.width, normals.height);
    for (size_t i = 0; i < m.values.size(); ++i) {
        const Vec3f n = normals.normals[i];
        // Reflection of the view ray (0, 0, 1) about n.
        const Vec3f r{2 * n.z * n.x, 2 * n.z * n.y, 2 * n.z * n.z - 1};
        // Reflections pointing away from the light give 0, which pow keeps at 0 only for a
        // positive shininess.
        const float c = std::max(0.0f, r.x * l.x + r.y * l.y + r.z * l.z);
        m.values[i] = std::pow(c, shininess);
    }
    return m;
}

Canvas chrome(const NormalField& normals, const Mask& face, float bend, const Gradient& environment)
{
    Canvas c = make_canvas(normals.width, normals.height);
    for (size_t i = 0; i < c.pixels.size(); ++i) {
        const Vec3f n = normals.normals[i];
        // Zero on flat parts, where face alone picks the colour. The face mask must match the
        // normals in size, as both share the index i.
        const float ry = 2 * n.z * n.y;
        c.pixels[i] = gradient_colour(environment, face.values[i] + bend * ry);
    }
    return c;
}
