// The perspective filler: where outlines start and end, the pieces between
// perspective divisions, fast against plain, scale_bitmap and the mip choice;
// and the start part's zoom blur.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "common/bytes.h"
#include "driver/frame_contract.h"
#include "engine3d/world_filler.h"
#include "engine3d/world_span_kernels.h"
#include "engine3d/zoom_blend.h"

namespace {

struct Picture {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kFramePixels, 0);
    FillTarget target() { return {pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth}; }
    uint16_t at(int x, int y) const { return pixels[size_t(y * kFrameWidth + x)]; }
};

// An outline in the filler's order (down the left side first), slopes set.
ScreenPolygon outline(std::vector<std::pair<float, float>> points)
{
    ScreenPolygon o;
    o.count = int(points.size());
    for (int i = 0; i < o.count; ++i) {
        const auto& a = points[size_t(i)];
        const auto& b = points[size_t((i + 1) % o.count)];
        o.v[i] = {a.first, a.second, screen_slope(a.first, a.second, b.first, b.second)};
    }
    return o;
}

// The fast fill's forms this processor can run (the first is fill_polygon's).
std::vector<FillForm> usable_forms()
{
    std::vector<FillForm> forms;
    for (const FillForm& form : fill_polygon_forms())
        if (!form.usable || form.usable())
            forms.push_back(form);
    return forms;
}

// A 256 x 256 surface whose pixel is column + 256 x (row & 0xFF): s and t can
// be read back from what was written.
struct CoordinateSurface {
    std::vector<uint16_t> pixels;
    CoordinateSurface() : pixels(256 * 256)
    {
        for (int t = 0; t < 256; ++t)
            for (int s = 0; s < 256; ++s)
                pixels[size_t(t * 256 + s)] = uint16_t(s | (t << 8));
    }
    // Affine gradients: s = x - x_origin texels, t = y - y_origin.
    SpanGradients gradients(float x_origin, float y_origin) const
    {
        SpanGradients g{};
        g.sz_dx = 1.0f;
        g.sz_0 = -x_origin;
        g.tz_dy = 1.0f;
        g.tz_0 = -y_origin;
        g.iz_0 = 1.0f;  // z = 65536: s comes out in 16.16 texels
        g.s_max = 256 * 65536 - 1;
        g.t_max = 256 * 65536 - 1;
        g.surface = pixels.data();
        g.stride = 256;
        return g;
    }
};

TEST(WorldFiller, RowsAndColumnsStartAtTheCeilingAndEndBeforeIt)
{
    CoordinateSurface surf;
    struct Case {
        float left, top, right, bottom;
        int first_x, end_x, first_y, end_y;
    };
    const Case cases[] = {
        {5.0f, 10.0f, 20.0f, 30.0f, 5, 20, 10, 30},
        {5.01f, 10.2f, 20.5f, 30.5f, 6, 21, 11, 31},
        {0.0f, 0.0f, 640.0f, 480.0f, 0, 640, 0, 480},
    };
    for (const FillForm& form : usable_forms())
    for (const Case& c : cases) {
        SCOPED_TRACE(form.name);
        Picture pic;
        const ScreenPolygon o = outline({{c.left, c.top}, {c.left, c.bottom}, {c.right, c.bottom}, {c.right, c.top}});
        form.fill(pic.target(), o, surf.gradients(0, 0), 16);
        int x0 = 9999, x1 = -1, y0 = 9999, y1 = -1;
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x)
                if (pic.at(x, y)) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
                }
        EXPECT_EQ(x0, c.first_x);
        EXPECT_EQ(x1, c.end_x);
        EXPECT_EQ(y0, c.first_y);
        EXPECT_EQ(y1, c.end_y);
    }
}

TEST(WorldFiller, PiecesReachEveryTexelOfAnAffineSpan)
{
    // Spans of 1 to 70 pixels with both piece lengths: the steps between the
    // divisions land on the exact texel of each pixel.
    CoordinateSurface surf;
    for (const FillForm& form : usable_forms())
    for (int piece : {16, 32})
        for (int len = 1; len <= 70; ++len) {
            Picture pic;
            const float x = 100.0f, y = 50.0f;
            const ScreenPolygon o = outline({{x, y}, {x, y + 1}, {x + float(len), y + 1}, {x + float(len), y}});
            form.fill(pic.target(), o, surf.gradients(x - 0.5f, 0), piece);
            for (int i = 0; i < len; ++i)
                ASSERT_EQ(pic.at(100 + i, 50) & 0xFF, i) << "span " << len << " piece " << piece << " " << form.name;
            EXPECT_EQ(pic.at(100 + len, 50), 0);
        }
}

