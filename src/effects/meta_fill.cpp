#include "effects/meta_fill.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "base/program_state.h"
#include "base/cpu_features.h"
#include "base/simd.h"
#include "driver/frame_services.h"
#include "engine3d/math3d.h"

#if TARVOK_SSE2
#include <immintrin.h>
#endif

namespace {

enum : int { kOutLeft = 1, kOutRight = 2, kOutBelow = 4, kOutAbove = 8 };

int outcode(int32_t x, int32_t y)
{
    int code = 0;
    if (x < 0)
        code |= kOutLeft;
    else if (x >= screen_params.screen_width)
        code |= kOutRight;
    if (y < 0)
        code |= kOutAbove;
    else if (y >= screen_params.screen_height)
        code |= kOutBelow;
    return code;
}

// a + (b - a) n / d with the product taken wide, so far-away end points do
// not overflow; the quotient truncates towards zero like a 32-bit division.
int32_t cut(int32_t base, int32_t delta, int32_t n, int32_t d)
{
    return int32_t(int64_t(base) + int64_t(delta) * int64_t(n) / int64_t(d));
}

// The line after clipping, ordered top to bottom: start, major and minor
// lengths, the x direction and which axis is the major one.
struct LineSetup {
    int32_t x0, y0;
    int32_t major, minor;
    int32_t x_step;
    bool major_is_x;
};

bool setup_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LineSetup& s)
{
    if (!clip_line(x0, y0, x1, y1))
        return false;
    if (y0 >= y1) {  // equal y swaps too
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int32_t dy = y1 - y0;
    const int32_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    s.x0 = x0;
    s.y0 = y0;
    s.x_step = x1 > x0 ? 1 : -1;
    s.major_is_x = dx > dy;  // ties go to y
    s.major = s.major_is_x ? dx : dy;
    s.minor = s.major_is_x ? dy : dx;
    return s.major != 0;  // a one-pixel line draws nothing
}

int32_t rounded_quotient(int64_t numerator, int64_t denominator)
{
    return round_to_int(double(numerator) / double(denominator));
}

int32_t truncated_quotient(int64_t numerator, int64_t denominator)
{
    return int32_t(numerator / denominator);
}

int64_t fixed16(int32_t v) { return int64_t(v) * 65536; }

// Everything the row loop needs: the starting row, the rows of the two parts,
// the edges in 16.16 with their steps for each part, and the constant 8.8
// texture gradients across a row.
struct TriangleSetup {
    int32_t y_top;
    int32_t rows_upper, rows_lower;
    uint32_t left_x, right_x, left_u, left_v;
    uint32_t left_dx[2], right_dx[2], left_du[2], left_dv[2];
    int32_t du_dx, dv_dx;
};

// The corners from the top down, and the heights of the whole triangle
// (at least 1) and of its two parts.
struct Corners {
    const TexVertex* top;
    const TexVertex* mid;
    const TexVertex* bot;
    int32_t h, h1, h2;
};

// Two corners in order with their heights: swapped unless the first is
// strictly above. Selects, not a branch: the corners come in any order.
inline void order_pair(const TexVertex*& p, int32_t& py, const TexVertex*& q, int32_t& qy)
{
    const bool swap = !(py < qy);
    const TexVertex* const first = swap ? q : p;
    const TexVertex* const second = swap ? p : q;
    const int32_t first_y = swap ? qy : py, second_y = swap ? py : qy;
    p = first;
    q = second;
    py = first_y;
    qy = second_y;
}

inline Corners sort_corners(const TexVertex& a, const TexVertex& b, const TexVertex& c)
{
    const TexVertex *top = &a, *mid = &b, *bot = &c;
    int32_t top_y = a.y, mid_y = b.y, bot_y = c.y;
    order_pair(top, top_y, mid, mid_y);
    order_pair(mid, mid_y, bot, bot_y);
    order_pair(top, top_y, mid, mid_y);
    const int32_t h = bot_y == top_y ? 1 : bot_y - top_y;
    const int32_t h1 = mid_y - top_y;
    return {top, mid, bot, h, h1, h - h1};
}

bool setup_triangle(const TexVertex& a, const TexVertex& b, const TexVertex& c, TriangleSetup& s)
{
    const Corners k = sort_corners(a, b, c);
    const TexVertex* top = k.top;
    const TexVertex* mid = k.mid;
    const TexVertex* bot = k.bot;
    const int32_t h = k.h, h1 = k.h1, h2 = k.h2;
    s.y_top = top->y;

    if (h1 > 0 && h2 > 0) {
        const float r = float(h1) / float(h);
        const int32_t xs = round_to_int(double(r * float(bot->x - top->x))) + top->x;
        const int32_t us = round_to_int(double(r * float(bot->u - top->u))) + top->u;
        const int32_t vs = round_to_int(double(r * float(bot->v - top->v))) + top->v;
        if (xs == mid->x)
            return false;
        s.rows_upper = h1;
        s.rows_lower = h2;
        s.left_x = s.right_x = uint32_t(fixed16(top->x) + 0x8000);
        s.left_u = uint32_t(fixed16(top->u));
        s.left_v = uint32_t(fixed16(top->v));
        if (xs > mid->x) {  // the long edge on the right
            // The measured span is widened by two pixels.
            s.du_dx = rounded_quotient(int64_t(us - mid->u) * 256, xs - mid->x + 2);
            s.dv_dx = rounded_quotient(int64_t(vs - mid->v) * 256, xs - mid->x + 2);
            s.left_dx[0] = uint32_t(rounded_quotient(fixed16(mid->x - top->x), h1));
            s.left_du[0] = uint32_t(truncated_quotient(fixed16(mid->u - top->u), h1) + 1);
            s.left_dv[0] = uint32_t(truncated_quotient(fixed16(mid->v - top->v), h1) + 1);
            s.right_dx[0] = uint32_t(truncated_quotient(fixed16(bot->x - top->x), h) + 1);
            s.left_dx[1] = uint32_t(rounded_quotient(fixed16(bot->x - mid->x), h2));
            s.left_du[1] = uint32_t(rounded_quotient(fixed16(bot->u - mid->u), h2));
            s.left_dv[1] = uint32_t(rounded_quotient(fixed16(bot->v - mid->v), h2));
            s.right_dx[1] = s.right_dx[0];
        } else {  // the long edge on the left
            s.du_dx = rounded_quotient(int64_t(mid->u - us) * 256, mid->x - xs + 2);
            s.dv_dx = rounded_quotient(int64_t(mid->v - vs) * 256, mid->x - xs + 2);
            s.left_dx[0] = uint32_t(rounded_quotient(fixed16(bot->x - top->x), h));
            s.left_du[0] = uint32_t(truncated_quotient(fixed16(bot->u - top->u), h) + 1);
            s.left_dv[0] = uint32_t(truncated_quotient(fixed16(bot->v - top->v), h) + 1);
            s.right_dx[0] = uint32_t(truncated_quotient(fixed16(mid->x - top->x), h1));
            s.left_dx[1] = s.left_dx[0];
            s.left_du[1] = s.left_du[0];
            s.left_dv[1] = s.left_dv[0];
            s.right_dx[1] = uint32_t(rounded_quotient(fixed16(bot->x - mid->x), h2));
        }
        return true;
    }

    // A flat top (the two upper corners on one row) or a flat bottom: both
    // edges run the whole height, and the flat span gives the gradients.
    const TexVertex* left;
    const TexVertex* right;
    const TexVertex* left_end;
    const TexVertex* right_end;
    if (h1 == 0) {
        left = top->x <= mid->x ? top : mid;
        right = left == top ? mid : top;
        left_end = right_end = bot;
    } else {
        left = right = top;
        left_end = mid->x <= bot->x ? mid : bot;
        right_end = left_end == mid ? bot : mid;
    }
    const TexVertex* span_left = h1 == 0 ? left : left_end;
    const TexVertex* span_right = h1 == 0 ? right : right_end;
    s.du_dx = rounded_quotient(int64_t(span_right->u - span_left->u) * 256, span_right->x - span_left->x + 2);
    s.dv_dx = rounded_quotient(int64_t(span_right->v - span_left->v) * 256, span_right->x - span_left->x + 2);
    s.rows_upper = h;
    s.rows_lower = 0;
    s.left_x = uint32_t(fixed16(left->x) + 0x8000);
    s.right_x = uint32_t(fixed16(right->x) + 0x8000);
    s.left_u = uint32_t(fixed16(left->u));
    s.left_v = uint32_t(fixed16(left->v));
    s.left_dx[0] = s.left_dx[1] = uint32_t(rounded_quotient(fixed16(left_end->x - left->x), h));
    s.left_du[0] = s.left_du[1] = uint32_t(rounded_quotient(fixed16(left_end->u - left->u), h));
    s.left_dv[0] = s.left_dv[1] = uint32_t(rounded_quotient(fixed16(left_end->v - left->v), h));
    s.right_dx[0] = s.right_dx[1] = uint32_t(rounded_quotient(fixed16(right_end->x - right->x), h));
    return true;
}

// ---- setup_triangle for the colour fillers: the same numbers, with the
// divisions made two at a time and the rounding inline. Every quotient is
// taken in double, as rounded_quotient takes its own; the numerators (32-bit
// differences times 65536 at most) are below 2^48, so the double quotient
// truncated is also the exact integer quotient truncated_quotient gives.

using Pair = double __attribute__((vector_size(16)));

// The nearest integer, ties to even, as round_to_int gives it (the low 32
// bits of the mantissa after adding 1.5 x 2^52).
inline int32_t nearest(double value)
{
    const double shifted = value + 6755399441055744.0;
    int64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return int32_t(uint32_t(uint64_t(bits)));
}

inline int32_t truncated(double quotient) { return int32_t(int64_t(quotient)); }

inline Pair pair_quotient(int64_t n0, int64_t d0, int64_t n1, int64_t d1)
{
    const Pair n = {double(n0), double(n1)}, d = {double(d0), double(d1)};
    return n / d;
}

bool setup_triangle_paired(const TexVertex& a, const TexVertex& b, const TexVertex& c, TriangleSetup& s)
{
    const Corners k = sort_corners(a, b, c);
    const TexVertex* top = k.top;
    const TexVertex* mid = k.mid;
    const TexVertex* bot = k.bot;
    const int32_t h = k.h, h1 = k.h1, h2 = k.h2;
    s.y_top = top->y;

    if (h1 > 0 && h2 > 0) {
        const float r = float(h1) / float(h);
        const int32_t xs = nearest(double(r * float(bot->x - top->x))) + top->x;
        const int32_t us = nearest(double(r * float(bot->u - top->u))) + top->u;
        const int32_t vs = nearest(double(r * float(bot->v - top->v))) + top->v;
        if (xs == mid->x)
            return false;
        s.rows_upper = h1;
        s.rows_lower = h2;
        s.left_x = s.right_x = uint32_t(fixed16(top->x) + 0x8000);
        s.left_u = uint32_t(fixed16(top->u));
        s.left_v = uint32_t(fixed16(top->v));
        // The long edge on the right or on the left: the same divisions of
        // operands picked by selects, not a branch (the side is as likely one
        // way as the other). The upper left edge runs to the middle corner or
        // to the bottom one; the lower edge, middle to bottom, is the left
        // edge's lower part or the right edge's.
        const bool right = xs > mid->x;
        const int32_t span = right ? xs - mid->x + 2 : mid->x - xs + 2;
        const int32_t span_u = right ? us - mid->u : mid->u - us;
        const int32_t span_v = right ? vs - mid->v : mid->v - vs;
        const TexVertex* const left_end = right ? mid : bot;
        const int32_t left_h = right ? h1 : h;
        const int32_t right_x = right ? bot->x - top->x : mid->x - top->x;
        const int32_t right_h = right ? h : h1;
        const Pair g = pair_quotient(int64_t(span_u) * 256, span, int64_t(span_v) * 256, span);
        const Pair upper_x_u = pair_quotient(fixed16(left_end->x - top->x), left_h, fixed16(left_end->u - top->u), left_h);
        const Pair upper_v_right = pair_quotient(fixed16(left_end->v - top->v), left_h, fixed16(right_x), right_h);
        const Pair lower_x_u = pair_quotient(fixed16(bot->x - mid->x), h2, fixed16(bot->u - mid->u), h2);
        const double lower_v = double(fixed16(bot->v - mid->v)) / double(h2);
        s.du_dx = nearest(g[0]);
        s.dv_dx = nearest(g[1]);
        s.left_dx[0] = uint32_t(nearest(upper_x_u[0]));
        s.left_du[0] = uint32_t(truncated(upper_x_u[1]) + 1);
        s.left_dv[0] = uint32_t(truncated(upper_v_right[0]) + 1);
        s.right_dx[0] = uint32_t(truncated(upper_v_right[1]) + (right ? 1 : 0));
        const uint32_t lower_x = uint32_t(nearest(lower_x_u[0]));
        s.left_dx[1] = right ? lower_x : s.left_dx[0];
        s.left_du[1] = right ? uint32_t(nearest(lower_x_u[1])) : s.left_du[0];
        s.left_dv[1] = right ? uint32_t(nearest(lower_v)) : s.left_dv[0];
        s.right_dx[1] = right ? s.right_dx[0] : lower_x;
        return true;
    }

    const TexVertex* left;
    const TexVertex* right;
    const TexVertex* left_end;
    const TexVertex* right_end;
    if (h1 == 0) {
        left = top->x <= mid->x ? top : mid;
        right = left == top ? mid : top;
        left_end = right_end = bot;
    } else {
        left = right = top;
        left_end = mid->x <= bot->x ? mid : bot;
        right_end = left_end == mid ? bot : mid;
    }
    const TexVertex* span_left = h1 == 0 ? left : left_end;
    const TexVertex* span_right = h1 == 0 ? right : right_end;
    const int64_t span = span_right->x - span_left->x + 2;
    const Pair g = pair_quotient(int64_t(span_right->u - span_left->u) * 256, span,
                                 int64_t(span_right->v - span_left->v) * 256, span);
    const Pair x_u = pair_quotient(fixed16(left_end->x - left->x), h, fixed16(left_end->u - left->u), h);
    const Pair v_right = pair_quotient(fixed16(left_end->v - left->v), h, fixed16(right_end->x - right->x), h);
    s.du_dx = nearest(g[0]);
    s.dv_dx = nearest(g[1]);
    s.rows_upper = h;
    s.rows_lower = 0;
    s.left_x = uint32_t(fixed16(left->x) + 0x8000);
    s.right_x = uint32_t(fixed16(right->x) + 0x8000);
    s.left_u = uint32_t(fixed16(left->u));
    s.left_v = uint32_t(fixed16(left->v));
    s.left_dx[0] = s.left_dx[1] = uint32_t(nearest(x_u[0]));
    s.left_du[0] = s.left_du[1] = uint32_t(nearest(x_u[1]));
    s.left_dv[0] = s.left_dv[1] = uint32_t(nearest(v_right[0]));
    s.right_dx[0] = s.right_dx[1] = uint32_t(nearest(v_right[1]));
    return true;
}

// v in 8.8 in the high half, u in 8.8 in the low half: one addition steps
// both, and a u running past 255 carries into v's fraction (kept on purpose).
uint32_t packed_start(uint32_t u_edge, uint32_t v_edge)
{
    return ((v_edge << 8) & 0xFFFF0000u) | ((u_edge >> 8) & 0xFFFFu);
}

uint32_t packed_step(int32_t du_dx, int32_t dv_dx)
{
    return (uint32_t(dv_dx) << 16) | (uint32_t(du_dx) & 0xFFFFu);
}

inline uint32_t texel_index(uint32_t packed)
{
    return ((packed >> 16) & 0xFF00u) | ((packed >> 8) & 0xFFu);
}

int32_t edge_column(uint32_t edge) { return int32_t(edge) >> 16; }

const uint32_t* palette_of(const uint8_t* texture)
{
    return reinterpret_cast<const uint32_t*>(texture + kTextureTexelBytes);
}

// The row loop with every clipping test.
void fill_clipped(const TriangleSetup& setup, const uint8_t* texture)
{
    const int width = screen_params.screen_width;
    const int height = screen_params.screen_height;
    const ptrdiff_t pitch = screen_params.screen_pitch / 2;
    const uint32_t* palette = palette_of(texture);
    const uint32_t step = packed_step(setup.du_dx, setup.dv_dx);
    TriangleSetup s = setup;
    int32_t y = s.y_top;
    for (int part = 0; part < 2; ++part) {
        const int32_t rows = part == 0 ? s.rows_upper : s.rows_lower;
        for (int32_t n = 0; n < rows; ++n, ++y) {
            if (y >= height)
                return;
            if (y >= 0) {
                int32_t xl = edge_column(s.left_x);
                int32_t xr = edge_column(s.right_x);
                if (xl < width && xr >= 0) {
                    if (xr > width - 1)
                        xr = width - 1;
                    uint32_t packed = packed_start(s.left_u, s.left_v);
                    if (xl < 0) {
                        packed += step * uint32_t(-int64_t(xl));
                        xl = 0;
                    }
                    uint16_t* row = frame_buffer + ptrdiff_t(y) * pitch;
                    for (int32_t x = xl; x <= xr; ++x) {
                        row[x] = uint16_t(palette[texture[texel_index(packed)]]);
                        packed += step;
                    }
                }
            }
            s.left_x += s.left_dx[part];
            s.right_x += s.right_dx[part];
            s.left_u += s.left_du[part];
            s.left_v += s.left_dv[part];
        }
    }
}

// The row loop of a triangle wholly on the screen: no tests at all.
void fill_inside(const TriangleSetup& setup, const uint8_t* texture)
{
    const ptrdiff_t pitch = screen_params.screen_pitch / 2;
    const uint32_t* palette = palette_of(texture);
    const uint32_t step = packed_step(setup.du_dx, setup.dv_dx);
    uint32_t lx = setup.left_x, rx = setup.right_x, lu = setup.left_u, lv = setup.left_v;
    uint16_t* row = frame_buffer + ptrdiff_t(setup.y_top) * pitch;
    for (int part = 0; part < 2; ++part) {
        const int32_t rows = part == 0 ? setup.rows_upper : setup.rows_lower;
        const uint32_t ldx = setup.left_dx[part], rdx = setup.right_dx[part];
        const uint32_t ldu = setup.left_du[part], ldv = setup.left_dv[part];
        for (int32_t n = 0; n < rows; ++n) {
            const int32_t xl = edge_column(lx);
            int32_t count = edge_column(rx) - xl + 1;
            uint16_t* d = row + xl;
            uint32_t packed = packed_start(lu, lv);
            while (count-- > 0) {
                *d++ = uint16_t(palette[texture[texel_index(packed)]]);
                packed += step;
            }
            lx += ldx;
            rx += rdx;
            lu += ldu;
            lv += ldv;
            row += pitch;
        }
    }
}

bool rejected(const TexVertex& a, const TexVertex& b, const TexVertex& c)
{
    const int32_t max_x = std::max(a.x, std::max(b.x, c.x));
    const int32_t min_x = std::min(a.x, std::min(b.x, c.x));
    const int32_t min_y = std::min(a.y, std::min(b.y, c.y));
    const int32_t max_y = std::max(a.y, std::max(b.y, c.y));
    return max_x < 0 || min_x > screen_params.screen_width || min_y >= screen_params.screen_height || max_y < 0;
}

bool on_screen(const TexVertex& p)
{
    return uint32_t(p.x) < uint32_t(screen_params.screen_width) && uint32_t(p.y) < uint32_t(screen_params.screen_height);
}

// ---- The same loops over a colour texture, with the row left to Row (the
// forms inline them whole, so each is compiled for its own instructions):
// Row::span(row, xl, xr, packed, step, colours) draws columns xl..xr (xl <= xr,
// both on the screen) with packed at column xl; Row::inside_span draws the
// same and may also read and write back the pixels of the next few columns
// as they are (on the next row when the row ends at the right edge).

template <typename Row>
[[gnu::always_inline]] inline void colour_clipped(const TriangleSetup& setup, const uint16_t* colours)
{
    const int width = screen_params.screen_width;
    const int height = screen_params.screen_height;
    const ptrdiff_t pitch = screen_params.screen_pitch / 2;
    const uint32_t step = packed_step(setup.du_dx, setup.dv_dx);
    TriangleSetup s = setup;
    int32_t y = s.y_top;
    for (int part = 0; part < 2; ++part) {
        const int32_t rows = part == 0 ? s.rows_upper : s.rows_lower;
        for (int32_t n = 0; n < rows; ++n, ++y) {
            if (y >= height)
                return;
            if (y >= 0) {
                int32_t xl = edge_column(s.left_x);
                int32_t xr = edge_column(s.right_x);
                if (xl < width && xr >= 0) {
                    if (xr > width - 1)
                        xr = width - 1;
                    uint32_t packed = packed_start(s.left_u, s.left_v);
                    if (xl < 0) {
                        packed += step * uint32_t(-int64_t(xl));
                        xl = 0;
                    }
                    if (xl <= xr)
                        Row::span(frame_buffer + ptrdiff_t(y) * pitch, xl, xr, packed, step, colours);
                }
            }
            s.left_x += s.left_dx[part];
            s.right_x += s.right_dx[part];
            s.left_u += s.left_du[part];
            s.left_v += s.left_dv[part];
        }
    }
}

template <typename Row>
[[gnu::always_inline]] inline void colour_inside(const TriangleSetup& setup, const uint16_t* colours)
{
    const ptrdiff_t pitch = screen_params.screen_pitch / 2;
    const uint32_t step = packed_step(setup.du_dx, setup.dv_dx);
    uint32_t lx = setup.left_x, rx = setup.right_x, lu = setup.left_u, lv = setup.left_v;
    uint16_t* row = frame_buffer + ptrdiff_t(setup.y_top) * pitch;
    for (int part = 0; part < 2; ++part) {
        const int32_t rows = part == 0 ? setup.rows_upper : setup.rows_lower;
        const uint32_t ldx = setup.left_dx[part], rdx = setup.right_dx[part];
        const uint32_t ldu = setup.left_du[part], ldv = setup.left_dv[part];
        for (int32_t n = 0; n < rows; ++n) {
            const int32_t xl = edge_column(lx), xr = edge_column(rx);
            if (xl <= xr)
                Row::inside_span(row, xl, xr, packed_start(lu, lv), step, colours);
            lx += ldx;
            rx += rdx;
            lu += ldu;
            lv += ldv;
            row += pitch;
        }
    }
}

template <typename Row>
[[gnu::always_inline]] inline void colour_triangle(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                                                   const uint16_t* colours)
{
    // A triangle's rows end above its lowest corner, except a triangle flat
    // on one row, which draws that row: the rows of an inside triangle then
    // have the next row after them, as Row::inside_span may need.
    const int32_t last_row = screen_params.screen_height - 1;
    const bool inside = on_screen(a) && on_screen(b) && on_screen(c) &&
                        !(a.y == last_row && b.y == last_row && c.y == last_row);
    if (!inside && rejected(a, b, c))
        return;
    TriangleSetup s;
    if (!setup_triangle_paired(a, b, c, s))
        return;
    if (inside)
        colour_inside<Row>(s, colours);
    else
        colour_clipped<Row>(s, colours);
}

// Without bit extraction the word-at-a-time row measured no faster than the
// pixel loop, which this form keeps.
struct PortableRow {
    static void span(uint16_t* row, int32_t xl, int32_t xr, uint32_t packed, uint32_t step, const uint16_t* colours)
    {
        for (int32_t x = xl; x <= xr; ++x) {
            row[x] = colours[texel_index(packed)];
            packed += step;
        }
    }
    static void inside_span(uint16_t* row, int32_t xl, int32_t xr, uint32_t packed, uint32_t step,
                            const uint16_t* colours)
    {
        span(row, xl, xr, packed, step, colours);
    }
};

void colour_portable(const TexVertex& a, const TexVertex& b, const TexVertex& c, const uint16_t* colours)
{
    colour_triangle<PortableRow>(a, b, c, colours);
}

#if TARVOK_SSE2
// With BMI2 one bit extraction takes v's and u's whole parts (bits 24..31
// and 8..15 of the packed word) straight to the texel number.
//
// Measured on the surface's triangles and left out, none faster, most
// slower: every row of a part given the words of its widest row (the extra
// words cost more than the loop ends they save); all the words of a part in
// one loop, the row changes made by selects; two rows at a time, the longer
// one's words for both; each row's first and last words without a branch,
// short rows merged with what was there or written as three single pixels;
// the word loop unrolled; after the first and last words, the words between
// two at a time, or one more word before the loop; the rows of clipped
// triangles in words; both parts of a triangle in one loop; the setups of
// sixteen triangles made before their rows, or the flat triangles' setup by
// the same selects as the others'; and the list drawn last triangle first
// with a bit a pixel, each pixel drawn once (a third fewer pixels, but
// finding a row's uncovered runs costs more). Folding the rows onto a few
// cache lines, or the texels onto a few, left the time as it was: the rows
// are bound by their branches and instructions, not by memory.
struct Bmi2Row {
    __attribute__((target("bmi2"))) static void span(uint16_t* row, int32_t xl, int32_t xr, uint32_t packed,
                                                     uint32_t step, const uint16_t* colours)
    {
        for (int32_t x = xl; x <= xr; ++x) {
            row[x] = colours[_pext_u32(packed, 0xFF00FF00u)];
            packed += step;
        }
    }
    [[gnu::always_inline]] __attribute__((target("bmi2"))) static inline int colour_at(const uint16_t* colours,
                                                                                        uint32_t packed)
    {
        return colours[_pext_u32(packed, 0xFF00FF00u)];
    }
    // Four pixels from packed on, put together in a register by word
    // inserts. Pixel k's texel comes from packed + k step (the same bits as k
    // steps added one by one), so no chain of additions runs through a row.
    [[gnu::always_inline]] __attribute__((target("bmi2"))) static inline __m128i four(const uint16_t* colours,
                                                                                       uint32_t packed, uint32_t step)
    {
        __m128i word = _mm_cvtsi32_si128(colour_at(colours, packed));
        word = _mm_insert_epi16(word, colour_at(colours, packed + step), 1);
        word = _mm_insert_epi16(word, colour_at(colours, packed + 2 * step), 2);
        return _mm_insert_epi16(word, colour_at(colours, packed + 3 * step), 3);
    }
    // The row a word of four pixels at a time. A row of four pixels or more
    // is the word of its first four and the word of its last four (which
    // overlap unless the row is eight long; a row of four draws its one word
    // twice), then the words between them: rows of four to eight pixels, a
    // quarter of the surface's, take no loop, and a loop's number of rounds
    // changes from row to row only past eight pixels, so far fewer row ends
    // are mispredicted than with a loop from the first word (about 6% of a
    // frame). A row shorter than four is one word that puts back the pixels
    // past the row's end as it found them, so up to three pixels after such
    // a row are read and rewritten.
    __attribute__((target("bmi2"))) static void inside_span(uint16_t* row, int32_t xl, int32_t xr, uint32_t packed,
                                                            uint32_t step, const uint16_t* colours)
    {
        uint16_t* d = row + xl;
        const int32_t count = xr - xl + 1;
        if (count >= 4) {
            const int32_t last = count - 4;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d), four(colours, packed, step));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + last), four(colours, packed + uint32_t(last) * step, step));
            for (int32_t at = 4; at < last; at += 4)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d + at), four(colours, packed + uint32_t(at) * step, step));
            return;
        }
        const uint64_t take = ~uint64_t(0) >> (64 - 16 * count);
        const uint64_t word = uint64_t(colour_at(colours, packed)) | uint64_t(colour_at(colours, packed + step)) << 16 |
                              uint64_t(colour_at(colours, packed + 2 * step)) << 32;
        uint64_t old;
        std::memcpy(&old, d, 8);
        const uint64_t out = (word & take) | (old & ~take);
        std::memcpy(d, &out, 8);
    }
};

