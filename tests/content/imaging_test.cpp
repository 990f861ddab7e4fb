// The imaging toolkit: coverage, text, quantiser, dithering, filters, noise,
// blend modes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "imaging/canvas.h"
#include "imaging/dither.h"
#include "imaging/export.h"
#include "imaging/filters.h"
#include "imaging/noise.h"
#include "imaging/path.h"
#include "imaging/quantize.h"
#include "imaging/shapes.h"
#include "imaging/text.h"
#include "formats/tga_view.h"

namespace {

// Checks the drawing and picture functions against answers found another way: a slower sampled
// rasteriser, areas from geometry, hand-worked pixel values, and round trips through the 16-bit
// and mapped formats. Small helpers reduce a mask, a palette or a picture to one number or supply
// a common input. Each test builds its own shapes and canvases, and margins are given where
// sampling, rounding or dithering makes an exact match impossible.
constexpr float kPi = 3.14159265f;

// A fully covered pixel counts as 1, so the sum is the drawn area in pixels. It is added up in
// double so that many small edge values are not lost to rounding.
float mask_sum(const Mask& m)
{
    double s = 0;
    for (float v : m.values)
        s += v;
    return float(s);
}

// Under the non-zero rule a point is filled unless its turns add up to 0. A reversed inner circle
// gives 1 - 1 = 0 and cuts a hole; one turning the same way gives 2 and stays filled.
Path with_hole(bool hole_reversed)
{
    Path p = rounded_rect_path(4, 4, 40, 34, 6);
    Path inner = circle_path({22, 19}, 8);
    if (hole_reversed)
        std::reverse(inner.contours[0].begin(), inner.contours[0].end());
    path_append(p, inner);
    return p;
}

TEST(Rasterize, MatchesPointSamplingOnAssortedShapes)
{
    struct Case {
        const char* what;
        Path path;
    };
    Path hole = rounded_rect_path(4, 4, 40, 34, 6);
    Path inner = circle_path({22, 19}, 8);
    std::reverse(inner.contours[0].begin(), inner.contours[0].end());
    path_append(hole, inner);
    const std::vector<Case> cases = {
        {"circle", circle_path({20.3f, 17.7f}, 9.6f)},
        {"star", star_path({24, 20}, 17, 7, 5, 0.3f)},
        {"triangle over three borders", polygon_path({{-10, 5}, {60, -8}, {25, 50}})},
        {"thin sliver", polygon_path({{2, 2}, {45, 30}, {44, 31}})},
        {"text", text_path("DejaVuSans.ttf", "g@", 26, {3, 30})},
        {"rect with a hole", hole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mask fast = rasterize(c.path, 48, 40);
        const Mask plain = rasterize_sampled(c.path, 48, 40);
        float worst = 0, total = 0;
        for (size_t i = 0; i < fast.values.size(); ++i) {
            const float d = std::fabs(fast.values[i] - plain.values[i]);
            worst = std::max(worst, d);
            total += d;
            ASSERT_GE(fast.values[i], 0.0f);
            ASSERT_LE(fast.values[i], 1.0f);
        }
        // 16x16 samples are within about 1/16 of the exact area on an edge pixel.
        EXPECT_LT(worst, 0.07f);
        // The average over all 48 x 40 = 1920 pixels, so the differences may add up to less than
        // 7.68 in total. This catches a small error spread widely, which the limit on the worst
        // pixel would let through.
        EXPECT_LT(total / float(fast.values.size()), 0.004f);
        // Two empty masks would agree perfectly, so this makes sure that something was drawn.
        EXPECT_GT(mask_sum(fast), 10.0f);
    }
}

TEST(Rasterize, UnionOfPiecesMatchesTheSampledUnion)
{
    const std::vector<Path> pieces = thick_line_pieces({{5, 35}, {20, 5}, {42, 30}, {30, 36}}, 3.5f);
    Path whole;
    for (const Path& p : pieces)
        path_append(whole, p);
    orient_clockwise(whole);  // point sampling with the non-zero rule is the exact union
    const Mask fast = rasterize_union(pieces, 48, 40);
    const Mask plain = rasterize_sampled(whole, 48, 40);
    float worst = 0;
    for (size_t i = 0; i < fast.values.size(); ++i)
        worst = std::max(worst, std::fabs(fast.values[i] - plain.values[i]));
    // The largest coverage of the pieces misses only a little where two edges share a pixel.
    EXPECT_LT(worst, 0.25f);
    // Single pixels may differ at the joints, but the whole area must agree within one percent.
    EXPECT_NEAR(mask_sum(fast), mask_sum(plain), 0.01f * mask_sum(plain));
    // This pixel lies at the bend near (20, 5), where two segments meet, and must show no gap.
    EXPECT_FLOAT_EQ(fast.at(20, 6), 1.0f);
}

TEST(Rasterize, CircleAreaIsExact)
{
    for (float r : {2.5f, 7.0f, 15.3f}) {
        const Mask m = circle_mask(40, 40, {20.2f, 19.6f}, r);
        // The margin grows with the area, plus a fixed part that matters for small circles: radius
        // 7 has an area of 153.94 and may be off by about 0.67.
        EXPECT_NEAR(mask_sum(m), kPi * r * r, kPi * r * r * 0.004f + 0.05f) << r;
    }
}

TEST(Rasterize, ContoursTurningTheSameWayUniteAndOppositeOnesCutHoles)
{
    Path same = circle_path({15, 15}, 8);
    path_append(same, circle_path({22, 15}, 8));
    const Mask u = rasterize(same, 40, 30);
    EXPECT_FLOAT_EQ(u.at(18, 15), 1.0f);  // both circles: still fully covered, not 2
    EXPECT_FLOAT_EQ(u.at(9, 15), 1.0f);
    EXPECT_FLOAT_EQ(u.at(35, 15), 0.0f);

    // (22, 19) is the centre of the inner circle. (8, 19) lies between the outer left edge at 4
    // and the circle's left edge at 14, so it is solid whether or not there is a hole.
    const Mask holed = rasterize(with_hole(true), 48, 40);
    const Mask filled = rasterize(with_hole(false), 48, 40);
    EXPECT_FLOAT_EQ(holed.at(22, 19), 0.0f);
    EXPECT_FLOAT_EQ(holed.at(8, 19), 1.0f);
    EXPECT_FLOAT_EQ(filled.at(22, 19), 1.0f);
}

TEST(Text, InkLiesInsideTheLettersBox)
{
    TextMetrics m;
    const Path p = text_path("DejaVuSans-Bold.ttf", "I", 40.0f, {10, 50}, 0, &m);
    const Mask mask = rasterize(p, 80, 70);
    ASSERT_GT(m.cap_height, 20.0f);
    ASSERT_LT(m.cap_height, 40.0f);
    float inside = 0, outside = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 80; ++x) {
            // The text stands on the baseline y = 50 and rises from it by the cap height. The box
            // has one spare row at the top and takes in row 50 at the bottom, so that edge pixels
            // count as inside.
            const bool in_box = x >= 10 && x < 10 + int(std::ceil(m.advance)) && y >= 50 - int(std::ceil(m.cap_height)) - 1 && y < 51;
            (in_box ? inside : outside) += mask.at(x, y);
        }
    // The bar of the I is solid: a good part of its box is ink, nothing is far outside it.
    EXPECT_GT(inside, 0.25f * m.advance * m.cap_height);
    EXPECT_EQ(outside, 0.0f);
    // The middle of the bar is fully covered.
    EXPECT_FLOAT_EQ(mask.at(10 + int(m.advance / 2), 50 - int(m.cap_height / 2)), 1.0f);
}

TEST(Text, KerningPullsPairsTogetherAndTrackingSpreadsThem)
{
    const char* font = "DejaVuSans.ttf";
    const float a = text_metrics(font, "A", 100).advance, v = text_metrics(font, "V", 100).advance;
    // Kerning must bring the pair at least one pixel closer than the two single advances put
    // together.
    EXPECT_LT(text_metrics(font, "AV", 100).advance, a + v - 1.0f);
    // Tracking of 10 is added once, between the two letters and not after the last: the sum is 2 H
    // + 10, not 2 H + 20.
    EXPECT_NEAR(text_metrics(font, "HH", 100, 10).advance, 2 * text_metrics(font, "H", 100).advance + 10, 0.01f);
    EXPECT_NEAR(text_metrics(font, "H", 50).advance * 2, text_metrics(font, "H", 100).advance, 0.01f);
}

TEST(Text, MissingFontIsAnError)
{
    EXPECT_THROW(text_metrics("NoSuchFont.ttf", "x", 10), std::runtime_error);
}

TEST(Quantize, KeepsThe256ColoursOfAGradient)
{
    // 256 distinct colours along a curve through the cube, each on a few pixels.
    std::vector<uint8_t> rgb;
    std::vector<Rgb8> colours;
    for (int i = 0; i < 256; ++i) {
        // Red equals i, so no two colours are the same. The sine keeps green within 1 to 255, so
        // the cast cannot wrap.
        const Rgb8 c{uint8_t(i), uint8_t(128 + 127 * std::sin(float(i) * 0.05f)), uint8_t(255 - i / 2)};
        colours.push_back(c);
        // Colours get 1 to 5 pixels each, so the rare ones must survive beside the common ones.
        for (int k = 0; k < 1 + i % 5; ++k)
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    const std::vector<Rgb8> palette = quantize_palette(rgb, 256, 4);
    ASSERT_EQ(palette.size(), 256u);
    for (const Rgb8& c : colours) {
        const Rgb8 p = palette[size_t(nearest_index(palette, c.r, c.g, c.b))];
        // The three channel differences are added, so a palette entry may miss its colour by one
        // level in one channel only.
        EXPECT_LE(std::abs(int(p.r) - c.r) + std::abs(int(p.g) - c.g) + std::abs(int(p.b) - c.b), 1);
    }
}

// Average straight-line distance in RGB from each pixel to its nearest palette colour, in 8-bit
// levels. rgb must hold at least one whole pixel, or the division is 0 / 0.
double mean_error(const std::vector<uint8_t>& rgb, const std::vector<Rgb8>& palette)
{
    double e = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const Rgb8 p = palette[size_t(nearest_index(palette, rgb[i], rgb[i + 1], rgb[i + 2]))];
        e += std::sqrt(double((p.r - rgb[i]) * (p.r - rgb[i]) + (p.g - rgb[i + 1]) * (p.g - rgb[i + 1]) +
                              (p.b - rgb[i + 2]) * (p.b - rgb[i + 2])));
    }
    return e / double(rgb.size() / 3);
}

TEST(Quantize, KMeansRefinesTheMedianCut)
{
    // A smooth picture of thousands of colours reduced to 16.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            rgb.insert(rgb.end(), {uint8_t(x * 2), uint8_t(y * 2 + x / 4), uint8_t(128 + 100 * std::sin(float(x + y) * 0.07f))});
    // The last argument sets the refinement rounds: 0 leaves the plain median cut, 6 improves on
    // the same start. The error must then fall by more than a tenth, for example from 10 to below
    // 9.
    const double cut = mean_error(rgb, quantize_palette(rgb, 16, 0));
    const double refined = mean_error(rgb, quantize_palette(rgb, 16, 6));
    EXPECT_LE(refined, cut);
    EXPECT_LT(refined, 0.9 * cut);
}

TEST(Quantize, MapsAPictureToItsPalette)
{
    Canvas c = make_canvas(32, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            c.at(x, y) = x < 16 ? rgb_hex(0xff0000) : rgb_hex(0x0000ff);
    // The order differs from the picture's on purpose for the check: red is index 1 and blue index
    // 0. Both are exact palette colours, so dithering has no error to spread and all three modes
    // must agree; green must not turn up at the places checked.
    const std::vector<Rgb8> palette = {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}};
    for (Dither d : {Dither::none, Dither::ordered, Dither::diffusion}) {
        const std::vector<uint8_t> idx = map_to_palette(c, palette, d);
        EXPECT_EQ(idx[0], 1);
        EXPECT_EQ(idx[31], 0);
        EXPECT_EQ(idx[8 * 32 - 1], 0);
    }
}

// Red is a long ramp and green is flat at 0.37, between two levels (0.37 x 63 = 23.31). Blue rises
// only from 0.2 to 0.25, about one and a half of the 1/31 steps of a 5-bit channel, so plain
// rounding would show bands.
Canvas test_gradient()
{
    Canvas c = make_canvas(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            c.at(x, y) = {0.1f + 0.8f * float(x) / 159.0f, 0.37f, 0.2f + 0.05f * float(y) / 119.0f};
    return c;
}

TEST(Dither, To565KeepsTheMeanColour)
{
    const Canvas c = test_gradient();
    const Rgb want = canvas_mean(c);
    for (Dither d : {Dither::ordered, Dither::diffusion}) {
        const Rgb got = canvas_mean(canvas_from_565(canvas_to_565(c, d), c.width, c.height));
        EXPECT_NEAR(got.r, want.r, 0.002f) << int(d);
        EXPECT_NEAR(got.g, want.g, 0.002f) << int(d);
        EXPECT_NEAR(got.b, want.b, 0.002f) << int(d);
    }
    // Without dithering a flat colour between two levels is off by up to half a step.
    const Canvas flat = make_canvas(64, 64, {0.37f, 0.37f, 0.37f});
    // 0.37 x 31 = 11.47, so without dithering each red value falls to level 11, about 0.355.
    // Ordered dithering mixes levels 11 and 12 so that the mean comes back to 0.37.
    const Rgb plain = canvas_mean(canvas_from_565(canvas_to_565(flat, Dither::none), 64, 64));
    const Rgb ordered = canvas_mean(canvas_from_565(canvas_to_565(flat, Dither::ordered), 64, 64));
    EXPECT_GT(std::fabs(plain.r - 0.37f), 0.005f);
    EXPECT_LT(std::fabs(ordered.r - 0.37f), 0.001f);
}

TEST(Dither, OrderedDitherMixesOnlyTheTwoNearestLevels)
{
    const Canvas flat = make_canvas(16, 16, {0.5f, 0.5f, 0.5f});
    std::set<int> reds;
    // The top five bits are red. 0.5 x 31 = 15.5 lies halfway between levels 15 and 16, so both
    // must appear and no other.
    for (uint16_t p : canvas_to_565(flat, Dither::ordered))
        reds.insert(p >> 11);
    EXPECT_EQ(reds, (std::set<int>{15, 16}));
}

TEST(Dither, Widened565SurvivesTheProgramsTruncation)
{
    std::vector<uint16_t> all(65536);
    // Each value stands at its own index, so the three bytes of colour 0xF800 start at 3 * 0xF800
    // in the widened picture.
    for (int i = 0; i < 65536; ++i)
        all[size_t(i)] = uint16_t(i);
    const std::vector<uint8_t> wide = rgb565_to_rgb8(all);
    // Cutting the widened bytes down to 5, 6 and 5 bits again must change no colour. The checks
    // below also want full red to reach 255, while its green stays 0.
    EXPECT_EQ(truncated_565_view(wide), wide);
    EXPECT_EQ(wide[3 * 0xFFFF], 255);
    EXPECT_EQ(wide[3 * 0xF800], 255);
    EXPECT_EQ(wide[3 * 0xF800 + 1], 0);
}

TEST(Filters, BlurKeepsTheTotalAndSpreadsSymmetrically)
{
    Mask m = make_mask(61, 61);
    // The single bright pixel is ten sigmas from the nearest border, so practically nothing of it
    // reaches an edge and the total can be compared.
    m.at(30, 30) = 100.0f;
    blur_mask(m, 3.0f);
    EXPECT_NEAR(mask_sum(m), 100.0f, 0.01f);
    EXPECT_NEAR(m.at(27, 30), m.at(33, 30), 1e-5f);
    EXPECT_NEAR(m.at(30, 27), m.at(30, 33), 1e-5f);
    EXPECT_GT(m.at(30, 30), m.at(31, 30));
    // Gaussian: the value one sigma out is exp(-1/2) of the peak along an axis.
    EXPECT_NEAR(m.at(33, 30) / m.at(30, 30), std::exp(-0.5f), 0.01f);

    Canvas c = make_canvas(21, 21);
    c.at(10, 10) = {1, 2, 3};
    blur_canvas(c, 2.0f);
    const Rgb mean = canvas_mean(c);
    // The three channels must be blurred with the same weights, so the 1 to 3 ratio of red and
    // blue has to survive.
    EXPECT_NEAR(mean.b / mean.r, 3.0f, 1e-3f);
}

TEST(Filters, DilateGrowsByTheRadius)
{
    const Mask dot = circle_mask(60, 60, {30, 30}, 5);
    const Mask grown = dilate_mask(dot, 4);
    // Growing a radius of 5 by 4 gives 9, hence 81 = 9 x 9. A point 6 away is outside the dot but
    // inside the grown disc; one 11 away is outside both.
    EXPECT_NEAR(mask_sum(grown), kPi * 81.0f, kPi * 81.0f * 0.08f);
    EXPECT_FLOAT_EQ(grown.at(30 + 6, 30), 1.0f);
    EXPECT_FLOAT_EQ(grown.at(30 + 11, 30), 0.0f);
}

TEST(Filters, DistanceInsideASquare)
{
    Mask square = polygon_mask(100, 100, {{20, 20}, {80, 20}, {80, 80}, {20, 80}});
    const Mask d = distance_inside(square, 100);
    EXPECT_NEAR(d.at(50, 50), 30.0f, 1.0f);
    // The centre of column 25 is at 25.5, which is 5.5 from the square's left edge at 20.
    EXPECT_NEAR(d.at(25, 50), 5.5f, 1.0f);
    EXPECT_EQ(d.at(10, 50), 0.0f);
    // The second argument caps the distance. 100 is more than the square can reach, so it had no
    // effect above; 6 cuts the 30 at the centre down to 6.
    const Mask capped = distance_inside(square, 6);
    EXPECT_FLOAT_EQ(capped.at(50, 50), 6.0f);
}

TEST(Noise, DeterministicBoundedAndSeeded)
{
    const NoiseTable a = make_noise_table(1), b = make_noise_table(1), c = make_noise_table(2);
    FbmParams p;
    int differ = 0;
    for (int i = 0; i < 500; ++i) {
        const float x = float(i) * 0.37f, y = float(i) * 0.11f + 3.0f;
        const float v = fbm(a, x, y, p);
        // The same seed must give exactly the same value, hence no margin. Another seed must
        // differ at more than 450 of the 500 points, which leaves room for chance agreement.
        EXPECT_EQ(v, fbm(b, x, y, p));
        EXPECT_LE(std::fabs(v), 1.0f);
        EXPECT_LE(std::fabs(value_noise(a, x, y)), 1.0f);
        const float r = ridged(a, x, y, p);
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
        differ += v != fbm(c, x, y, p);
    }
    EXPECT_GT(differ, 450);
    // Smooth: neighbours a hundredth apart differ little.
    EXPECT_NEAR(gradient_noise(a, 10.31f, 4.2f), gradient_noise(a, 10.32f, 4.2f), 0.05f);
}

TEST(Blend, ModesOnOnePixel)
{
    const Rgb d{0.5f, 0.2f, 1.0f}, s{1.0f, 0.5f, 0.0f};
    struct Case {
        BlendMode mode;
        float alpha;
        Rgb want;
    };
    // Worked on green, 0.2 under 0.5: over at half alpha gives 0.2 + 0.5 x 0.3 = 0.35, add at half
    // alpha 0.2 + 0.25 = 0.45, multiply 0.2 x 0.5 = 0.1, and screen 1 - 0.8 x 0.5 = 0.6. Alpha 0
    // must leave the lower colour as it was.
    const Case cases[] = {
        {BlendMode::over, 1.0f, {1.0f, 0.5f, 0.0f}},
        {BlendMode::over, 0.5f, {0.75f, 0.35f, 0.5f}},
        {BlendMode::add, 0.5f, {1.0f, 0.45f, 1.0f}},
        {BlendMode::multiply, 1.0f, {0.5f, 0.1f, 0.0f}},
        {BlendMode::multiply, 0.0f, {0.5f, 0.2f, 1.0f}},
        {BlendMode::screen, 1.0f, {1.0f, 0.6f, 1.0f}},
    };
    for (const Case& c : cases) {
        const Rgb got = blend(d, s, c.alpha, c.mode);
        EXPECT_NEAR(got.r, c.want.r, 1e-6f) << int(c.mode);
        EXPECT_NEAR(got.g, c.want.g, 1e-6f) << int(c.mode);
        EXPECT_NEAR(got.b, c.want.b, 1e-6f) << int(c.mode);
    }
    // Whole-picture painting gives the same as the pixel blend.
    Canvas canvas = make_canvas(2, 1, d);
    Mask m = make_mask(2, 1);
    // Coverage of 0.5 at full opacity must act like alpha 0.5, and the pixel with coverage 0 must
    // keep its colour.
    m.at(1, 0) = 0.5f;
    paint_mask(canvas, m, s, 1.0f, BlendMode::screen);
    EXPECT_NEAR(canvas.at(0, 0).g, d.g, 1e-6f);
    EXPECT_NEAR(canvas.at(1, 0).g, blend(d, s, 0.5f, BlendMode::screen).g, 1e-6f);
}

}  // namespace

namespace {

TEST(Export, TextureMapsReadBackThroughTheProgramsMapReader)
{
    // A smooth 256x256 picture of many colours becomes a 256-colour map close to it.
    Canvas c = make_canvas(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            c.at(x, y) = {float(x) / 255.0f, float(y) / 255.0f, 0.5f + 0.5f * std::sin(float(x + y) * 0.03f)};
    const std::vector<uint8_t> file = canvas_to_tga_mapped(c, Dither::none);
    View565 view;
    std::string error;
    ASSERT_TRUE(tga_view_565(file, view, error)) << error;
    ASSERT_EQ(view.width, 256);
    const Canvas back = canvas_from_565(view.pixels, 256, 256);
    double err = 0;
    for (size_t i = 0; i < c.pixels.size(); ++i)
        err += std::fabs(back.pixels[i].r - c.pixels[i].r) + std::fabs(back.pixels[i].g - c.pixels[i].g) +
               std::fabs(back.pixels[i].b - c.pixels[i].b);
    // The error adds up all three channels, so 0.08 is about 0.027 for each. It includes the loss
    // from 256 colours as well as that from the 16-bit view.
    EXPECT_LT(err / double(c.pixels.size()), 0.08);
    // The top row of the canvas is the top row the program sees.
    EXPECT_LT(back.at(0, 0).g, 0.1f);
    EXPECT_GT(back.at(0, 255).g, 0.9f);
}

}  // namespace

namespace {

TEST(Noise, TiledNoiseRepeatsAtItsPeriod)
{
    const NoiseTable t = make_noise_table(9);
    FbmParams p;
    p.octaves = 4;
    for (int i = 0; i < 50; ++i) {
        const float x = float(i) * 0.731f, y = float(i) * 0.293f + 1.0f;
        // The field has period 8 across and 5 down. The shifts go both ways and, for the ridged
        // kind, over two periods at once (12 = 2 x 6), so negative coordinates must wrap as well.
        EXPECT_NEAR(fbm_tiled(t, x, y, 8, 5, p), fbm_tiled(t, x + 8, y, 8, 5, p), 1e-5f);
        EXPECT_NEAR(fbm_tiled(t, x, y, 8, 5, p), fbm_tiled(t, x, y - 5, 8, 5, p), 1e-5f);
        EXPECT_NEAR(ridged_tiled(t, x, y, 6, 6, p), ridged_tiled(t, x - 6, y + 12, 6, 6, p), 1e-5f);
    }
    // A tiled field continues smoothly across its own edges: the step from the
    // last column to the first is like the steps inside.
    const Mask m = noise_field_tiled(64, 32, t, 4, p);
    float inside = 0, across = 0;
    for (int y = 0; y < 32; ++y) {
        inside = std::max(inside, std::fabs(m.at(31, y) - m.at(30, y)));
        // Columns 63 and 0 are neighbours once the field is repeated, so this is the step over the
        // seam.
        across = std::max(across, std::fabs(m.at(0, y) - m.at(63, y)));
    }
    EXPECT_LT(across, 3.0f * inside + 0.01f);
}

TEST(Filters, WrappedBlurCarriesAcrossTheEdge)
{
    Mask m = make_mask(32, 8);
    for (int y = 0; y < 8; ++y)
        m.at(0, y) = 1.0f;
    // The blur works in place, so the copy has to be taken first.
    Mask clamped = m;
    blur_mask(m, 2.0f, Edges::wrap);
    blur_mask(clamped, 2.0f);
    // With wrapping, columns 31 and 1 are both one step from the bright column 0 and must match,
    // and the total of 8 is kept. Without it, column 31 is more than fifteen sigmas away and stays
    // practically 0.
    EXPECT_NEAR(m.at(31, 4), m.at(1, 4), 1e-5f);
    EXPECT_NEAR(mask_sum(m), 8.0f, 1e-3f);
    EXPECT_LT(clamped.at(31, 4), 1e-6f);
}

}  // namespace
