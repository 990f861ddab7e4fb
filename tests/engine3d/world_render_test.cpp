// The world renderer on the fixture room: full frames without holes from
// every side, the edge cache against clipping every edge afresh, painter's
// order around the pillar, and the screen polygon's limit.
#include "world_fixture.h"

#include <cmath>

#include "engine3d/world_filler.h"

namespace {

using WorldRender = WorldFixture;

bool is_pillar(uint16_t p)
{
    return (p & 31) > (p >> 11);  // blue family
}

// Camera frames all over the room: the orbit, straight up and down, rolled,
// and close to walls and corners, where clipping cuts most.
std::vector<CameraFrame> probe_frames(const WrlFixtureOptions& o)
{
    std::vector<CameraFrame> frames = wrl_fixture_orbit(o, 24);
    const float h = o.half_size;
    frames.push_back({{200, 0, 200}, {200, 100, 200.5f}, 0.0f});   // straight down (file y up)
    frames.push_back({{200, 0, 200}, {200, -100, 200}, 0.0f});     // straight up
    frames.push_back({{-300, 100, -300}, {h, -h, h}, 1.0f});       // rolled, across the room
    frames.push_back({{h - 2, -h + 2, h - 2}, {0, 0, 0}, 0.3f});   // in a corner
    frames.push_back({{-h + 1, 0, 0}, {h, 10, 30}, -2.5f});        // against a wall
    frames.push_back({{70, 0, 0}, {0, 0, 0}, 0.0f});               // face to the pillar
    return frames;
}

TEST_F(WorldRender, EveryPixelIsDrawnFromEverywhereInTheRoom)
{
    WrlFixtureOptions o;
    open(wrl_fixture_room(o));
    for (const CameraFrame& f : probe_frames(o)) {
        SCOPED_TRACE(testing::Message() << "eye " << f.eye.x << "," << f.eye.y << "," << f.eye.z);
        draw_from(f);
        EXPECT_EQ(black_pixels(), 0);
        EXPECT_EQ(dropped_polygons(), 0);
        // The corners and borders, where the outline is clipped, are filled too.
        for (int x : {0, 639})
            for (int y : {0, 479})
                EXPECT_NE(picture[size_t(y * 640 + x)], 0) << x << "," << y;
    }
}

TEST_F(WorldRender, SharedEdgesFromTheCacheDrawWhatFreshClippingDraws)
{
    WrlFixtureOptions o;
    open(wrl_fixture_room(o));
    for (const CameraFrame& f : probe_frames(o)) {
        draw_from(f, false);
        const std::vector<uint16_t> fresh = picture;
        draw_from(f, true);
        EXPECT_EQ(picture, fresh);
    }
}

TEST_F(WorldRender, PillarIsDrawnOverTheWallsBehindIt)
{
    WrlFixtureOptions o;
    open(wrl_fixture_room(o));
    // From one side of the room across the pillar to the other: the pillar
    // covers the centre, the far wall shows on both sides of it.
    draw_from({{-300, 0, 0}, {300, 0, 0}, 0.0f});
    EXPECT_TRUE(is_pillar(picture[240 * 640 + 320]));
    EXPECT_FALSE(is_pillar(picture[240 * 640 + 5]));
    EXPECT_FALSE(is_pillar(picture[240 * 640 + 634]));
    // With the pillar behind the eye, none of it is seen.
    draw_from({{-300, 0, 0}, {-400, 0, 0}, 0.0f});
    int pillar = 0;
    for (uint16_t p : picture)
        pillar += is_pillar(p);
    EXPECT_EQ(pillar, 0);
}

// A regular n-gon of radius r facing the eye at the origin from z = 100.
WrlFile ngon(int n, float r)
{
    WrlFile f;
    f.vertices.push_back({0, 0, 0});
    f.edges.push_back({0, 0});
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        f.vertices.push_back({-r * std::sin(a), -r * std::cos(a), 100});
    }
    for (int i = 0; i < n; ++i) {
        f.edges.push_back({uint16_t(1 + i), uint16_t(1 + (i + 1) % n)});
        f.edge_list.push_back(int16_t(1 + i));
    }
    WrlPolygon p;
    p.normal = {0, 0, 1};
    p.distance = -100;
    p.origin = {-r, -r, 100};
    p.u_axis = {2 * r, 0, 0};
    p.v_axis = {0, 2 * r, 0};
    p.entry_count = uint8_t(n);
    f.polygons = {p};
    std::vector<uint8_t> mip(64 * 64, 9);
    uint8_t pal[768];
    for (uint8_t& c : pal)
        c = 200;
    wrl_add_texture(f, "flat", 64, 64, {mip.data(), mip.data(), mip.data(), mip.data()}, {pal, pal, pal, pal});
    wrl_fixture_boxes(f);
    return f;
}

