// The blanket's surface, animation, projection and overlays, and the finale's
// data as the program reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "art/finale_pictures.h"
#include "base/program_state.h"
#include "data/tga.h"
#include "driver/frame_services.h"
#include "finale/blanket_part.h"
#include "finale/blanket_surface.h"
#include "finale/nfo_path.h"
#include "paths/ribbon_paths.h"

namespace {

// Checks the stages that turn two ribbon paths into a drawn blanket, mostly on hand-made data
// whose result can be worked out. Ten by ten control points are laid between the paths, twisted
// and rippled, then blended through precomputed spline weights into 30 by 30 vertices, which are
// projected to pixels. The weights must be made in order: basis table, list size, list, surface.
// Projection and overlay work through the globals screen_params and frame_buffer, so the tests set
// these first. The last tests hold the finale's generated data to the limits that the animation
// and the overlay blend impose.
TEST(BlanketBasis, LastRowIsEvaluatedJustInsideTheLastKnotSpan)
{
    // Without the clamp every basis function is 0 at t = 7.
    EXPECT_EQ(bspline_basis(9, 4, 7.0f), bspline_basis(9, 4, 6.999f));
    // Ten control points of order 4 leave 10 - 4 + 1 = 7 knot spans, so t runs from 0 to 7. At
    // 6.999 the last point's weight is about 0.999 cubed, or 0.997.
    EXPECT_GT(bspline_basis(9, 4, 7.0f), 0.99f);

    float table[kSurfaceSide][kControlSide];
    build_basis_table(table);
    for (int j = 0; j < kSurfaceSide; ++j) {
        float sum = 0;
        for (int i = 0; i < kControlSide; ++i)
            sum += table[j][i];
        // With weights that sum to 1 a surface point is an average of control points; another sum
        // would pull the blanket towards or away from the origin.
        EXPECT_NEAR(sum, 1.0f, 1e-4f) << "row " << j;
    }
    EXPECT_EQ(table[0][0], 1.0f);
    EXPECT_GT(table[29][9], 0.99f);
}

TEST(BlanketWeights, ListOnlyTheControlPointsThatCountAndSumToOne)
{
    float table[kSurfaceSide][kControlSide];
    build_basis_table(table);
    // The length depends on how many weights count, so it is measured from the same table first;
    // build_weight_lists is given no buffer size to stop at.
    std::vector<BlanketWeight> lists(size_t(weight_list_size(table)));
    build_weight_lists(table, lists.data());
    // Vertex 0 sits on control point 0 alone.
    EXPECT_EQ(lists[0].control, 1);
    // A vertex's run opens with an entry whose control field is a count; that many pairs of
    // control index and weight follow.
    EXPECT_EQ(lists[1].control, 0);
    EXPECT_EQ(lists[1].weight, 1.0f);
    size_t at = 0;
    for (int v = 0; v < kSurfaceVertices; ++v) {
        const int count = lists[at++].control;
        ASSERT_GE(count, 1);
        // Order 4 in both directions lets at most 4 x 4 control points act on one vertex.
        ASSERT_LE(count, 16);
        float sum = 0;
        int previous = -1;
        for (int k = 0; k < count; ++k, ++at) {
            EXPECT_GT(lists[at].control, previous);  // in order of m, then n
            previous = lists[at].control;
            sum += lists[at].weight;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-4f) << "vertex " << v;
    }
    // Walking by the stored counts must end exactly at the measured size, or the two functions
    // disagree about which weights count.
    EXPECT_EQ(at, lists.size());

    // A flat grid of control points gives a flat surface between its corners.
    Vector3 grid[kControlPoints];
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            grid[10 * r + c] = {float(c) * 10.0f, float(r) * 10.0f, 500.0f};
    std::vector<Vector3> vertices(kSurfaceVertices);
    evaluate_surface(lists.data(), grid, vertices.data());
    // The corner falls slightly short of 90: the curve ends with a slope of 3 x 10 per unit of t,
    // so stopping 0.001 early costs about 0.03.
    EXPECT_NEAR(vertices[899].x, 90.0f, 0.1f);
    EXPECT_NEAR(vertices[899].y, 90.0f, 0.1f);
    for (const Vector3& p : vertices)
        EXPECT_NEAR(p.z, 500.0f, 0.01f);
}

TEST(BlanketMesh, TrianglesAndTextureCoordinates)
{
    std::vector<std::array<int32_t, 3>> t(kBlanketTriangles);
    build_blanket_triangles(reinterpret_cast<int32_t(*)[3]>(t.data()));
    EXPECT_EQ(t[0], (std::array<int32_t, 3>{0, 1, 30}));
    EXPECT_EQ(t[1], (std::array<int32_t, 3>{1, 31, 30}));
    // The last cell has its top left at 28 * 30 + 28 = 868; its second triangle adds 1, 31 and 30
    // to that, as t[1] does to vertex 0.
    EXPECT_EQ(t[kBlanketTriangles - 1], (std::array<int32_t, 3>{869, 899, 898}));
    uint8_t u[kSurfaceVertices], v[kSurfaceVertices];
    build_blanket_texcoords(u, v);
    // The far edge must reach 255 exactly. Adding the rounded step of 8 for each of 29 columns
    // would end at 232.
    EXPECT_EQ(u[29], 255);
    EXPECT_EQ(u[1], 8);  // 255 / 29 in integer division
    EXPECT_EQ(v[899], 255);
    EXPECT_EQ(v[29], 0);
}

TEST(BlanketAnimation, RipplesOnlyStrictlyInsideTheWindows)
{
    struct Case {
        uint32_t position;
        bool ripples;
    };
    // Cases sit on both sides of the limits: with 3 in the high half, 8 and 0xD in the low half
    // are outside, 9 and 0xC inside.
    const Case cases[] = {{0x30008, false}, {0x30009, true}, {0x3000C, true}, {0x3000D, false},
                          {0x40000, false}, {0x40001, true}, {0x70009, true}, {0x7000D, false},
                          {0x10000, false}};
    for (const Case& c : cases)
        EXPECT_EQ(blanket_ripples(c.position), c.ripples) << std::hex << c.position;

    // A rippled grid moves in depth; outside the windows only the twist acts.
    Vector3 calm[kControlPoints], rippled[kControlPoints];
    for (int i = 0; i < kControlPoints; ++i)
        calm[i] = rippled[i] = {float(i % 10) * 30.0f - 150.0f, float(i / 10) * 30.0f - 150.0f, 600.0f};
    // Both grids get the same second argument, so their twist is equal and a difference in depth
    // can come only from the position.
    animate_grid(calm, 40, 0x30008);
    animate_grid(rippled, 40, 0x3000A);
    int moved = 0;
    for (int i = 0; i < kControlPoints; ++i) {
        EXPECT_EQ(calm[i].z, 600.0f);
        EXPECT_EQ(calm[i].x, rippled[i].x);
        moved += rippled[i].z != 600.0f;
    }
    // Up to nine of the hundred points may keep a depth of exactly 600.
    EXPECT_GT(moved, 90);
}

TEST(BlanketAnimation, TwistTurnsFarPointsMoreAndKeepsTheirDistance)
{
    Vector3 grid[kControlPoints] = {};
    grid[0] = {10.0f, 0.0f, 500.0f};
    grid[1] = {300.0f, 0.0f, 500.0f};
    animate_grid(grid, 10, 0);
    const float near_angle = std::atan2(grid[0].y, grid[0].x), far_angle = std::atan2(grid[1].y, grid[1].x);
    // Both points start at angle 0, so the angle afterwards is the turn itself; fabs leaves its
    // direction open.
    EXPECT_GT(std::fabs(far_angle), std::fabs(near_angle) * 10.0f);
    EXPECT_NEAR(std::hypot(grid[1].x, grid[1].y), 300.0f, 1e-3f);
}

TEST(BlanketGrid, RowsLieBetweenThePathsAndIndicesStopAtTheLastPoint)
{
    std::vector<Vector3> a(60), b(60);
    for (int i = 0; i < 60; ++i) {
        a[size_t(i)] = {float(i), 0.0f, 500.0f};
        b[size_t(i)] = {float(i), 100.0f, 500.0f};
    }
    const RibbonPath first{a.data(), 60}, second{b.data(), 60};
    Vector3 grid[kControlPoints];
    make_ribbon_grid(grid, first, second, 10);
    EXPECT_EQ(grid[0].y, 0.0f);
    // Row r lies r tenths of the way across, so row 9 stops at 90 and the second path at y = 100
    // is not reached.
    EXPECT_NEAR(grid[50].y, 50.0f, 1e-4f);
    EXPECT_NEAR(grid[90].y, 90.000004f, 1e-4f);
    EXPECT_EQ(grid[9].x, 45.0f);
    // Step 30: the last columns would read past point 59.
    make_ribbon_grid(grid, first, second, 30);
    // x equals the point index here. Columns are 5 points apart, so from point 20 column 8 would
    // want point 60 and column 9 point 65; both must stay at 59.
    EXPECT_EQ(grid[9].x, 59.0f);
    EXPECT_EQ(grid[0].x, 20.0f);
}

TEST(BlanketProjection, TruncatesBeforeAndAfterScalingAndKeepsYDown)
{
    screen_params.projection_scale_x = screen_params.projection_scale_y = 554.2562f;
    std::vector<Vector3> v(kSurfaceVertices, Vector3{0, 0, 1000});
    v[0] = {100.9f, -50.9f, 1000.0f};
    v[1] = {0, 0, 0};  // in the eye: INT32_MIN, as the processor converts, never undefined
    std::vector<ScreenPoint> s(kSurfaceVertices);
    project_blanket(v.data(), s.data());
    EXPECT_EQ(s[0].x, int32_t(320.0f + 0.001f * (100.0f * 554.2562f)));
    // This value shows the first truncation: -50 gives 240 - 27.71, cut to 212, while -50.9 left
    // whole would give 211.
    EXPECT_EQ(s[0].y, int32_t(240.0f + 0.001f * (-50.0f * 554.2562f)));
    EXPECT_EQ(s[2].x, 320);
    EXPECT_EQ(truncate_to_int(std::nanf("")), INT32_MIN);
    // Converting such a float with a plain cast is undefined in C++, so both signs must go through
    // truncate_to_int and give the same INT32_MIN.
    EXPECT_EQ(truncate_to_int(1e20f), INT32_MIN);
    EXPECT_EQ(truncate_to_int(-1e20f), INT32_MIN);
    EXPECT_EQ(truncate_to_int(-2.7f), -2);
}

TEST(BlanketOverlay, FadesWithA36SecondSwellAndTurnsThePagesAfter35And70Seconds)
{
    EXPECT_EQ(blanket_brightness(0.0f), 1);
    EXPECT_EQ(blanket_brightness(18.0f), 255);
    EXPECT_EQ(blanket_brightness(36.0f), 1);
    // The second argument is the overlay now showing; at exactly 35 or 70 seconds it stays, and
    // only a later time moves it on by one.
    EXPECT_EQ(blanket_overlay_choice(35.0f, 0), 0);
    EXPECT_EQ(blanket_overlay_choice(35.01f, 0), 1);
    EXPECT_EQ(blanket_overlay_choice(70.0f, 1), 1);
    EXPECT_EQ(blanket_overlay_choice(70.01f, 1), 2);
}

TEST(BlanketOverlay, BlendsCentredPixelsAndLeavesIndexZeroAlone)
{
    std::vector<uint16_t> frame(640 * 480, 0xFFFF);
    uint16_t* saved = frame_buffer;
    frame_buffer = frame.data();
    std::vector<uint8_t> picture(65536, 0);
    picture[0] = 1;              // top-left corner: screen (192, 112)
    picture[255 * 256 + 255] = 2;  // bottom-right: (447, 367)
    std::vector<uint32_t> palette(256, 0xFFFFFF00u);  // index 0 white too: still transparent
    palette[1] = 0xFF000000u;  // red 255 (bytes 0, B, G, R)
    palette[2] = 0x00FF0000u;  // green 255
    overlay_picture(picture.data(), palette.data(), 255);
    // 255 * 255 = 65025 shifts down to 31 for red and 63 for green, the full range of a 5-bit and
    // a 6-bit channel.
    const uint32_t red = ((255u * 255u) >> 11) << 11, green = ((255u * 255u) >> 10) << 5;
    // Mask 0xF7DF clears the lowest red and green bits so that halving cannot leak into the next
    // channel; 0x7BEF then clears each channel's top bit. Here 0xF800 + 0xF7DF halves to 0xF7EF
    // and ends as 0x73EF.
    EXPECT_EQ(frame[112 * 640 + 192], uint16_t(((red + (0xFFFFu & 0xF7DF)) >> 1) & 0x7BEF));
    EXPECT_EQ(frame[367 * 640 + 447], uint16_t(((green + (0xFFFFu & 0xF7DF)) >> 1) & 0x7BEF));
    EXPECT_EQ(frame[112 * 640 + 193], 0xFFFF);
    EXPECT_EQ(frame[111 * 640 + 192], 0xFFFF);
    frame_buffer = saved;
}

// ---- The finale's data, read as the program reads it.

TEST(FinaleContent, PathsLastTheWholeFinaleAndStayInFrontOfTheCamera)
{
    const std::vector<uint8_t> files[2] = {make_ruta_nfo(), make_ruta2_nfo()};
    RibbonPath paths[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(parse_nfo_path(files[k].data(), files[k].size(), &paths[k]), NFO_OK);
        // Patterns 32-51 last 106.31 s; ten points a second, and the ribbon's length.
        EXPECT_GE(paths[k].count, 10 * 107 + 50);
        for (int i = 0; i < paths[k].count; ++i)
            ASSERT_GT(paths[k].points[i].z, 400.0f) << "point " << i;  // ripples reach 100 closer
    }
    // One index is used on both paths when the grid is made, so they have to end together.
    EXPECT_EQ(paths[0].count, paths[1].count);
    free_ribbon_path(paths[0]);
    free_ribbon_path(paths[1]);
}

TEST(FinaleContent, OverlayLettersOverOneLayerOfTheBlanketNeverWrapToDark)
{
    // The overlay blend drops each channel's top bit after halving, so a
    // letter stays readable only while its faded colour plus the blanket
    // under it (a texel halved over black) fits in the channel.
    std::vector<uint8_t> pixels(65536);
    std::vector<uint32_t> manta(256), palette(256);
    const std::vector<uint8_t> texture = make_manta_tga();
    ASSERT_EQ(decode_tga_map(texture.data(), texture.size(), pixels.data(), manta.data()), 0);
    uint32_t blanket_max[3] = {0, 0, 0};  // red, green, blue of 565 texels halved over black
    for (uint32_t entry : manta) {
        const uint32_t r = (entry >> 24) & 0xFF, g = (entry >> 16) & 0xFF, b = (entry >> 8) & 0xFF;
        const uint32_t p = (((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)) & 0xF7DF;
        blanket_max[0] = std::max(blanket_max[0], (p >> 11) / 2);
        blanket_max[1] = std::max(blanket_max[1], ((p >> 5) & 63) / 2);
        blanket_max[2] = std::max(blanket_max[2], (p & 31) / 2);
    }
    for (auto make : {make_credit_tga, make_greet1_tga, make_greet2_tga}) {
        const std::vector<uint8_t> file = make();
        ASSERT_EQ(decode_tga_map(file.data(), file.size(), pixels.data(), palette.data()), 0);
        int drawn = 0;
        for (uint8_t i : pixels)
            drawn += i != 0;
        EXPECT_GT(drawn, 2000);   // there is text
        EXPECT_LT(drawn, 40000);  // and the blanket shows around it
        for (uint32_t entry : palette) {
            const uint32_t r = (entry >> 24) & 0xFF, g = (entry >> 16) & 0xFF, b = (entry >> 8) & 0xFF;
            // A sum of 32 would halve to 16, which is just the bit the blend clears, leaving 0,
            // while 31 gives 15. The channel maxima may come from different texels, which makes
            // the check stricter. Brightness 255 is the peak of the fade.
            EXPECT_LT(((r * 255) >> 11) + blanket_max[0], 32u);
            EXPECT_LT(((g * 255) >> 10) + blanket_max[1], 64u);
            EXPECT_LT(((b * 255) >> 11) + blanket_max[2], 32u);
        }
    }
}

}  // namespace
