// The karate part's data: the figure (a karateka in a white gi and a black
// belt), its four shaded materials, the kata it performs, the camera that
// circles it and the dojo it stands in.
//
// Coordinates are the world's: x to the right, y DOWNWARDS, z forwards; the
// dojo's floor is y = 0 and the figure stands on it near the origin.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine3d/camera_frame.h"
#include "formats/object_write.h"
#include "worlds/world_compiler.h"

// The fight lasts about 60 s at 29.2 frames per second; the sequence and the
// path run a little longer.
inline constexpr double kKarateRate = 29.2;
inline constexpr double kKarateSeconds = 63.0;
inline constexpr int kKarateFrames = int(kKarateSeconds * kKarateRate);
inline constexpr uint32_t kTatamiSurfaceCache = 133120;

// The dojo's inside, for the camera and its tests: x and z half extents and
// the height of the ceiling.
inline constexpr double kDojoHalfX = 540, kDojoHalfZ = 450, kDojoHeight = 300;

// Entities of the figure: 0 the root, 1 the pelvis (slot 0), then the body
// parts; kBeltKnot is the last animated slot and never turns (see kata.cpp).
enum KarateEntity : int {
    kRoot, kPelvis, kTorso, kHead,
    kUpperArmL, kForearmL, kHandL, kUpperArmR, kForearmR, kHandR,
    kThighL, kShinL, kFootL, kThighR, kShinR, kFootR,
    kBeltKnot,
    kKarateEntities,
};
inline constexpr int kAnimatedSlots = kKarateEntities - 1;

// Materials, 1-based in the object file.
enum KarateMaterial : uint8_t { kCloth = 1, kSkin = 2, kBelt = 3, kHair = 4 };

TkmScene karate_scene();
std::vector<uint8_t> make_karate_tkm();
// A shaded texture (.gou) for each material: "gi.gou", "skin.gou", "belt.gou",
// "hair.gou".
std::vector<uint8_t> make_gi_gou();
std::vector<uint8_t> make_skin_gou();
std::vector<uint8_t> make_belt_gou();
std::vector<uint8_t> make_hair_gou();

// The pose of every entity at path frame f (local frames, row-vector
// convention, translation in elements 12-14), as the kata's keys give it.
struct KataPose {
    std::array<std::array<double, 12>, kKarateEntities> local;  // rotation rows, then translation
};
KataPose kata_pose(double seconds);
// Where the figure's chest is at a time (world coordinates), for the camera.
Vec3d kata_chest(double seconds);
// True while the figure is in the air.
bool kata_airborne(double seconds);
std::vector<uint8_t> make_karate_seq();

std::vector<CameraFrame> karate_camera_frames();
std::vector<uint8_t> make_karate_cam();

const Scene& tatami_world_scene();
const CompiledWorld& tatami_world();
std::vector<uint8_t> make_tatami_wrl();
