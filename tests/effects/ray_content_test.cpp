// The ray part's paths as the part plays them: nothing passes through
// anything, and the light is hidden at times and comes out from behind a
// sphere near the centre with its flash.
#include <gtest/gtest.h>

#include <cmath>

#include "ray_fixture.h"

namespace {

float distance(float ax, float ay, float az, float bx, float by, float bz)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
}

TEST(RayContent, SpheresAndLightNeverMeet)
{
    RayFixture f;
    RayScene& s = f.scene;
    for (int i = 0; i < kRayFreezeIndex; ++i) {
        ray_animate(s, i, RayControls{}, false);
        const Vector3 l = s.light.position;
        for (int a = 0; a < kRaySpheres; ++a) {
            const RayObject& p = s.spheres[a];
            ASSERT_GT(distance(p.x, p.y, p.z, l.x, l.y, l.z), p.radius + 5.0f) << "light in sphere " << a << " at " << i;
            ASSERT_GE(p.y - p.radius, -50.5f) << "sphere " << a << " under the floor at " << i;
            for (int b = a + 1; b < kRaySpheres; ++b) {
                const RayObject& q = s.spheres[b];
                ASSERT_GT(distance(p.x, p.y, p.z, q.x, q.y, q.z), p.radius + q.radius) << a << " meets " << b << " at " << i;
            }
        }
    }
}

TEST(RayContent, TheLightHidesAndComesOutWithItsFlash)
{
    RayFixture f;
    RayScene& s = f.scene;
    GuardedPicture scratch;
    bool visible[kRayFreezeIndex];
    int flash[kRayFreezeIndex];
    for (int i = 0; i < kRayFreezeIndex; ++i) {
        ray_animate(s, i, RayControls{}, false);
        sort_objects(s);
        visible[i] = light_visible(s);
        s.flash = 0;
        if (visible[i])
            draw_flare(s, scratch.pixels());
        flash[i] = s.flash;
    }
    int hidden = 0, flashes = 0, comings_out = 0;
    for (int i = 0; i < kRayFreezeIndex; ++i) {
        hidden += !visible[i];
        flashes += flash[i] > 10;
        // Out from behind a sphere, and a bright flash within half a second.
        if (i > 0 && visible[i] && !visible[i - 1])
            for (int k = i; k < i + 5 && k < kRayFreezeIndex && visible[k]; ++k)
                if (flash[k] > 10) {
                    ++comings_out;
                    break;
                }
    }
    EXPECT_GT(hidden, 50);
    EXPECT_LT(hidden, kRayFreezeIndex / 3);
    EXPECT_GT(flashes, 10);
    EXPECT_GE(comings_out, 2);
}

}  // namespace
