// Camera path frames (.cam files) and the rule that turns one frame into a
// view matrix. The world camera and the object camera share both.
//
// A .cam file: u32 frame count N, then N frames of 28 bytes: eye x, y, z,
// target x, y, z, roll (radians), all little-endian floats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/math3d.h"

struct CameraFrame {
    Vector3 eye;
    Vector3 target;
    float roll;
};

inline constexpr size_t kCameraFrameBytes = 28;

// The frame count of a .cam image, checked against its length: false when the
// file is shorter than 4 bytes or than the frames it announces.
bool camera_file_frame_count(const uint8_t* file, size_t size, uint32_t& count);
// Decodes count frames (already checked with camera_file_frame_count).
void camera_file_read_frames(const uint8_t* file, uint32_t count, CameraFrame* frames);

// Rebuilds camera (world to view) from one frame: identity with translation
// (-eye.x, +eye.y, -eye.z), a yaw and a pitch that point the view's z axis at
// the target, then the roll.
void camera_matrix_from_frame(Matrix4& camera, const CameraFrame& frame);
