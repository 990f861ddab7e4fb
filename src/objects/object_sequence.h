// Animation sequences (.seq) and the object camera (.cam).
//
// A .seq file: u32 frame_count, u32 per_frame (animated entities 1..per_frame),
// then per frame and slot one transform that is pre-multiplied onto the
// entity's local frame.
//   Full layout: 12 x f32 per slot (axis rows 0-2, translation).
//   Compact layout: a stream of f32. Per slot r0; r0 > 3.0 stands for the
//   identity, otherwise r0 and 8 more values are the 3x3 rotation rows. Slot 0
//   then carries 3 f32, the absolute position of entity 1. No translation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/camera_frame.h"
#include "engine3d/math3d.h"
#include "objects/object_scene.h"

enum class SequenceLayout { Full, Compact };

inline constexpr float kFullSequenceRate = 10.0f;     // frames per second
inline constexpr float kCompactSequenceRate = 29.2f;
inline constexpr size_t kFullSequenceRecordBytes = 48;

struct Sequence {
    const uint8_t* image = nullptr;  // owned by the part (kept until it ends)
    size_t size = 0;
    SequenceLayout layout = SequenceLayout::Full;
    uint32_t frame_count = 0;
    uint32_t per_frame = 0;
    size_t read_position = 8;  // compact layout
    uint32_t frame = 0;        // frames applied so far
    float accumulator = 0.0f;  // fractional frames due
    float previous = 0.0f;     // clock reading of the last call
    Matrix4 scratch = {};      // the transform being applied
};

// Reads the header and checks the whole file against the scene it animates:
// every frame present, every animated entity existing and placing an object.
// False on any fault; the sequence is then unusable.
bool open_sequence(Sequence& sequence, const uint8_t* image, size_t size, SequenceLayout layout,
                   const ObjectScene& scene);

// Start of the part: nothing due yet, the clock read now.
void start_sequence_clock(Sequence& sequence, float now);

// Step 1: the scratch transform reset, and the frames due since the last call
// added to the accumulator.
void accumulate_sequence(Sequence& sequence, float now);

// Steps 2 and 3: applies every whole frame due (up to the end of the
// sequence), then, compact layout only, the scratch matrix once more to the
// scene's first object.
void apply_due_frames(Sequence& sequence, ObjectScene& scene);

struct ObjectCamera {
    CameraFrame* frames = nullptr;  // owned (std::free)
    uint32_t frame_count = 0;
    bool follow = false;            // cleared by the vase part's hidden-mode keys
};

// Decodes a .cam image into a new table of frames and sets the follow flag.
// False when the file is short or the table cannot be allocated
// (out_of_memory tells which).
bool open_object_camera(ObjectCamera& camera, const uint8_t* image, size_t size, bool& out_of_memory);
void free_object_camera(ObjectCamera& camera);

// Rebuilds the scene's camera matrix from frame when following and the frame
// exists; otherwise leaves it as it is.
void set_object_camera(const ObjectCamera& camera, uint32_t frame, ObjectScene& scene);

// One call per displayed frame: accumulate, apply, set the camera.
void advance_sequence(Sequence& sequence, ObjectScene& scene, const ObjectCamera& camera, float now);
