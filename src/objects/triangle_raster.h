// The rasterisation both object fillers share: vertex order, edges and their
// fixed-point steps, the gradients of the widest row, rows and spans, and the
// clipping path. The span kernel is a parameter; besides it, the fast
// fillers differ from the plain ones only in how the setup rounds its
// divisions and orders the vertices, both with the same results.
//
// Fixed point: edge x in 16.16 starting at x + 0.5; edge values in 16.16
// (value_shift 16) or 8.8 (value_shift 8); span gradients in 8.8 per pixel,
// taken once on the widest row with a divisor of width + 2.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/program_state.h"
#include "base/simd.h"

namespace raster {

// A span handed to the kernel: count pixels from (x, y), the left edge's
// values at the span start (already stepped over clipped pixels: skip > 0
// tells the kernel to advance its own words by that many pixels first).
template <int K>
struct Span {
    int64_t y;
    int64_t x;
    int64_t count;
    int64_t skip;
    const uint32_t* values;    // K left-edge values, 16.16 or 8.8
    const int32_t* gradients;  // K gradients, 8.8 per pixel
};

template <int K>
struct Vertex {
    int64_t x, y;
    int32_t value[K];
};

inline int64_t round_div(double numerator, double denominator)
{
    return std::llrint(numerator / denominator);
}

// The same rounding (to nearest, ties to even, under the default rounding
// mode) as the processor's conversion, inline: the library's llrint is that
// very instruction behind a call.
inline int64_t round_div_fast(double numerator, double denominator)
{
#if TARVOK_SSE2
    return _mm_cvtsd_si64(_mm_set_sd(numerator / denominator));
#else
    return std::llrint(numerator / denominator);
#endif
}

template <bool Fast>
inline int64_t divide(double numerator, double denominator)
{
    return Fast ? round_div_fast(numerator, denominator) : round_div(numerator, denominator);
}

template <int K>
struct LeftEdge {
    int64_t x, dx;
    uint32_t value[K];
    uint32_t step[K];
};

template <int K, bool Fast>
void set_left_edge(LeftEdge<K>& e, const Vertex<K>& from, const Vertex<K>& to, int64_t dy, const int* shift)
{
    e.x = from.x * 65536 + 32768;
    e.dx = divide<Fast>(double(to.x - from.x) * 65536.0, double(dy));
    for (int k = 0; k < K; ++k) {
        e.value[k] = uint32_t(int64_t(from.value[k]) << shift[k]);
        e.step[k] = uint32_t(divide<Fast>(double(int64_t(to.value[k]) - from.value[k]) * double(1 << shift[k]), double(dy)));
    }
}

template <int K, bool Fast>
void set_left_steps(LeftEdge<K>& e, const Vertex<K>& from, const Vertex<K>& to, int64_t dy, const int* shift)
{
    e.dx = divide<Fast>(double(to.x - from.x) * 65536.0, double(dy));
    for (int k = 0; k < K; ++k)
        e.step[k] = uint32_t(divide<Fast>(double(int64_t(to.value[k]) - from.value[k]) * double(1 << shift[k]), double(dy)));
}

template <int K, bool Fast>
void set_gradients(int32_t* gradients, const Vertex<K>& left, const Vertex<K>& right)
{
    const double divisor = double(right.x - left.x + 2);
    for (int k = 0; k < K; ++k)
        gradients[k] = int32_t(divide<Fast>(double(int64_t(right.value[k]) - left.value[k]) * 256.0, divisor));
}

// Orders a and b by y, exchanging unless a is strictly higher.
template <int K>
void order(Vertex<K>& a, Vertex<K>& b)
{
    if (!(a.y < b.y)) {
        const Vertex<K> t = a;
        a = b;
        b = t;
    }
}

template <int K>
void order_pointers(const Vertex<K>*& a, const Vertex<K>*& b)
{
    const bool exchange = !(a->y < b->y);
    const Vertex<K>* first = exchange ? b : a;
    b = exchange ? a : b;
    a = first;
}

// Fast: the divisions through round_div_fast and the vertices ordered by
// pointer (the same results).
template <int K, bool Fast, typename Kernel>
void fill_triangle(Vertex<K> a, Vertex<K> b, Vertex<K> c, const int* shift, Kernel& kernel)
{
    const int64_t width = screen_params.screen_width;
    const int64_t height = screen_params.screen_height;
    const auto inside = [&](const Vertex<K>& p) { return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height; };
    const bool clip = !(inside(a) && inside(b) && inside(c));
    if (clip) {
        const int64_t min_x = std::min(a.x, std::min(b.x, c.x)), max_x = std::max(a.x, std::max(b.x, c.x));
        const int64_t min_y = std::min(a.y, std::min(b.y, c.y)), max_y = std::max(a.y, std::max(b.y, c.y));
        if (max_x < 0 || min_x > width || min_y >= height || max_y < 0)
            return;
    }
    const Vertex<K>* pa = &a;
    const Vertex<K>* pb = &b;
    const Vertex<K>* pc = &c;
    if (Fast) {
        // order()'s three exchanges on pointers, which select without branches.
        order_pointers(pa, pb);
        order_pointers(pa, pc);
        order_pointers(pb, pc);
    } else {
        order(a, b);
        order(a, c);
        order(b, c);
    }
    const Vertex<K>& top = *pa;
    const Vertex<K>& middle = *pb;
    const Vertex<K>& bottom = *pc;
    int64_t dy_long = bottom.y - top.y;
    if (dy_long == 0)
        dy_long = 1;
    const int64_t dy_top = middle.y - top.y;
    const int64_t dy_bottom = dy_long - dy_top;

    LeftEdge<K> left;
    int64_t right_x, right_dx;
    int32_t gradients[K];
    // The edge that bends at the middle row and the steps of its second half.
    bool bend_left = false, bend_right = false;
    int64_t right_dx_second = 0;

    if (dy_top == 0) {
        const bool top_left = top.x <= middle.x;
        const Vertex<K>& l = top_left ? top : middle;
        const Vertex<K>& r = top_left ? middle : top;
        set_left_edge<K, Fast>(left, l, bottom, dy_long, shift);
        right_x = r.x * 65536 + 32768;
        right_dx = divide<Fast>(double(bottom.x - r.x) * 65536.0, double(dy_long));
        set_gradients<K, Fast>(gradients, l, r);
    } else if (dy_bottom == 0) {
        const bool middle_left = middle.x <= bottom.x;
        const Vertex<K>& l = middle_left ? middle : bottom;
        const Vertex<K>& r = middle_left ? bottom : middle;
        set_left_edge<K, Fast>(left, top, l, dy_long, shift);
        right_x = top.x * 65536 + 32768;
        right_dx = divide<Fast>(double(r.x - top.x) * 65536.0, double(dy_long));
        set_gradients<K, Fast>(gradients, l, r);
    } else {
        // The long edge's point on the middle row.
        Vertex<K> split;
        split.y = middle.y;
        split.x = top.x + divide<Fast>(double(bottom.x - top.x) * double(dy_top), double(dy_long));
        for (int k = 0; k < K; ++k)
            split.value[k] = int32_t(top.value[k] +
                                     divide<Fast>(double(int64_t(bottom.value[k]) - top.value[k]) * double(dy_top),
                                               double(dy_long)));
        if (split.x == middle.x)
            return;
        if (split.x > middle.x) {
            // Long edge on the right; the left edge runs top, middle, bottom.
            set_left_edge<K, Fast>(left, top, middle, dy_top, shift);
            right_x = top.x * 65536 + 32768;
            right_dx = divide<Fast>(double(bottom.x - top.x) * 65536.0, double(dy_long));
            set_gradients<K, Fast>(gradients, middle, split);
            bend_left = true;
        } else {
            set_left_edge<K, Fast>(left, top, bottom, dy_long, shift);
            right_x = top.x * 65536 + 32768;
            right_dx = divide<Fast>(double(middle.x - top.x) * 65536.0, double(dy_top));
            right_dx_second = divide<Fast>(double(bottom.x - middle.x) * 65536.0, double(dy_bottom));
            set_gradients<K, Fast>(gradients, split, middle);
            bend_right = true;
        }
    }

    const int64_t bend_row = (bend_left || bend_right) ? dy_top : -1;
    int64_t y = top.y;
    int64_t row = 0;
    while (row < dy_long) {
        if (row == bend_row) {
            if (bend_left)
                set_left_steps<K, Fast>(left, middle, bottom, dy_bottom, shift);
            else
                right_dx = right_dx_second;
        }
        if (clip) {
            if (y >= height)
                return;
            if (y < 0) {
                // Rows above the picture: step the edges without drawing,
                // up to the first visible row or the bend, whichever is first.
                int64_t n = std::min(-y, dy_long - row);
                if (bend_row > row)
                    n = std::min(n, bend_row - row);
                left.x += left.dx * n;
                for (int k = 0; k < K; ++k)
                    left.value[k] += left.step[k] * uint32_t(uint64_t(n));
                right_x += right_dx * n;
                y += n;
                row += n;
                continue;
            }
        }
        int64_t x0 = left.x >> 16;
        int64_t x1 = right_x >> 16;
        int64_t skip = 0;
        bool draw = true;
        if (clip) {
            if (x0 >= width || x1 < 0)
                draw = false;
            if (x1 > width - 1)
                x1 = width - 1;
            if (x0 < 0) {
                skip = -x0;
                x0 = 0;
            }
        }
        if (draw && x1 >= x0) {
            const Span<K> span{y, x0, x1 - x0 + 1, skip, left.value, gradients};
            kernel(span);
        }
        left.x += left.dx;
        for (int k = 0; k < K; ++k)
            left.value[k] += left.step[k];
        right_x += right_dx;
        ++y;
        ++row;
    }
}

// u and v (16.16 edge values, or 8.8 gradients) in one word: v's 8.8 in the
// high half, u's in the low half.
inline uint32_t pack_edge(uint32_t u, uint32_t v)
{
    return ((v << 8) & 0xFFFF0000u) | ((uint32_t(int32_t(u) >> 8)) & 0xFFFFu);
}
inline uint32_t pack_gradient(int32_t du, int32_t dv)
{
    return (uint32_t(dv) << 16) | (uint32_t(du) & 0xFFFFu);
}

}  // namespace raster
