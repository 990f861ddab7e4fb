// A loaded world: a BSP tree of textured polygons with their edges, vertices
// and textures, checked at load time so that the renderer can trust every
// index it follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/math3d.h"

// An edge between two vertices, and the renderer's per-frame cache word:
// 0 = nothing cached; bit 31 set = outside the view in the frame whose stamp
// is in the low 30 bits; otherwise this frame's EdgeRecord index.
struct WorldEdge {
    uint16_t first;
    uint16_t second;
    uint32_t cache;
};

struct WorldPolygon {
    Vector3 normal;
    float distance;
    uint8_t texture;
    // After load: origin at the corner of the polygon's texture rectangle, the
    // axes spanning it, so a and b run from 0 to 1 across the surface.
    Vector3 origin;
    Vector3 u_axis;
    Vector3 v_axis;
    // The surface's top-left corner in 16.16 texels of mip level 0.
    int32_t s_offset;
    int32_t t_offset;
    // Surface size in texels at mip level 0.
    float surface_width;
    float surface_height;
    // 128 / (surface width + height): the larger, the smaller the surface.
    float mip_factor;
    // The pixels of each mip level's surface in the surface cache, or null.
    uint16_t* cache[4];
    uint32_t first_entry;
    uint8_t entry_count;
    // Bounding box of the BSP subtree: min x, y, z, max x, y, z.
    float box[6];
    WorldPolygon* negative;
    WorldPolygon* positive;
};

struct WorldTexture {
    float width;
    float height;
    // Palettes per mip level; after convert_texture_pal the low 16 bits of
    // each entry are the RGB565 pixel.
    uint32_t palettes[4][256];
    uint32_t mip_offsets[4];
};

// A clipped and projected edge, kept for the rest of the frame so that the
// polygon on its other side reuses it.
struct EdgeRecord {
    float x0, y0, x1, y1;
    float max_inv_z;
    int32_t slope;
    // edge index x 4, + 2 when the second vertex was moved by clipping, + 1
    // when the first was.
    uint32_t tag;
};

inline constexpr int kEdgeRecords = 5000;
// Deepest BSP tree the loader accepts; the renderer recurses along it.
inline constexpr int kMaxTreeDepth = 2000;

struct World {
    std::vector<Vector3> vertices;
    std::vector<WorldEdge> edges;
    std::vector<int16_t> edge_list;
    std::vector<WorldPolygon> polygons;
    std::vector<EdgeRecord> edge_records;
    std::vector<WorldTexture> textures;
    std::vector<uint8_t> texels;
};

enum class WorldStatus {
    Ok = 0,
    // Short, inconsistent or out-of-range: "Can't open world".
    Invalid,
    // A polygon's texture axes are parallel: "!Det!=0".
    DegenerateAxes,
    // A texture rectangle wider or taller than 256 texels: "Textura muy grande".
    TextureTooBig,
    // "No hay memoria (load_world)".
    NoMemory,
};

// Decodes and checks a whole .wrl image into world (replacing what it held)
// and computes every polygon's surface rectangle. Logs the counts.
WorldStatus parse_world(const uint8_t* data, size_t size, World& world);

// The engine's one open world.
extern World current_world;

// Reads name from the archive into current_world: 0 on success, 1 when the
// file is missing or invalid. Axes and texture size errors are fatal here.
int load_world(const char* name);
// Turns every palette of every texture into screen pixels, in place.
void convert_texture_pal(World& world);
void convert_texture_pal();
// Frees the world's memory.
void free_world(World& world);
