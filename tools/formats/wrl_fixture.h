// Small, valid worlds built in code for tests, benchmarks and stand-in data:
// a box room seen from inside with a square pillar in it. Every face is a
// quad; neighbours share their edges; the BSP tree is a chain of the room's
// walls (each has everything else on its inner side) followed by a chain of
// the pillar's faces (each has the others behind it).
#pragma once

#include <vector>

#include "engine3d/camera_frame.h"
#include "formats/wrl.h"

struct WrlFixtureOptions {
    float half_size = 400;      // the room spans -half_size..half_size on every axis
    float pillar_half = 60;     // the pillar's half width (0: no pillar); it spans the room's height
    float units_per_repeat = 200;
    int texture_size = 64;      // 8 or more, a power of two
};

// A checker of two colour families: palette entries of texture 0 are reds
// (room), of texture 1 blues (pillar); no entry is black.
WrlFile wrl_fixture_room(const WrlFixtureOptions& options = {});

// Computes every polygon's subtree box from its outline and its children's
// boxes (children must have higher indices than their parents).
void wrl_fixture_boxes(WrlFile& file);

// A camera path circling the pillar at half the room's size, count frames.
std::vector<CameraFrame> wrl_fixture_orbit(const WrlFixtureOptions& options, int count);
