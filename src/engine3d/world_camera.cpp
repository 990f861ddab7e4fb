/*
 * Loads a camera path and, on each update, moves a view matrix by the flight speeds before
 * applying the path frame. The following flag joins the two: a successful parse sets it, while a
 * flight key or free_camera clears it, and only another load turns the path back on.
 */
#include "engine3d/world_camera.h"

#include <cstdlib>
#include <new>

#include "driver/frame_contract.h"

WorldCamera world_camera;
FlightSpeeds flight_speeds;

bool parse_camera(const uint8_t* data, size_t size, WorldCamera& camera)
{
    // Cleared first, so a failure below leaves the path off even though frames may still hold the
    // previous one.
    camera.following = 0;
    uint32_t count = 0;
    if (!camera_file_frame_count(data, size, count))
        return false;
    log_message(2, "camera_frames: %d", int(count));
    try {
        camera.frames.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    camera_file_read_frames(data, count, camera.frames.data());
    camera.following = 1;
    return true;
}

int load_camera(const char* name)
{
    // Needed here as well, because a failed extraction returns before parse_camera can clear it.
    world_camera.following = 0;
    uint8_t* data = archive_extract(name);
    if (!data)
        return 1;
    const bool ok = parse_camera(data, archive_file_size(name), world_camera);
    std::free(data);
    return ok ? 0 : 1;
}

namespace {

// Each key down (or pressed since the last look) changes its speed once and
// hands the camera to the pilot for the rest of this world.
void flight_key(WorldCamera& camera, Key key, float& speed, float change)
{
    if (key_state(key)) {
        speed += change;
        camera.following = 0;
    }
}

// Speeds within 0.001 of zero are left alone: stepping such a rounding remainder would flip its
// sign on every call.
void damp(float& speed, float step)
{
    if (speed > 0.001f)
        speed -= step;
    else if (speed < -0.001f)
        speed += step;
}

void clamp(float& v, float limit)
{
    if (v > limit)
        v = limit;
    if (v < -limit)
        v = -limit;
}

}  // namespace

void update_camera(WorldCamera& camera, FlightSpeeds& s, Matrix4& matrix, uint32_t index)
{
    if (hidden_mode_1) {
        flight_key(camera, KEY_UP, s.forward, 3.0f);
        flight_key(camera, KEY_DOWN, s.forward, -3.0f);
        flight_key(camera, KEY_PAGEUP, s.pitch, 0.02f);
        flight_key(camera, KEY_PAGEDOWN, s.pitch, -0.02f);
        flight_key(camera, KEY_LEFT, s.yaw, 0.02f);
        flight_key(camera, KEY_RIGHT, s.yaw, -0.02f);
        // No key lowers the roll speed.
        flight_key(camera, KEY_Z, s.roll, 0.02f);
    }
    // Damping runs after the keys and before the clamp, so a held key gains 3 - 1 = 2 per call and
    // stays at 25 once there (25 + 3 - 1 = 27, clamped).
    damp(s.forward, 1.0f);
    damp(s.pitch, 0.01f);
    damp(s.yaw, 0.01f);
    damp(s.roll, 0.01f);
    clamp(s.forward, 25.0f);
    clamp(s.pitch, 0.1f);
    clamp(s.yaw, 0.1f);
    clamp(s.roll, 0.1f);
    matrix_translate(matrix, 0, 0, -s.forward);
    matrix_rotate_x(matrix, -s.pitch);
    matrix_rotate_y(matrix, -s.yaw);
    matrix_rotate_z(matrix, -s.roll);
    // Past the last frame the camera stays where it is: no wrap-around.
    if (index < camera.frames.size() && camera.following)
        camera_matrix_from_frame(matrix, camera.frames[index]);
}

void free_camera(WorldCamera& camera)
{
    // Assigning an empty vector releases the storage, which clear() would keep.
    camera.frames = std::vector<CameraFrame>();
    camera.following = 0;
}
