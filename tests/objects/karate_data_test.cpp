// The karate part's files as the generators make them, played through the
// program's own loader and sequence player: the figure stands on the dojo's
// floor in every frame of the path, the camera stays inside the room and
// keeps the figure in view, and the sequence keeps the player's extra product
// on object 0 harmless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/byte_reader.h"
#include "engine3d/camera_frame.h"
#include "karate/karate.h"
#include "object_fixtures.h"
#include "objects/object_render.h"
#include "objects/object_sequence.h"
#include "worlds/camera_path.h"
#include "worlds/surface_estimate.h"

namespace {

Vector3 to_world(const Vector3& v, const Matrix4& m)
{
    return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8] + m.m[12], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9] + m.m[13],
            v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10] + m.m[14]};
}

bool inside_xz(const std::vector<Vec3d>& outline, double x, double z)
{
    // Convex outline, either turn: the point is on the same side of every edge.
    int sign = 0;
    for (size_t i = 0; i < outline.size(); ++i) {
        const Vec3d& a = outline[i];
        const Vec3d& b = outline[(i + 1) % outline.size()];
        const double c = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
        if (std::fabs(c) < 1e-9)
            continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}

struct KarateData : ::testing::Test {
    static void SetUpTestSuite()
    {
        tkm = new std::vector<uint8_t>(make_karate_tkm());
        seq = new std::vector<uint8_t>(make_karate_seq());
        frames = new std::vector<CameraFrame>(karate_camera_frames());
        materials = new FakeMaterials;
        materials->files["gi.gou"] = make_gi_gou();
        materials->files["skin.gou"] = make_skin_gou();
        materials->files["belt.gou"] = make_belt_gou();
        materials->files["hair.gou"] = make_hair_gou();
    }
    static void TearDownTestSuite()
    {
        delete tkm;
        delete seq;
        delete frames;
        delete materials;
    }
    static std::vector<uint8_t>* tkm;
    static std::vector<uint8_t>* seq;
    static std::vector<CameraFrame>* frames;
    static FakeMaterials* materials;
};
std::vector<uint8_t>* KarateData::tkm;
std::vector<uint8_t>* KarateData::seq;
std::vector<CameraFrame>* KarateData::frames;
FakeMaterials* KarateData::materials;

TEST_F(KarateData, TheFigureLoadsAsAHierarchyOfBodyParts)
{
    LoadedScene loaded(ObjectVariant::Lit, *tkm, materials->source());
    ASSERT_EQ(loaded.result.status, OBJECT_OK);
    const ObjectScene& s = *loaded.scene;
    EXPECT_EQ(s.object_count, kKarateEntities - 1);
    EXPECT_EQ(s.material_count, 4);
    ASSERT_EQ(s.entity_count, uint32_t(kKarateEntities));
    // Entity 1, the pelvis, places object 0 and is the root's only child.
    ASSERT_EQ(s.entities[0].child_count, 1u);
    EXPECT_EQ(s.entities[0].children[0], &s.entities[kPelvis]);
    EXPECT_EQ(s.entities[kPelvis].object, 0);
    for (uint16_t i = 0; i < s.object_count; ++i) {
        const Object3D& o = s.objects[i];
        EXPECT_GE(o.mapping_count, o.vertex_count) << i;
        for (uint32_t f = 0; f < o.face_count; ++f)
            EXPECT_TRUE(o.materials[f] >= 1 && o.materials[f] <= 4) << i << " " << f;
    }
}

TEST_F(KarateData, EveryMaterialShadesEachColourDownItsOwnRamp)
{
    for (const auto& [name, gou] : materials->files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(gou.size(), kShadedTextureBytes);
        const uint8_t* shade = gou.data() + kShadedTextureShadeOffset;
        const uint8_t* palette = gou.data() + kShadedTexturePaletteOffset;
        const auto brightness = [&](int c) { return palette[4 * c + 1] + palette[4 * c + 2] + palette[4 * c + 3]; };
        for (int texel = 0; texel < 65536; texel += 997) {
            const int c = gou[size_t(texel)];
            int previous = -1;
            for (int i = 0; i < 256; i += 5) {
                const int shaded = shade[i * 256 + c];
                EXPECT_EQ(shaded / 32, c / 32) << "stays on the colour's ramp";
                EXPECT_GE(brightness(shaded), previous);
                previous = brightness(shaded);
            }
            EXPECT_EQ(shade[255 * 256 + c], c) << "full light is the texel's own colour";
        }
    }
}

// The compact stream: every frame's last slot (the belt knot) is the identity
// marker, so that the transform the player applies once more to object 0 is
// the identity; and the holds between techniques cost 4 bytes a joint.
TEST_F(KarateData, TheLastSlotIsAlwaysTheIdentityAndHoldsAreCheap)
{
    const uint8_t* p = seq->data();
    const size_t size = seq->size();
    const uint32_t count = read_u32le(p), slots = read_u32le(p + 4);
    ASSERT_EQ(slots, uint32_t(kAnimatedSlots));
    ASSERT_GE(count, uint32_t(kKarateFrames));
    size_t at = 8, identities = 0;
    for (uint32_t f = 0; f < count; ++f)
        for (uint32_t s = 0; s < slots; ++s) {
            ASSERT_LE(at + 4, size);
            const bool identity = read_f32le(p + at) > 3.0f;
            at += identity ? 4 : 36;
            identities += identity;
            if (s == 0)
                at += 12;
            if (s + 1 == slots) {
                ASSERT_TRUE(identity) << "frame " << f;
            }
        }
    EXPECT_EQ(at, size);
    EXPECT_GT(double(identities) / (count * slots), 0.4);
}

// Plays the whole sequence through the player, one frame per call, and
// checks each frame against the path and the room.
TEST_F(KarateData, TheFeetStandOnTheFloorAndTheCameraStaysInTheRoom)
{
    LoadedScene loaded(ObjectVariant::Lit, *tkm, materials->source());
    ASSERT_EQ(loaded.result.status, OBJECT_OK);
    ObjectScene& scene = *loaded.scene;
    Sequence sequence;
    ASSERT_TRUE(open_sequence(sequence, seq->data(), seq->size(), SequenceLayout::Compact, scene));
    ASSERT_GE(frames->size(), size_t(sequence.frame_count));

    const CompiledWorld& world = tatami_world();
    std::vector<std::vector<Vec3d>> floor;
    for (size_t n = 0; n < world.polygons.size(); ++n) {
        std::vector<Vec3d> outline = compiled_outline(world, n);
        bool flat = true;
        for (const Vec3d& v : outline)
            flat = flat && std::fabs(v.y) < 1e-3;
        if (flat)
            floor.push_back(std::move(outline));
    }
    ASSERT_FALSE(floor.empty());

    Matrix4 identity;
    matrix_identity(identity);
    int airborne = 0;
    for (uint32_t f = 0; f <= sequence.frame_count; ++f) {
        if (f > 0) {
            sequence.accumulator = 1.0f;
            apply_due_frames(sequence, scene);
            ASSERT_EQ(sequence.frame, f);
        }
        compose_entity(scene, *scene.entities[0].children[0], identity, true);
        // The lowest point of the figure is a foot's, on or just above the floor.
        double lowest = -1e9, lowest_x = 0, lowest_z = 0;
        for (int e : {kFootL, kFootR}) {
            const Object3D& o = entity_object(scene, scene.entities[e]);
            for (uint32_t v = 0; v < o.vertex_count; ++v) {
                const Vector3 w = to_world(o.vertices[v], o.world);
                if (w.y > lowest) {
                    lowest = w.y;
                    lowest_x = w.x;
                    lowest_z = w.z;
                }
            }
        }
        for (uint16_t i = 0; i < scene.object_count; ++i)
            for (uint32_t v = 0; v < scene.objects[i].vertex_count; ++v)
                ASSERT_LE(to_world(scene.objects[i].vertices[v], scene.objects[i].world).y, std::max(lowest, 0.8) + 1e-3)
                    << "frame " << f << " object " << i << " is below the feet";
        const bool jumping = kata_airborne(f / kKarateRate);
        airborne += jumping;
        ASSERT_LE(lowest, 0.8) << "frame " << f << ": a foot sinks into the floor";
        if (!jumping) {
            ASSERT_GE(lowest, -1.5) << "frame " << f << ": both feet off the floor";
        }
        const bool on_a_mat = std::any_of(floor.begin(), floor.end(), [&](const std::vector<Vec3d>& o) {
            return inside_xz(o, lowest_x, lowest_z);
        });
        ASSERT_TRUE(on_a_mat) << "frame " << f << " at " << lowest_x << ", " << lowest_z;

        // The camera: inside the room, clear of every polygon, and the chest on screen.
        const CameraFrame& c = (*frames)[f];
        const Vec3d eye = world_from_file(c.eye);
        ASSERT_LT(std::fabs(eye.x), kDojoHalfX) << f;
        ASSERT_LT(std::fabs(eye.z), kDojoHalfZ) << f;
        ASSERT_LT(eye.y, 0.0) << f;
        ASSERT_GT(eye.y, -kDojoHeight + 25) << f;
        ASSERT_GT(distance_to_world(world, eye), 20.0) << f;
        Matrix4 view;
        camera_matrix_from_frame(view, c);
        const Object3D& torso = entity_object(scene, scene.entities[kTorso]);
        const Vector3 chest = to_world({0, -30, 0}, torso.world);
        const Vector3 in_view = to_world(chest, view);
        ASSERT_GT(in_view.z, 200.0) << "frame " << f << ": the camera is too close";
        const double sx = 320 + in_view.x * 554.2562 / in_view.z, sy = 240 + in_view.y * 554.2562 / in_view.z;
        ASSERT_TRUE(sx > 60 && sx < 580 && sy > 40 && sy < 440) << "frame " << f << " at " << sx << ", " << sy;
    }
    EXPECT_GT(airborne, 5) << "the kata has a jump";
    EXPECT_LT(airborne, 60);
}

// Everything the room asks of the surface cache in one frame fits the part's
// small cache, so that no frame rebuilds what it has just evicted.
TEST_F(KarateData, EveryFrameOfTheRoomFitsTheSurfaceCache)
{
    for (size_t f = 0; f < frames->size(); f += 7) {
        const SurfaceDemand d = surface_demand(tatami_world(), (*frames)[f]);
        ASSERT_LE(d.bytes, uint64_t(kTatamiSurfaceCache)) << "frame " << f;
    }
}

}  // namespace