__attribute__((target("bmi2"))) void colour_bmi2(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                                                 const uint16_t* colours)
{
    colour_triangle<Bmi2Row>(a, b, c, colours);
}

#endif

const ColourFillForm kColourForms[] = {
#if TARVOK_SSE2
    {"bmi2", has_fast_bit_extract, colour_bmi2},
#endif
    {"portable", nullptr, colour_portable},
};

}  // namespace

bool clip_line(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    const int32_t last_column = screen_params.screen_width - 1;
    const int32_t last_row = screen_params.screen_height - 1;
    for (;;) {
        const int code0 = outcode(x0, y0), code1 = outcode(x1, y1);
        if ((code0 | code1) == 0)
            return true;
        if (code0 & code1)
            return false;
        const int c = code0 | code1;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        if (c & kOutAbove) {
            x0 = cut(x1, x0 - x1, y1, y1 - y0);
            y0 = 0;
        } else if (c & kOutBelow) {
            x1 = cut(x0, x1 - x0, last_row - y0, y1 - y0);
            y1 = last_row;
        } else {
            if (x0 > x1) {
                std::swap(x0, x1);
                std::swap(y0, y1);
            }
            if (c & kOutLeft) {
                y0 = cut(y1, y0 - y1, x1, x1 - x0);
                x0 = 0;
            } else {
                y1 = cut(y0, y1 - y0, last_column - x0, x1 - x0);
                x1 = last_column;
            }
        }
    }
}

