// The .wrl world file, field by field, and its writer.
//
// A world is a BSP tree of textured convex polygons. The file is a header of
// six u32 counts followed by the sections below, in this order and without
// padding; every number is little-endian, floats are IEEE 32-bit:
//
//   header     V, E, P, L, T, Tsize             (6 x u32)
//   vertices   V x 12 bytes                     (x, y, z floats)
//   edges      E x 4 bytes                      (first, second vertex: u16 each)
//   edge list  L x 2 bytes                      (i16 entries)
//   polygons   P x 90 bytes                     (WrlPolygon)
//   textures   T x 4140 bytes                   (WrlTexture)
//   texels     Tsize bytes                      (8-bit palette indices)
//
// wrl_write derives the six counts from the sizes of the vectors below, so a
// WrlFile is written exactly as it stands, inconsistent or not (tests build
// broken worlds this way on purpose).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/math3d.h"

inline constexpr size_t kWrlHeaderBytes = 24;
inline constexpr size_t kWrlVertexBytes = 12;
inline constexpr size_t kWrlEdgeBytes = 4;
inline constexpr size_t kWrlEntryBytes = 2;
inline constexpr size_t kWrlPolygonBytes = 90;
inline constexpr size_t kWrlTextureBytes = 4140;
inline constexpr int kWrlMipLevels = 4;

struct WrlEdge {
    uint16_t first = 0;   // vertex index of the edge's start
    uint16_t second = 0;  // vertex index of the edge's end
};

struct WrlPolygon {
    // Plane: a point p is on the positive side when normal . p + distance >= 0.
    // The polygon is drawn only when the eye is on the negative side.
    Vector3 normal{0, 0, 0};
    float distance = 0;
    // Index into WrlFile::textures.
    uint8_t texture = 0;
    // Texture mapping: the point origin + a u_axis + b v_axis has texel
    // coordinates (a x width, b x height); the axes are world units per repeat.
    Vector3 origin{0, 0, 0};
    Vector3 u_axis{0, 0, 0};
    Vector3 v_axis{0, 0, 0};
    // The polygon's outline: entry_count consecutive entries of the edge list
    // starting at first_entry, walked in order.
    uint32_t first_entry = 0;
    uint8_t entry_count = 0;
    // Bounding box of the polygon's whole BSP subtree (itself and all below).
    Vector3 box_min{0, 0, 0};
    Vector3 box_max{0, 0, 0};
    // Children by polygon index, -1 for none: the subtree on the negative and
    // on the positive side of the plane. Polygon 0 is the root.
    int32_t negative_child = -1;
    int32_t positive_child = -1;
};

struct WrlTexture {
    // 20 bytes in the file, cut or padded with zeros; the program ignores it.
    std::string name;
    // Texel size of mip level 0 (stored as floats, whole numbers). Level m is
    // (width >> m) x (height >> m).
    float width = 0;
    float height = 0;
    // One palette of 256 entries per mip level; each entry is 4 bytes in file
    // order: unused (0), blue, green, red. palettes[m][4 * i + 1] is the blue of
    // colour i at level m.
    std::array<std::array<uint8_t, 1024>, kWrlMipLevels> palettes{};
    // Byte offset of each mip level's bitmap (row-major, 8-bit indices) in
    // WrlFile::texels.
    std::array<uint32_t, kWrlMipLevels> mip_offsets{};
};

struct WrlFile {
    std::vector<Vector3> vertices;
    std::vector<WrlEdge> edges;
    // Entry e > 0: edge e walked first -> second. Entry e <= 0: edge -e walked
    // second -> first (so edge 0 can only be used reversed).
    std::vector<int16_t> edge_list;
    std::vector<WrlPolygon> polygons;
    std::vector<WrlTexture> textures;
    // The texel block all mip_offsets point into.
    std::vector<uint8_t> texels;
};

// Sets colour i of palette level to (r, g, b) in the file's entry layout.
void wrl_set_palette_entry(WrlTexture& texture, int level, int index, uint8_t r, uint8_t g, uint8_t b);

// Appends a texture: mips[m] holds (width >> m) x (height >> m) indices for
// m = 0..3; they go to the end of file.texels and the offsets are set. The
// palettes are copied from palettes[m] (256 x (r, g, b) bytes). Returns the
// texture's index.
int wrl_add_texture(WrlFile& file, const std::string& name, int width, int height,
                    const std::array<const uint8_t*, kWrlMipLevels>& mips,
                    const std::array<const uint8_t*, kWrlMipLevels>& palettes_rgb);

// The file's exact bytes.
std::vector<uint8_t> wrl_write(const WrlFile& file);