TEST(WorldFiller, FallingCoordinatesNeverStepPastTheSurfaceEdge)
{
    // t starts 3/65536 of a texel into the surface and runs off its top edge
    // within the first piece; s falls off the left edge the same way. Every
    // pixel still comes from row 0 and a column inside the surface.
    CoordinateSurface surf;
    for (int piece : {16, 32}) {
        SpanGradients g = surf.gradients(0, 0);
        g.sz_dx = -1e-6f;
        g.sz_0 = 3.0f / 65536.0f + 100.0f * 1e-6f;
        g.tz_dx = -1e-6f;
        g.tz_dy = 0;
        g.tz_0 = 3.0f / 65536.0f + 100.0f * 1e-6f;
        const ScreenPolygon o = outline({{100, 50}, {100, 51}, {300, 51}, {300, 50}});
        Picture plain;
        fill_polygon_plain(plain.target(), o, g, piece);
        for (const FillForm& form : usable_forms()) {
            Picture fast;
            form.fill(fast.target(), o, g, piece);
            EXPECT_EQ(fast.pixels, plain.pixels) << form.name;
            for (int x = 100; x < 300; ++x)
                ASSERT_EQ(fast.at(x, 50), 0) << "piece " << piece << " x " << x << " " << form.name;
        }
    }
}

TEST(WorldFiller, FastFillMatchesThePlainOne)
{
    uint32_t seed = 11;
    std::vector<uint16_t> surface(256 * 256);
    for (uint16_t& p : surface)
        p = uint16_t(next_random(seed) | 1);
    for (int round = 0; round < 40; ++round) {
        // A perspective plane: 1/z varies across the screen.
        SpanGradients g{};
        g.iz_dx = float(int(next_random(seed) % 200) - 100) * 1e-5f;
        g.iz_dy = float(int(next_random(seed) % 200) - 100) * 1e-5f;
        g.iz_0 = 1.0f + float(next_random(seed) % 100) * 0.01f;
        g.sz_dx = float(int(next_random(seed) % 400) - 200) * 1e-3f;
        g.sz_dy = float(int(next_random(seed) % 400) - 200) * 1e-3f;
        g.sz_0 = float(next_random(seed) % 100);
        g.tz_dx = float(int(next_random(seed) % 400) - 200) * 1e-3f;
        g.tz_dy = float(int(next_random(seed) % 400) - 200) * 1e-3f;
        g.tz_0 = float(next_random(seed) % 100);
        g.s_adjust = int32_t(next_random(seed) & 0xFFFF);
        g.t_adjust = int32_t(next_random(seed) & 0xFFFF);
        g.s_max = int32_t(next_random(seed) % 256) * 65536 + 65535;
        g.t_max = int32_t(next_random(seed) % 256) * 65536 + 65535;
        g.surface = surface.data();
        g.stride = 256;
        // A random convex outline: points on an ellipse, walked so that the
        // left side comes first.
        const float cx = float(next_random(seed) % 640), cy = float(next_random(seed) % 480);
        const float rx = float(next_random(seed) % 400) + 1, ry = float(next_random(seed) % 300) + 1;
        const int n = 3 + int(next_random(seed) % 20);
        std::vector<std::pair<float, float>> pts;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / float(n) + 0.1f * float(round);
            pts.push_back({std::clamp(cx - rx * std::sin(a), 0.0f, 640.0f), std::clamp(cy - ry * std::cos(a), 0.0f, 480.0f)});
        }
        const ScreenPolygon o = outline(pts);
        for (int piece : {16, 32}) {
            Picture plain;
            fill_polygon_plain(plain.target(), o, g, piece);
            for (const FillForm& form : usable_forms()) {
                Picture fast;
                form.fill(fast.target(), o, g, piece);
                ASSERT_EQ(fast.pixels, plain.pixels) << "round " << round << " piece " << piece << " " << form.name;
            }
        }
    }
}

TEST(WorldFiller, ScaleBitmapAtTheScreenSizeIsACopy)
{
    uint32_t seed = 3;
    std::vector<uint16_t> source(kFramePixels), destination(kFramePixels, 0);
    for (uint16_t& p : source)
        p = uint16_t(next_random(seed));
    uint16_t* saved = frame_buffer;
    scale_bitmap(source.data(), destination.data());
    EXPECT_EQ(frame_buffer, saved);
    EXPECT_EQ(destination, source);
}

