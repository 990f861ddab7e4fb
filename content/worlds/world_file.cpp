// From the compiler's tables to the world file's.
#include "formats/wrl.h"
#include "worlds/world_compiler.h"

// Copies table by table in the compiler's own order, so every index stored in the tables (edge,
// entry, child, texture) still means the same thing in the result. Coordinates narrow from double
// to float here.
WrlFile compiled_to_wrl(const CompiledWorld& world)
{
    WrlFile file;
    for (const Vec3d& v : world.vertices)
        file.vertices.push_back({float(v.x), float(v.y), float(v.z)});
    for (const auto& e : world.edges)
        file.edges.push_back({e.first, e.second});
    file.edge_list = world.edge_list;
    for (const CompiledPolygon& p : world.polygons) {
        WrlPolygon w;
        w.normal = {p.normal[0], p.normal[1], p.normal[2]};
        w.distance = p.distance;
        // The file keeps the texture index in one byte, so it has to lie in 0..255; 256 would come
        // out as 0.
        w.texture = uint8_t(p.texture);
        w.origin = {p.origin[0], p.origin[1], p.origin[2]};
        w.u_axis = {p.u_axis[0], p.u_axis[1], p.u_axis[2]};
        w.v_axis = {p.v_axis[0], p.v_axis[1], p.v_axis[2]};
        w.first_entry = p.first_entry;
        // One byte again: an outline may have at most 255 entries.
        w.entry_count = uint8_t(p.entry_count);
        w.box_min = {p.box[0], p.box[1], p.box[2]};
        w.box_max = {p.box[3], p.box[4], p.box[5]};
        w.negative_child = p.negative_child;
        w.positive_child = p.positive_child;
        file.polygons.push_back(w);
    }
    for (const CompiledTexture& t : world.textures) {
        WrlTexture w;
        w.name = t.name;
        w.width = float(t.width);
        w.height = float(t.height);
        for (int m = 0; m < kWrlMipLevels; ++m) {
            for (int i = 0; i < 256; ++i) {
                // A palette shorter than 256 colours is filled up with default Rgb8 entries, so
                // all 256 slots of each level are written.
                const Rgb8 c = i < int(t.palettes[m].size()) ? t.palettes[m][size_t(i)] : Rgb8{};
                wrl_set_palette_entry(w, m, i, c.r, c.g, c.b);
            }
            w.mip_offsets[size_t(m)] = t.mip_offsets[m];
        }
        file.textures.push_back(w);
    }
    file.texels = world.texels;
    return file;
}
