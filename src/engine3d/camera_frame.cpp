/*
 * Checks and decodes camera path data, then turns one decoded frame into a view matrix. A caller
 * gets the count first, supplies an array of that many frames to be filled, and passes them singly
 * to the matrix builder, which keeps no state between calls.
 */
#include "engine3d/camera_frame.h"

#include <cmath>

#include "data/byte_reader.h"

bool camera_file_frame_count(const uint8_t* file, size_t size, uint32_t& count)
{
    if (!file || size < 4)
        return false;
    const uint32_t n = read_u32le(file);
    // The product is taken in 64 bits so that a huge count cannot wrap and pass. Two frames need
    // at least 60 bytes; extra bytes are accepted.
    if (uint64_t(n) * kCameraFrameBytes > size - 4)
        return false;
    count = n;
    return true;
}

void camera_file_read_frames(const uint8_t* file, uint32_t count, CameraFrame* frames)
{
    const uint8_t* p = file + 4;
    for (uint32_t k = 0; k < count; ++k, p += kCameraFrameBytes) {
        CameraFrame& f = frames[k];
        f.eye = {read_f32le(p), read_f32le(p + 4), read_f32le(p + 8)};
        f.target = {read_f32le(p + 12), read_f32le(p + 16), read_f32le(p + 20)};
        f.roll = read_f32le(p + 24);
    }
}

void camera_matrix_from_frame(Matrix4& camera, const CameraFrame& frame)
{
    const Vector3& p = frame.eye;
    const Vector3& q = frame.target;
    // The translation goes in before the rotations because they turn row 3 as well.
    matrix_identity(camera);
    // The eye's y goes in as it is, where the other two are negated.
    camera.m[12] = -p.x;
    camera.m[13] = p.y;
    camera.m[14] = -p.z;

    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    const float dz = q.z - p.z;
    if (!(near_zero(dx) && near_zero(dz))) {
        // acos gives only 0 to pi, so the sign of dx picks the side. For dx = 3, dz = 4 the yaw
        // makes m[8] = -0.6, and d below comes back as -3 / -0.6 = 5.
        float yaw = std::acos(dz / std::sqrt(dx * dx + dz * dz));
        if (dx < 0)
            yaw = -yaw;
        matrix_rotate_y(camera, yaw);
    }
    // The horizontal distance, read back through the yawed matrix.
    const float d = !near_zero(camera.m[8]) ? -dx / camera.m[8] : dz / camera.m[10];
    if (!(near_zero(d) && near_zero(dy))) {
        float pitch = std::acos(d / std::sqrt(d * d + dy * dy));
        if (dy < 0)
            pitch = -pitch;
        matrix_rotate_x(camera, -pitch);
    }
    matrix_rotate_z(camera, -frame.roll);
}