TEST(WorldFiller, LastPiecesOfEveryLengthMatchThePlainFill)
{
    // Short last pieces of 2 to 31 pixels over long, steep coordinate runs
    // in both directions (the steps of a last piece are a division).
    std::vector<uint16_t> surface(256 * 256 + 16);
    for (size_t i = 0; i < surface.size(); ++i)
        surface[i] = uint16_t(i * 7 + 1);
    for (float slope : {0.9f, -0.9f, 0.013f, -0.013f}) {
        SpanGradients g{};
        g.iz_0 = 1.0f;
        g.sz_dx = slope;
        g.sz_0 = slope > 0 ? 0.0f : 255.9f;
        g.tz_dx = -slope;
        g.tz_0 = slope > 0 ? 255.9f : 0.0f;
        g.s_max = g.t_max = 256 * 65536 - 1;
        g.surface = surface.data();
        g.stride = 256;
        for (int len = 2; len <= 64; ++len) {
            const ScreenPolygon o = outline({{0, 7}, {0, 8}, {float(len), 8}, {float(len), 7}});
            Picture plain;
            fill_polygon_plain(plain.target(), o, g, 32);
            for (const FillForm& form : usable_forms()) {
                Picture fast;
                form.fill(fast.target(), o, g, 32);
                ASSERT_EQ(fast.pixels, plain.pixels) << len << " " << slope << " " << form.name;
            }
        }
    }
}

TEST(WorldFiller, SpansOfEveryShortLengthMatchThePlainFill)
{
    // One-row spans of 1 to 80 pixels (the last piece of every length, alone
    // and after full pieces), at the left edge, inside and against the right
    // edge of the picture, over a surface allocated to its exact size. The
    // planes: a perspective run, a falling steep one clamped at both ends of
    // the surface, and an affine one whose 16- and 32-pixel piece ends land
    // exactly on the surface's right edge and its last row.
    constexpr int kWidth = 64, kHeight = 32;
    std::vector<uint16_t> surface(kWidth * kHeight);
    for (size_t i = 0; i < surface.size(); ++i)
        surface[i] = uint16_t(i * 40503u + 1);
    struct Plane {
        float iz_dx, iz_0, sz_dx, sz_0, tz_dx, tz_0;
        int32_t s_adjust, t_adjust;
    };
    const Plane planes[] = {
        {1e-4f, 0.5f, 0.3f, 2.0f, 0.05f, 1.0f, 0x8000, 0x1234},
        {-2e-4f, 0.9f, -2.5f, 60.0f, 1.7f, -3.0f, 0xFFFF, 0},
        {0.0f, 1.0f, 4.0f, 0.0f, 2.0f, 0.0f, 0, 0},
        {0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 0.0f, 0, 0},
    };
    for (const FillForm& form : usable_forms()) {
    SCOPED_TRACE(form.name);
    Picture fast, plain;
    for (const Plane& pl : planes)
        for (int piece : {16, 32})
            for (int len = 1; len <= 80; ++len)
                for (int left : {0, 37, kFrameWidth - len}) {
                    SpanGradients g{};
                    g.iz_dx = pl.iz_dx;
                    g.iz_0 = pl.iz_0 - pl.iz_dx * float(left);
                    // s and t relative to the span's first pixel.
                    g.sz_dx = pl.sz_dx;
                    g.sz_0 = pl.sz_0 - pl.sz_dx * float(left);
                    g.tz_dx = pl.tz_dx;
                    g.tz_0 = pl.tz_0 - pl.tz_dx * float(left);
                    g.s_adjust = pl.s_adjust;
                    g.t_adjust = pl.t_adjust;
                    g.s_max = kWidth * 65536 - 1;
                    g.t_max = kHeight * 65536 - 1;
                    g.surface = surface.data();
                    g.stride = kWidth;
                    const float x0 = float(left), x1 = float(left + len);
                    const ScreenPolygon o = outline({{x0, 5}, {x0, 6}, {x1, 6}, {x1, 5}});
                    form.fill(fast.target(), o, g, piece);
                    fill_polygon_plain(plain.target(), o, g, piece);
                    ASSERT_EQ(fast.pixels, plain.pixels) << "piece " << piece << " len " << len << " at " << left
                                                         << " plane " << (&pl - planes);
                    for (int x = left; x < left + len; ++x)
                        ASSERT_NE(fast.at(x, 5), 0) << x;
                    // Only row 5 was written (the comparison above would
                    // have caught anything else the fast fill wrote).
                    std::fill_n(fast.pixels.begin() + 5 * kFrameWidth, kFrameWidth, 0);
                    std::fill_n(plain.pixels.begin() + 5 * kFrameWidth, kFrameWidth, 0);
                }
    }
}

