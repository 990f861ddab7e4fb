#include "engine3d/world_filler.h"

#include <algorithm>
#include <cmath>

#include "base/cpu_features.h"
#include "base/simd.h"
#include "driver/frame_contract.h"
#include "engine3d/surface_cache.h"
#include "engine3d/world_render.h"
#include "engine3d/world_span_kernels.h"

int32_t screen_slope(float x0, float y0, float x1, float y1)
{
    float s = (x1 - x0) / (y1 - y0);
    // Written so that 0/0 lands on a limit as well.
    if (!(s > -32768.0f))
        s = -32768.0f;
    if (s > 32767.0f)
        s = 32767.0f;
    return int32_t(s * 65536.0f);
}

int choose_mip_level(float q)
{
    if (q < 0.05f)
        return 3;
    if (q < 0.1f)
        return 2;
    if (q < 0.25f)
        return 1;
    return 0;
}

void setup_surface(SpanGradients& g, SurfaceCache& cache, WorldPolygon& p, const View& view,
                   const ScreenPolygon& outline)
{
    const int level = choose_mip_level(p.mip_factor * view.x_scale * outline.max_inv_z);
    const float f = float(1 << level);
    Vector3 o, u, v;
    point_transform(p.origin, view.camera, o);
    vector_transform(p.u_axis, view.camera, u);
    vector_transform(p.v_axis, view.camera, v);
    o.x *= view.x_scale;
    u.x *= view.x_scale;
    v.x *= view.x_scale;
    o.y *= view.y_scale;
    u.y *= view.y_scale;
    v.y *= view.y_scale;
    const float ws = p.surface_width / f, hs = p.surface_height / f;
    g.sz_dx = (o.z * v.y - v.z * o.y) * ws;
    g.sz_dy = (v.z * o.x - o.z * v.x) * ws;
    const float sk = (o.y * v.x - v.y * o.x) * ws;
    g.tz_dx = (u.z * o.y - o.z * u.y) * hs;
    g.tz_dy = (o.z * u.x - u.z * o.x) * hs;
    const float tk = (u.y * o.x - o.y * u.x) * hs;
    g.iz_dx = v.z * u.y - u.z * v.y;
    g.iz_dy = u.z * v.x - v.z * u.x;
    const float ik = v.y * u.x - u.y * v.x;
    g.sz_0 = sk - g.sz_dx * view.center_x - g.sz_dy * view.center_y;
    g.tz_0 = tk - g.tz_dx * view.center_x - g.tz_dy * view.center_y;
    g.iz_0 = ik - g.iz_dx * view.center_x - g.iz_dy * view.center_y;
    g.s_adjust = (p.s_offset >> level) & 0xFFFF;
    g.t_adjust = (p.t_offset >> level) & 0xFFFF;
    // A sliver of a surface (a width far below a texel) would give a limit
    // of -1, and every coordinate clamped to it would lie before the
    // surface: the limits never go below its first texel.
    g.s_max = std::max(0, int32_t(p.surface_width * 65536.0f / f - 1.0f));
    g.t_max = std::max(0, int32_t(p.surface_height * 65536.0f / f - 1.0f));
    g.surface = get_surface(cache, p, level);
    g.stride = surface_stride(p, level);
}

void fill_world_polygon(const FillTarget& target, SurfaceCache& cache, const View& view, WorldPolygon& p,
                        const ScreenPolygon& outline)
{
    const Matrix4& m = view.camera;
    const float nx = m.m[0] * p.normal.x + m.m[4] * p.normal.y + m.m[8] * p.normal.z;
    SpanGradients g;
    setup_surface(g, cache, p, view, outline);
    // Polygons seen nearly edge-on across x, and small surfaces, take the long pieces.
    const int piece = (nx > -0.5f && nx < 0.5f) || p.mip_factor > 5.0f ? 32 : 16;
    fill_polygon(target, outline, g, piece);
}

