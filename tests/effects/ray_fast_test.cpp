// The fast tracer gives the plain tracer's pictures: whole frames over the
// part's paths, from the same start, compared pixel for pixel.
#include <gtest/gtest.h>

#include "ray_fixture.h"

namespace {

void expect_same_run(RayFixture& plain, RayFixture& fast, const int* indices, int count, const RayControls& controls)
{
    GuardedPicture plain_frame, plain_previous, fast_frame, fast_previous;
    for (int n = 0; n < count; ++n) {
        ray_frame_draw(plain.scene, indices[n], controls, plain_frame.pixels(), plain_previous.pixels(), RayKernels::plain);
        ray_frame_draw(fast.scene, indices[n], controls, fast_frame.pixels(), fast_previous.pixels(), RayKernels::fast);
        ASSERT_EQ(plain_frame.data, fast_frame.data) << "frame " << n << " at index " << indices[n];
        ASSERT_EQ(plain.scene.flash, fast.scene.flash);
        ASSERT_EQ(plain.scene.hit_flag, fast.scene.hit_flag);
        ASSERT_TRUE(fast_frame.guards_intact());
        plain_previous.data = plain_frame.data;
        fast_previous.data = fast_frame.data;
    }
}

TEST(RayFast, SameFramesAsThePlainTracerOverThePart)
{
    RayFixture plain, fast;
    int indices[60];
    for (int n = 0; n < 60; ++n)
        indices[n] = n < 4 ? n : n * 12 - 3;  // both parities early on, then the whole part
    expect_same_run(plain, fast, indices, 60, RayControls{});
}

TEST(RayFast, SameFramesWithSpheresAcrossTheEdges)
{
    RayFixture plain, fast;
    RayControls hold;
    hold.hold = true;
    for (RayFixture* f : {&plain, &fast}) {
        RayScene& s = f->scene;
        s.spheres[0].x = -150;  // across the left edge
        s.spheres[0].z = 230;
        s.spheres[1].x = 170;  // across the right edge
        s.spheres[1].y = -40;
        s.spheres[1].z = 250;
        s.spheres[2].x = 0;    // near and low: across the bottom
        s.spheres[2].y = -60;
        s.spheres[2].z = 120;
        s.light.position = {20, 15, 150};
    }
    const int indices[] = {0, 0, 0, 0};
    expect_same_run(plain, fast, indices, 4, hold);
}

}  // namespace
