/*
 * Turns scenes, animation sequences, shaded textures and camera paths into file images held in
 * memory. The writers share no state: each fills its own buffer from front to back, apart from
 * gou_write, which places its blocks at fixed offsets. Where an input array is shorter than its
 * count demands, defaults fill the gap, because a reader finds later fields by counting bytes.
 */
#include "formats/object_write.h"

#include <cmath>

#include "formats/bytes.h"

std::vector<uint8_t> tkm_write(const TkmScene& scene)
{
    ByteWriter w;
    w.u16(uint32_t(scene.objects.size()));
    w.u16(scene.header_word_1);
    w.u16(scene.header_word_2);
    w.u16(uint32_t(scene.materials.size()));
    // The field is 20 bytes, so 19 characters leave room for a terminating zero.
    for (const std::string& name : scene.materials)
        w.text(name, 20);
    for (const TkmObject& o : scene.objects) {
        const size_t nv = o.vertices.size(), nf = o.faces.size();
        w.u16(uint32_t(nv));
        for (const TkmVertex& v : o.vertices) {
            w.f32(v.x);
            w.f32(v.y);
            w.f32(v.z);
        }
        w.u16(uint32_t(nf));
        for (const auto& f : o.faces)
            for (int16_t i : f)
                w.u16(uint16_t(i));
        // Planes, normals and materials have no counts of their own; their lengths follow from nf
        // and nv. Short arrays are therefore padded and surplus elements dropped.
        for (size_t k = 0; k < nf; ++k)
            for (int c = 0; c < 4; ++c)
                w.f32(k < o.planes.size() ? o.planes[k][size_t(c)] : 0.0f);
        for (size_t k = 0; k < nv; ++k) {
            const TkmVertex n = k < o.normals.size() ? o.normals[k] : TkmVertex{0, 0, 0};
            w.f32(n.x);
            w.f32(n.y);
            w.f32(n.z);
        }
        for (size_t k = 0; k < nf; ++k)
            w.u8(k < o.materials.size() ? o.materials[k] : 0);
        w.u16(uint32_t(o.mapping.size()));
        for (const auto& m : o.mapping) {
            w.f32(m[0]);
            w.f32(m[1]);
        }
    }
    w.u32(uint32_t(scene.entities.size()));
    for (const TkmEntity& e : scene.entities) {
        // An object of -1 goes out as FF FF FF FF.
        w.u32(uint32_t(e.object));
        for (float f : e.frame)
            w.f32(f);
        w.u32(uint32_t(e.children.size()));
        for (uint32_t c : e.children)
            w.u32(c);
    }
    return w.bytes;
}

// The normal is the cross product of b - a and c - a, turned if needed to agree with
// inside_direction, which is used as a direction and not as a point. For a = (0,0,2), b = (1,0,2),
// c = (0,1,2) and direction (0,0,-1), the normal (0,0,1) is flipped and d becomes 2; a viewer at z
// = 5 then gets -5 + 2 = -3, in front.
std::array<float, 4> tkm_face_plane(const TkmVertex& a, const TkmVertex& b, const TkmVertex& c,
                                    const TkmVertex& inside_direction)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area has no normal; skipping the division leaves zeros instead of NaN.
    if (length > 0) {
        nx /= length;
        ny /= length;
        nz /= length;
    }
    if (nx * inside_direction.x + ny * inside_direction.y + nz * inside_direction.z < 0) {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    // Computed after the flip, since its sign depends on the final normal.
    const double d = -(nx * a.x + ny * a.y + nz * a.z);
    return {float(nx), float(ny), float(nz), float(d)};
}

std::vector<uint8_t> seq_write_full(uint32_t per_frame, const std::vector<std::vector<SeqRecord>>& frames)
{
    ByteWriter w;
    w.u32(uint32_t(frames.size()));
    w.u32(per_frame);
    for (const auto& frame : frames)
        for (uint32_t slot = 0; slot < per_frame; ++slot) {
            // A missing slot gets the identity rotation and a zero translation; records past
            // per_frame are dropped.
            const SeqRecord r = slot < frame.size() ? frame[slot] : SeqRecord{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
            for (float f : r)
                w.f32(f);
        }
    return w.bytes;
}

std::vector<uint8_t> seq_write_compact(uint32_t per_frame, const std::vector<std::vector<SeqCompactSlot>>& frames,
                                       float marker)
{
    ByteWriter w;
    w.u32(uint32_t(frames.size()));
    w.u32(per_frame);
    for (const auto& frame : frames)
        for (uint32_t slot = 0; slot < per_frame; ++slot) {
            // Missing slots count as identity. Records vary in length: with three slots, the first
            // identity, the second rotated and the third missing, a frame takes 4 + 12, 36 and 4
            // bytes, 56 in all.
            const SeqCompactSlot s = slot < frame.size() ? frame[slot] : SeqCompactSlot{};
            if (s.identity) {
                // One float stands in for nine. Elements of a pure rotation never exceed 1, so a
                // larger marker cannot be mistaken for the first of them.
                w.f32(marker);
            } else {
                for (float f : s.rotation)
                    w.f32(f);
            }
            if (slot == 0)
                for (float f : s.position)
                    w.f32(f);
        }
    return w.bytes;
}

std::vector<uint8_t> gou_write(const std::vector<uint8_t>& texture, const std::vector<uint8_t>& shade,
                               const std::vector<uint8_t>& palette_rgb)
{
    // Indices fill 0 to 65535, 1024 bytes stay zero, the shade table starts at 66560 and the
    // palette at 132096; 1024 palette bytes complete the 133120.
    std::vector<uint8_t> out(133120, 0);
    for (size_t i = 0; i < 65536 && i < texture.size(); ++i)
        out[i] = texture[i];
    for (size_t i = 0; i < 65536 && i < shade.size(); ++i)
        out[66560 + i] = shade[i];
    // Entry 2 reads R, G, B from bytes 6 to 8 and lands at 132104 as 0, B, G, R. An incomplete
    // last colour is left out.
    for (size_t i = 0; i < 256 && 3 * i + 2 < palette_rgb.size(); ++i) {
        out[132096 + 4 * i + 1] = palette_rgb[3 * i + 2];
        out[132096 + 4 * i + 2] = palette_rgb[3 * i + 1];
        out[132096 + 4 * i + 3] = palette_rgb[3 * i];
    }
    return out;
}

std::vector<uint8_t> object_cam_write(const std::vector<CamFrameRecord>& frames)
{
    ByteWriter w;
    w.u32(uint32_t(frames.size()));
    for (const CamFrameRecord& f : frames) {
        for (float v : f.eye)
            w.f32(v);
        for (float v : f.target)
            w.f32(v);
        w.f32(f.roll);
    }
    return w.bytes;
}
