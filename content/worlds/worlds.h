// The show's two flight worlds and their camera paths, from scene to file.
#pragma once

#include <cstdint>
#include <vector>

#include "worlds/camera_path.h"
#include "worlds/world_compiler.h"

// Camera paths run a little longer than their parts (32.0 s and 60.0 s).
inline constexpr double kStartPathSeconds = 33.5;
inline constexpr double kCuevaPathSeconds = 62.0;
// Surface cache sizes the program gives each world.
inline constexpr uint32_t kStartSurfaceCache = 629760;
inline constexpr uint32_t kCuevaSurfaceCache = 1382400;

const Scene& start_world_scene();
std::vector<CameraKey> start_camera_keys();
const Scene& cueva_world_scene();
std::vector<CameraKey> cueva_camera_keys();

// Compiled once; a scene that breaks a limit throws std::runtime_error.
const CompiledWorld& start_world();
const CompiledWorld& cueva_world();
std::vector<CameraFrame> start_camera_frames();
std::vector<CameraFrame> cueva_camera_frames();

std::vector<uint8_t> make_start_wrl();
std::vector<uint8_t> make_start_cam();
std::vector<uint8_t> make_cueva_wrl();
std::vector<uint8_t> make_cueva_cam();
