// The world loader: a fixture world read back, every kind of broken file
// refused at load time, and the surface rectangles it computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "driver/frame_contract.h"
#include "engine3d/surface_cache.h"
#include "engine3d/world.h"
#include "engine3d/world_filler.h"
#include "engine3d/world_render.h"
#include "formats/wrl.h"
#include "formats/wrl_fixture.h"

namespace {

WorldStatus parse(const WrlFile& f, World& w)
{
    const std::vector<uint8_t> bytes = wrl_write(f);
    return parse_world(bytes.data(), bytes.size(), w);
}

TEST(WorldLoader, FixtureRoomLoadsWithItsTreeAndSurfaces)
{
    const WrlFile f = wrl_fixture_room();
    World w;
    ASSERT_EQ(parse(f, w), WorldStatus::Ok);
    ASSERT_EQ(w.polygons.size(), f.polygons.size());
    EXPECT_EQ(w.vertices.size(), f.vertices.size());
    EXPECT_EQ(w.edges.size(), f.edges.size());
    EXPECT_EQ(w.edge_records.size(), size_t(kEdgeRecords));
    for (size_t i = 0; i < f.polygons.size(); ++i) {
        const WrlPolygon& fp = f.polygons[i];
        const WorldPolygon& p = w.polygons[i];
        EXPECT_EQ(p.negative, fp.negative_child < 0 ? nullptr : &w.polygons[size_t(fp.negative_child)]);
        EXPECT_EQ(p.positive, fp.positive_child < 0 ? nullptr : &w.polygons[size_t(fp.positive_child)]);
        for (uint16_t* slot : p.cache)
            EXPECT_EQ(slot, nullptr);
    }
    // A room wall: 800 units at 200 units a repeat of a 64-texel texture.
    EXPECT_FLOAT_EQ(w.polygons[0].surface_width, 256.0f);
    EXPECT_FLOAT_EQ(w.polygons[0].surface_height, 256.0f);
    EXPECT_FLOAT_EQ(w.polygons[0].mip_factor, 0.25f);
}

// A single square polygon 10 x 10 units at z = 0 whose texture axes are given.
WrlFile square(Vector3 origin, Vector3 u, Vector3 v, int texture_size = 64)
{
    WrlFile f;
    f.vertices = {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    f.edges = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 1}};
    f.edge_list = {1, 2, 3, 4};
    WrlPolygon p;
    p.normal = {0, 0, 1};
    p.origin = origin;
    p.u_axis = u;
    p.v_axis = v;
    p.entry_count = 4;
    p.box_max = {10, 10, 0};
    f.polygons = {p};
    std::vector<uint8_t> mip(size_t(texture_size) * size_t(texture_size), 1);
    uint8_t pal[768] = {};
    wrl_add_texture(f, "t", texture_size, texture_size, {mip.data(), mip.data(), mip.data(), mip.data()},
                    {pal, pal, pal, pal});
    return f;
}

TEST(WorldLoader, SurfaceRectangleStartsInTheFirstRepeat)
{
    // Origin 23 units to the right of the square's left edge, 10 units a
    // repeat: a runs from -2.3 to -1.3, and the start becomes 0.7.
    World w;
    ASSERT_EQ(parse(square({23, 0, 0}, {10, 0, 0}, {0, 10, 0}), w), WorldStatus::Ok);
    const WorldPolygon& p = w.polygons[0];
    EXPECT_NEAR(p.origin.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.u_axis.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.surface_width, 64.0f, 1e-3f);
    EXPECT_NEAR(p.s_offset, int32_t(64 * 0.7f * 65536), 64);
    EXPECT_EQ(p.t_offset, 0);
    // A start of +2.3 is taken as it is.
    ASSERT_EQ(parse(square({-23, 0, 0}, {10, 0, 0}, {0, 10, 0}), w), WorldStatus::Ok);
    EXPECT_NEAR(w.polygons[0].s_offset, int32_t(64 * 2.3f * 65536), 64);
    // A start a hundred thousand repeats away does not fit 16.16: it is held
    // at the largest start, and every level's surface builds from inside the
    // texture (the column starts over, the row wraps).
    ASSERT_EQ(parse(square({-1e6f, -1e6f, 0}, {10, 0, 0}, {0, 10, 0}), w), WorldStatus::Ok);
    EXPECT_EQ(w.polygons[0].s_offset, INT32_MAX);
    EXPECT_EQ(w.polygons[0].t_offset, INT32_MAX);
    SurfaceCache cache;
    init_surface_cache(cache, w, 1 << 20);
    for (int level = 0; level < 4; ++level) {
        const uint16_t* s = get_surface(cache, w.polygons[0], level);
        const int rows = surface_rows(w.polygons[0], level), stride = surface_stride(w.polygons[0], level);
        for (int i = 0; i < rows * stride; ++i)
            ASSERT_EQ(s[i], uint16_t(w.textures[0].palettes[level][1])) << "level " << level;
    }
    free_surface_cache(cache);
}

