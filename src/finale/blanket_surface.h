// The blanket itself: a bicubic B-spline surface of 30 x 30 vertices over a
// 10 x 10 grid of control points taken from the two paths, twisted about the
// view axis and rippled on the music's hits.
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"
#include "finale/nfo_path.h"
#include "finale/translucent_triangle.h"

inline constexpr int kControlSide = 10;
inline constexpr int kControlPoints = 100;
inline constexpr int kSurfaceSide = 30;
inline constexpr int kSurfaceVertices = 900;
inline constexpr int kBlanketTriangles = 1682;
inline constexpr int kRibbonStepStart = 10;  // path points per second are also 10

// Clamped uniform knots for cubic B-splines over ten control points.
inline constexpr float kBlanketKnots[14] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7};

// N(i, k, t) by Cox-de Boor over kBlanketKnots; t >= 7 is taken as 6.999.
float bspline_basis(int i, int k, float t);
// B[j][i] = N(i, 4, t_j), t_j = j x 7/29 summed up step by step.
void build_basis_table(float table[kSurfaceSide][kControlSide]);

// One entry of the weight lists: a vertex's list is one entry holding the
// count (in control), then that many (control index, weight) pairs.
struct BlanketWeight {
    int32_t control;
    float weight;
};
// Number of entries the lists of all 900 vertices need.
int weight_list_size(const float table[kSurfaceSide][kControlSide]);
// Writes the lists of vertices 0..899 one after another (weight_list_size entries).
void build_weight_lists(const float table[kSurfaceSide][kControlSide], BlanketWeight* lists);

// Vertex index triples, two triangles per grid square.
void build_blanket_triangles(int32_t (*triangles)[3]);
// u = 255 c / 29, v = 255 i / 29 for vertex 30 i + c.
void build_blanket_texcoords(uint8_t* u, uint8_t* v);

// Control point (r, c) between the paths at point a + 5c, a = step - 10;
// indices past a path's end take its last point.
void make_ribbon_grid(Vector3* grid, const RibbonPath& first, const RibbonPath& second, int step);
// True while the song position lies strictly inside a ripple window.
bool blanket_ripples(uint32_t position);
// Twists (and, while rippling, waves) the grid for the ribbon step.
void animate_grid(Vector3* grid, int step, uint32_t position);
// Every vertex: the weighted sum of its control points.
void evaluate_surface(const BlanketWeight* lists, const Vector3* grid, Vector3* vertices);
// Screen positions with the projection scales of screen_params.
void project_blanket(const Vector3* vertices, ScreenPoint* screen);
