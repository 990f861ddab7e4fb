// The world engine's top level: opening and closing a world with its camera
// and surface cache, and drawing a frame of it (BSP walk back to front, box
// culling against the view, edge clipping with a per-frame edge cache, and
// the perspective filler).
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"
#include "engine3d/world.h"

struct FrustumPlane {
    // Box corner indices: bytes 0-2 pick the corner nearest along the normal,
    // bytes 3-5 the farthest (indices into min x, y, z, max x, y, z).
    uint8_t corners[6];
    Vector3 normal;
};

struct View {
    float field_of_view;
    float x_scale, y_scale;
    float center_x, center_y;
    // left, right, top, bottom, in view space, through the eye
    FrustumPlane base[4];
    Matrix4 camera;  // world to view
};

struct WorldPlane {
    Vector3 normal;
    float distance;
    uint8_t corners[6];
};

// The far side of a plane is skipped when the eye is this far from it.
inline constexpr float kFarSkip = 5000.0f;

extern View world_view;

// Opens the world, its camera path and a surface cache of cache_size bytes;
// every failure is fatal.
void open_world(const char* world_name, const char* camera_name, uint32_t cache_size);
void init_world();
// Clears the current frame buffer, moves the camera and draws the world.
void draw_world_frame(uint32_t camera_frame);
// Draws current_world as view's camera sees it into the frame buffer.
// reuse_edges false clips every edge of every polygon afresh (the plain
// path the edge cache is checked against).
void render_world(View& view, bool reuse_edges = true);
void shut_down_world();
void reset_world_timers();

// Screen polygons dropped this frame because their outline passed the
// screen polygon's entries (the world compiler keeps this at zero).
int dropped_polygons();
