// The tracer's pieces and passes: pixel operations, the object list, the
// screen boxes, the two ray tests, the floor pass, the animation and keys,
// and sphere boxes at every edge of the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ray_fixture.h"

namespace {

TEST(RayPixels, OperationsOnKnownValues)
{
    struct Case {
        uint32_t a, b, sat, average;
    };
    const Case cases[] = {
        {0x0000, 0x0000, 0x0000, 0x0000},
        {0xFFFF, 0x0000, 0xF7DF, 0x7BEF},  // the low bits of red and green are dropped
        {0x001F, 0x0001, 0x003F, 0x0010},  // blue overflows: blue all ones, green's low bit set
        {0x07C0, 0x0040, 0x0FE0, 0x0400},  // green overflows: green all ones, red's low bit set
        {0xF000, 0x1000, 0xF800, 0x8000},  // red overflows: red all ones
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sat_add_565(c.a, c.b) & 0xFFFF, c.sat) << std::hex << c.a << " + " << c.b;
        EXPECT_EQ(average_565(c.a, c.b), c.average) << std::hex << c.a << " avg " << c.b;
    }
    EXPECT_EQ(rgb32_to_565(0xFFFFFF00u), 0xFFFFu);
    EXPECT_EQ(rgb32_to_565(0x08040800u), 0x0821u);
    EXPECT_EQ(average_32(0x80808000u, 0x40404000u), 0x60606000u);
    EXPECT_EQ(average_32(0xFEFEFE00u, 0x02020200u), 0x00808000u);  // the carry out of red is lost
}

TEST(RayObjects, SortOrdersTheListByDepth)
{
    RayFixture f;
    RayScene& s = f.scene;
    s.spheres[0].z = 600;
    s.spheres[1].z = 400;
    s.spheres[2].z = 200;
    sort_objects(s);
    const RayObject* expected[] = {&s.head, &s.spheres[2], &s.spheres[1], &s.spheres[0], &s.tail};
    const RayObject* node = &s.head;
    for (int i = 0; i < 5; ++i, node = node->next) {
        ASSERT_EQ(node, expected[i]) << "position " << i;
        if (i > 0) {
            EXPECT_EQ(node->prev, expected[i - 1]);
        }
    }
    EXPECT_EQ(node, nullptr);
}

TEST(RayObjects, ScreenBoxOfACentredSphere)
{
    RayFixture f;
    screen_params.projection_scale_x = screen_params.projection_scale_y = 512.0f;
    RayObject o = f.scene.spheres[0];
    o.x = 0;
    o.y = 0;
    o.z = 512;
    o.radius = 32;
    object_screen_box(o);
    EXPECT_EQ(o.left, 320 - 32);
    EXPECT_EQ(o.right, 320 + 32);
    EXPECT_EQ(o.top, 240 - 32);  // y up in the world, down on the screen
    EXPECT_EQ(o.bottom, 240 + 32);
}

TEST(RayObjects, CameraRayUsesTheRootTableAndTheNearerRoot)
{
    RayFixture f;
    RayObject o = f.scene.spheres[0];
    o.x = 0;
    o.y = 0;
    o.z = 100;
    o.radius = 10;
    EXPECT_FLOAT_EQ(camera_ray_sphere(f.scene, o, {0, 0, 1}), 90.0f);
    EXPECT_LT(camera_ray_sphere(f.scene, o, {0.6f, 0, 0.8f}), 0.0f);  // a miss
    o.z = 5;  // the camera inside the sphere sees nothing
    EXPECT_LE(camera_ray_sphere(f.scene, o, {0, 0, 1}), 1.0f);
}

TEST(RayObjects, RaySphereHitFromOutsideAndInside)
{
    RayFixture f;
    RayObject o = f.scene.spheres[0];
    o.x = 0;
    o.y = 0;
    o.z = 50;
    o.radius = 10;
    EXPECT_FLOAT_EQ(ray_sphere_hit({0, 0, 0}, {0, 0, 1}, o), 40.0f);
    EXPECT_FLOAT_EQ(ray_sphere_hit({0, 0, 50}, {0, 0, 1}, o), 10.0f);  // inside: the far root
    EXPECT_EQ(ray_sphere_hit({0, 0, 0}, {1, 0, 0}, o), -1.0f);
}

