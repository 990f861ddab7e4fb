/*
 * Serialises a camera path through a ByteWriter; n frames give 4 + 28n bytes, and no frames give
 * just a zero count.
 */
#include "formats/cam_write.h"

#include "formats/bytes.h"

std::vector<uint8_t> cam_write(const std::vector<CameraFrame>& frames)
{
    ByteWriter w;
    w.u32(uint32_t(frames.size()));
    for (const CameraFrame& f : frames) {
        w.f32(f.eye.x);
        w.f32(f.eye.y);
        w.f32(f.eye.z);
        w.f32(f.target.x);
        w.f32(f.target.y);
        w.f32(f.target.z);
        w.f32(f.roll);
    }
    return std::move(w.bytes);
}