namespace {

using namespace world_spans;

struct Walker {
    int at;
    int rows;
    int32_t x;
    int32_t step;
};

inline int ceil_int(float v)
{
    return int(std::ceil(v));
}

// Moves the walker on to the next edge with height; false once it has passed
// the bottom entry.
bool advance(Walker& w, const ScreenPolygon& o, int direction, int bottom)
{
    const int n = o.count;
    for (;;) {
        if (w.at == bottom)
            return false;
        const int next = (w.at + direction + n) % n;
        const ScreenVertex& c = o.v[w.at];
        const ScreenVertex& nv = o.v[next];
        const int rows = ceil_int(nv.y) - ceil_int(c.y);
        if (rows > 0) {
            w.step = direction > 0 ? c.slope : nv.slope;
            w.x = int32_t((float(ceil_int(c.y)) - c.y) * float(w.step) + c.x * 65536.0f);
            w.rows = rows;
            w.at = next;
            return true;
        }
        w.at = next;
    }
}

// Calls span(row, x0, count, sz_row, tz_row, iz_row) for every row of the
// outline inside the picture, top to bottom (count may be 0 or less).
template <typename Span>
inline void walk_rows(const FillTarget& target, const ScreenPolygon& o, const SpanGradients& g, Span&& span)
{
    if (o.count < 3)
        return;
    int top = 0, bottom = 0;
    for (int i = 1; i < o.count; ++i) {
        if (o.v[i].y < o.v[top].y)
            top = i;
        else if (o.v[i].y > o.v[bottom].y)
            bottom = i;
    }
    Walker left{top, 0, 0, 0}, right{top, 0, 0, 0};
    if (!advance(right, o, -1, bottom) || !advance(left, o, 1, bottom))
        return;
    int y = ceil_int(o.v[top].y);
    float sz_row = g.sz_dy * float(y) + g.sz_0;
    float tz_row = g.tz_dy * float(y) + g.tz_0;
    float iz_row = g.iz_dy * float(y) + g.iz_0;
    for (;;) {
        if (y >= 0 && y < target.height) {
            int x0 = (left.x + 0xFFFF) >> 16;
            int x1 = (right.x + 0xFFFF) >> 16;
            // The outline lies inside the picture; rounding may not take a span past it.
            if (x0 < 0)
                x0 = 0;
            if (x1 > target.width)
                x1 = target.width;
            span(target.pixels + ptrdiff_t(y) * target.pitch, x0, x1 - x0, sz_row, tz_row, iz_row);
        }
        sz_row += g.sz_dy;
        tz_row += g.tz_dy;
        iz_row += g.iz_dy;
        ++y;
        if (--right.rows == 0) {
            if (!advance(right, o, -1, bottom))
                return;
        } else {
            right.x += right.step;
        }
        if (--left.rows == 0) {
            if (!advance(left, o, 1, bottom))
                return;
        } else {
            left.x += left.step;
        }
    }
}

template <bool Fast>
void fill(const FillTarget& target, const ScreenPolygon& o, const SpanGradients& g, int piece)
{
    walk_rows(target, o, g, [&](uint16_t* row, int x0, int count, float sz_row, float tz_row, float iz_row) {
        if (count > 0)
            draw_span<Fast>(row, x0, count, sz_row, tz_row, iz_row, g, piece);
    });
}

#if TARVOK_SSE2
// The fast fill: each row's span is planned (all its coordinates), then the
// row before it is drawn, so that the divisions of one span need not hold
// up the pixels of the one before. (The rows of one polygon do not overlap,
// and the last one is drawn before the polygon is done, so the order of the
// writes does not show.)
template <Form F, int Piece>
struct PlannedRows {
    const SpanGradients& g;
    SpanPlanes planes;
    bool small_surface;
    // Left unset until planned: clearing them would cost every polygon
    // a few kilobytes of stores.
    SpanPlan plans[2];
    int next = 0;
    bool waiting = false;

    PlannedRows(const SpanGradients& gradients, bool small)
        : g(gradients), planes(span_planes(gradients)), small_surface(small)
    {
    }

