// Sequence playback on a fixed frame rate, and the object camera path.
#include "objects/object_sequence.h"

#include <cstdlib>

#include "data/byte_reader.h"

namespace {

// The compact layout's marker: a first rotation value above this stands for
// the identity (exactly 3.0 still starts a matrix).
constexpr float kIdentityMarker = 3.0f;

// Bytes a compact slot takes, starting at p (checked against end).
bool compact_slot_size(const uint8_t* p, const uint8_t* end, bool first_slot, size_t& bytes)
{
    // The first value decides the slot's size, so its four bytes must be there before it is read.
    if (end - p < 4)
        return false;
    // Slot 0 takes 4 + 12 = 16 bytes with the marker or 36 + 12 = 48 with a matrix; later slots
    // take 4 or 36.
    bytes = read_f32le(p) > kIdentityMarker ? 4 : 36;
    if (first_slot)
        bytes += 12;
    return size_t(end - p) >= bytes;
}

// Slot 0 drives entity 1; entity 0 is never animated.
const Entity& animated_entity(const ObjectScene& scene, uint32_t slot)
{
    return scene.entities[slot + 1];
}

// Fills only the 3x3 part and leaves elements 3, 7, 11 and the translation alone, so callers set
// the identity first.
void read_rows(Matrix4& m, const uint8_t* p)
{
    static const int kRotation[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        m.m[kRotation[i]] = read_f32le(p + 4 * i);
}

}  // namespace

// The fields are filled in only after every check has passed; a refused file leaves a default
// sequence with no frames to play.
bool open_sequence(Sequence& sequence, const uint8_t* image, size_t size, SequenceLayout layout,
                   const ObjectScene& scene)
{
    sequence = Sequence{};
    if (!image || size < 8)
        return false;
    const uint32_t frame_count = read_u32le(image);
    const uint32_t per_frame = read_u32le(image + 4);
    // Slots map to entity slot + 1, so with 5 entities per_frame may be at most 4.
    if (per_frame >= scene.entity_count)
        return false;
    for (uint32_t slot = 0; slot < per_frame; ++slot)
        if (animated_entity(scene, slot).object < 0)
            return false;
    if (layout == SequenceLayout::Full) {
        // Size is at least 8 here, so the subtraction cannot wrap. Ten frames of two slots need
        // 960 bytes after the header.
        if (uint64_t(frame_count) * per_frame * kFullSequenceRecordBytes > size - 8)
            return false;
    } else {
        // Walk the whole stream once, so that playback never reads past it.
        const uint8_t* p = image + 8;
        const uint8_t* end = image + size;
        // With no slots there is nothing to walk, and the test spares up to 2^32 empty rounds.
        for (uint32_t f = 0; f < frame_count && per_frame > 0; ++f) {
            for (uint32_t slot = 0; slot < per_frame; ++slot) {
                size_t bytes;
                if (!compact_slot_size(p, end, slot == 0, bytes))
                    return false;
                p += bytes;
            }
        }
    }
    sequence.image = image;
    sequence.size = size;
    sequence.layout = layout;
    sequence.frame_count = frame_count;
    sequence.per_frame = per_frame;
    sequence.read_position = 8;
    matrix_identity(sequence.scratch);
    return true;
}

// Resets only the timing; the frame counter and read position stay where they are.
void start_sequence_clock(Sequence& sequence, float now)
{
    sequence.accumulator = 0.0f;
    sequence.previous = now;
}

// The fraction carries over between calls: 0.25 s at 10 frames per second adds 2.5, of which two
// frames are applied and 0.5 stays.
void accumulate_sequence(Sequence& sequence, float now)
{
    matrix_identity(sequence.scratch);
    const float rate = sequence.layout == SequenceLayout::Full ? kFullSequenceRate : kCompactSequenceRate;
    sequence.accumulator += (now - sequence.previous) * rate;
    sequence.previous = now;
}

// Each transform is multiplied into the local frame left by the one before, so frames must be
// applied once each and in order; a late call catches up by looping. After the last frame the loop
// no longer runs, however far the accumulator grows.
void apply_due_frames(Sequence& sequence, ObjectScene& scene)
{
    Matrix4& t = sequence.scratch;
    while (sequence.accumulator >= 1.0f && sequence.frame < sequence.frame_count) {
        for (uint32_t slot = 0; slot < sequence.per_frame; ++slot) {
            Object3D& o = entity_object(scene, animated_entity(scene, slot));
            if (sequence.layout == SequenceLayout::Full) {
                // With three slots per frame, frame 2 slot 1 is record 7, at byte 8 + 48 x 7 =
                // 344.
                const uint8_t* p = sequence.image + 8 +
                                   kFullSequenceRecordBytes * (size_t(sequence.frame) * sequence.per_frame + slot);
                matrix_identity(t);
                read_rows(t, p);
                t.m[12] = read_f32le(p + 36);
                t.m[13] = read_f32le(p + 40);
                t.m[14] = read_f32le(p + 44);
                matrix_prepend(t, o.local);
            } else {
                // Slots vary in size, so a compact frame can only be found by reading on from the
                // previous one.
                const uint8_t* p = sequence.image + sequence.read_position;
                matrix_identity(t);
                if (read_f32le(p) > kIdentityMarker) {
                    sequence.read_position += 4;
                } else {
                    read_rows(t, p);
                    sequence.read_position += 36;
                }
                matrix_prepend(t, o.local);
                // Must follow the prepend, since it overwrites the translation that the prepend
                // leaves.
                if (slot == 0) {
                    // File (x, y, z) is the absolute position (x, -z, y).
                    const uint8_t* q = sequence.image + sequence.read_position;
                    o.local.m[12] = read_f32le(q);
                    o.local.m[13] = -read_f32le(q + 8);
                    o.local.m[14] = read_f32le(q + 4);
                    sequence.read_position += 12;
                }
            }
        }
        ++sequence.frame;
        sequence.accumulator -= 1.0f;
    }
    // Kept on purpose: the compact layout applies its last transform (or the
    // identity) once more to the first object, every displayed frame.
    if (sequence.layout == SequenceLayout::Compact && scene.object_count > 0)
        matrix_prepend(t, scene.objects[0].local);
}

bool open_object_camera(ObjectCamera& camera, const uint8_t* image, size_t size, bool& out_of_memory)
{
    out_of_memory = false;
    uint32_t count = 0;
    if (!camera_file_frame_count(image, size, count))
        return false;
    // An empty file still asks for one byte, so that null can only mean a failed allocation.
    CameraFrame* frames = static_cast<CameraFrame*>(std::malloc(count ? size_t(count) * sizeof(CameraFrame) : 1));
    if (!frames) {
        out_of_memory = true;
        return false;
    }
    camera_file_read_frames(image, count, frames);
    // The old table goes only once the new one is filled, so a failed load leaves the camera as it
    // was.
    std::free(camera.frames);
    camera.frames = frames;
    camera.frame_count = count;
    camera.follow = true;
    return true;
}

void free_object_camera(ObjectCamera& camera)
{
    // Resetting the struct afterwards clears the pointer, so a second call is harmless.
    std::free(camera.frames);
    camera = ObjectCamera{};
}

void set_object_camera(const ObjectCamera& camera, uint32_t frame, ObjectScene& scene)
{
    if (camera.follow && frame < camera.frame_count)
        camera_matrix_from_frame(scene.camera, camera.frames[frame]);
}

// Accumulating comes first because it resets the scratch matrix that the compact layout applies
// again even when no frame is due. The camera comes last, so that it uses the updated frame count
// as its index: after three applied frames it takes camera frame 3.
void advance_sequence(Sequence& sequence, ObjectScene& scene, const ObjectCamera& camera, float now)
{
    accumulate_sequence(sequence, now);
    apply_due_frames(sequence, scene);
    set_object_camera(camera, sequence.frame, scene);
}
