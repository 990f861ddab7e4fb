// The world compiler on small scenes built here: the tree's shape, shared
// edges without T-junctions, boxes, facing, surface cuts, and the messages
// that name a polygon at fault. Also the camera convention the worlds rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine3d/camera_frame.h"
#include "worlds/camera_path.h"
#include "worlds/scene_build.h"
#include "worlds/world_compiler.h"

namespace {

SceneTexture flat_texture(int w, int h)
{
    SceneTexture t;
    t.name = "test";
    t.picture = make_canvas(w, h, {0.5f, 0.4f, 0.3f});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.picture.at(x, y) = {float(x) / float(w), float(y) / float(h), 0.5f};
    return t;
}

// A closed room seen from inside, with a pillar standing in it: every edge
// of the result must be shared by exactly two outlines, walked both ways.
Scene room_with_pillar()
{
    Scene s;
    s.textures.push_back(flat_texture(64, 64));
    // Two boxes floating in the room, closed on all sides: their planes cut the
    // room's walls and each other.
    add_box(s, at(40, 60, -70), at(110, 330, 20), 0, 64, 64, "pillar", false, false);
    add_box(s, at(-250, 30, 150), at(-120, 120, 260), 0, 64, 64, "block", false, false);
    // Room: x -300..300, height 0..400, z -300..300, walls seen from inside.
    const Vec3d lo = at(-300, 0, -300), hi = at(300, 400, 300);
    const double x0 = lo.x, x1 = hi.x, y0 = hi.y, y1 = lo.y, z0 = lo.z, z1 = hi.z;
    add_polygon(s, {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, dir_up(0, 1, 0), 0, 128, 128, {}, "floor");
    add_polygon(s, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, dir_up(0, -1, 0), 0, 128, 128, {}, "ceiling");
    add_polygon(s, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {0, 0, 1}, 0, 128, 128, {}, "south");
    add_polygon(s, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, -1}, 0, 128, 128, {}, "north");
    add_polygon(s, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, {1, 0, 0}, 0, 128, 128, {}, "west");
    add_polygon(s, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, {-1, 0, 0}, 0, 128, 128, {}, "east");
    return s;
}

std::vector<Vec3d> outline_of(const CompiledWorld& w, size_t n) { return compiled_outline(w, n); }

TEST(WorldCompiler, TreeIsRootedAtZeroWithChildrenAfterParents)
{
    const CompileResult r = compile_world(room_with_pillar());
    ASSERT_EQ(r.problem, "");
    const CompiledWorld& w = r.world;
    std::vector<int> parents(w.polygons.size(), 0);
    for (size_t n = 0; n < w.polygons.size(); ++n)
        for (int c : {w.polygons[n].negative_child, w.polygons[n].positive_child})
            if (c >= 0) {
                EXPECT_GT(c, int(n));
                ++parents[size_t(c)];
            }
    EXPECT_EQ(parents[0], 0);
    for (size_t n = 1; n < parents.size(); ++n)
        EXPECT_EQ(parents[n], 1) << "polygon " << n;
}

TEST(WorldCompiler, ClosedSceneSharesEveryEdgeBothWaysWithoutTJunctions)
{
    // Each node's splitter is its first piece: a poor choice that cuts many.
    CompileOptions careless;
    careless.splitter_candidates = 1;
    const CompileResult r = compile_world(room_with_pillar(), careless);
    ASSERT_EQ(r.problem, "");
    const CompiledWorld& w = r.world;
    std::map<int, std::pair<int, int>> uses;  // edge -> (forwards, backwards)
    for (int16_t e : w.edge_list) {
        ASSERT_NE(e, 0) << "edge 0 is never used";
        if (e > 0)
            ++uses[e].first;
        else
            ++uses[-e].second;
    }
    // Every surface is closed: after all the cuts each edge is still walked
    // once each way, by the two pieces that meet there.
    for (const auto& [e, u] : uses) {
        EXPECT_EQ(u.first, 1) << "edge " << e;
        EXPECT_EQ(u.second, 1) << "edge " << e;
    }
    EXPECT_GT(r.world.bsp_splits, 0);
    EXPECT_GT(r.world.junction_vertices, 0);
    // No vertex lies inside any outline's edge.
    for (size_t n = 0; n < w.polygons.size(); ++n) {
        const std::vector<Vec3d> o = outline_of(w, n);
        for (size_t k = 0; k < o.size(); ++k) {
            const Vec3d a = o[k], b = o[(k + 1) % o.size()];
            const double len = length(b - a);
            for (const Vec3d& v : w.vertices) {
                const double t = dot(v - a, b - a) / (len * len);
                if (t <= 1e-4 || t >= 1 - 1e-4)
                    continue;
                EXPECT_GT(length(a + (b - a) * t - v), 0.01) << "T-junction on polygon " << n;
            }
        }
    }
}

TEST(WorldCompiler, RoomIsSeenFromInsideAndBoxesHoldTheirSubtrees)
{
    const CompileResult r = compile_world(room_with_pillar());
    ASSERT_EQ(r.problem, "");
    const CompiledWorld& w = r.world;
    const Vec3d inside = at(-150, 200, -150);
    int visible = 0;
    for (size_t n = 0; n < w.polygons.size(); ++n) {
        const CompiledPolygon& p = w.polygons[n];
        const double dist = p.normal[0] * inside.x + p.normal[1] * inside.y + p.normal[2] * inside.z + p.distance;
        const std::string& tag = room_with_pillar().polygons[size_t(p.source)].tag;
        if (tag == "floor" || tag == "ceiling" || tag == "south" || tag == "north" || tag == "west" || tag == "east") {
            EXPECT_LT(dist, 0) << tag;
            ++visible;
        }
        // Each polygon's corners lie on its plane.
        for (const Vec3d& v : outline_of(w, n))
            EXPECT_NEAR(p.normal[0] * v.x + p.normal[1] * v.y + p.normal[2] * v.z + p.distance, 0.0, 0.01);
    }
    EXPECT_GE(visible, 6);
    // Boxes: a subtree's corners are inside its root's box.
    std::function<void(int, const float*)> inside_box = [&](int n, const float* box) {
        if (n < 0)
            return;
        for (const Vec3d& v : outline_of(w, size_t(n))) {
            EXPECT_GE(v.x, box[0]);
            EXPECT_GE(v.y, box[1]);
            EXPECT_GE(v.z, box[2]);
            EXPECT_LE(v.x, box[3]);
            EXPECT_LE(v.y, box[4]);
            EXPECT_LE(v.z, box[5]);
        }
        inside_box(w.polygons[size_t(n)].negative_child, box);
        inside_box(w.polygons[size_t(n)].positive_child, box);
    };
    for (size_t n = 0; n < w.polygons.size(); ++n)
        inside_box(int(n), w.polygons[n].box);
}

TEST(WorldCompiler, LargeWallIsCutIntoSurfacesOfAtMost256Texels)
{
    Scene s;
    s.textures.push_back(flat_texture(128, 128));
    // 2000 x 700 units at one texel per unit.
    add_polygon(s, {at(0, 0, 0), at(2000, 0, 0), at(2000, 700, 0), at(0, 700, 0)}, {0, 0, -1}, 0, 128, 128, {}, "wall");
    const CompileResult r = compile_world(s);
    ASSERT_EQ(r.problem, "");
    EXPECT_GE(r.world.polygons.size(), 8u * 3u);
    double area = 0;
    for (size_t n = 0; n < r.world.polygons.size(); ++n) {
        double w, h;
        compiled_surface_size(r.world, r.world.polygons[n], w, h);
        EXPECT_LE(w, 256.0);
        EXPECT_LE(h, 256.0);
        const std::vector<Vec3d> o = outline_of(r.world, n);
        Vec3d c;
        for (size_t k = 0; k < o.size(); ++k)
            c = c + cross(o[k], o[(k + 1) % o.size()]);
        area += 0.5 * length(c);
    }
    EXPECT_NEAR(area, 2000.0 * 700.0, 1.0);
}

TEST(WorldCompiler, MipLevelsHaveTheirOwnPalettesAndSizes)
{
    Scene s;
    s.textures.push_back(flat_texture(64, 32));
    add_polygon(s, {at(0, 0, 0), at(100, 0, 0), at(100, 100, 0)}, {0, 0, -1}, 0, 64, 64, {}, "tri");
    const CompileResult r = compile_world(s);
    ASSERT_EQ(r.problem, "");
    const CompiledTexture& t = r.world.textures[0];
    EXPECT_EQ(t.mip_offsets[0], 0u);
    EXPECT_EQ(t.mip_offsets[1], 64u * 32u);
    EXPECT_EQ(t.mip_offsets[2], 64u * 32u + 32u * 16u);
    EXPECT_EQ(t.mip_offsets[3], 64u * 32u + 32u * 16u + 16u * 8u);
    EXPECT_EQ(r.world.texels.size(), 64u * 32u + 32u * 16u + 16u * 8u + 8u * 4u);
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(t.palettes[m].size(), 256u);
    // The level-3 colours are averages, which the level-0 palette does not hold.
    EXPECT_NE(t.palettes[0][0].r + 256 * t.palettes[0][0].g, t.palettes[3][0].r + 256 * t.palettes[3][0].g);
}

TEST(WorldCompiler, BrokenScenesNameThePolygonAtFault)
{
    struct Case {
        const char* what;
        ScenePolygon polygon;
        const char* expect;
    };
    auto poly = [](std::vector<Vec3d> pts, int tex = 0) {
        ScenePolygon p;
        p.points = std::move(pts);
        p.facing = {0, 0, -1};
        p.texture = tex;
        p.u_axis = {64, 0, 0};
        p.v_axis = {0, 64, 0};
        p.tag = "bad one";
        return p;
    };
    std::vector<Vec3d> many;
    for (int k = 0; k < 40; ++k)
        many.push_back({100 * std::cos(k * 2 * M_PI / 40), 100 * std::sin(k * 2 * M_PI / 40), 0});
    ScenePolygon edge_on = poly({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    edge_on.u_axis = {0, 0, 64};
    edge_on.v_axis = {64, 0, 0};
    const std::vector<Case> cases = {
        {"bent", poly({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 30}}), "not planar"},
        {"dented", poly({{0, 0, 0}, {100, 0, 0}, {50, 20, 0}, {100, 100, 0}, {0, 100, 0}}), "not convex"},
        {"no texture", poly({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, 3), "no such texture"},
        {"40 corners", poly(many), "48 screen entries"},
        {"line", poly({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}), "no area"},
        {"axes edge-on", edge_on, "edge-on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.textures.push_back(flat_texture(64, 64));
        add_polygon(s, {at(0, 0, 500), at(10, 0, 500), at(10, 10, 500)}, {0, 0, -1}, 0, 64, 64, {}, "fine");
        s.polygons.push_back(c.polygon);
        const CompileResult r = compile_world(s);
        EXPECT_NE(r.problem.find("scene polygon 1 (bad one)"), std::string::npos) << r.problem;
        EXPECT_NE(r.problem.find(c.expect), std::string::npos) << r.problem;
    }
}

// The camera rule: a frame from an eye to a target puts the target in the
// middle of the screen, and world y runs downwards on the screen, opposite
// to the y of the file's eye and target.
TEST(CameraConvention, TargetAtScreenCentreAndFileYOppositeToWorldY)
{
    const struct {
        Vec3d eye, target;
    } cases[] = {
        {at(0, 100, 0), at(0, 100, 500)},
        {at(200, 150, 900), at(-300, 400, 1500)},
        {at(-40, 300, 50), at(600, 20, -800)},
        {at(10, 0, 10), at(11, -400, 600)},
    };
    for (const auto& c : cases) {
        CameraFrame f{file_from_world(c.eye), file_from_world(c.target), 0.0f};
        Matrix4 m;
        camera_matrix_from_frame(m, f);
        Vector3 t{float(c.target.x), float(c.target.y), float(c.target.z)}, v;
        point_transform(t, m, v);
        // Within a pixel of the centre.
        EXPECT_NEAR(v.x / v.z * 554.256, 0.0, 1.0);
        EXPECT_NEAR(v.y / v.z * 554.256, 0.0, 1.0);
        EXPECT_GT(v.z, 0.0f);
        // A point higher up in the world (smaller world y) shows above the centre.
        Vector3 up{t.x, t.y - 50.0f, t.z}, vu;
        point_transform(up, m, vu);
        EXPECT_LT(vu.y / vu.z, -0.01);
        // The eye itself is the view's origin.
        Vector3 e{float(c.eye.x), float(c.eye.y), float(c.eye.z)}, ve;
        point_transform(e, m, ve);
        EXPECT_NEAR(length({ve.x, ve.y, ve.z}), 0.0, 1e-3);
    }
}

// A compiled polygon seen from its visible side runs down its left side
// first on the screen: the filler's left walker moves forwards through the
// outline from the top corner.
TEST(CameraConvention, VisibleOutlineTurnsAsTheFillerWalksIt)
{
    Scene s;
    s.textures.push_back(flat_texture(64, 64));
    add_polygon(s, {at(-100, 0, 400), at(100, 0, 400), at(100, 200, 400), at(-100, 200, 400)}, {0, 0, -1}, 0, 64, 64, {},
                "wall");
    const CompileResult r = compile_world(s);
    ASSERT_EQ(r.problem, "");
    const CameraFrame f{file_from_world(at(30, 120, 0)), file_from_world(at(0, 90, 400)), 0.2f};
    Matrix4 m;
    camera_matrix_from_frame(m, f);
    const CompiledPolygon& p = r.world.polygons[0];
    const Vec3d eye = at(30, 120, 0);
    EXPECT_LT(p.normal[0] * eye.x + p.normal[1] * eye.y + p.normal[2] * eye.z + p.distance, 0.0);
    std::vector<std::pair<double, double>> screen;
    for (const Vec3d& w : outline_of(r.world, 0)) {
        Vector3 in{float(w.x), float(w.y), float(w.z)}, v;
        point_transform(in, m, v);
        screen.push_back({320 + 554.256 * v.x / v.z, 240 + 554.256 * v.y / v.z});
    }
    size_t top = 0;
    for (size_t k = 1; k < screen.size(); ++k)
        if (screen[k].second < screen[top].second)
            top = k;
    const auto& next = screen[(top + 1) % screen.size()];
    const auto& prev = screen[(top + screen.size() - 1) % screen.size()];
    // Forwards from the top goes down the left side of the screen outline.
    EXPECT_LT((next.first - screen[top].first) * (prev.second - screen[top].second) -
                  (next.second - screen[top].second) * (prev.first - screen[top].first),
              0.0);
    EXPECT_LT(next.first, prev.first);
}

}  // namespace
