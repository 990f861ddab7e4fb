/*
 * Builds shapes as straight-edged contours and, through the mask shortcuts, turns them into
 * coverage. Curves become polygons: arc_steps picks the number of chords from size and angle, and
 * area_radius pushes the corners out so that the polygon keeps the curve's area. No state is kept
 * here between calls.
 */
#include "imaging/shapes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

int arc_steps(float radius, float angle)
{
    // The count grows with the square root of the radius, which keeps the gap between chord and
    // arc roughly constant: a full circle of radius 100 gets ceil(6.283 * 10 * 2) = 126 steps.
    // Tiny arcs still get 6.
    return std::clamp(int(std::ceil(std::fabs(angle) * std::sqrt(std::max(radius, 0.5f)) * 2.0f)), 6, 720);
}

// The radius of the polygon's corners that gives it the circle's area: the
// chords of an inscribed polygon would cut a little off.
float area_radius(float r, int steps_per_turn)
{
    const float a = 2 * kPi / float(steps_per_turn);
    return r * std::sqrt(a / std::sin(a));
}

void add_arc(std::vector<Point>& c, Point centre, float r, float a0, float a1)
{
    const int n = arc_steps(r, a1 - a0);
    // n covers just this arc, but area_radius wants the steps of a whole turn: a quarter arc of 6
    // steps counts as 24. a0 and a1 must differ, as their difference is the divisor.
    r = area_radius(r, int(std::lround(2 * kPi * float(n) / std::fabs(a1 - a0))));
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + (a1 - a0) * float(i) / float(n);
        c.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
}

}  // namespace

void orient_clockwise(Path& path)
{
    for (auto& c : path.contours)
        if (contour_area2(c) < 0)
            std::reverse(c.begin(), c.end());
}

Path polygon_path(const std::vector<Point>& points)
{
    Path p;
    p.contours.push_back(points);
    return p;
}

Path circle_path(Point centre, float radius) { return ellipse_path(centre, radius, radius); }

Path ellipse_path(Point centre, float rx, float ry, float rotation)
{
    Path p;
    std::vector<Point> c;
    const int n = arc_steps(std::max(rx, ry), 2 * kPi);
    // The polygon of an ellipse is a circle's polygon stretched, so the unit circle's factor
    // corrects both axes.
    const float grow = area_radius(1.0f, n);
    rx *= grow;
    ry *= grow;
    const float cr = std::cos(rotation), sr = std::sin(rotation);
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * float(i) / float(n);
        const float x = rx * std::cos(a), y = ry * std::sin(a);
        c.push_back({centre.x + x * cr - y * sr, centre.y + x * sr + y * cr});
    }
    p.contours.push_back(std::move(c));
    return p;
}

Path rounded_rect_path(float x0, float y0, float x1, float y1, float radius)
{
    // A 100 x 40 box asked for radius 30 gets 20. x0 <= x1 and y0 <= y1 must hold, since
    // std::clamp needs its upper bound not below the lower.
    radius = std::clamp(radius, 0.0f, 0.5f * std::min(x1 - x0, y1 - y0));
    Path p;
    std::vector<Point> c;
    if (radius <= 0.0f) {
        c = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    } else {
        add_arc(c, {x1 - radius, y0 + radius}, radius, -0.5f * kPi, 0.0f);
        add_arc(c, {x1 - radius, y1 - radius}, radius, 0.0f, 0.5f * kPi);
        add_arc(c, {x0 + radius, y1 - radius}, radius, 0.5f * kPi, kPi);
        add_arc(c, {x0 + radius, y0 + radius}, radius, kPi, 1.5f * kPi);
    }
    p.contours.push_back(std::move(c));
    return p;
}

std::vector<Path> thick_line_pieces(const std::vector<Point>& points, float width, bool closed)
{
    std::vector<Path> pieces;
    const float h = 0.5f * width;
    const size_t n = points.size();
    if (n == 0)
        return pieces;
    // An open line has one segment fewer than points; without the return for no points, n - 1
    // would wrap round.
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        const Point a = points[i], b = points[(i + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::hypot(dx, dy);
        // Coincident neighbours give no direction to divide by, and their discs cover the spot
        // anyway.
        if (len <= 0.0f)
            continue;
        const float nx = -dy / len * h, ny = dx / len * h;
        pieces.push_back(polygon_path({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}));
    }
    // Round ends and joins: a disc at every point.
    for (const Point& q : points)
        pieces.push_back(circle_path(q, h));
    return pieces;
}

Mask thick_line_mask(int width, int height, const std::vector<Point>& points, float line_width, bool closed)
{
    return rasterize_union(thick_line_pieces(points, line_width, closed), width, height);
}

Path star_path(Point centre, float outer, float inner, int points, float rotation)
{
    std::vector<Point> c;
    for (int i = 0; i < 2 * points; ++i) {
        // Tips and notches alternate: 5 tips give 10 corners 36 degrees apart, the first a tip at
        // angle rotation.
        const float a = rotation + kPi * float(i) / float(points);
        const float r = (i & 1) ? inner : outer;
        c.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return polygon_path(c);
}

Mask circle_mask(int width, int height, Point centre, float radius)
{
    return rasterize(circle_path(centre, radius), width, height);
}

Mask polygon_mask(int width, int height, const std::vector<Point>& points)
{
    return rasterize(polygon_path(points), width, height);
}
