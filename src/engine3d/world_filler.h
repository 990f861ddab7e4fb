// The perspective polygon filler: surfaces from the surface cache painted
// over a screen outline, with one perspective division every 16 or 32 pixels
// and linear steps in between.
#pragma once

#include <cstdint>
#include <span>

#include "engine3d/world.h"

struct View;
struct SurfaceCache;

inline constexpr int kScreenPolygonEntries = 48;

struct ScreenVertex {
    float x, y;
    // 16.16 dx/dy of the edge from this entry to the next one in the list.
    int32_t slope;
};

struct ScreenPolygon {
    int count = 0;
    // Set when an outline needed more entries than the list holds: the
    // polygon is dropped rather than the list overrun.
    bool overflow = false;
    float max_inv_z = 0;
    ScreenVertex v[kScreenPolygonEntries];
};

// Screen-space planes of s/z, t/z and 1/z, the surface and its limits.
struct SpanGradients {
    float sz_dx, sz_dy, sz_0;
    float tz_dx, tz_dy, tz_0;
    float iz_dx, iz_dy, iz_0;
    int32_t s_adjust, t_adjust;
    int32_t s_max, t_max;
    const uint16_t* surface;
    int stride;
};

// Where the filler writes: a picture of width x height pixels, rows pitch
// pixels apart.
struct FillTarget {
    uint16_t* pixels;
    int width;
    int height;
    int pitch;
};

// 16.16 slope of the screen edge from (x0, y0) to (x1, y1): dx/dy clamped to
// [-32768, 32767].
int32_t screen_slope(float x0, float y0, float x1, float y1);

// Mip level for q = mip factor x x scale x the outline's largest 1/z.
int choose_mip_level(float q);

// Chooses the level, sets up the gradients and fetches the surface.
void setup_surface(SpanGradients& g, SurfaceCache& cache, WorldPolygon& p, const View& view,
                   const ScreenPolygon& outline);
// Paints one world polygon's outline (at least 3 entries).
void fill_world_polygon(const FillTarget& target, SurfaceCache& cache, const View& view, WorldPolygon& p,
                        const ScreenPolygon& outline);

// Scan-converts the outline with pieces of piece pixels (16 or 32), in the
// first of fill_polygon_forms that the processor can run. The plain version
// is the reference the fast ones are tested against.
void fill_polygon(const FillTarget& target, const ScreenPolygon& outline, const SpanGradients& g, int piece);
void fill_polygon_plain(const FillTarget& target, const ScreenPolygon& outline, const SpanGradients& g, int piece);

using FillFunction = void (*)(const FillTarget& target, const ScreenPolygon& outline, const SpanGradients& g,
                              int piece);
// One form of the fast fill: usable tells whether this processor can run it
// (null: always).
struct FillForm {
    const char* name;
    bool (*usable)();
    FillFunction fill;
};
// The forms this build holds, the preferred first; each gives the plain
// fill's pixels.
std::span<const FillForm> fill_polygon_forms();

// Resamples a 640x480 picture onto destination (screen size) by filling one
// textured rectangle.
void scale_bitmap(const uint16_t* source, uint16_t* destination);