// A picture of any size, for spans longer than the screen is wide.
struct Strip {
    int width, height;
    std::vector<uint16_t> pixels;
    Strip(int w, int h) : width(w), height(h), pixels(size_t(w * h), 0) {}
    FillTarget target() { return {pixels.data(), width, height, width}; }
};

TEST(WorldFiller, LongSpansOfEveryLengthMatchThePlainFill)
{
    // Two rows of every length from 8 to 700 pixels (any number of full
    // pieces, then a last piece of every length), from the left edge and
    // from inside, over receding planes in both directions whose ends clamp
    // at the surface's edges on the long spans.
    std::vector<uint16_t> surface(256 * 256);
    for (size_t i = 0; i < surface.size(); ++i)
        surface[i] = uint16_t(i * 2654435761u >> 13 | 1);
    struct Plane {
        float iz_dx, iz_0, sz_dx, sz_0, tz_dx, tz_0;
    };
    const Plane planes[] = {
        {2e-4f, 0.3f, 0.25f, 1.0f, 0.06f, 3.0f},
        {-3e-4f, 0.9f, -0.4f, 200.0f, 0.2f, 0.5f},
        {1e-5f, 1.0f, 1.9f, 0.0f, -1.1f, 255.0f},
    };
    const std::vector<FillForm> forms = usable_forms();
    for (const Plane& pl : planes)
        for (int piece : {16, 32})
            for (int len = 8; len <= 700; ++len)
                for (int left : {0, 93}) {
                    SpanGradients g{};
                    g.iz_dx = pl.iz_dx;
                    g.iz_dy = pl.iz_dx * 0.5f;
                    g.iz_0 = pl.iz_0;
                    g.sz_dx = pl.sz_dx;
                    g.sz_dy = 0.3f;
                    g.sz_0 = pl.sz_0;
                    g.tz_dx = pl.tz_dx;
                    g.tz_dy = 0.7f;
                    g.tz_0 = pl.tz_0;
                    g.s_adjust = 0x4000;
                    g.t_adjust = 0xC000;
                    g.s_max = g.t_max = 256 * 65536 - 1;
                    g.surface = surface.data();
                    g.stride = 256;
                    const float x0 = float(left), x1 = float(left + len);
                    const ScreenPolygon o = outline({{x0, 1}, {x0, 3}, {x1, 3}, {x1, 1}});
                    Strip plain(800, 4);
                    fill_polygon_plain(plain.target(), o, g, piece);
                    for (const FillForm& form : forms) {
                        Strip fast(800, 4);
                        form.fill(fast.target(), o, g, piece);
                        ASSERT_EQ(fast.pixels, plain.pixels)
                            << form.name << " piece " << piece << " len " << len << " at " << left << " plane "
                            << (&pl - planes);
                    }
                }
}

TEST(WorldFiller, LargeSurfacesAndSpansPastTheGroupLimitMatchThePlainFill)
{
    // A 640 x 480 surface (indices past 16 bits, as scale_bitmap's picture),
    // and spans of 1100 to 1300 pixels on a wide picture: both are drawn
    // pixel by pixel, with the same pieces.
    uint32_t seed = 5;
    std::vector<uint16_t> surface(640 * 480);
    for (uint16_t& p : surface)
        p = uint16_t(next_random(seed) | 1);
    SpanGradients g{};
    g.iz_dx = 1e-4f;
    g.iz_dy = -2e-4f;
    g.iz_0 = 0.5f;
    g.sz_dx = 0.7f;
    g.sz_dy = 0.1f;
    g.sz_0 = 3.0f;
    g.tz_dx = 0.05f;
    g.tz_dy = 0.45f;
    g.tz_0 = 1.0f;
    g.s_max = 640 * 65536 - 1;
    g.t_max = 480 * 65536 - 1;
    g.surface = surface.data();
    g.stride = 640;
    const std::vector<FillForm> forms = usable_forms();
    for (int piece : {16, 32}) {
        const ScreenPolygon o = outline({{10, 5}, {200, 470}, {630, 400}, {500, 20}});
        Picture plain;
        fill_polygon_plain(plain.target(), o, g, piece);
        for (const FillForm& form : forms) {
            Picture fast;
            form.fill(fast.target(), o, g, piece);
            ASSERT_EQ(fast.pixels, plain.pixels) << form.name << " piece " << piece;
        }
        for (int len = 1100; len <= 1300; len += 7) {
            SpanGradients small = g;
            small.s_max = small.t_max = 200 * 65536 - 1;
            small.stride = 200;
            small.sz_dx = 0.15f;
            const ScreenPolygon wide = outline({{3, 0}, {3, 2}, {float(3 + len), 2}, {float(3 + len), 0}});
            Strip plain_strip(1400, 2);
            fill_polygon_plain(plain_strip.target(), wide, small, piece);
            for (const FillForm& form : forms) {
                Strip fast(1400, 2);
                form.fill(fast.target(), wide, small, piece);
                ASSERT_EQ(fast.pixels, plain_strip.pixels) << form.name << " piece " << piece << " len " << len;
            }
        }
    }
}

