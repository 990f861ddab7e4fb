#include <gtest/gtest.h>

#include <cmath>

#include "object_fixtures.h"
#include "objects/object_sequence.h"

namespace {

SeqRecord turn_z_record(float angle, float tx = 0, float ty = 0, float tz = 0)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {c, s, 0, -s, c, 0, 0, 0, 1, tx, ty, tz};
}

Matrix4 matrix_of(const SeqRecord& r)
{
    Matrix4 m;
    matrix_identity(m);
    const int e[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int i = 0; i < 12; ++i)
        m.m[e[i]] = r[size_t(i)];
    return m;
}

void expect_matrix_near(const Matrix4& a, const Matrix4& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-4f) << i;
}

struct SequenceFixture : ::testing::Test {
    LoadedScene scene{ObjectVariant::Bump, tkm_write(two_child_scene())};
    std::vector<uint8_t> file;
    Sequence sequence;

    bool open(SequenceLayout layout) { return open_sequence(sequence, file.data(), file.size(), layout, *scene.scene); }
    Matrix4 local(int object) const { return scene.scene->objects[object].local; }
};

TEST_F(SequenceFixture, FullLayoutPremultipliesEachFrameOntoItsEntity)
{
    const std::vector<std::vector<SeqRecord>> frames = {
        {turn_z_record(0.1f, 1, 2, 3), turn_z_record(0.0f, 10, 0, 0)},
        {turn_z_record(0.2f), turn_z_record(0.0f, 0, 20, 0)},
        {turn_z_record(0.3f), turn_z_record(0.0f, 0, 0, 30)},
    };
    file = seq_write_full(2, frames);
    ASSERT_TRUE(open(SequenceLayout::Full));
    EXPECT_EQ(sequence.frame_count, 3u);
    EXPECT_EQ(sequence.per_frame, 2u);
    Matrix4 expected_vase = local(0), expected_light = local(1);
    start_sequence_clock(sequence, 100.0f);

    // 0.09 s: less than one frame at 10 per second, nothing applied.
    accumulate_sequence(sequence, 100.09f);
    apply_due_frames(sequence, *scene.scene);
    EXPECT_EQ(sequence.frame, 0u);
    expect_matrix_near(local(0), expected_vase);

    // A long pause: every due frame at once, in order, and no further than the end.
    accumulate_sequence(sequence, 105.0f);
    apply_due_frames(sequence, *scene.scene);
    EXPECT_EQ(sequence.frame, 3u);
    for (const auto& f : frames) {
        matrix_prepend(matrix_of(f[0]), expected_vase);
        matrix_prepend(matrix_of(f[1]), expected_light);
    }
    expect_matrix_near(local(0), expected_vase);
    expect_matrix_near(local(1), expected_light);
    // The accumulator is no longer reduced once the sequence has ended.
    EXPECT_NEAR(sequence.accumulator, 50.0f - 3.0f, 1e-3f);
    accumulate_sequence(sequence, 106.0f);
    apply_due_frames(sequence, *scene.scene);
    EXPECT_NEAR(sequence.accumulator, 57.0f, 1e-3f);
    expect_matrix_near(local(0), expected_vase);
}