    inline void draw(const SpanPlan& p)
    {
        if (small_surface)
            draw_plan_groups<F, Piece>(p, g, planes.stride16);
        else
            draw_plan_pixels<Piece>(p, g);
    }
    inline void operator()(uint16_t* row, int x0, int count, float sz_row, float tz_row, float iz_row)
    {
        if (count <= 0)
            return;
        if (count > kGroupSpanLimit) {
            draw_span<true>(row, x0, count, sz_row, tz_row, iz_row, g, Piece);
            return;
        }
        plan_span<F, Piece>(plans[next], row, x0, count, _mm_setr_ps(sz_row, tz_row, iz_row, 0.0f), planes);
        if (waiting)
            draw(plans[next ^ 1]);
        waiting = true;
        next ^= 1;
    }
};

template <Form F, int Piece>
inline void fill_planned(const FillTarget& target, const ScreenPolygon& o, const SpanGradients& g)
{
    PlannedRows<F, Piece> rows(g, int64_t(g.t_max >> 16) * g.stride + (g.s_max >> 16) <= 0xFFFF);
    walk_rows(target, o, g, rows);
    if (rows.waiting)
        rows.draw(rows.plans[rows.next ^ 1]);
}

[[gnu::flatten]] void fill_sse2(const FillTarget& target, const ScreenPolygon& outline, const SpanGradients& g,
                                int piece)
{
    if (piece == 32)
        fill_planned<Form::Sse2, 32>(target, outline, g);
    else
        fill_planned<Form::Sse2, 16>(target, outline, g);
}

[[gnu::flatten]] TARVOK_AVX2 void fill_avx2(const FillTarget& target, const ScreenPolygon& outline,
                                            const SpanGradients& g, int piece)
{
    if (piece == 32)
        fill_planned<Form::Avx2, 32>(target, outline, g);
    else
        fill_planned<Form::Avx2, 16>(target, outline, g);
}

#endif

void fill_portable(const FillTarget& target, const ScreenPolygon& outline, const SpanGradients& g, int piece)
{
    fill<true>(target, outline, g, piece);
}

const FillForm kFillForms[] = {
#if TARVOK_SSE2
    {"avx2", has_avx2, fill_avx2},
    {"sse2", nullptr, fill_sse2},
#endif
    {"portable", nullptr, fill_portable},
};

}  // namespace

void fill_polygon(const FillTarget& target, const ScreenPolygon& outline, const SpanGradients& g, int piece)
{
    // Chosen once, at the first call.
    static const FillFunction chosen = first_usable_form(std::span<const FillForm>(kFillForms)).fill;
    chosen(target, outline, g, piece);
}

std::span<const FillForm> fill_polygon_forms()
{
    return kFillForms;
}

void fill_polygon_plain(const FillTarget& target, const ScreenPolygon& outline, const SpanGradients& g, int piece)
{
    fill<false>(target, outline, g, piece);
}

void scale_bitmap(const uint16_t* source, uint16_t* destination)
{
    const int w = screen_params.screen_width, h = screen_params.screen_height;
    ScreenPolygon rect;
    rect.count = 4;
    rect.v[0] = {0.0f, 0.0f, 0};
    rect.v[1] = {0.0f, float(h), 0};
    rect.v[2] = {float(w), float(h), 0};
    rect.v[3] = {float(w), 0.0f, 0};
    SpanGradients g{};
    g.sz_dx = 640.0f / float(w);
    g.tz_dy = 480.0f / float(h);
    g.iz_0 = 1.0f;
    g.s_max = 640 * 65536 - 1;
    g.t_max = 480 * 65536 - 1;
    g.surface = source;
    g.stride = 640;
    uint16_t* saved = frame_buffer;
    frame_buffer = destination;
    fill_polygon({frame_buffer, w, h, screen_params.screen_pitch / 2}, rect, g, 16);
    frame_buffer = saved;
}
