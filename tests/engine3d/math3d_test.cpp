/*
 * Checks the matrix helpers, the vertex projection and the camera frames against results that can
 * be worked out by hand. Points are row vectors: elements 12 to 14 hold the translation, and in a
 * product the left matrix acts first. The helpers change a matrix in place, so tests start from
 * identity and the order of the calls matters. Translate and move negate y on the way in, which is
 * why expected heights have the opposite sign.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "base/program_state.h"
#include "engine3d/camera_frame.h"
#include "engine3d/math3d.h"

namespace {

constexpr float kPi = 3.14159265f;

Matrix4 identity()
{
    Matrix4 m;
    matrix_identity(m);
    return m;
}

void expect_translation(const Matrix4& m, float x, float y, float z)
{
    EXPECT_NEAR(m.m[12], x, 1e-4f);
    EXPECT_NEAR(m.m[13], y, 1e-4f);
    EXPECT_NEAR(m.m[14], z, 1e-4f);
}

TEST(Math3d, TranslateAndMoveSubtractY)
{
    Matrix4 m = identity();
    matrix_translate(m, 0, 5, 0);
    expect_translation(m, 0, -5, 0);

    m = identity();
    matrix_move(m, 1, 2, 3);
    expect_translation(m, 1, -2, 3);

    // Along turned axes: after a quarter turn about y, the frame's x axis is
    // world -z... row0 = (0, 0, 1) and row2 = (-1, 0, 0).
    m = identity();
    matrix_turn_y(m, kPi / 2);
    matrix_move(m, 1, 0, 0);
    expect_translation(m, 0, 0, 1);
}

TEST(Math3d, RotateMovesTranslationTurnDoesNot)
{
    Matrix4 rotated = identity();
    matrix_translate(rotated, 10, 0, 0);
    // Both matrices start with the same translation. Rotating carries it round from x 10 to z 10,
    // while turning changes the axes and leaves it in place.
    Matrix4 turned = rotated;
    matrix_rotate_y(rotated, kPi / 2);
    matrix_turn_y(turned, kPi / 2);
    expect_translation(rotated, 0, 0, 10);
    expect_translation(turned, 10, 0, 0);
}

TEST(Math3d, ConcatAppliesLeftThenRight)
{
    Matrix4 a = identity();
    matrix_translate(a, 1, 0, 0);
    Matrix4 b = identity();
    matrix_rotate_z(b, kPi / 2);
    Matrix4 out;
    // The order shows in the result: with the rotation first, the origin would stay put and end at
    // (1,0,0).
    matrix_concat(out, a, b);
    Vector3 p{0, 0, 0}, q;
    point_transform(p, out, q);
    // Translate to (1,0,0), then rotate about z: (0,1,0).
    EXPECT_NEAR(q.x, 0, 1e-5f);
    EXPECT_NEAR(q.y, 1, 1e-5f);

    // Both must equal a times b, but the changed argument differs: matrix_append writes its first,
    // matrix_prepend its second.
    Matrix4 appended = a;
    matrix_append(appended, b);
    Matrix4 prepended = b;
    matrix_prepend(a, prepended);
    // The list leaves out elements 3, 7, 11 and 15, the fourth column.
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) {
        EXPECT_FLOAT_EQ(appended.m[k], out.m[k]) << k;
        EXPECT_FLOAT_EQ(prepended.m[k], out.m[k]) << k;
    }
}

TEST(Math3d, CopyKeepsTheFourthColumn)
{
    Matrix4 d = identity();
    // A marker that a copy of all sixteen elements would overwrite.
    d.m[15] = 7;
    Matrix4 s = identity();
    matrix_translate(s, 1, 2, 3);
    matrix_copy(d, s);
    EXPECT_EQ(d.m[15], 7);
    expect_translation(d, 1, -2, 3);
}

TEST(Math3d, NearZeroBoundsAreStrict)
{
    struct Case { float x; int expected; } cases[] = {
        {0.001f, 0}, {-0.001f, 0}, {0.000999f, 1}, {-0.000999f, 1}, {0.0f, 1}, {1.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(near_zero(c.x), c.expected) << c.x;
}

TEST(Math3d, PointToLocalInvertsTransformAndChangesItsInput)
{
    Matrix4 m = identity();
    matrix_turn_x(m, 0.7f);
    matrix_turn_z(m, -0.3f);
    matrix_translate(m, 4, 5, 6);
    Vector3 p{1, 2, 3}, world, local;
    point_transform(p, m, world);
    // point_to_local subtracts the translation from its input in place, so it gets a copy and
    // world stays whole for the checks below. A caller that still needs its point must do the
    // same.
    Vector3 input = world;
    point_to_local(local, input, m);
    EXPECT_NEAR(local.x, 1, 1e-4f);
    EXPECT_NEAR(local.y, 2, 1e-4f);
    EXPECT_NEAR(local.z, 3, 1e-4f);
    EXPECT_NEAR(input.x, world.x - m.m[12], 1e-6f);
    EXPECT_NEAR(input.y, world.y - m.m[13], 1e-6f);
}

TEST(Math3d, ProjectRoundsAndSkipsUnflaggedVertices)
{
    screen_params.projection_scale_x = 554.2562f;
    screen_params.projection_scale_y = 554.2562f;
    const Vector3 in[2] = {{100, -50, 200}, {1, 1, 1}};
    const uint8_t flags[2] = {1, 0};
    // The 9s and -7s mark the second vertex, whose flag is 0; they must survive in both outputs.
    Vector3 view[2] = {{}, {9, 9, 9}};
    ScreenPoint screen[2] = {{}, {-7, -7}};
    const Matrix4 m = identity();
    project_vertices(2, flags, in, view, m, screen);
    EXPECT_EQ(screen[0].x, 320 + 277);  // 277.128 rounds down
    // Projection does not flip y again: a y of -50 lands on row 101, above the centre.
    EXPECT_EQ(screen[0].y, 240 - 139);  // -138.564 rounds to -139
    EXPECT_EQ(view[1].x, 9);
    EXPECT_EQ(screen[1].x, -7);
    EXPECT_EQ(round_to_int(2.5), 2);  // ties to even, as the FPU does
    EXPECT_EQ(round_to_int(-1.5), -2);
}

TEST(CameraFrame, LooksAtTheTarget)
{
    // Each frame is eye, target and roll. The third looks back along z with a roll, which cannot
    // move a target lying on the view axis; the fourth looks steeply along y.
    struct Case { CameraFrame frame; } cases[] = {
        {{{0, 0, 0}, {0, 0, 100}, 0}},
        {{{10, 20, 30}, {-40, 5, 80}, 0}},
        {{{5, 5, 5}, {5, 5, -20}, 0.3f}},
        {{{0, 0, 0}, {30, -70, 1}, 0}},
    };
    for (const Case& c : cases) {
        Matrix4 cam;
        camera_matrix_from_frame(cam, c.frame);
        // File y runs opposite to world y in the view: the target, with its y
        // negated like the eye's translation implies, lies on the view's z axis.
        Vector3 t{c.frame.target.x, -c.frame.target.y, c.frame.target.z}, v;
        point_transform(t, cam, v);
        EXPECT_NEAR(v.x, 0, 1e-2f);
        EXPECT_NEAR(v.y, 0, 1e-2f);
        // A camera facing exactly away would also give x and y of 0, so the sign of z decides.
        EXPECT_GT(v.z, 0);
    }
}

TEST(CameraFrame, StraightUpHasNoYawAndEyeOnTargetOnlyRolls)
{
    Matrix4 cam;
    // The target differs from the eye in y alone, so there is no horizontal direction to take a
    // yaw from.
    camera_matrix_from_frame(cam, {{0, 0, 0}, {0, 50, 0}, 0});
    EXPECT_NEAR(cam.m[0], 1, 1e-6f);  // no yaw: the x axis is untouched
    // The absolute value leaves the sense of the turn open.
    EXPECT_NEAR(std::fabs(cam.m[9]), 1, 1e-5f);  // pitched a quarter turn
    camera_matrix_from_frame(cam, {{1, 2, 3}, {1, 2, 3}, kPi / 2});
    EXPECT_NEAR(cam.m[0], 0, 1e-6f);
    EXPECT_NEAR(std::fabs(cam.m[1]), 1, 1e-6f);
}

TEST(CameraFrame, FileLengthIsChecked)
{
    // A 4-byte count, low byte first, then 28 bytes for each frame: one frame makes 32 bytes.
    uint8_t file[4 + 28] = {1, 0, 0, 0};
    uint32_t n = 0;
    EXPECT_TRUE(camera_file_frame_count(file, sizeof file, n));
    EXPECT_EQ(n, 1u);
    EXPECT_FALSE(camera_file_frame_count(file, sizeof file - 1, n));
    EXPECT_FALSE(camera_file_frame_count(file, 3, n));
    // The low byte is still 1, so the count is 0x80000001. Times 28, cut to 32 bits, that gives
    // 28, just the size of the one frame present, so a wrapped product would pass the length
    // check.
    file[3] = 0x80;  // 2^31 frames: the multiply must not wrap
    EXPECT_FALSE(camera_file_frame_count(file, sizeof file, n));
}

}  // namespace
