#include "finale/translucent_triangle.h"

#include <algorithm>
#include <cmath>

#include "driver/frame_services.h"
#include "base/program_state.h"

namespace {

// One pixel of the blend: the sum is kept in 16 bits, so two bright reds lose
// their carry and come out darker. The blanket's folds rely on this look.
inline uint16_t blend_texel(uint16_t pixel, uint32_t texel)
{
    return uint16_t(uint16_t((pixel & 0xF7DF) + texel) >> 1);
}

inline uint32_t texel_index(uint32_t packed)
{
    // v's integer part in bits 24-31, u's in bits 8-15; both wrap at 256.
    return ((packed >> 16) & 0xFF00u) | ((packed >> 8) & 0xFFu);
}

// Everything the row loop needs, worked out once per triangle.
struct Setup {
    int32_t top_y, mid_y, bottom_y;
    // Left and right edge positions (16.16) and their steps, for the rows
    // above the middle vertex and for the rows from it on.
    int32_t left_x, left_dx, right_x, right_dx;
    int32_t left_x2, left_dx2, right_x2, right_dx2;
    bool switch_left;  // the left side changes edge at the middle row (else the right side)
    // Texture position down the left edge (16.16).
    int32_t u, v, du, dv;
    int32_t u2, v2, du2, dv2;  // from the middle row on, when the left side switches
    uint32_t step;             // packed 8.8 v (high) and u (low) across a span
};

int32_t step_of(int32_t difference, int32_t rows)
{
    return rows > 0 ? int32_t((int64_t(difference) << 16) / rows) : 0;
}

// False when the triangle covers no pixel.
bool setup_triangle(const TexVertex* p[3], Setup& s)
{
    // Sort by y: top, middle, bottom.
    if (p[1]->y < p[0]->y) std::swap(p[0], p[1]);
    if (p[2]->y < p[1]->y) std::swap(p[1], p[2]);
    if (p[1]->y < p[0]->y) std::swap(p[0], p[1]);
    const TexVertex& t = *p[0];
    const TexVertex& m = *p[1];
    const TexVertex& b = *p[2];
    const int32_t rows = b.y - t.y;
    if (rows <= 0)
        return false;

    // The long edge's point on the middle row.
    const float f = float(m.y - t.y) / float(rows);
    const int32_t split_x = int32_t(std::lround(float(t.x) + f * float(b.x - t.x)));
    const int32_t split_u = int32_t(std::lround(float(t.u) + f * float(b.u - t.u)));
    const int32_t split_v = int32_t(std::lround(float(t.v) + f * float(b.v - t.v)));
    if (split_x == m.x)
        return false;
    const bool long_left = split_x < m.x;

    s.top_y = t.y;
    s.mid_y = m.y;
    s.bottom_y = b.y;
    const int32_t upper_rows = m.y - t.y;
    const int32_t lower_rows = b.y - m.y;
    const int32_t long_x = (t.x << 16) + 0x8000;
    const int32_t long_dx = step_of(b.x - t.x, rows);
    // The short side: top to middle, then middle to bottom. A flat top starts
    // the short side at the middle vertex itself.
    const int32_t short_x = (t.x << 16) + 0x8000;
    const int32_t short_dx = step_of(m.x - t.x, upper_rows);
    const int32_t short_x2 = (m.x << 16) + 0x8000;
    const int32_t short_dx2 = step_of(b.x - m.x, lower_rows);

    if (long_left) {
        s.left_x = long_x;
        s.left_dx = long_dx;
        s.left_x2 = 0;
        s.left_dx2 = long_dx;
        s.right_x = short_x;
        s.right_dx = short_dx;
        s.right_x2 = short_x2;
        s.right_dx2 = short_dx2;
        s.switch_left = false;
        s.u = t.u << 16;
        s.v = t.v << 16;
        s.du = step_of(b.u - t.u, rows);
        s.dv = step_of(b.v - t.v, rows);
        s.u2 = s.v2 = 0;
        s.du2 = s.du;
        s.dv2 = s.dv;
    } else {
        s.right_x = long_x;
        s.right_dx = long_dx;
        s.right_x2 = 0;
        s.right_dx2 = long_dx;
        s.left_x = short_x;
        s.left_dx = short_dx;
        s.left_x2 = short_x2;
        s.left_dx2 = short_dx2;
        s.switch_left = true;
        s.u = t.u << 16;
        s.v = t.v << 16;
        s.du = step_of(m.u - t.u, upper_rows);
        s.dv = step_of(m.v - t.v, upper_rows);
        s.u2 = m.u << 16;
        s.v2 = m.v << 16;
        s.du2 = step_of(b.u - m.u, lower_rows);
        s.dv2 = step_of(b.v - m.v, lower_rows);
    }

    // Steps across a span, the same for every row: from the middle row's ends.
    int32_t left_u = long_left ? split_u : m.u;
    int32_t left_v = long_left ? split_v : m.v;
    int32_t right_u = long_left ? m.u : split_u;
    int32_t right_v = long_left ? m.v : split_v;
    const int32_t width = (long_left ? m.x - split_x : split_x - m.x) + 2;
    const int32_t du88 = (right_u - left_u) * 256 / width;
    const int32_t dv88 = (right_v - left_v) * 256 / width;
    s.step = uint32_t(dv88) * 0x10000u + uint32_t(du88);
    return true;
}

inline uint32_t packed_start(int32_t u, int32_t v)
{
    // 16.16 reduced to 8.8, v in the high half.
    return (uint32_t(v >> 8) << 16) + (uint32_t(u >> 8) & 0xFFFFu);
}

// Walks the rows of a set-up triangle, calling span(y, left, right, packed)
// with the integer edge positions; the caller decides which pixels to draw.
template <class Span>
inline void walk_rows(Setup& s, int32_t first_row, int32_t end_row, Span span)
{
    int32_t lx = s.left_x, ldx = s.left_dx, rx = s.right_x, rdx = s.right_dx;
    int32_t u = s.u, v = s.v, du = s.du, dv = s.dv;
    for (int32_t y = s.top_y; y < s.bottom_y; ++y) {
        if (y == s.mid_y) {
            // The short side changes edge here; a flat top changes on its
            // first row, so that side starts at the middle vertex itself.
            if (s.switch_left) {
                lx = s.left_x2;
                ldx = s.left_dx2;
                u = s.u2;
                v = s.v2;
                du = s.du2;
                dv = s.dv2;
            } else {
                rx = s.right_x2;
                rdx = s.right_dx2;
            }
        }
        if (y >= end_row)
            return;
        if (y >= first_row)
            span(y, lx >> 16, rx >> 16, packed_start(u, v));
        lx += ldx;
        rx += rdx;
        u += du;
        v += dv;
    }
}

bool outside_limits(const TexVertex& p)
{
    return p.x < -kTriangleCoordinateLimit || p.x > kTriangleCoordinateLimit ||
           p.y < -kTriangleCoordinateLimit || p.y > kTriangleCoordinateLimit;
}

}  // namespace