// Spheres far off to the side, the light behind the camera: only the floor is drawn.
void clear_the_stage(RayScene& s)
{
    for (RayObject& o : s.spheres) {
        o.x = 100000;
        o.z = 4000;
    }
    s.light.position = {0, 20, -50};
}

TEST(RayFloor, OnlyTheFloorRowsAreDrawnAndTheHorizonGetsTheFlash)
{
    for (RayKernels k : {RayKernels::plain, RayKernels::fast}) {
        RayFixture f;
        clear_the_stage(f.scene);
        f.scene.flash = 20;
        GuardedPicture frame(0x1234), previous(0);
        RayControls hold;
        hold.hold = true;
        // The frame would reset the flash at its end (light behind): trace the floor alone first.
        floor_pass(f.scene, frame.pixels(), previous.pixels());
        const uint32_t grey = average_565(rgb32_to_565(20u * 0x01010100u), 0);
        // Row 240 looks along the floor: no hit, the samples (one column
        // right of their place) carry only the flash.
        const int c0 = ((240 + f.scene.parity) & 1) == 0 ? 2 : 0;
        for (int c = c0; c <= kRayW - 4; c += 4)
            ASSERT_EQ(frame.at(c + 1, 240), grey) << "column " << c;

        ray_frame_draw(f.scene, 0, hold, frame.pixels(), previous.pixels(), k);
        for (int y = 0; y < kRayH; ++y) {
            int lit = 0;
            for (int x = 0; x < kRayW; ++x)
                lit += frame.at(x, y) != 0;
            if (y < 240 || y >= 450) {
                EXPECT_EQ(lit, 0) << "row " << y;
            } else if (y > 240) {
                EXPECT_GT(lit, kRayW / 2) << "row " << y;
            }
        }
        EXPECT_EQ(f.scene.flash, 0);  // a light behind the camera gives no flash
        EXPECT_TRUE(frame.guards_intact());
    }
}

TEST(RayAnimation, FollowsThePathsBouncesAndFreezes)
{
    RayFixture f;
    RayScene& s = f.scene;
    ray_animate(s, 100, RayControls{}, false);
    const Vector3 light = s.paths[0][100];
    EXPECT_EQ(s.light.position.x, light.x);
    EXPECT_EQ(s.light.position.z, light.z);
    EXPECT_EQ(s.spheres[1].x, s.paths[2][100].x);
    EXPECT_EQ(s.spheres[1].z, s.paths[2][100].z);
    EXPECT_FLOAT_EQ(s.spheres[1].y, std::fabs(std::sin(10.0f) * 40.0f) - 20.0f);
    ray_animate(s, 20, RayControls{}, false);
    EXPECT_EQ(s.spheres[0].y, 22.0f);  // before 4 seconds the heights are fixed

    const RayScene before = s;
    RayControls hold;
    hold.hold = true;
    ray_animate(s, 300, hold, false);
    EXPECT_EQ(std::memcmp(&s.spheres[0], &before.spheres[0], sizeof(float) * 3), 0);
    ray_animate(s, 700, RayControls{}, false);
    ray_animate(s, 950, RayControls{}, false);
    EXPECT_EQ(s.light.position.x, before.light.position.x);
    EXPECT_EQ(s.spheres[2].z, before.spheres[2].z);
}

TEST(RayAnimation, AShortPathHoldsItsLastSample)
{
    RayFixture f;
    RayScene& s = f.scene;
    s.path_samples[0] = 5;
    ray_animate(s, 650, RayControls{}, false);
    EXPECT_EQ(s.light.position.x, s.paths[0][4].x);
    EXPECT_EQ(s.light.position.y, s.paths[0][4].y);
}

