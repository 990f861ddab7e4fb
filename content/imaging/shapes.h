// Outlines of the usual shapes, ready for rasterize(). Every shape's contours
// turn the same way, so overlapping shapes of one path unite.
#pragma once

#include <vector>

#include "imaging/path.h"

Path polygon_path(const std::vector<Point>& points);
Path circle_path(Point centre, float radius);
Path ellipse_path(Point centre, float rx, float ry, float rotation = 0.0f);
Path rounded_rect_path(float x0, float y0, float x1, float y1, float radius);
// A line of the given width with round ends and joins, as pieces (a quad per
// segment, a disc per point) for rasterize_union.
std::vector<Path> thick_line_pieces(const std::vector<Point>& points, float width, bool closed = false);
Mask thick_line_mask(int width, int height, const std::vector<Point>& points, float line_width, bool closed = false);
// A star of `points` tips between radii inner and outer.
Path star_path(Point centre, float outer, float inner, int points, float rotation = 0.0f);

// Makes every contour of the path turn clockwise (on screen), for unions.
void orient_clockwise(Path& path);

// Shortcuts: the shape's coverage on a width x height mask.
Mask circle_mask(int width, int height, Point centre, float radius);
Mask polygon_mask(int width, int height, const std::vector<Point>& points);