void draw_textured_triangle(const TexVertex& a, const TexVertex& b, const TexVertex& c, const BlanketTexture& texture)
{
    const int32_t width = screen_params.screen_width;
    const int32_t height = screen_params.screen_height;
    const int32_t pitch = screen_params.screen_pitch / 2;
    const bool inside = a.x >= 0 && a.x < width && b.x >= 0 && b.x < width && c.x >= 0 && c.x < width &&
                        a.y >= 0 && a.y < height && b.y >= 0 && b.y < height && c.y >= 0 && c.y < height;
    if (!inside) {
        if (outside_limits(a) || outside_limits(b) || outside_limits(c))
            return;
        const int32_t max_x = std::max(a.x, std::max(b.x, c.x));
        const int32_t min_x = std::min(a.x, std::min(b.x, c.x));
        if (max_x < 0 || min_x > width)
            return;
    }
    const TexVertex* p[3] = {&a, &b, &c};
    Setup s;
    if (!setup_triangle(p, s))
        return;
    if (!inside && (s.top_y >= height || s.bottom_y < 0))
        return;

    const uint8_t* indices = texture.indices;
    const uint32_t* palette = texture.palette;
    uint16_t* const frame = frame_buffer;
    const uint32_t step = s.step;
    auto span = [&](int32_t y, int32_t left, int32_t right, uint32_t packed) {
        int32_t first = left - 1;
        int32_t last = right - 1;
        if (last < 0 || first >= width)
            return;
        if (last > width - 1)
            last = width - 1;
        if (first < 0) {
            packed += step * uint32_t(-first);
            first = 0;
        }
        uint16_t* d = frame + size_t(y) * size_t(pitch) + size_t(first);
        uint16_t* const end = d + (last - first + 1);
        // Two pixels per turn while there are two left.
        while (end - d >= 2) {
            const uint32_t t0 = palette[indices[texel_index(packed)]];
            packed += step;
            const uint32_t t1 = palette[indices[texel_index(packed)]];
            packed += step;
            d[0] = blend_texel(d[0], t0);
            d[1] = blend_texel(d[1], t1);
            d += 2;
        }
        if (d < end)
            *d = blend_texel(*d, palette[indices[texel_index(packed)]]);
    };
    walk_rows(s, inside ? s.top_y : std::max(s.top_y, 0), inside ? s.bottom_y : std::min(s.bottom_y, height), span);
}

void draw_textured_triangle_plain(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                                  const BlanketTexture& texture)
{
    const int32_t width = screen_params.screen_width;
    const int32_t height = screen_params.screen_height;
    const int32_t pitch = screen_params.screen_pitch / 2;
    if (outside_limits(a) || outside_limits(b) || outside_limits(c))
        return;
    const TexVertex* p[3] = {&a, &b, &c};
    Setup s;
    if (!setup_triangle(p, s))
        return;
    walk_rows(s, s.top_y, s.bottom_y, [&](int32_t y, int32_t left, int32_t right, uint32_t packed) {
        for (int32_t x = left - 1; x <= right - 1; ++x) {
            if (x >= 0 && x < width && y >= 0 && y < height) {
                uint16_t& pixel = frame_buffer[size_t(y) * size_t(pitch) + size_t(x)];
                pixel = blend_texel(pixel, texture.palette[texture.indices[texel_index(packed)]] & 0xFFFFu);
            }
            packed += s.step;
        }
    });
}
