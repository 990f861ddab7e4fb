/*
 * Flattens the case table and path samples into byte images; the paths carry no count.
 */
#include "formats/meta_write.h"

#include "formats/bytes.h"

std::vector<uint8_t> iso_table_write(const IsoCaseTable& table)
{
    ByteWriter w;
    for (const std::vector<IsoTriangle>& triangles : table) {
        if (triangles.size() > 4)
            return {};
        w.u8(uint32_t(triangles.size()));
        for (size_t slot = 0; slot < 4; ++slot)
            for (int e = 0; e < 3; ++e) {
                // Unused slots still take 18 bytes, so each case starts at 73 times its index.
                if (slot >= triangles.size()) {
                    for (int b = 0; b < 6; ++b)
                        w.u8(0);
                    continue;
                }
                for (uint8_t corner : {triangles[slot][size_t(e)].corner1, triangles[slot][size_t(e)].corner2}) {
                    if (corner > 7)
                        return {};
                    // Corner 5 is written as 1, 0, 1: dx is bit 2, dy bit 1 and dz bit 0.
                    w.u8((corner >> 2) & 1);
                    w.u8((corner >> 1) & 1);
                    w.u8(corner & 1);
                }
            }
    }
    return w.bytes;
}

std::vector<uint8_t> meta_path_write(const std::vector<Vector3>& samples)
{
    ByteWriter w;
    for (const Vector3& s : samples) {
        w.f32(s.x);
        w.f32(s.y);
        w.f32(s.z);
    }
    return w.bytes;
}