TEST_F(SequenceFixture, CompactLayoutReadsMarkersMatricesAndPositions)
{
    SeqCompactSlot rotated;
    rotated.identity = false;
    rotated.rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    rotated.position = {1, 2, 3};
    SeqCompactSlot still;  // identity marker
    // A first rotation value of exactly 3.0 starts a matrix (an odd one, but read as one).
    SeqCompactSlot three;
    three.identity = false;
    three.rotation = {3, 0, 0, 0, 1, 0, 0, 0, 1};
    file = seq_write_compact(2, {{rotated, still}, {still, three}});
    ASSERT_TRUE(open(SequenceLayout::Compact));
    const Matrix4 vase0 = local(0), light0 = local(1);
    start_sequence_clock(sequence, 0.0f);

    accumulate_sequence(sequence, 1.0f / 29.2f + 1e-4f);
    apply_due_frames(sequence, *scene.scene);
    ASSERT_EQ(sequence.frame, 1u);
    // Slot 0: rotation, then the file position (x, y, z) as (x, -z, y); then
    // the last transform once more onto the first object.
    Matrix4 expected = vase0;
    Matrix4 r;
    matrix_identity(r);
    r.m[0] = 0, r.m[1] = 1, r.m[4] = -1, r.m[5] = 0;
    matrix_prepend(r, expected);
    expected.m[12] = 1, expected.m[13] = -3, expected.m[14] = 2;
    // The last transform built was slot 1's identity: object 0 stays.
    expect_matrix_near(local(0), expected);
    expect_matrix_near(local(1), light0);
    EXPECT_EQ(sequence.read_position, 8u + 36 + 12 + 4);

    accumulate_sequence(sequence, 2.0f / 29.2f + 2e-4f);
    apply_due_frames(sequence, *scene.scene);
    ASSERT_EQ(sequence.frame, 2u);
    EXPECT_EQ(sequence.read_position, file.size());
    // Slot 1 read nine values starting with 3.0; that transform is then
    // applied to object 0 as well.
    EXPECT_FLOAT_EQ(local(1).m[0], 3.0f * light0.m[0]);
    EXPECT_FLOAT_EQ(local(0).m[1], 3.0f * expected.m[1]);
}

TEST_F(SequenceFixture, CompactLayoutAppliesItsScratchToTheFirstObjectEveryCall)
{
    SeqCompactSlot rotated;
    rotated.identity = false;
    rotated.rotation = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    file = seq_write_compact(1, {{rotated}});
    ASSERT_TRUE(open(SequenceLayout::Compact));
    start_sequence_clock(sequence, 0.0f);
    accumulate_sequence(sequence, 0.05f);
    apply_due_frames(sequence, *scene.scene);
    ASSERT_EQ(sequence.frame, 1u);
    // Applied by the frame and again by the final step: a half turn.
    EXPECT_NEAR(local(0).m[0], -1.0f, 1e-6f);
    // No frame due: the scratch is the identity and nothing moves.
    accumulate_sequence(sequence, 0.051f);
    apply_due_frames(sequence, *scene.scene);
    EXPECT_NEAR(local(0).m[0], -1.0f, 1e-6f);
}

TEST_F(SequenceFixture, FilesThatDoNotFitTheirSceneAreRefused)
{
    const SeqRecord r = turn_z_record(0.1f);
    // Short full layout.
    file = seq_write_full(2, {{r, r}, {r, r}});
    file.pop_back();
    EXPECT_FALSE(open(SequenceLayout::Full));
    // More animated entities than the scene has (entities 1..3 of 3).
    file = seq_write_full(3, {{r, r, r}});
    EXPECT_FALSE(open(SequenceLayout::Full));
    // Header cut short.
    file = {1, 0, 0, 0, 1, 0};
    EXPECT_FALSE(open(SequenceLayout::Full));
    // A compact stream that ends inside a slot, and one that ends before slot 0's position.
    SeqCompactSlot rotated;
    rotated.identity = false;
    file = seq_write_compact(1, {{rotated}, {rotated}});
    for (size_t cut : {size_t(1), size_t(12), size_t(40)}) {
        std::vector<uint8_t> shortened(file.begin(), file.end() - long(cut));
        EXPECT_FALSE(open_sequence(sequence, shortened.data(), shortened.size(), SequenceLayout::Compact, *scene.scene))
            << cut;
    }
    EXPECT_TRUE(open(SequenceLayout::Compact));
}

