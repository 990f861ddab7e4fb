// The world compiler: from a scene of textured convex polygons to the tables
// of a world file. It builds a BSP tree with one polygon per node (polygon 0
// the root), cuts polygons whose texture rectangle would be too large for one
// surface, welds shared corners, mends T-junctions so that neighbours share
// whole edges, computes every subtree's box, and turns each picture into four
// mip levels with a palette of their own.
//
// Coordinates are those of the world file: x to the right, y DOWNWARDS, z
// forwards (the camera's view space with no turn). A scene builder that
// thinks "up" writes y = -height.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/canvas.h"
#include "imaging/quantize.h"

struct Vec3d {
    double x = 0, y = 0, z = 0;
};
inline Vec3d operator+(Vec3d a, Vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d operator-(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d operator*(Vec3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3d a);
Vec3d unit(Vec3d a);

// One convex, planar polygon of a scene.
struct ScenePolygon {
    std::vector<Vec3d> points;  // the outline, either turn
    Vec3d facing;               // points to the side the polygon is seen from
    int texture = 0;
    // Texture mapping: O + a U + b V has texel coordinates (a x width, b x
    // height); |U| and |V| are world units per repeat of the picture.
    Vec3d origin, u_axis, v_axis;
    std::string tag;  // names the polygon in messages ("hall floor 12")
};

// A picture for a world: width and height powers of two from 8 to 256.
struct SceneTexture {
    std::string name;  // up to 19 characters
    Canvas picture;
};

struct Scene {
    std::vector<ScenePolygon> polygons;
    std::vector<SceneTexture> textures;
};

struct CompileOptions {
    double max_surface = 256.0;  // texels of a surface rectangle, per side
    int splitter_candidates = 400;
};

// The tables of a world file, as the compiler made them.
struct CompiledTexture {
    std::string name;
    int width = 0, height = 0;
    std::vector<Rgb8> palettes[4];     // 256 entries each
    uint32_t mip_offsets[4] = {};      // into the texel block
};

struct CompiledPolygon {
    float normal[3] = {};  // points away from the side the polygon is drawn from
    float distance = 0;
    int texture = 0;
    float origin[3] = {}, u_axis[3] = {}, v_axis[3] = {};
    uint32_t first_entry = 0;
    int entry_count = 0;
    float box[6] = {};  // min x, y, z, max x, y, z of the subtree
    int32_t negative_child = -1, positive_child = -1;
    int source = 0;  // index of the scene polygon it came from
};

struct CompiledWorld {
    std::vector<Vec3d> vertices;                       // written as floats
    std::vector<std::pair<uint16_t, uint16_t>> edges;  // edge 0 is never used
    std::vector<int16_t> edge_list;
    std::vector<CompiledPolygon> polygons;             // polygon 0 is the root
    std::vector<CompiledTexture> textures;
    std::vector<uint8_t> texels;
    // Figures for the report.
    int bsp_splits = 0;
    int texture_cuts = 0;
    int tree_depth = 0;
    int junction_vertices = 0;
};

struct CompileResult {
    CompiledWorld world;
    std::string problem;  // empty on success; names the scene polygon at fault
};

CompileResult compile_world(const Scene& scene, const CompileOptions& options = {});

// The largest number of screen entries the renderer can make of an outline of
// n corners: the closing entry, and for each of the four side planes an exit,
// an entry and the run along the screen border between them.
int clipped_entry_bound(int corners);

// The surface rectangle the program's loader computes for polygon p, in
// texels (width, height), by the same projections and comparisons.
void compiled_surface_size(const CompiledWorld& world, const CompiledPolygon& p, double& width, double& height);

// Mip level m (0..3) of a picture: box filtered, width >> m by height >> m.
Canvas mip_level(const Canvas& picture, int level);

struct WrlFile;
// The world file's tables of a compiled world.
WrlFile compiled_to_wrl(const CompiledWorld& world);
