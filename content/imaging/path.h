// Outlines made of closed polygons (curves are flattened as they are added),
// and their anti-aliased coverage: the exact area of each pixel inside the
// outline, non-zero winding.
#pragma once

#include <vector>

#include "imaging/canvas.h"

struct Point {
    float x = 0, y = 0;
};

struct Path {
    std::vector<std::vector<Point>> contours;  // each closed implicitly
};

// Building a path: start a contour, then lines and curves from the last point.
void path_move(Path& path, Point p);
void path_line(Path& path, Point p);
void path_quad(Path& path, Point control, Point p);
void path_cubic(Path& path, Point c1, Point c2, Point p);
void path_append(Path& path, const Path& other);

// x' = a x + b y + c, y' = d x + e y + f
struct Affine {
    float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
};
inline Point apply(const Affine& m, Point p) { return {m.a * p.x + m.b * p.y + m.c, m.d * p.x + m.e * p.y + m.f}; }
Path transformed(const Path& path, const Affine& m);
// Any point mapping: used for bends and perspective of logo outlines.
template <typename F>
Path mapped(const Path& path, F f)
{
    Path out = path;
    for (auto& c : out.contours)
        for (Point& p : c)
            p = f(p);
    return out;
}

// Twice the signed area of a contour (positive: clockwise on screen, y down).
float contour_area2(const std::vector<Point>& contour);
// Bounding box of all points; false for an empty path.
bool path_bounds(const Path& path, float& x0, float& y0, float& x1, float& y1);

// Coverage 0..1 of every pixel of a width x height mask (pixel (x, y) is the
// square x..x+1, y..y+1). Overlapping contours that turn the same way unite,
// but where their edges cross one pixel the coverages add up: shapes that
// overlap on purpose are better drawn piece by piece with rasterize_union.
Mask rasterize(const Path& path, int width, int height);
// Adds the path's coverage to target, keeping the larger value per pixel.
void rasterize_into(const Path& path, Mask& target);
// The union of separately rasterised pieces (largest coverage per pixel).
Mask rasterize_union(const std::vector<Path>& pieces, int width, int height);
// Plain version: 16x16 point samples per pixel. Slow; used to check rasterize.
Mask rasterize_sampled(const Path& path, int width, int height);
