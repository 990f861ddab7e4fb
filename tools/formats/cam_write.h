// The .cam camera path writer: u32 frame count, then per frame the eye
// (x, y, z), the target (x, y, z) and the roll in radians, all little-endian
// floats (28 bytes a frame). The program decodes it with camera_frame.h.
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/camera_frame.h"

std::vector<uint8_t> cam_write(const std::vector<CameraFrame>& frames);
