/*
 * Builds closed outlines as point lists and turns them into per-pixel coverage. Curves become
 * chords as they are added, so the later steps see straight edges only. rasterize_into shifts the
 * edges into the path's bounding box, add_clipped_line cuts them at the side borders,
 * accumulate_line stores signed area differences, and a running sum per row turns those into
 * coverage. Results merge into the target by maximum, so drawing order does not matter.
 * rasterize_sampled gets its mask by counting points with point_inside and shares none of the
 * accumulation code.
 */
#include "imaging/path.h"

#include <algorithm>
#include <cmath>

namespace {

Point lerp(Point a, Point b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float dist(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Segments for a curve of the given control-polygon length: short enough that
// the flattening error stays well below a tenth of a pixel.
int curve_steps(float length)
{
    // The chord error falls with the square of the count, so a count that grows with the root of
    // the length keeps it about constant: length 50 gives 7.07 * 1.6 = 11.3, hence 12 segments.
    // Beyond roughly 15,600 pixels the cap of 200 holds and the error grows with length.
    const int n = int(std::ceil(std::sqrt(length) * 1.6f));
    return std::clamp(n, 2, 200);
}

// A path without a start point gets one at the origin, so lines and curves work without path_move.
// Adding to the contour may invalidate the returned reference, so the curve functions copy the
// point first.
Point& last_point(Path& path)
{
    if (path.contours.empty())
        path.contours.push_back({Point{}});
    if (path.contours.back().empty())
        path.contours.back().push_back(Point{});
    return path.contours.back().back();
}

// Adds the signed area of the line (a, b) to an accumulation buffer of rows
// (width + 2) floats; a prefix sum along each row then gives the winding
// coverage. The line has already been clipped to 0 <= x <= width.
void accumulate_line(std::vector<float>& acc, int width, int height, Point a, Point b)
{
    // A horizontal edge adds no signed area, and the slope below would divide by zero.
    if (a.y == b.y)
        return;
    // Downward edges count positive and upward ones negative, so the two sides of a shape cancel
    // to the right of it.
    float dir = 1.0f;
    if (a.y > b.y) {
        std::swap(a, b);
        dir = -1.0f;
    }
    const float dxdy = (b.x - a.x) / (b.y - a.y);
    float x = a.x;
    float y0 = a.y;
    if (y0 < 0.0f) {
        x -= y0 * dxdy;
        y0 = 0.0f;
    }
    const float y1 = std::min(b.y, float(height));
    if (y0 >= y1)
        return;
    // The two spare columns take the writes of an edge lying on x = width, which go to row[width]
    // and row[width + 1].
    const size_t stride = size_t(width) + 2;
    const int ystart = int(y0);
    const int yend = int(std::ceil(y1));
    for (int y = ystart; y < yend; ++y) {
        float* row = &acc[size_t(y) * stride];
        const float dy = std::min(float(y + 1), y1) - std::max(float(y), y0);
        const float xnext = x + dxdy * dy;
        const float d = dy * dir;
        float xa = x, xb = xnext;
        if (xa > xb)
            std::swap(xa, xb);
        xa = std::clamp(xa, 0.0f, float(width));
        xb = std::clamp(xb, 0.0f, float(width));
        const float xa_floor = std::floor(xa);
        const int xai = int(xa_floor);
        const float xb_ceil = std::ceil(xb);
        const int xbi = int(xb_ceil);
        // The pixel gets the part of d to the right of the edge and its neighbour the rest, so the
        // running sum reaches d from there on. A vertical edge at x = 2.25 over a full row adds
        // 0.75 to column 2 and 0.25 to column 3.
        if (xbi <= xai + 1) {
            // The line stays within one pixel column in this row.
            const float xmf = 0.5f * (xa + xb) - xa_floor;
            row[xai] += d - d * xmf;
            row[xai + 1] += d * xmf;
        } else {
            // Here s is the share of d per column crossed; a0 and am are the triangles in the
            // first and last column. From x = 0.5 to 1.5 with d = 1, the three cells get 0.125,
            // 0.75 and 0.125, again adding up to d.
            const float s = 1.0f / (xb - xa);
            const float xaf = xa - xa_floor;
            const float a0 = 0.5f * s * (1.0f - xaf) * (1.0f - xaf);
            const float xbf = xb - xb_ceil + 1.0f;
            const float am = 0.5f * s * xbf * xbf;
            row[xai] += d * a0;
            if (xbi == xai + 2) {
                row[xai + 1] += d * (1.0f - a0 - am);
            } else {
                const float a1 = s * (1.5f - xaf);
                row[xai + 1] += d * (a1 - a0);
                for (int xi = xai + 2; xi < xbi - 1; ++xi)
                    row[xi] += d * s;
                const float a2 = a1 + float(xbi - xai - 3) * s;
                row[xbi - 1] += d * (1.0f - a2 - am);
            }
            row[xbi] += d * am;
        }
        x = xnext;
    }
}

// Splits a line where it crosses x = 0 and x = width so that each piece lies
// on one side; pieces outside are pressed onto the border, where they still
// give the right cover to the pixels on their right.
void add_clipped_line(std::vector<float>& acc, int width, int height, Point a, Point b)
{
    // Without the cuts, the clamps in accumulate_line would spread a shallow edge's whole height
    // over the visible columns. With width 4, an edge from x = -2 to 6 is cut at t = 0.25 and
    // 0.75.
    const float edges[2] = {0.0f, float(width)};
    Point pts[4] = {a};
    int n = 1;
    float ts[2];
    int nt = 0;
    for (float e : edges) {
        if ((a.x < e && b.x > e) || (a.x > e && b.x < e))
            ts[nt++] = (e - a.x) / (b.x - a.x);
    }
    // An edge running left meets x = width first, so its cuts come out in reverse order.
    if (nt == 2 && ts[0] > ts[1])
        std::swap(ts[0], ts[1]);
    for (int i = 0; i < nt; ++i)
        pts[n++] = lerp(a, b, ts[i]);
    pts[n++] = b;
    for (int i = 0; i + 1 < n; ++i)
        accumulate_line(acc, width, height, pts[i], pts[i + 1]);
}

bool point_inside(const Path& path, float px, float py)
{
    // Counts the edges that cross the sample's row to its right, +1 going down and -1 going up.
    // The half-open test on y counts a vertex exactly at py once, not twice.
    int winding = 0;
    for (const auto& c : path.contours) {
        const size_t n = c.size();
        for (size_t i = 0; i < n; ++i) {
            const Point a = c[i], b = c[(i + 1) % n];
            if (a.y <= py) {
                if (b.y > py && (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y) > 0)
                    ++winding;
            } else if (b.y <= py && (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y) < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

}  // namespace

void path_move(Path& path, Point p) { path.contours.push_back({p}); }

void path_line(Path& path, Point p)
{
    // Called for its side effect: it makes sure that a contour with a start point exists.
    last_point(path);
    path.contours.back().push_back(p);
}

void path_quad(Path& path, Point control, Point p)
{
    // A copy, since the push_backs below may reallocate the contour. The loop starts at 1 because
    // this point is already stored.
    const Point start = last_point(path);
    const int n = curve_steps(dist(start, control) + dist(control, p));
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        path.contours.back().push_back(lerp(lerp(start, control, t), lerp(control, p, t), t));
    }
}

void path_cubic(Path& path, Point c1, Point c2, Point p)
{
    const Point start = last_point(path);
    const int n = curve_steps(dist(start, c1) + dist(c1, c2) + dist(c2, p));
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        const Point a = lerp(start, c1, t), b = lerp(c1, c2, t), c = lerp(c2, p, t);
        path.contours.back().push_back(lerp(lerp(a, b, t), lerp(b, c, t), t));
    }
}

void path_append(Path& path, const Path& other)
{
    path.contours.insert(path.contours.end(), other.contours.begin(), other.contours.end());
}

Path transformed(const Path& path, const Affine& m)
{
    // Works on the flattened points, so a strong enlargement also enlarges the chord error.
    return mapped(path, [&](Point p) { return apply(m, p); });
}

float contour_area2(const std::vector<Point>& c)
{
    // Shoelace sum, closing edge included. The unit square (0,0), (1,0), (1,1), (0,1) gives 2;
    // fewer than three points give 0.
    float a = 0;
    const size_t n = c.size();
    for (size_t i = 0; i < n; ++i) {
        const Point p = c[i], q = c[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

bool path_bounds(const Path& path, float& x0, float& y0, float& x1, float& y1)
{
    bool any = false;
    for (const auto& c : path.contours)
        for (const Point& p : c) {
            // The first point sets all four outputs; for an empty path they stay unwritten, so
            // callers must check the result.
            if (!any) {
                x0 = x1 = p.x;
                y0 = y1 = p.y;
                any = true;
            }
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    return any;
}

void rasterize_into(const Path& path, Mask& target)
{
    float x0, y0, x1, y1;
    if (!path_bounds(path, x0, y0, x1, y1))
        return;
    // Only the path's bounding box is accumulated, in its own coordinates.
    const int bx = std::clamp(int(std::floor(x0)), 0, target.width);
    const int by = std::clamp(int(std::floor(y0)), 0, target.height);
    const int ex = std::clamp(int(std::ceil(x1)) + 1, 0, target.width);
    const int ey = std::clamp(int(std::ceil(y1)) + 1, 0, target.height);
    // Zero or negative when the path lies wholly off the target.
    const int width = ex - bx, height = ey - by;
    if (width <= 0 || height <= 0)
        return;
    const size_t stride = size_t(width) + 2;
    std::vector<float> acc(stride * size_t(height) + 2, 0.0f);
    const float ox = float(bx), oy = float(by);
    for (const auto& c : path.contours) {
        const size_t n = c.size();
        if (n < 2)
            continue;
        for (size_t i = 0; i < n; ++i) {
            const Point a = c[i], b = c[(i + 1) % n];
            add_clipped_line(acc, width, height, {a.x - ox, a.y - oy}, {b.x - ox, b.y - oy});
        }
    }
    for (int y = 0; y < height; ++y) {
        const float* row = &acc[size_t(y) * stride];
        float* out = &target.values[size_t(y + by) * size_t(target.width) + size_t(bx)];
        // The sum restarts in each row. Its sign only tells the turning direction, hence the fabs;
        // overlaps that reach 2 are cut to 1 below.
        float sum = 0;
        for (int x = 0; x < width; ++x) {
            sum += row[x];
            float v = std::fabs(sum);
            // The running sum leaves rounding dust beside shapes: snap it.
            v = v < 1e-5f ? 0.0f : (v > 0.99999f ? 1.0f : v);
            out[x] = std::max(out[x], v);
        }
    }
}

Mask rasterize(const Path& path, int width, int height)
{
    Mask m = make_mask(width, height);
    rasterize_into(path, m);
    return m;
}

Mask rasterize_union(const std::vector<Path>& pieces, int width, int height)
{
    // Pieces that merely share an edge inside a pixel do not add up there: two halves of 0.5 leave
    // 0.5.
    Mask m = make_mask(width, height);
    for (const Path& p : pieces)
        rasterize_into(p, m);
    return m;
}

Mask rasterize_sampled(const Path& path, int width, int height)
{
    Mask m = make_mask(width, height);
    // Samples sit at the centres of the 16 x 16 subcells, so coverage comes in steps of 1/256.
    constexpr int kSub = 16;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    inside += point_inside(path, float(x) + (float(sx) + 0.5f) / kSub,
                                           float(y) + (float(sy) + 0.5f) / kSub);
            m.at(x, y) = float(inside) / float(kSub * kSub);
        }
    return m;
}