void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t pixel)
{
    LineSetup s;
    if (!setup_line(x0, y0, x1, y1, s))
        return;
    const ptrdiff_t pitch = screen_params.screen_pitch / 2;
    // Address steps chosen by the error's sign: along the major axis, or
    // diagonally. No branch per pixel.
    const ptrdiff_t along = s.major_is_x ? s.x_step : pitch;
    const ptrdiff_t steps[2] = {along, pitch + s.x_step};
    const int32_t two_major = 2 * s.major, two_minor = 2 * s.minor;
    int32_t error = two_minor - s.major;
    uint16_t* const base = frame_buffer;
    ptrdiff_t at = ptrdiff_t(s.y0) * pitch + s.x0;
    int32_t count = s.major + 1;

#define TARVOK_LINE_PIXEL                                     \
    {                                                         \
        base[at] = pixel;                                     \
        const int32_t diagonal = int32_t(~uint32_t(error) >> 31); \
        at += steps[diagonal];                                \
        error += two_minor - (two_major & -diagonal);         \
    }
    // Sixteen pixels per round, entered part-way for the remainder.
    int32_t rounds = (count + 15) / 16;
    switch (count % 16) {
    case 0: do { TARVOK_LINE_PIXEL
    [[fallthrough]]; case 15: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 14: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 13: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 12: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 11: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 10: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 9: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 8: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 7: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 6: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 5: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 4: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 3: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 2: TARVOK_LINE_PIXEL
    [[fallthrough]]; case 1: TARVOK_LINE_PIXEL
            } while (--rounds > 0);
    }
#undef TARVOK_LINE_PIXEL
}

