// The pieces of the metaballs: three balls' summed field on a coarse grid,
// marching cubes through the iso.dat case table, the environment-mapped (or
// line) drawing of the surface, and the checks of the part's data files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/meta_fill.h"
#include "engine3d/math3d.h"

// The field grid: 22 x 17 x 10 values, point (i, j, k) at 170 i + 10 j + k,
// sampling the world point (-352 + 32 i, -272 + 32 j, -160 + 32 k).
inline constexpr int kGridI = 22, kGridJ = 17, kGridK = 10;
inline constexpr int kGridPoints = kGridI * kGridJ * kGridK;
inline constexpr int grid_index(int i, int j, int k) { return 170 * i + 10 * j + k; }

// The surface is where the field crosses this level; a value equal to it is outside.
inline constexpr float kIsoLevel = 100.0f;

// iso.dat: 256 cases of 73 bytes, indexed by the cube's corner mask (bit
// 4 dx + 2 dy + dz set when that corner is inside): a triangle count 0..4,
// then four slots of three edges, each edge six bytes (dx1, dy1, dz1, dx2,
// dy2, dz2) naming the two corners it joins.
inline constexpr int kIsoCaseBytes = 73;
inline constexpr int kIsoCases = 256;
inline constexpr uint32_t kIsoTableBytes = kIsoCaseBytes * kIsoCases;
inline constexpr int kIsoMaxTriangles = 4;

// ruta*.dat: bare Vector3 samples (three little-endian floats), 50 a second.
inline constexpr uint32_t kPathSampleBytes = 12;
inline constexpr float kPathRate = 50.0f;
inline constexpr uint32_t kPathSamplesUsed = 1875;  // 37.5 seconds

inline constexpr int kMaxMetaTriangles = 2000;

struct MetaTriangle {
    Vector3 position[3];
    uint8_t uv[6];  // (u, v) of vertex 0, 1, 2
};

// Results of the data checks.
enum : int {
    META_DATA_OK = 0,
    META_DATA_BAD_SIZE = 1,
    META_DATA_BAD_CONTENT = 2,
};

// iso.dat must be exactly 256 cases, each with at most four triangles whose
// edges join a corner inside the case's mask to one outside it (so every
// interpolation stays between two different field values).
int check_iso_table(const uint8_t* data, size_t size);
// A path holds one or more whole samples, all finite; count gets their number.
int check_meta_path(const uint8_t* data, size_t size, uint32_t& count);
// Sample index of a path of count samples; a path shorter than the part
// needs holds its last sample.
Vector3 meta_path_sample(const uint8_t* path, uint32_t count, uint32_t index);

// Field of the three balls at every grid point: 1e6 (1/d1 + 1/d2 + 1/d3),
// d the squared distances, with one division per point.
void meta_field(float* grid, const Vector3 centres[3]);
// The same field one point at a time, kept to check the fast one.
void meta_field_plain(float* grid, const Vector3 centres[3]);
// The surface as meta_render draws it: every surface vertex once, with its
// screen position, and the triangles as triples of vertex numbers. About
// 230 KB: allocated with the scene, never per frame.
inline constexpr int kMaxMeshVertices = 3 * kMaxMetaTriangles;
// A surface vertex on a grid edge, by the edge's lower grid point, its axis
// and its direction (which corner the case table names first: the two
// orders interpolate differently, so each has its own vertex).
inline constexpr int kEdgeKeys = kGridPoints * 6;

// A surface vertex as the filler takes it: screen position and normal texel
// (u, v 0..255), so the triangles go to it without a copy.
using MeshVertex = TexVertex;

struct MetaMesh {
    int vertex_count = 0;
    int triangle_count = 0;
    MeshVertex vertices[kMaxMeshVertices];
    Vector3 positions[kMaxMeshVertices];
    int32_t key_of[kMaxMeshVertices];         // edge key, or -1 for a corner made on its own
    uint8_t ends[kMaxMeshVertices][6];        // grid points (i, j, k) of the vertex's edge, first end first
    uint16_t corners[kMaxMetaTriangles][3];
    uint16_t vertex_of_edge[kEdgeKeys] = {};  // vertex number + 1, 0 when not made yet
};

// Marching cubes over the grid in drawing order (far cubes first). Writes at
// most room triangles and returns how many it wrote; the rest of a larger
// surface is dropped; room is at most kMaxMetaTriangles. Each surface vertex
// is worked out once and shared by the cubes around its edge; the surface is
// also left in mesh, for drawing. A null list leaves the surface in mesh only
// (the count is the same).
int meta_polygonise(const float* grid, const uint8_t* table, MetaTriangle* list, int room, MetaMesh& mesh);
// The same triangles with every corner worked out where it is used, kept to
// check the fast one.
int meta_polygonise_plain(const float* grid, const uint8_t* table, MetaTriangle* list, int room);

// Everything the part owns while it runs.
struct MetaScene {
    float start_time = 0;
    Vector3 centres[3] = {};
    uint8_t* paths[3] = {};
    uint32_t path_samples[3] = {};
    uint8_t* table = nullptr;
    float* grid = nullptr;
    MetaTriangle* triangles = nullptr;  // the list meta_render_plain draws from
    int triangle_count = 0;
    uint8_t* texture = nullptr;
    uint16_t* colours = nullptr;  // the texture through its palette (make_colour_texture)
    uint16_t* scratch = nullptr;  // the picture meta_render_plain draws in
    uint16_t* back = nullptr;
    MetaMesh* mesh = nullptr;
};

// The pixel of the line drawing (RGB565 blue with a little green).
inline constexpr uint16_t kMetaLinePixel = 0x00FF;

// True when the surface is drawn as lines at this song position.
bool meta_lines_at(uint32_t position, bool line_key);

// One picture into frame_buffer: the back picture, the surface drawn over it,
// averaged with previous (the last presented frame, a picture other than
// frame_buffer). now: seconds on the show's clock. Moves the balls on for the
// next picture. Needs neither the scene's list nor its scratch picture.
void meta_render(MetaScene& scene, float now, bool lines, const uint16_t* previous);
// The same picture from the plain kernels: the whole back picture copied to the
// scratch picture, every triangle projected and drawn there from the list,
// kept to check the fast one.
void meta_render_plain(MetaScene& scene, float now, bool lines, const uint16_t* previous);