TEST(WorldLoader, SurfaceOf256TexelsIsTheLimit)
{
    World w;
    // 10 units at 2.5 units a repeat of 64 texels: 256 texels.
    EXPECT_EQ(parse(square({0, 0, 0}, {2.5f, 0, 0}, {0, 10, 0}), w), WorldStatus::Ok);
    EXPECT_EQ(parse(square({0, 0, 0}, {2.4999f, 0, 0}, {0, 10, 0}), w), WorldStatus::TextureTooBig);
    EXPECT_EQ(parse(square({0, 0, 0}, {10, 0, 0}, {0, 2.4999f, 0}), w), WorldStatus::TextureTooBig);
    // Parallel axes have no rectangle at all.
    EXPECT_EQ(parse(square({0, 0, 0}, {10, 0, 0}, {20, 0, 0}), w), WorldStatus::DegenerateAxes);
    // A square squashed onto its lower edge has a surface of no rows, and
    // one squashed onto its left edge one of no columns.
    for (const int corner : {0, 1}) {
        WrlFile f = square({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
        if (corner == 0)
            f.vertices[3].y = f.vertices[4].y = 0;
        else
            f.vertices[2].x = f.vertices[3].x = 0;
        EXPECT_EQ(parse(f, w), WorldStatus::Invalid) << corner;
    }
}

// A square squashed to a sliver a hundred-billionth of a unit wide still has
// a surface, and a limit of -1 would put every coordinate before it: every
// form of the filler must read inside the surface (its column 0).
TEST(WorldLoader, SliverOfASurfaceIsReadInsideIt)
{
    World w;
    WrlFile f = square({0, 0, 0}, {10, 0, 0}, {0, 10, 0});
    f.vertices[2].x = f.vertices[3].x = 1e-14f;
    ASSERT_EQ(parse(f, w), WorldStatus::Ok);
    ASSERT_GT(w.polygons[0].surface_width, 0.0f);
    ASSERT_LT(w.polygons[0].surface_width * 65536.0f, 1.0f / (1 << 24));
    SurfaceCache cache;
    init_surface_cache(cache, w, 1 << 20);
    View view{};
    matrix_identity(view.camera);
    view.x_scale = view.y_scale = 1.0f;
    ScreenPolygon outline;
    outline.max_inv_z = 1.0f;
    SpanGradients g;
    setup_surface(g, cache, w.polygons[0], view, outline);
    EXPECT_EQ(g.s_max, 0);
    EXPECT_GE(g.t_max, 0);
    // Every pixel of a screen-wide outline through the sliver's gradients.
    const std::pair<float, float> corners[4] = {{0, 0}, {0, 480}, {640, 480}, {640, 0}};
    outline.count = 4;
    for (int i = 0; i < 4; ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % 4];
        outline.v[i] = {a.first, a.second, screen_slope(a.first, a.second, b.first, b.second)};
    }
    std::vector<uint16_t> picture(kFramePixels);
    const FillTarget target{picture.data(), kFrameWidth, kFrameHeight, kFrameWidth};
    std::vector<FillFunction> fills{fill_polygon_plain};
    for (const FillForm& form : fill_polygon_forms())
        if (!form.usable || form.usable())
            fills.push_back(form.fill);
    const uint16_t texel = g.surface[0];
    for (const FillFunction fill : fills)
        for (const int piece : {16, 32}) {
            std::fill(picture.begin(), picture.end(), uint16_t(texel ^ 0xFFFF));
            fill(target, outline, g, piece);
            EXPECT_EQ(std::count(picture.begin(), picture.end(), texel), kFramePixels) << piece;
        }
    free_surface_cache(cache);
}

TEST(WorldLoader, BrokenFilesAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(WrlFile&)> change;
    };
    const Case cases[] = {
        {"edge's vertex past the vertices", [](WrlFile& f) { f.edges[3].second = uint16_t(f.vertices.size()); }},
        {"forward entry past the edges", [](WrlFile& f) { f.edge_list[2] = int16_t(f.edges.size()); }},
        {"backward entry past the edges", [](WrlFile& f) { f.edge_list[5] = int16_t(-int(f.edges.size())); }},
        {"most negative entry", [](WrlFile& f) { f.edge_list[1] = -32768; }},
        {"outline past the list", [](WrlFile& f) { f.polygons.back().first_entry = uint32_t(f.edge_list.size() - 3); }},
        {"first entry far out", [](WrlFile& f) { f.polygons[2].first_entry = 0xFFFFFFF0u; }},
        {"texture past the textures", [](WrlFile& f) { f.polygons[4].texture = 2; }},
        {"child past the polygons", [](WrlFile& f) { f.polygons[1].negative_child = int32_t(f.polygons.size()); }},
        {"child below -1", [](WrlFile& f) { f.polygons[1].positive_child = -2; }},
        {"child back to the root", [](WrlFile& f) { f.polygons[5].positive_child = 0; }},
        {"child to itself", [](WrlFile& f) { f.polygons[3].positive_child = 3; }},
        {"two parents", [](WrlFile& f) { f.polygons[0].positive_child = 2; }},
        {"mip offset past the texels", [](WrlFile& f) { f.textures[1].mip_offsets[3] = uint32_t(f.texels.size()); }},
        {"mip level past the texels", [](WrlFile& f) { f.textures[0].mip_offsets[0] = uint32_t(f.texels.size() - 100); }},
        {"texture width not whole", [](WrlFile& f) { f.textures[0].width = 64.5f; }},
        {"texture too narrow for four levels", [](WrlFile& f) { f.textures[0].width = 4; }},
        {"vertex not a number", [](WrlFile& f) { f.vertices[2].y = std::nanf(""); }},
        {"no polygons", [](WrlFile& f) { f.polygons.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WrlFile f = wrl_fixture_room();
        c.change(f);
        World w;
        EXPECT_EQ(parse(f, w), WorldStatus::Invalid);
        EXPECT_TRUE(w.polygons.empty());
    }
}

TEST(WorldLoader, ShortFilesAreRefusedAtEveryCut)
{
    const std::vector<uint8_t> bytes = wrl_write(wrl_fixture_room({400, 60, 200, 8}));
    World w;
    // Every section boundary and a few places inside them.
    for (size_t cut : {size_t(0), size_t(3), size_t(23), size_t(24), size_t(100), bytes.size() / 3,
                       bytes.size() / 2, bytes.size() - 4141, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(parse_world(bytes.data(), cut, w), WorldStatus::Invalid);
    }
    EXPECT_EQ(parse_world(bytes.data(), bytes.size(), w), WorldStatus::Ok);
    // Counts that overflow 32 bits when multiplied are caught too.
    std::vector<uint8_t> huge = bytes;
    huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;
    EXPECT_EQ(parse_world(huge.data(), huge.size(), w), WorldStatus::Invalid);
}

TEST(WorldLoader, AnUnreachedPolygonMayPointAtTheRoot)
{
    WrlFile f = wrl_fixture_room({400, 0, 200, 64});
    // The last wall is left out of the chain and points back at polygon 0.
    f.polygons[4].negative_child = -1;
    f.polygons[5].negative_child = 0;
    World w;
    EXPECT_EQ(parse(f, w), WorldStatus::Ok);
}

TEST(WorldLoader, PalettesBecomeScreenPixels)
{
    WrlFile f = wrl_fixture_room();
    wrl_set_palette_entry(f.textures[1], 2, 7, 255, 128, 8);
    World w;
    ASSERT_EQ(parse(f, w), WorldStatus::Ok);
    convert_texture_pal(w);
    EXPECT_EQ(w.textures[1].palettes[2][7], (31u << 11) | (32u << 5) | 1u);
}

}  // namespace
