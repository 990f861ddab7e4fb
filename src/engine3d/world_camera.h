// The world camera: a path of frames from a .cam file, or, in hidden mode 1,
// a camera flown with the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/camera_frame.h"
#include "engine3d/math3d.h"

struct WorldCamera {
    std::vector<CameraFrame> frames;
    // 1 while the path drives the camera; the first flight key clears it.
    int following = 0;
};

// Flight speeds: zero when the program starts, never reset afterwards.
struct FlightSpeeds {
    float forward = 0;
    float pitch = 0;
    float yaw = 0;
    float roll = 0;
};

extern WorldCamera world_camera;
extern FlightSpeeds flight_speeds;

// Decodes a .cam image into camera: false when it is short.
bool parse_camera(const uint8_t* data, size_t size, WorldCamera& camera);
// Reads name from the archive into world_camera: 0 on success, 1 on failure.
int load_camera(const char* name);
// The flight step (keys in hidden mode 1, damping, clamping, motion) and then
// the path frame index, when the path is followed and index is inside it.
void update_camera(WorldCamera& camera, FlightSpeeds& speeds, Matrix4& matrix, uint32_t index);
void free_camera(WorldCamera& camera);