TEST_F(WorldRender, OutlinesPastTheScreenPolygonAreDroppedNotOverrun)
{
    // 47 edges close in 48 entries and are drawn; 48 edges would need 49.
    for (int n : {47, 48, 200}) {
        SCOPED_TRACE(n);
        open(ngon(n, 30));
        draw_from({{0, 0, 0}, {0, 0, 1}, 0.0f});
        if (n == 47) {
            EXPECT_EQ(dropped_polygons(), 0);
            EXPECT_NE(picture[240 * 640 + 320], 0);
        } else {
            EXPECT_EQ(dropped_polygons(), 1);
            EXPECT_EQ(black_pixels(), int(kFramePixels));
        }
        shut_down_world();
        screen_params = saved_params;
    }
}

TEST_F(WorldRender, EyeOnThePlaneDoesNotSeeThePolygon)
{
    open(ngon(8, 50));
    // The plane z = 100: from z = 100 exactly the polygon counts as facing away.
    draw_from({{0, 0, 100}, {0, 0, 200}, 0.0f});
    EXPECT_EQ(black_pixels(), int(kFramePixels));
    draw_from({{0, 0, 99.9f}, {0, 0, 200}, 0.0f});
    EXPECT_LT(black_pixels(), int(kFramePixels));
}

// Two squares facing an eye on the -z side: a small one at z = 0 (the root)
// and a large one at z = 100 behind it, on the root's far side.
WrlFile near_and_far()
{
    WrlFile f;
    f.vertices = {{0, 0, 0}};
    f.edges = {{0, 0}};
    auto square = [&](float half, float z) {
        const uint16_t base = uint16_t(f.vertices.size());
        // Top left, bottom left, bottom right, top right: the filler's order.
        f.vertices.push_back({-half, -half, z});
        f.vertices.push_back({-half, half, z});
        f.vertices.push_back({half, half, z});
        f.vertices.push_back({half, -half, z});
        WrlPolygon p;
        p.normal = {0, 0, 1};
        p.distance = -z;
        p.origin = {-half, -half, z};
        p.u_axis = {2 * half, 0, 0};
        p.v_axis = {0, 2 * half, 0};
        p.first_entry = uint32_t(f.edge_list.size());
        p.entry_count = 4;
        for (uint16_t i = 0; i < 4; ++i) {
            f.edges.push_back({uint16_t(base + i), uint16_t(base + (i + 1) % 4)});
            f.edge_list.push_back(int16_t(f.edges.size() - 1));
        }
        f.polygons.push_back(p);
    };
    square(1, 0);
    square(3000, 100);
    f.polygons[0].positive_child = 1;
    std::vector<uint8_t> mip(64 * 64, 9);
    uint8_t pal[768];
    for (uint8_t& c : pal)
        c = 200;
    wrl_add_texture(f, "flat", 64, 64, {mip.data(), mip.data(), mip.data(), mip.data()}, {pal, pal, pal, pal});
    wrl_fixture_boxes(f);
    return f;
}

TEST_F(WorldRender, FarSideOfAPlane5000UnitsAwayIsSkipped)
{
    open(near_and_far());
    // The eye at z = -5000 is 5000 units in front of the root's plane: the
    // large square behind it is not drawn; a little nearer, it is.
    draw_from({{0, 0, -5000}, {0, 0, 0}, 0.0f});
    EXPECT_EQ(picture[240 * 640 + 100], 0);
    draw_from({{0, 0, -4999.9f}, {0, 0, 0}, 0.0f});
    EXPECT_NE(picture[240 * 640 + 100], 0);
}

TEST_F(WorldRender, DrawWorldFrameClearsThePictureAndFollowsThePath)
{
    WrlFixtureOptions o;
    open(wrl_fixture_room(o));
    world_camera.frames = wrl_fixture_orbit(o, 4);
    world_camera.following = 1;
    std::fill(picture.begin(), picture.end(), 0x1234);
    draw_world_frame(2);
    EXPECT_EQ(black_pixels(), 0);
    const std::vector<uint16_t> drawn = picture;
    draw_from(world_camera.frames[2]);
    EXPECT_EQ(picture, drawn);
}

}  // namespace