void draw_line_plain(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t pixel)
{
    LineSetup s;
    if (!setup_line(x0, y0, x1, y1, s))
        return;
    const ptrdiff_t pitch = screen_params.screen_pitch / 2;
    int32_t x = s.x0, y = s.y0;
    int32_t error = 2 * s.minor - s.major;
    for (int32_t n = 0; n <= s.major; ++n) {
        frame_buffer[ptrdiff_t(y) * pitch + x] = pixel;
        if (error >= 0) {
            x += s.x_step;
            ++y;
            error -= 2 * s.major;
        } else if (s.major_is_x) {
            x += s.x_step;
        } else {
            ++y;
        }
        error += 2 * s.minor;
    }
}

void fill_texture_triangle(const TexVertex& a, const TexVertex& b, const TexVertex& c, const uint8_t* texture)
{
    const bool inside = on_screen(a) && on_screen(b) && on_screen(c);
    if (!inside && rejected(a, b, c))
        return;
    TriangleSetup s;
    if (!setup_triangle(a, b, c, s))
        return;
    if (inside)
        fill_inside(s, texture);
    else
        fill_clipped(s, texture);
}

void fill_texture_triangle_plain(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                                 const uint8_t* texture)
{
    if (rejected(a, b, c))
        return;
    TriangleSetup s;
    if (setup_triangle(a, b, c, s))
        fill_clipped(s, texture);
}

void make_colour_texture(const uint8_t* texture, uint16_t* colours)
{
    const uint32_t* palette = palette_of(texture);
    for (uint32_t i = 0; i < kColourTextureEntries; ++i)
        colours[i] = uint16_t(palette[texture[i]]);
}

void fill_colour_triangle(const TexVertex& a, const TexVertex& b, const TexVertex& c, const uint16_t* colours)
{
    // Chosen once, at the first call.
    static const ColourFill chosen = first_usable_form(std::span<const ColourFillForm>(kColourForms)).fill;
    chosen(a, b, c, colours);
}

std::span<const ColourFillForm> fill_colour_triangle_forms()
{
    return kColourForms;
}
