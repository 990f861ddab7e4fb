// The world camera: the path rule puts the target at the screen centre, the
// path ends without wrapping, short files are refused, and the flight keys
// of hidden mode 1 with their damping and limits.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/frame_contract.h"
#include "engine3d/world_camera.h"
#include "formats/cam_write.h"
#include "platform/backend.h"

namespace {

TEST(WorldCamera, PathFramesLookAtTheirTarget)
{
    // File y runs opposite to world y: the target is the world point (x, -y, z).
    const CameraFrame frames[] = {
        {{0, 0, 0}, {10, 5, 30}, 0.0f},
        {{100, -20, 40}, {-50, 60, -200}, 0.7f},
        {{5, 5, 5}, {5, 50, 5.0001f}, 0.0f},  // straight up
        {{5, 5, 5}, {5, -50, 5}, 1.0f},       // straight down
    };
    for (const CameraFrame& f : frames) {
        Matrix4 m;
        camera_matrix_from_frame(m, f);
        Vector3 view;
        point_transform({f.target.x, -f.target.y, f.target.z}, m, view);
        EXPECT_NEAR(view.x / view.z, 0.0f, 1e-3f);
        EXPECT_NEAR(view.y / view.z, 0.0f, 1e-3f);
        EXPECT_GT(view.z, 0.0f);
        // And the eye at the view's origin.
        point_transform({f.eye.x, -f.eye.y, f.eye.z}, m, view);
        EXPECT_NEAR(std::fabs(view.x) + std::fabs(view.y) + std::fabs(view.z), 0.0f, 1e-3f);
    }
}

TEST(WorldCamera, ShortFilesAreRefusedAndTheLastFrameStays)
{
    const std::vector<CameraFrame> path = {{{0, 0, 0}, {0, 0, 1}, 0.0f}, {{10, 0, 0}, {10, 0, 1}, 0.0f}};
    std::vector<uint8_t> bytes = cam_write(path);
    WorldCamera cam;
    EXPECT_FALSE(parse_camera(bytes.data(), bytes.size() - 1, cam));
    EXPECT_FALSE(parse_camera(bytes.data(), 3, cam));
    EXPECT_EQ(cam.following, 0);
    ASSERT_TRUE(parse_camera(bytes.data(), bytes.size(), cam));
    EXPECT_EQ(cam.following, 1);

    hidden_mode_1 = false;
    FlightSpeeds speeds;
    Matrix4 m;
    matrix_identity(m);
    update_camera(cam, speeds, m, 1);
    EXPECT_FLOAT_EQ(m.m[12], -10.0f);
    // Index N and past it: the matrix stays as the last frame left it.
    update_camera(cam, speeds, m, 2);
    update_camera(cam, speeds, m, 100);
    EXPECT_FLOAT_EQ(m.m[12], -10.0f);
}

class Flight : public testing::Test {
protected:
    void TearDown() override
    {
        key_events_reset();
        hidden_mode_1 = false;
    }
};

TEST_F(Flight, HeldUpArrowAddsTwoAFrameUpToTheLimit)
{
    hidden_mode_1 = true;
    WorldCamera cam;
    cam.frames = {{{0, 0, 0}, {0, 0, 1}, 0.0f}};
    cam.following = 1;
    FlightSpeeds s;
    Matrix4 m;
    matrix_identity(m);
    key_event_down(KEY_UP);
    for (int frame = 1; frame <= 14; ++frame) {
        update_camera(cam, s, m, 0);
        EXPECT_FLOAT_EQ(s.forward, frame < 13 ? 2.0f * float(frame) : 25.0f) << frame;
    }
    // The pilot has the camera: the path no longer resets it.
    EXPECT_EQ(cam.following, 0);
    EXPECT_LT(m.m[14], -100.0f);
    key_event_up(KEY_UP);
    // Let go, the speed decays by 1 a frame.
    s.forward = 3;
    for (float expected : {2.0f, 1.0f, 0.0f, 0.0f}) {
        update_camera(cam, s, m, 0);
        EXPECT_FLOAT_EQ(s.forward, expected);
    }
}

TEST_F(Flight, TurnKeysChangeTheirSpeedsAndOnlyInHiddenMode)
{
    struct Case {
        Key key;
        float FlightSpeeds::*speed;
        float after_one_frame;  // change minus damping
    };
    const Case cases[] = {
        {KEY_PAGEUP, &FlightSpeeds::pitch, 0.01f}, {KEY_PAGEDOWN, &FlightSpeeds::pitch, -0.01f},
        {KEY_LEFT, &FlightSpeeds::yaw, 0.01f},     {KEY_RIGHT, &FlightSpeeds::yaw, -0.01f},
        {KEY_Z, &FlightSpeeds::roll, 0.01f},       {KEY_DOWN, &FlightSpeeds::forward, -2.0f},
    };
    for (const Case& c : cases) {
        for (bool hidden : {false, true}) {
            hidden_mode_1 = hidden;
            WorldCamera cam;
            cam.following = 1;
            FlightSpeeds s;
            Matrix4 m;
            matrix_identity(m);
            key_event_tap(c.key);
            update_camera(cam, s, m, 0);
            EXPECT_NEAR(s.*c.speed, hidden ? c.after_one_frame : 0.0f, 1e-6f) << int(c.key);
            EXPECT_EQ(cam.following, hidden ? 0 : 1);
            key_events_reset();
        }
    }
}

}  // namespace