#if TARVOK_SSE2
TEST(WorldFiller, LastPieceStepsAreTheIntegerQuotients)
{
    // Every divisor of a last piece against differences all over the range a
    // surface's coordinates allow: small ones, multiples of the divisor and
    // their neighbours, and the largest.
    for (int m = 1; m < 32; ++m) {
        std::vector<int32_t> ds;
        for (int32_t d = -70000; d <= 70000; ++d)
            ds.push_back(d);
        for (int32_t k = 0; int64_t(k) * m < (1 << 24); k += 997 + k / 3)
            for (int32_t e : {-1, 0, 1})
                if (std::abs(int64_t(k) * m + e) < (1 << 24))
                    ds.push_back(k * m + e), ds.push_back(-(k * m + e));
        ds.push_back((1 << 24) - 1);
        ds.push_back(-(1 << 24) + 1);
        for (int32_t d : ds) {
            int32_t lanes[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes),
                             world_spans::last_steps(_mm_setr_epi32(d, -d, 0, 0), m));
            ASSERT_EQ(lanes[0], d / m) << d << " / " << m;
            ASSERT_EQ(lanes[1], -d / m) << -d << " / " << m;
        }
    }
}
#endif

TEST(WorldFiller, MipLevelThresholds)
{
    EXPECT_EQ(choose_mip_level(0.0499f), 3);
    EXPECT_EQ(choose_mip_level(0.05f), 2);
    EXPECT_EQ(choose_mip_level(0.0999f), 2);
    EXPECT_EQ(choose_mip_level(0.1f), 1);
    EXPECT_EQ(choose_mip_level(0.2499f), 1);
    EXPECT_EQ(choose_mip_level(0.25f), 0);
}

TEST(WorldFiller, HorizontalEdgesGetTheClampedSlope)
{
    EXPECT_EQ(screen_slope(0, 5, 10, 5), 32767 * 65536);
    EXPECT_EQ(screen_slope(10, 5, 0, 5), -32768 * 65536);
    EXPECT_EQ(screen_slope(0, 0, 3, 2), int32_t(1.5f * 65536));
}

TEST(ZoomBlend, ParametersAndBlurMatchThePlainPass)
{
    const ZoomParameters z = init_zoom(640, 480, 1280);
    EXPECT_EQ(z.source_start_column, 607);
    EXPECT_EQ(z.source_row_offset, 24 * 1280);
    EXPECT_EQ(z.destination_start_column, 639);
    uint32_t seed = 9;
    std::vector<uint16_t> a(kFramePixels);
    for (uint16_t& p : a)
        p = uint16_t(next_random(seed));
    std::vector<uint16_t> b = a;
    zoom_blend(a.data(), z);
    zoom_blend_plain(b.data(), z);
    EXPECT_EQ(a, b);
    // A flat picture blends with itself: only the lowest bit of red and green goes.
    std::vector<uint16_t> flat(kFramePixels, 0xFFFF);
    zoom_blend(flat.data(), z);
    for (uint16_t p : flat)
        ASSERT_EQ(p, 0xF7DF);
}

TEST(ZoomBlend, FirstAndLastRowsReadTheirSourceRows)
{
    const ZoomParameters z = init_zoom(640, 480, 1280);
    // Mark source rows 24 and 455 only; rows 0 and 479 take from them.
    std::vector<uint16_t> pic(kFramePixels, 0);
    for (int x = 0; x < 640; ++x) {
        pic[size_t(24 * 640 + x)] = 0xF7DE;
        pic[size_t(455 * 640 + x)] = 0xF7DE;
    }
    zoom_blend_plain(pic.data(), z);
    // The leftmost block reads columns 31 to 40 into 0 to 9, and every
    // destination column of row 0 is covered.
    for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(pic[size_t(x)], 0x7BEF) << x;
        // Row 455 was itself rewritten (from the black row 433) before row
        // 479 read it: the pass reads what it has already blended.
        ASSERT_EQ(pic[size_t(479 * 640 + x)], 0x39E7) << x;
    }
}

}  // namespace