TEST(RayAnimation, HiddenKeysMoveOnlyInHiddenMode)
{
    RayFixture f;
    RayScene& s = f.scene;
    RayControls c;
    c.hold = true;
    c.up = c.right = c.nearer = true;
    c.light_up = c.light_left = c.light_farther = true;
    const RayObject before = s.spheres[0];
    const Vector3 light = s.light.position;
    ray_animate(s, 10, c, false);
    EXPECT_EQ(s.spheres[0].x, before.x);
    EXPECT_EQ(s.light.position.y, light.y);
    ray_animate(s, 10, c, true);
    EXPECT_EQ(s.spheres[0].x, before.x + 3);
    EXPECT_EQ(s.spheres[0].y, before.y + 3);
    EXPECT_EQ(s.spheres[0].z, before.z - 3);
    EXPECT_EQ(s.light.position.x, light.x - 3);
    EXPECT_EQ(s.light.position.y, light.y + 3);
    EXPECT_EQ(s.light.position.z, light.z + 3);
}

// A sphere of radius 35 at depth 200 whose projection is centred on (sx, sy).
void place_on_screen(RayObject& o, float sx, float sy)
{
    o.z = 200;
    o.x = (sx - 320.0f) * o.z / kShowScale;
    o.y = (240.0f - sy) * o.z / kShowScale;
    o.radius = 35;
    object_screen_box(o);
}

TEST(RaySpheres, BoxesAtEveryEdgeStayInsideThePicture)
{
    struct Case {
        const char* name;
        float sx, sy;
        bool drawn;
    };
    const Case cases[] = {
        {"inside", 320, 240, true},
        {"across the left edge", 30, 240, false},  // the unsigned test: nothing this frame
        {"wholly left", -300, 240, false},
        {"across the top edge", 320, 30, false},
        {"wholly above", 320, -300, false},
        {"across the right edge", 620, 240, true},
        {"wholly right", 1000, 240, false},
        {"across the bottom edge", 320, 450, true},
        {"wholly below", 320, 900, false},
        {"across the bottom right corner", 620, 450, true},
        {"left and above", -300, -300, false},
    };
    for (RayKernels k : {RayKernels::plain, RayKernels::fast}) {
        for (const Case& c : cases) {
            RayFixture f;
            RayObject& o = f.scene.spheres[0];
            place_on_screen(o, c.sx, c.sy);
            f.scene.light.position = {0, 200, 100};
            GuardedPicture frame(0), previous(0x4208);
            if (k == RayKernels::fast)
                sphere_pass_fast(f.scene, o, frame.pixels(), previous.pixels());
            else
                sphere_pass(f.scene, o, frame.pixels(), previous.pixels());
            int written = 0, wrapped = 0;
            for (int y = 0; y < kRayH; ++y)
                for (int x = 0; x < kRayW; ++x) {
                    written += frame.at(x, y) != 0;
                    // An unclipped box past the right edge would write the next rows' first columns.
                    if (c.sx > 400 && x < 300)
                        wrapped += frame.at(x, y) != 0;
                }
            EXPECT_TRUE(frame.guards_intact()) << c.name;
            EXPECT_EQ(written > 0, c.drawn) << c.name << ": " << written;
            EXPECT_EQ(wrapped, 0) << c.name;
            if (c.sy > 400 && c.drawn) {
                int last_row = 0;
                for (int x = 0; x < kRayW; ++x)
                    last_row += frame.at(x, kRayH - 1) != 0;
                EXPECT_GT(last_row, 0) << c.name;
            }
        }
    }
}

TEST(RaySpheres, ABoxAtTheFirstPixelWritesNothingBeforeThePicture)
{
    for (RayKernels k : {RayKernels::plain, RayKernels::fast}) {
        RayFixture f;
        RayObject& o = f.scene.spheres[0];
        place_on_screen(o, 110, 110);
        o.left = 0;
        o.top = 0;
        f.scene.parity = 0;  // row 0 starts at column 2
        f.scene.hit_flag = 1;
        GuardedPicture frame(0), previous(0x4208);
        if (k == RayKernels::fast)
            sphere_pass_fast(f.scene, o, frame.pixels(), previous.pixels());
        else
            sphere_pass(f.scene, o, frame.pixels(), previous.pixels());
        EXPECT_TRUE(frame.guards_intact());
        EXPECT_EQ(frame.at(0, 0), 0x4208);  // the miss at (2, 0) closed the open run
    }
}

}  // namespace
