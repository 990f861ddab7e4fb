/*
 * Writes the samples back to back, 12 bytes each, with no count in front.
 */
#include "formats/path_write.h"

#include "formats/bytes.h"

std::vector<uint8_t> path_write(const std::vector<PathPoint>& samples)
{
    ByteWriter w;
    for (const PathPoint& p : samples) {
        w.f32(p.x);
        w.f32(p.y);
        w.f32(p.z);
    }
    return w.bytes;
}
