// The light's glow and flare: placement and scaling of the glow, its blend,
// clipping at the edges, the flare's sprites and the flash.
#include <gtest/gtest.h>

#include <vector>

#include "ray_fixture.h"

namespace {

// With scale 512 and the light at depth 512 the glow lands unscaled.
void unit_scale()
{
    screen_params.projection_scale_x = screen_params.projection_scale_y = 512.0f;
}

void hide_spheres(RayScene& s)
{
    // So far to the side, no sphere comes near the line from the camera to a light near the middle
    // of the picture.
    for (RayObject& o : s.spheres) {
        o.x = 100000;
        o.z = 4000;
    }
}

TEST(RayGlow, LandsUnscaledAtItsDepthAndBlendsAsItShould)
{
    RayFixture f;
    unit_scale();
    f.scene.light.position = {0, 0, 512};
    const uint16_t* glow = f.scene.pictures[PIC_MAINLIGT];
    // The two backgrounds take the two ways of blending: black is replaced by the glow, while any
    // other colour has the glow added to it.
    for (uint16_t background : {uint16_t(0), uint16_t(0x2104)}) {
        GuardedPicture frame(background);
        draw_light_sprite(f.scene, frame.pixels());
        int differences = 0;
        // The glow is 150 x 156 pixels and centred on the screen: 320 - 75 = 245 and 240 - 78 =
        // 162.
        for (int y = 0; y < 156; ++y)
            for (int x = 0; x < 150; ++x) {
                const uint32_t s = glow[y * 150 + x];
                // On black the glow is copied; elsewhere it adds, saturating.
                const uint32_t want = s == 0 ? background : background == 0 ? s : sat_add_565(s, background) & 0xFFFF;
                differences += frame.at(245 + x, 162 + y) != want;
            }
        EXPECT_EQ(differences, 0) << "background " << background;
        // Columns 244 and 395 are the direct neighbours of the glow, which covers 245 to 394.
        EXPECT_EQ(frame.at(244, 240), background);
        EXPECT_EQ(frame.at(395, 240), background);
        EXPECT_TRUE(frame.guards_intact());
    }
}

TEST(RayGlow, LargerThanTheScreenCoversAllButTheLastColumnAndRow)
{
    for (RayKernels k : {RayKernels::plain, RayKernels::fast}) {
        RayFixture f;
        unit_scale();
        // At depth 10 the scale is 512 / 10 = 51.2, so the glow would be 7680 pixels wide and has
        // to be clipped on all sides.
        f.scene.light.position = {0, 0, 10};
        GuardedPicture frame(0);
        if (k == RayKernels::fast)
            draw_light_sprite_fast(f.scene, frame.pixels());
        else
            draw_light_sprite(f.scene, frame.pixels());
        int drawn = 0, edge = 0;
        for (int y = 0; y < kRayH; ++y)
            for (int x = 0; x < kRayW; ++x) {
                if (x == kRayW - 1 || y == kRayH - 1)
                    edge += frame.at(x, y) != 0;
                else
                    drawn += frame.at(x, y) != 0;
            }
        EXPECT_EQ(drawn, (kRayW - 1) * (kRayH - 1));
        EXPECT_EQ(edge, 0);
        EXPECT_TRUE(frame.guards_intact());
    }
}

TEST(RayGlow, ClippedAtEveryEdgeWithoutWritingOutside)
{
    // At depth 512 one unit is one pixel, so x = -320 puts the centre of the glow on the left edge
    // and x = -700 moves it off the screen altogether. The last two positions enlarge it as well,
    // by about 1.7 and 170 times.
    const Vector3 positions[] = {{-320, 0, 512}, {320, 0, 512}, {0, 240, 512}, {0, -240, 512},
                                 {-320, 240, 512}, {320, -240, 512}, {-700, 0, 512}, {700, 0, 512},
                                 {0, 600, 512}, {0, -600, 512}, {-200, 150, 300}, {0, 0, 3}};
    for (const Vector3& p : positions) {
        RayFixture f;
        unit_scale();
        f.scene.light.position = p;
        // A background with black pixels among others: both blend rules are taken.
        GuardedPicture plain(0), fast(0);
        for (int i = 0; i < kRayW * kRayH; ++i)
            plain.pixels()[i] = fast.pixels()[i] = i % 3 == 0 ? 0 : uint16_t(uint32_t(i) * 40503u);
        draw_light_sprite(f.scene, plain.pixels());
        draw_light_sprite_fast(f.scene, fast.pixels());
        EXPECT_TRUE(plain.guards_intact());
        // The plain version is the reference: the fast one must give the same pixels at every
        // position.
        EXPECT_EQ(plain.data, fast.data) << p.x << " " << p.y;
    }
}

TEST(RayFlare, FlashAtTheCentreFadesByManhattanDistance)
{
    struct Case {
        float x, y;
        int flash;
    };
    // The flash is 50 less the distances across and down from the centre, and not below 0: 50 - 10
    // - 5 = 35, 50 - 30 - 19 = 1, and 50 - 60 gives 0.
    const Case cases[] = {{0, 0, 50}, {10, -5, 35}, {30, 19, 1}, {30, 20, 0}, {-60, 0, 0}};
    for (const Case& c : cases) {
        RayFixture f;
        unit_scale();
        f.scene.light.position = {c.x, c.y, 512};
        GuardedPicture frame(0);
        draw_flare(f.scene, frame.pixels());
        EXPECT_EQ(f.scene.flash, c.flash) << c.x << ", " << c.y;
        EXPECT_TRUE(frame.guards_intact());
    }
}

TEST(RayFlare, ElementsLeavingTheScreenAreClippedOneByOne)
{
    RayFixture f;
    unit_scale();
    // Far up to the left: the elements beyond the light leave the screen,
    // the mirror ones land in the lower right.
    f.scene.light.position = {-300, 230, 512};
    GuardedPicture frame(0);
    draw_flare(f.scene, frame.pixels());
    // The light itself is at about column 20, row 10, so what is lit in this quarter comes from
    // the elements mirrored through the centre.
    int lower_right = 0;
    for (int y = 240; y < kRayH; ++y)
        for (int x = 320; x < kRayW; ++x)
            lower_right += frame.at(x, y) != 0;
    EXPECT_GT(lower_right, 500);
    EXPECT_TRUE(frame.guards_intact());
}

TEST(RayFlare, AddSpriteClipsAtTheEdges)
{
    std::vector<uint16_t> sprite(100, 0x0842);
    sprite[0] = 0x0821;  // masked to 0: transparent
    struct Case {
        int x, y, drawn;
    };
    // The last column and row of the screen are never drawn. At 635, 475 that leaves 4 x 4 pixels,
    // less the transparent corner: 15. At -5, -5 the transparent corner is cut off, so all 5 x 5 =
    // 25 count.
    const Case cases[] = {
        {0, 0, 99}, {-5, -5, 25}, {635, 475, 15}, {630, 470, 80}, {-10, 0, 0},
        {-20, 0, 0}, {640, 0, 0}, {300, -10, 0}, {300, 480, 0}, {-3, 470, 63},
    };
    for (const Case& c : cases) {
        GuardedPicture frame(0);
        add_sprite(sprite.data(), 10, 10, c.x, c.y, frame.pixels(), kRayW, kRayH);
        int drawn = 0;
        for (int y = 0; y < kRayH; ++y)
            for (int x = 0; x < kRayW; ++x)
                drawn += frame.at(x, y) != 0;
        EXPECT_EQ(drawn, c.drawn) << c.x << ", " << c.y;
        EXPECT_EQ(frame.at(kRayW - 1, kRayH - 1), 0);
        EXPECT_TRUE(frame.guards_intact());
    }
}

TEST(RayFlare, VisibleUnlessASphereStandsBetween)
{
    RayFixture f;
    hide_spheres(f.scene);
    sort_objects(f.scene);
    f.scene.light.position = {0, 20, 600};
    EXPECT_TRUE(light_visible(f.scene));
    RayObject& o = f.scene.spheres[1];
    // The light is at height 20 and depth 600, so the line of sight passes height 10 at depth 300,
    // through the middle of this sphere.
    o.x = 0;
    o.y = 10;
    o.z = 300;  // on the line of sight, in front of the light
    sort_objects(f.scene);
    EXPECT_FALSE(light_visible(f.scene));
    // The sphere stays on the line at depth 300, so this shows that depth is compared and not
    // direction alone.
    f.scene.light.position.z = 250;  // now the light is in front of it
    EXPECT_TRUE(light_visible(f.scene));
}

TEST(RayFlare, TheFrameSetsTheFlashOnlyForAVisibleLight)
{
    RayFixture f;
    hide_spheres(f.scene);
    RayControls hold;
    hold.hold = true;
    GuardedPicture frame(0), previous(0);
    // The light is on the axis and so in the centre at any scale, which gives the full 50 without
    // unit_scale().
    f.scene.light.position = {0, 0, 400};
    ray_frame_draw(f.scene, 0, hold, frame.pixels(), previous.pixels(), RayKernels::plain);
    EXPECT_EQ(f.scene.flash, 50);
    // The sphere steps in front: hidden, no flash.
    f.scene.spheres[0].x = 0;
    f.scene.spheres[0].y = 0;
    f.scene.spheres[0].z = 200;
    ray_frame_draw(f.scene, 0, hold, frame.pixels(), previous.pixels(), RayKernels::plain);
    EXPECT_EQ(f.scene.flash, 0);
    // Behind the camera: nothing.
    f.scene.spheres[0].x = 100000;
    f.scene.light.position = {0, 0, -10};
    // The frame before left 0, so a value is put in to show that the drawing itself clears it.
    f.scene.flash = 30;
    ray_frame_draw(f.scene, 0, hold, frame.pixels(), previous.pixels(), RayKernels::plain);
    EXPECT_EQ(f.scene.flash, 0);
}

}  // namespace
