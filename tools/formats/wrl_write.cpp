/*
 * Fills in the textures of a WrlFile and turns the whole structure into file bytes.
 * wrl_add_texture appends bitmaps to the shared texel block and records where each begins;
 * wrl_write later copies those offsets and all other fields out unchecked. The sequence of writes
 * is itself the file layout, so reordering two calls changes the format.
 */
#include "formats/wrl.h"

#include "formats/bytes.h"

void wrl_set_palette_entry(WrlTexture& texture, int level, int index, uint8_t r, uint8_t g, uint8_t b)
{
    // Level must be 0..3 and index 0..255; colour 5 takes bytes 20..23.
    uint8_t* e = &texture.palettes[size_t(level)][size_t(index) * 4];
    e[0] = 0;
    e[1] = b;
    e[2] = g;
    e[3] = r;
}

int wrl_add_texture(WrlFile& file, const std::string& name, int width, int height,
                    const std::array<const uint8_t*, kWrlMipLevels>& mips,
                    const std::array<const uint8_t*, kWrlMipLevels>& palettes_rgb)
{
    WrlTexture t;
    t.name = name;
    t.width = float(width);
    t.height = float(height);
    for (int m = 0; m < kWrlMipLevels; ++m) {
        // Taken before the insert, so it marks where this level begins. A 64 x 64 texture in an
        // empty file gets 0, 4096, 5120 and 5376, and the next texture starts at 5440.
        t.mip_offsets[size_t(m)] = uint32_t(file.texels.size());
        const size_t n = size_t(width >> m) * size_t(height >> m);
        // A null bitmap still takes up its n bytes, as zeros, so later offsets stay right; a null
        // palette leaves that level all zero.
        if (mips[size_t(m)])
            file.texels.insert(file.texels.end(), mips[size_t(m)], mips[size_t(m)] + n);
        else
            file.texels.insert(file.texels.end(), n, 0);
        const uint8_t* pal = palettes_rgb[size_t(m)];
        if (pal)
            for (int i = 0; i < 256; ++i)
                wrl_set_palette_entry(t, m, i, pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
    }
    file.textures.push_back(t);
    return int(file.textures.size()) - 1;
}

static void put_vector(ByteWriter& w, const Vector3& v)
{
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
}

std::vector<uint8_t> wrl_write(const WrlFile& file)
{
    ByteWriter w;
    w.u32(uint32_t(file.vertices.size()));
    w.u32(uint32_t(file.edges.size()));
    // The polygon count precedes the edge list count, although the edge list section itself comes
    // first.
    w.u32(uint32_t(file.polygons.size()));
    w.u32(uint32_t(file.edge_list.size()));
    w.u32(uint32_t(file.textures.size()));
    w.u32(uint32_t(file.texels.size()));
    for (const Vector3& v : file.vertices)
        put_vector(w, v);
    for (const WrlEdge& e : file.edges) {
        w.u16(e.first);
        w.u16(e.second);
    }
    for (int16_t e : file.edge_list)
        w.u16(uint16_t(e));
    for (const WrlPolygon& p : file.polygons) {
        put_vector(w, p.normal);
        w.f32(p.distance);
        w.u8(p.texture);
        put_vector(w, p.origin);
        put_vector(w, p.u_axis);
        put_vector(w, p.v_axis);
        w.u32(p.first_entry);
        w.u8(p.entry_count);
        put_vector(w, p.box_min);
        put_vector(w, p.box_max);
        // No child, -1, is written as 0xFFFFFFFF.
        w.u32(uint32_t(p.negative_child));
        w.u32(uint32_t(p.positive_child));
    }
    for (const WrlTexture& t : file.textures) {
        w.text(t.name, 20);
        w.f32(t.width);
        w.f32(t.height);
        for (const auto& pal : t.palettes)
            w.append(pal.data(), pal.size());
        for (uint32_t off : t.mip_offsets)
            w.u32(off);
    }
    w.append(file.texels);
    return std::move(w.bytes);
}