TEST(SequenceEntities, AnimatedEntitiesMustPlaceAnObject)
{
    TkmScene s = two_child_scene();
    s.entities[0].children = {1};
    s.entities[2].object = -1;  // not a child of anyone, so the file is fine
    LoadedScene l(ObjectVariant::Bump, tkm_write(s));
    ASSERT_EQ(l.result.status, OBJECT_OK);
    const std::vector<uint8_t> file = seq_write_full(2, {{turn_z_record(0), turn_z_record(0)}});
    Sequence sequence;
    EXPECT_FALSE(open_sequence(sequence, file.data(), file.size(), SequenceLayout::Full, *l.scene));
}

TEST(ObjectCamera, FollowsItsPathUntilTold)
{
    const std::vector<CamFrameRecord> path = {
        {{0, 0, -100}, {0, 0, 0}, 0},
        {{50, 0, -100}, {0, 0, 0}, 0},
        {{0, 10, 0}, {0, 20, 0}, 0.0f},  // straight up: no yaw
    };
    std::vector<uint8_t> file = object_cam_write(path);
    ObjectCamera camera;
    bool no_memory = true;
    ASSERT_TRUE(open_object_camera(camera, file.data(), file.size(), no_memory));
    EXPECT_FALSE(no_memory);
    EXPECT_TRUE(camera.follow);
    ASSERT_EQ(camera.frame_count, 3u);

    LoadedScene l(ObjectVariant::Bump, tkm_write(two_child_scene()));
    ObjectScene& scene = *l.scene;
    set_object_camera(camera, 0, scene);
    EXPECT_FLOAT_EQ(scene.camera.m[14], 100.0f);
    EXPECT_FLOAT_EQ(scene.camera.m[0], 1.0f);
    set_object_camera(camera, 1, scene);
    const Matrix4 second = scene.camera;
    EXPECT_LT(second.m[0], 0.999f);  // turned towards the target
    // Past the end, or no longer following: the matrix stays.
    set_object_camera(camera, 3, scene);
    expect_matrix_near(scene.camera, second);
    camera.follow = false;
    set_object_camera(camera, 0, scene);
    expect_matrix_near(scene.camera, second);
    camera.follow = true;
    set_object_camera(camera, 2, scene);
    EXPECT_FLOAT_EQ(scene.camera.m[0], 1.0f);  // no yaw for a target straight above
    free_object_camera(camera);

    file.pop_back();
    EXPECT_FALSE(open_object_camera(camera, file.data(), file.size(), no_memory));
    EXPECT_FALSE(no_memory);
}

TEST(ObjectCamera, AdvanceSequenceSetsTheCameraToTheFrameCounter)
{
    LoadedScene l(ObjectVariant::Bump, tkm_write(two_child_scene()));
    const std::vector<uint8_t> seq = seq_write_full(1, {{turn_z_record(0)}, {turn_z_record(0)}});
    Sequence sequence;
    ASSERT_TRUE(open_sequence(sequence, seq.data(), seq.size(), SequenceLayout::Full, *l.scene));
    const std::vector<uint8_t> cam =
        object_cam_write({{{0, 0, -10}, {0, 0, 0}, 0}, {{0, 0, -20}, {0, 0, 0}, 0}, {{0, 0, -30}, {0, 0, 0}, 0}});
    ObjectCamera camera;
    bool no_memory;
    ASSERT_TRUE(open_object_camera(camera, cam.data(), cam.size(), no_memory));
    start_sequence_clock(sequence, 0.0f);
    advance_sequence(sequence, *l.scene, camera, 0.05f);
    EXPECT_EQ(sequence.frame, 0u);
    EXPECT_FLOAT_EQ(l.scene->camera.m[14], 10.0f);  // nothing due: still frame 0
    advance_sequence(sequence, *l.scene, camera, 0.15f);
    EXPECT_FLOAT_EQ(l.scene->camera.m[14], 20.0f);
    advance_sequence(sequence, *l.scene, camera, 9.0f);
    EXPECT_FLOAT_EQ(l.scene->camera.m[14], 30.0f);  // two frames applied: camera frame 2
    free_object_camera(camera);
}

}  // namespace
