#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "object_fixtures.h"
#include "objects/object_render.h"
#include "objects/triangle_fill.h"

namespace {

struct ProjectionScale {
    ProjectionScale()
    {
        screen_params.projection_scale_x = 554.2562f;
        screen_params.projection_scale_y = 554.2562f;
    }
};

TEST(ObjectRender, FacesSeenEdgeOnCountAsVisibleAndFlagTheirVertices)
{
    const FacePlane planes[3] = {{0, 0, 1, 0}, {0, 0, 1, -10}, {0, 0, 1, 5}};
    const int16_t faces[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t visible[3] = {9, 9, 9};
    uint8_t flags[9] = {};
    const Vector3 eye{0, 0, 0};
    mark_visible_faces(3, visible, eye, planes, faces, flags);
    EXPECT_EQ(visible[0], 1);  // plane value 0: edge-on, seen
    EXPECT_EQ(visible[1], 1);
    EXPECT_EQ(visible[2], 0);
    const uint8_t expected[9] = {1, 1, 1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(flags[i], expected[i]) << i;
}

TEST(ObjectRender, VisibilityFourAtATimeMatchesTheFaceByFace)
{
    uint32_t seed = 11;
    const auto unit = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    const Vector3 eye{3.5f, -20.25f, 140.0f};
    // Counts around multiples of four; planes facing either way, some with the
    // eye exactly on them (seen edge-on counts as seen).
    for (const uint32_t count : {0u, 1u, 4u, 6u, 9u, 250u}) {
        std::vector<FacePlane> planes(count);
        std::vector<int16_t> faces(3 * size_t(count));
        for (uint32_t f = 0; f < count; ++f) {
            FacePlane& p = planes[f];
            p = {unit() - 0.5f, unit() - 0.5f, unit() - 0.5f, (unit() - 0.5f) * 100.0f};
            if (f % 7 == 3)
                p = {0.0f, 0.0f, 1.0f, -140.0f};
            for (int k = 0; k < 3; ++k)
                faces[3 * f + uint32_t(k)] = int16_t((f * 5 + uint32_t(k) * 17) % 300);
        }
        std::vector<uint8_t> seen_fast(count, 9), seen_plain(count, 9), flags_fast(300, 0), flags_plain(300, 0);
        mark_visible_faces(count, seen_fast.data(), eye, planes.data(), faces.data(), flags_fast.data());
        mark_visible_faces_plain(count, seen_plain.data(), eye, planes.data(), faces.data(), flags_plain.data());
        EXPECT_EQ(seen_fast, seen_plain) << count;
        EXPECT_EQ(flags_fast, flags_plain) << count;
        if (count > 6) {
            EXPECT_EQ(seen_fast[3], 1);  // edge-on
            EXPECT_GT(std::count(seen_fast.begin(), seen_fast.end(), 0), 0);
        }
    }
}

TEST(ObjectRender, ShadingFourAtATimeMatchesTheOneByOne)
{
    // Light along x: a normal's x sets 255 x the dot product. Values below
    // the floor, in and past a byte, past 16 bits (whose low half is below
    // 15), past int32_t's range, NaN, and random normals lit from a slant.
    const float xs[] = {-1000.0f / 255, -0.001f, 0.0f, 14.9f / 255, 15.0f / 255, 0.5f, 1.0f, 256.5f / 255,
                        300.0f / 255, 65540.0f / 255, 70000.0f / 255, 1e12f, std::nanf("")};
    uint32_t seed = 5;
    const auto unit = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (const uint32_t count : {0u, 3u, 13u, 101u}) {
        std::vector<Vector3> normals(count);
        std::vector<uint8_t> flags(count);
        for (uint32_t i = 0; i < count; ++i) {
            normals[i] = i < 26 ? Vector3{xs[i % 13], 0.3f, -0.2f}
                                : Vector3{unit() * 2 - 1, unit() * 2 - 1, unit() * 2 - 1};
            flags[i] = uint8_t(i % 13 == 12 || unit() < 0.6f ? 1 : 0);
        }
        for (const Vector3 light : {Vector3{1, 0, 0}, Vector3{0.48f, -0.6f, 0.64f}}) {
            std::vector<uint8_t> fast(count, 7), plain(count, 7);
            const int32_t last_fast = light_vertices(count, flags.data(), normals.data(), light, fast.data(), -3);
            const int32_t last_plain =
                light_vertices_plain(count, flags.data(), normals.data(), light, plain.data(), -3);
            EXPECT_EQ(fast, plain) << count;
            EXPECT_EQ(last_fast, last_plain) << count;
        }
    }
    // Nothing flagged: the value handed in comes back.
    const Vector3 n{1, 0, 0};
    const uint8_t none = 0;
    uint8_t out = 7;
    EXPECT_EQ(light_vertices(1, &none, &n, n, &out, -3), -3);
    EXPECT_EQ(out, 7);
}

// Whether two arrays hold the same bytes (floats compared bit for bit).
template <typename T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0);
}

TEST(ObjectRender, ProjectionFourAtATimeMatchesTheOneByOne)
{
    ProjectionScale scale;
    uint32_t seed = 3;
    const auto unit = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    Matrix4 m;
    for (float& e : m.m)
        e = unit() * 4.0f - 2.0f;
    m.m[14] = 300.0f;
    // Counts around multiples of four; vertices near and far, some where the
    // view z is tiny, zero or behind the eye, and flags in runs and alone.
    for (const int count : {0, 1, 3, 4, 7, 64, 203}) {
        std::vector<Vector3> in(static_cast<size_t>(count));
        std::vector<uint8_t> flags(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const float spread = i % 5 == 0 ? 3000.0f : 90.0f;
            in[size_t(i)] = {(unit() - 0.5f) * spread, (unit() - 0.5f) * spread, (unit() - 0.5f) * spread};
            flags[size_t(i)] = uint8_t(i == 1 || (i % 9 >= 4 && unit() < 0.7f) ? 1 : 0);
        }
        if (count > 2) {
            // View z exactly 0, and just in front of the eye.
            in[1] = {0, 0, 0};
            m.m[14] = 0.0f;
        } else {
            m.m[14] = 300.0f;
        }
        std::vector<Vector3> view_fast(size_t(count), {7, 7, 7}), view_plain(size_t(count), {7, 7, 7});
        std::vector<ScreenPoint> screen_fast(size_t(count), {9, 9}), screen_plain(size_t(count), {9, 9});
        project_visible_vertices(count, flags.data(), in.data(), view_fast.data(), m, screen_fast.data());
        project_vertices(count, flags.data(), in.data(), view_plain.data(), m, screen_plain.data());
        EXPECT_TRUE(same_bytes(view_fast, view_plain)) << count;
        EXPECT_TRUE(same_bytes(screen_fast, screen_plain)) << count;
        // Flagged vertices written, the others left alone.
        int flagged = 0, written = 0;
        for (int i = 0; i < count; ++i) {
            flagged += flags[size_t(i)] != 0;
            written += view_fast[size_t(i)].z != 7.0f;
        }
        EXPECT_EQ(written, flagged) << count;
    }
}

TEST(ObjectRender, SortIsFarToNearAndKeepsTheListOrderOfEqualKeys)
{
    TkmScene s = two_child_scene();
    s.objects[0].faces.assign(6, {{0, 1, 2}});
    s.objects[0].planes.assign(6, {{0, 0, 1, 0}});
    s.objects[0].materials.assign(6, 0);
    LoadedScene l(ObjectVariant::Bump, tkm_write(s));
    ASSERT_EQ(l.result.status, OBJECT_OK);
    ObjectScene& scene = *l.scene;
    scene.sort_flag = 6;
    Object3D& o = scene.objects[0];
    // Camera-space z of the three vertices sets the key: their sum.
    const float sums[6] = {300.0f, 900.0f, 300.0f, 70000.0f, 15.0f, 600.0f};
    for (int f = 0; f < 6; ++f) {
        o.view[0].z = o.view[1].z = o.view[2].z = sums[f] / 3.0f;
        queue_triangle(scene, o, uint32_t(f), 0);
    }
    ASSERT_EQ(scene.queued, 6u);
    // 70000 wraps to 16 bits: 4464.
    EXPECT_EQ(scene.pool[3].key, uint16_t(70000 & 0xFFFF));
    sort_triangles(scene);
    std::vector<int> order;
    for (const TriItem* t = scene.head; t; t = t->next)
        order.push_back(int(t - scene.pool));
    // Keys 4464, 900, 600, 300 (queued second, so listed first), 300, 15.
    EXPECT_EQ(order, (std::vector<int>{3, 1, 5, 2, 0, 4}));
}

TEST(ObjectRender, QueueingTheVisibleFacesMatchesQueueingThemOneByOne)
{
    // 40 faces over 4 vertices whose view z falls either side of the near
    // distance, marked seen (1) or not (0, 2), under each sort flag.
    TkmScene s = two_child_scene();
    s.objects[0].faces.assign(40, {{0, 1, 2}});
    for (size_t f = 0; f < 40; ++f)
        s.objects[0].faces[f] = {{int16_t(f % 4), int16_t((f / 4) % 4), int16_t((f * 7 + 1) % 4)}};
    s.objects[0].planes.assign(40, {{0, 0, 1, 0}});
    s.objects[0].materials.assign(40, 0);
    LoadedScene l(ObjectVariant::Bump, tkm_write(s));
    ASSERT_EQ(l.result.status, OBJECT_OK);
    ObjectScene& scene = *l.scene;
    Object3D& o = scene.objects[0];
    ASSERT_EQ(o.face_count, 40);
    for (uint32_t f = 0; f < 40; ++f)
        o.materials[f] = uint8_t(f % 3);
    const float zs[4] = {300.25f, 5.0f, 4.99f, 1200.5f};
    for (int i = 0; i < 4; ++i)
        o.view[i] = {0, 0, zs[i]};
    for (uint32_t f = 0; f < 40; ++f)
        scene.face_visible[f] = uint8_t(f % 5 == 0 ? 2 : f % 3 == 0 ? 0 : 1);
    struct Queued {
        std::vector<uint8_t> pool;
        ptrdiff_t head;
        uint32_t queued;
    };
    const auto run = [&](bool one_by_one) {
        std::memset(scene.pool, 0xA5, sizeof(TriItem) * scene.pool_size);
        scene.head = &scene.pool[1];  // a list already begun
        scene.queued = 2;
        if (one_by_one) {
            for (uint32_t f = 0; f < o.face_count; ++f)
                if (scene.face_visible[f] == 1)
                    queue_triangle(scene, o, f, 77);
        } else {
            queue_visible_faces(scene, o, 77);
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(scene.pool);
        return Queued{std::vector<uint8_t>(bytes, bytes + sizeof(TriItem) * scene.pool_size), scene.head - scene.pool,
                      scene.queued};
    };
    for (const uint8_t flag : {0, 1, 5}) {
        scene.sort_flag = flag;
        const Queued fast = run(false), plain = run(true);
        EXPECT_EQ(fast.pool, plain.pool) << int(flag);
        EXPECT_EQ(fast.head, plain.head) << int(flag);
        EXPECT_EQ(fast.queued, plain.queued) << int(flag);
        EXPECT_GT(fast.queued, 5u) << int(flag);
        EXPECT_LT(fast.queued, 2u + 40u) << int(flag);
    }
}

TEST(ObjectRender, FacesReachingNearerThanTheNearDistanceAreDropped)
{
    LoadedScene l(ObjectVariant::Bump, tkm_write(two_child_scene()));
    ObjectScene& scene = *l.scene;
    Object3D& o = scene.objects[0];
    o.view[0] = {0, 0, 100};
    o.view[1] = {0, 0, 4.99f};
    o.view[2] = {0, 0, 100};
    o.view[3] = {0, 0, 5.0f};
    queue_triangle(scene, o, 0, 0);  // vertices 0, 1, 2
    queue_triangle(scene, o, 1, 0);  // vertices 0, 2, 3
    ASSERT_EQ(scene.queued, 1u);
    EXPECT_EQ(scene.head->face, o.faces + 3);
}

TEST(ObjectRender, SeamStepJoinsCoordinatesAcrossTheWrap)
{
    struct Case {
        int32_t in[3], out[3];
    };
    const Case cases[] = {
        {{2, 254, 128}, {254, 254, 128}},
        {{10, 20, 30}, {10, 20, 30}},
        {{128, 1, 255}, {128, 255, 255}},
        // c0 takes c1 (251), is then too far from c2 and takes it (0); c1 then takes c2.
        {{0, 251, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        int32_t a = c.in[0], b = c.in[1], d = c.in[2];
        seam_step(a, b, d);
        EXPECT_EQ(a, c.out[0]);
        EXPECT_EQ(b, c.out[1]);
        EXPECT_EQ(d, c.out[2]);
    }
}

TEST(ObjectRender, EnvironmentCoordinatesCentreOnTheLightAndDarkenWhatFacesAway)
{
    const Vector3 light{0, 0, 0};
    const Vector3 vertex{3, 4, 12};  // direction from the light: (3, 4, 12) / 13
    const Vector3 along{3.0f / 13, 4.0f / 13, 12.0f / 13};
    int32_t u, w;
    environment_coordinates(vertex, along, light, u, w);
    EXPECT_EQ(u, 128);
    EXPECT_EQ(w, 128);
    const Vector3 against{-along.x, -along.y, -along.z};
    environment_coordinates(vertex, against, light, u, w);
    // trunc((2 n + 1) x 128) is 187 and 206, both at least 128: pushed to 255.
    EXPECT_EQ(u, 255);
    EXPECT_EQ(w, 255);
    const Vector3 vertex2{-3, -4, 12};
    const Vector3 against2{3.0f / 13, 4.0f / 13, -12.0f / 13};
    environment_coordinates(vertex2, against2, light, u, w);
    EXPECT_EQ(u, 0);  // trunc((2 x -3/13 + 1) x 128) = 68, below 128
    EXPECT_EQ(w, 0);
}

// The two-child scene seen by a camera 100 units in front of it.
struct SceneView : ::testing::Test {
    ProjectionScale scale;
    LoadedScene l{ObjectVariant::Bump, tkm_write(two_child_scene())};
    ObjectScene& scene = *l.scene;
    void SetUp() override
    {
        ASSERT_EQ(l.result.status, OBJECT_OK);
        matrix_identity(scene.camera);
        scene.camera.m[14] = 100.0f;  // world z 0 is 100 units in front
        scene.sort_flag = 6;
    }
};

TEST_F(SceneView, BumpSceneComposesTheLightCarrierButDrawsOnlyTheFirstChild)
{
    draw_bump_scene(scene);
    // Both squares face the camera, but only the first child's two faces are queued.
    EXPECT_EQ(scene.queued, 2u);
    for (const TriItem* t = scene.head; t; t = t->next)
        EXPECT_EQ(t->object, &scene.objects[0]);
    // The light carrier was composed: its world frame is its local one in front of the camera.
    EXPECT_FLOAT_EQ(scene.objects[1].world.m[12], 5.0f);
    EXPECT_FLOAT_EQ(scene.objects[1].world.m[14], 107.0f);
    // The light point is that carrier's translation.
    const Vector3 light = bump_light_point(scene);
    EXPECT_FLOAT_EQ(light.y, -6.0f);

    std::vector<uint8_t> maps(kBumpMapsBytes, 0);
    uint32_t* palette = reinterpret_cast<uint32_t*>(maps.data() + kBumpPaletteOffset);
    for (int i = 0; i < 256; ++i)
        palette[i] = 0x07C0;
    std::vector<uint16_t> picture(640 * 480, 0);
    draw_bump_triangles(scene, maps.data(), picture.data());
    // A 20-unit square at 100 units: 110 pixels wide, centred.
    int drawn = 0, min_x = 640, max_x = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (picture[size_t(y * 640 + x)]) {
                ++drawn;
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
            }
    EXPECT_NEAR(max_x - min_x, 110, 2);
    EXPECT_NEAR((max_x + min_x) / 2.0, 320.0, 1.5);
    EXPECT_NEAR(drawn, 110 * 110, 300);
}

TEST_F(SceneView, FacesTurnedAwayAreNotDrawn)
{
    // Turn the camera round the square: the eye is now behind it.
    scene.camera.m[0] = -1.0f;
    scene.camera.m[10] = -1.0f;
    scene.camera.m[14] = 100.0f;
    draw_bump_scene(scene);
    EXPECT_EQ(scene.queued, 0u);
}

TEST_F(SceneView, ChildrenComposeUnderTheirParent)
{
    TkmScene s = two_child_scene();
    s.entities[0].children = {1};
    s.entities[1].children = {2};
    s.entities[1].frame = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0};
    LoadedScene nested(ObjectVariant::Bump, tkm_write(s));
    ASSERT_EQ(nested.result.status, OBJECT_OK);
    Matrix4 camera;
    matrix_identity(camera);
    camera.m[14] = 100.0f;
    compose_entity(*nested.scene, *nested.scene->entities[0].children[0], camera, true);
    // Child translation (5, -6, 7) inside the parent at (10, 0, 0), then the camera.
    EXPECT_FLOAT_EQ(nested.scene->objects[1].world.m[12], 15.0f);
    EXPECT_FLOAT_EQ(nested.scene->objects[1].world.m[13], -6.0f);
    EXPECT_FLOAT_EQ(nested.scene->objects[1].world.m[14], 107.0f);
}

TEST(ObjectRenderLit, IntensityHasAFloorAndMaterialZeroIsNeverDrawn)
{
    ProjectionScale scale;
    TkmScene s = two_child_scene();
    s.materials = {"m"};
    s.objects[0].materials = {1, 0};
    // Normals of the first square facing away from the light (0, 0, 1).
    s.objects[0].normals.assign(4, {0, 0, -1});
    s.objects[1].normals.assign(4, {0, 0, 1});
    FakeMaterials m;
    std::vector<uint8_t> palette(768, 255);
    m.files["m.gou"] = gou_write(std::vector<uint8_t>(65536, 2), std::vector<uint8_t>(65536, 3), palette);
    LoadedScene l(ObjectVariant::Lit, tkm_write(s), m.source());
    ASSERT_EQ(l.result.status, OBJECT_OK);
    ObjectScene& scene = *l.scene;
    matrix_identity(scene.camera);
    scene.camera.m[14] = 100.0f;
    scene.sort_flag = 5;
    draw_lit_scene(scene);
    EXPECT_EQ(scene.queued, 4u);  // every child drawn in the lit variant
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scene.objects[0].intensity[i], 15);   // -255 raised to the floor
        EXPECT_EQ(scene.objects[1].intensity[i], 255);
    }
    std::vector<uint16_t> picture(640 * 480, 0);
    draw_shaded_triangles(scene, picture.data());
    // Only the first square's face with material 1 is filled: one triangle,
    // about half of its 110 x 110 pixels (the light carrier has no material).
    int drawn = 0;
    for (uint16_t p : picture)
        drawn += p == 0xFFFF;
    EXPECT_NEAR(drawn, 110 * 110 / 2, 200);
}

}  // namespace
