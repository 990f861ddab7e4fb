#include "effects/metaballs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/program_state.h"
#include "base/simd.h"
#include "data/blend.h"
#include "data/byte_reader.h"
#include "driver/frame_services.h"
#include "driver/part_table.h"
#include "effects/meta_fill.h"

namespace {

// The cubes marched: i 0..19, j 0..13, k 0..7 (the last grid points are
// read only as corners and gradient neighbours).
constexpr int kCubesI = 20, kCubesJ = 14, kCubesK = 8;
// Grid points that start a marched cube lie below this one (rounded up to
// whole vectors of 16).
constexpr int kMaskPoints = (grid_index(kCubesI - 1, kCubesJ - 1, kCubesK - 1) + 1 + 15) / 16 * 16;

// Where the viewer stands in front of the grid's origin.
constexpr float kEyeDistance = 480.0f;

// The lines also show before this position (the part begins after it, so
// only a late start of the show sees them).
constexpr uint32_t kLinesBefore = song_mark(14, 0);

struct EdgeVertex {
    Vector3 position;
    uint8_t u, v;
};

// Nearest integer, ties to even: adding 1.5 x 2^52 leaves the rounded value
// in the low 32 bits of the mantissa (the same as round_to_int, here where
// the compiler can see it).
inline int32_t round_nearest(double value)
{
    const double shifted = value + 6755399441055744.0;
    int64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return int32_t(uint32_t(uint64_t(bits)));
}

inline float field_at(const float* grid, int i, int j, int k) { return grid[grid_index(i, j, k)]; }

inline Vector3 gradient_at(const float* grid, int i, int j, int k)
{
    const float f = field_at(grid, i, j, k);
    return {field_at(grid, i + 1, j, k) - f, field_at(grid, i, j + 1, k) - f, field_at(grid, i, j, k + 1) - f};
}

template <int32_t (*Round)(double)>
inline uint8_t normal_texel(float component)
{
    return uint8_t(128 + Round(double(127.0f * component)));
}

template <int32_t (*Round)(double)>
inline EdgeVertex meta_edge_vertex(const float* grid, int i1, int j1, int k1, int i2, int j2, int k2)
{
    const float f1 = field_at(grid, i1, j1, k1), f2 = field_at(grid, i2, j2, k2);
    const float t = (kIsoLevel - f1) / (f2 - f1);
    EdgeVertex out;
    out.position.x = (float(i1) + t * float(i2 - i1) - 11.0f) * 32.0f;
    // 8 where the grid starts at 8.5 cells: the surface sits 16 units lower
    // than its field (kept on purpose).
    out.position.y = (float(j1) + t * float(j2 - j1) - 8.0f) * 32.0f;
    out.position.z = (float(k1) + t * float(k2 - k1) - 5.0f) * 32.0f;
    const Vector3 g1 = gradient_at(grid, i1, j1, k1), g2 = gradient_at(grid, i2, j2, k2);
    const Vector3 g = {g1.x + t * (g2.x - g1.x), g1.y + t * (g2.y - g1.y), g1.z + t * (g2.z - g1.z)};
    const float length = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    out.u = normal_texel<Round>(g.x / length);
    out.v = normal_texel<Round>(g.y / length);
    return out;
}

// Appends the triangles of cube (i, j, k) while there is room.
int meta_cube(const float* grid, const uint8_t* table, int k, int j, int i, MetaTriangle* list, int count,
              int room)
{
    int mask = 0;
    for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy)
            for (int dz = 0; dz < 2; ++dz)
                if (field_at(grid, i + dx, j + dy, k + dz) > kIsoLevel)
                    mask |= 1 << (4 * dx + 2 * dy + dz);
    const uint8_t* entry = table + kIsoCaseBytes * mask;
    const int n = entry[0];
    for (int t = 0; t < n && count < room; ++t, ++count) {
        const uint8_t* slot = entry + 1 + 18 * t;
        MetaTriangle& out = list[count];
        for (int e = 0; e < 3; ++e) {
            const uint8_t* o = slot + 6 * e;
            const EdgeVertex v =
                meta_edge_vertex<round_to_int>(grid, i + o[0], j + o[1], k + o[2], i + o[3], j + o[4], k + o[5]);
            out.position[e] = v.position;
            out.uv[2 * e] = v.u;
            out.uv[2 * e + 1] = v.v;
        }
    }
    return count;
}

template <int32_t (*Round)(double)>
inline void project(const Vector3& p, int32_t& x, int32_t& y)
{
    const float w = 1.0f / (p.z + kEyeDistance);
    x = screen_params.screen_center_x + Round(double(screen_params.projection_scale_x * w * p.x));
    y = screen_params.screen_center_y + Round(double(screen_params.projection_scale_y * w * p.y));
}

// 1e6 (1/d1 + 1/d2 + 1/d3) over one common denominator.
inline float field_value(float d0, float d1, float d2)
{
    return ((d0 + d1) * d2 + d0 * d1) * 1000000.0f / (d2 * d0 * d1);
}

// ---- The surface as meta_render draws it (MetaMesh).

// For a pair of cube corners (4 dx + 2 dy + dz each), the edge key of the
// surface vertex between them relative to the cube's first grid point times
// six, or -1 when the corners are not the two ends of one cube edge.
struct EdgeKeys {
    int16_t offset[8][8];
    constexpr EdgeKeys() : offset()
    {
        for (int c1 = 0; c1 < 8; ++c1)
            for (int c2 = 0; c2 < 8; ++c2) {
                const int diff = c1 ^ c2;
                const int axis = diff == 4 ? 0 : diff == 2 ? 1 : diff == 1 ? 2 : -1;
                if (axis < 0) {
                    offset[c1][c2] = -1;
                    continue;
                }
                const int low = c1 & c2;
                const int low_offset = 170 * (low >> 2) + 10 * ((low >> 1) & 1) + (low & 1);
                offset[c1][c2] = int16_t(low_offset * 6 + axis * 2 + ((c1 & diff) ? 1 : 0));
            }
    }
};
constexpr EdgeKeys kEdgeKeyTable;

inline int mesh_vertex(MetaMesh& mesh, int p, int i, int j, int k, const uint8_t* o)
{
    const int c1 = 4 * o[0] + 2 * o[1] + o[2], c2 = 4 * o[3] + 2 * o[4] + o[5];
    const int offset = kEdgeKeyTable.offset[c1][c2];
    const int key = offset < 0 ? -1 : 6 * p + offset;
    if (key >= 0 && mesh.vertex_of_edge[key] != 0)
        return mesh.vertex_of_edge[key] - 1;
    const int n = mesh.vertex_count++;
    // Worked out after the march (make_mesh_vertices), away from its branches.
    uint8_t* ends = mesh.ends[n];
    ends[0] = uint8_t(i + o[0]);
    ends[1] = uint8_t(j + o[1]);
    ends[2] = uint8_t(k + o[2]);
    ends[3] = uint8_t(i + o[3]);
    ends[4] = uint8_t(j + o[4]);
    ends[5] = uint8_t(k + o[5]);
    mesh.key_of[n] = key;
    if (key >= 0)
        mesh.vertex_of_edge[key] = uint16_t(n + 1);
    return n;
}

// The position and normal texel of every vertex the march made, from the
// grid points at its edge's two ends. One pass with no branches between the
// vertices, so the divisions and roots of several overlap.
void make_mesh_vertices(MetaMesh& mesh, const float* grid)
{
    for (int n = 0; n < mesh.vertex_count; ++n) {
        const uint8_t* e = mesh.ends[n];
        const EdgeVertex v = meta_edge_vertex<round_nearest>(grid, e[0], e[1], e[2], e[3], e[4], e[5]);
        mesh.positions[n] = v.position;
        mesh.vertices[n].u = v.u;
        mesh.vertices[n].v = v.v;
        mesh.vertices[n].unused = 0;
    }
}

// The screen rows every pixel of the surface falls in, first to end - 1.
struct Rows {
    int first, end;
};

// Projects the mesh's vertices and bounds their rows. The fillers never draw
// outside their corners' rows; the margin only makes that certain.
Rows project_mesh(MetaMesh& mesh)
{
    int top = INT32_MAX, bottom = INT32_MIN;
    for (int n = 0; n < mesh.vertex_count; ++n) {
        MeshVertex& v = mesh.vertices[n];
        project<round_nearest>(mesh.positions[n], v.x, v.y);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    if (mesh.vertex_count == 0)
        return {0, 0};
    const int height = screen_params.screen_height;
    const int first = std::clamp(top - 1, 0, height);
    return {first, std::clamp(bottom + 2, first, height)};
}

// Each edge of the surface once: the lines are all one pixel value, so the
// order they are drawn in and a second drawing of the same line (either way
// round, which draws the same pixels) change nothing.
constexpr int kEdgeSetSize = 8192;  // a power of two above the 6000 edges of a full list
uint32_t edge_set[kEdgeSetSize];

bool first_drawing(uint32_t a, uint32_t b)
{
    const uint32_t key = a < b ? (a << 16 | b) + 1 : (b << 16 | a) + 1;
    uint32_t at = (key * 2654435761u) >> 19;
    for (;;) {
        if (edge_set[at] == key)
            return false;
        if (edge_set[at] == 0) {
            edge_set[at] = key;
            return true;
        }
        at = (at + 1) & (kEdgeSetSize - 1);
    }
}

// Every triangle is filled, whichever way it faces: the list order is the
// drawing order, and where a face turned away comes later in the list than
// the face in front of it, it shows (40 to 210 pixels in each of the part's
// frames compared, at the surface's edges). Measured and left out: with each
// triangle's winding set from the field, skipping the faces turned away took
// about seven tenths of the frame's time, but changed those pixels.
void draw_mesh(const MetaMesh& mesh, const uint16_t* colours, bool lines)
{
    if (lines) {
        std::memset(edge_set, 0, sizeof edge_set);
        for (int n = 0; n < mesh.triangle_count; ++n) {
            const uint16_t* c = mesh.corners[n];
            for (int e = 0; e < 3; ++e) {
                const uint16_t a = c[e], b = c[e == 2 ? 0 : e + 1];
                if (first_drawing(a, b)) {
                    const MeshVertex& p = mesh.vertices[a];
                    const MeshVertex& q = mesh.vertices[b];
                    draw_line(p.x, p.y, q.x, q.y, kMetaLinePixel);
                }
            }
        }
        return;
    }
    for (int n = 0; n < mesh.triangle_count; ++n) {
        const uint16_t* c = mesh.corners[n];
        fill_colour_triangle(mesh.vertices[c[0]], mesh.vertices[c[1]], mesh.vertices[c[2]], colours);
    }
}

void meta_draw_plain(const MetaTriangle* list, int count, const uint8_t* texture, bool lines)
{
    for (int n = 0; n < count; ++n) {
        const MetaTriangle& t = list[n];
        TexVertex v[3];
        for (int e = 0; e < 3; ++e) {
            project<round_to_int>(t.position[e], v[e].x, v[e].y);
            v[e].u = t.uv[2 * e];
            v[e].v = t.uv[2 * e + 1];
            v[e].unused = 0;
        }
        if (lines) {
            draw_line_plain(v[0].x, v[0].y, v[1].x, v[1].y, kMetaLinePixel);
            draw_line_plain(v[1].x, v[1].y, v[2].x, v[2].y, kMetaLinePixel);
            draw_line_plain(v[2].x, v[2].y, v[0].x, v[0].y, kMetaLinePixel);
        } else {
            fill_texture_triangle_plain(v[0], v[1], v[2], texture);
        }
    }
}

// The centres for the next picture; after 37.5 seconds the balls stop.
void move_balls(MetaScene& scene, float now)
{
    const float samples = (now - scene.start_time) * kPathRate;
    if (samples >= 0.0f && samples < float(kPathSamplesUsed)) {
        const uint32_t s = uint32_t(samples);
        for (int b = 0; b < 3; ++b)
            scene.centres[b] = meta_path_sample(scene.paths[b], scene.path_samples[b], s);
    }
}

}  // namespace

int check_iso_table(const uint8_t* data, size_t size)
{
    if (!data || size != kIsoTableBytes)
        return META_DATA_BAD_SIZE;
    for (int mask = 0; mask < kIsoCases; ++mask) {
        const uint8_t* entry = data + kIsoCaseBytes * mask;
        if (entry[0] > kIsoMaxTriangles)
            return META_DATA_BAD_CONTENT;
        for (int t = 0; t < entry[0]; ++t)
            for (int e = 0; e < 3; ++e) {
                const uint8_t* o = entry + 1 + 18 * t + 6 * e;
                for (int b = 0; b < 6; ++b)
                    if (o[b] > 1)
                        return META_DATA_BAD_CONTENT;
                const int c1 = 4 * o[0] + 2 * o[1] + o[2], c2 = 4 * o[3] + 2 * o[4] + o[5];
                if (((mask >> c1) & 1) == ((mask >> c2) & 1))
                    return META_DATA_BAD_CONTENT;
            }
    }
    return META_DATA_OK;
}

int check_meta_path(const uint8_t* data, size_t size, uint32_t& count)
{
    count = 0;
    if (!data || size < kPathSampleBytes || size % kPathSampleBytes != 0 || size / kPathSampleBytes > 0xFFFFFFFFu)
        return META_DATA_BAD_SIZE;
    for (size_t at = 0; at < size; at += 4)
        if (!std::isfinite(read_f32le(data + at)))
            return META_DATA_BAD_CONTENT;
    count = uint32_t(size / kPathSampleBytes);
    return META_DATA_OK;
}

Vector3 meta_path_sample(const uint8_t* path, uint32_t count, uint32_t index)
{
    if (index >= count)
        index = count - 1;
    const uint8_t* p = path + size_t(index) * kPathSampleBytes;
    return {read_f32le(p), read_f32le(p + 4), read_f32le(p + 8)};
}

void meta_field(float* grid, const Vector3 centres[3])
{
    // The squared distance of each grid line to each ball, per axis; a point's
    // distance adds them in the same order as the plain field, (dx^2 + dy^2) +
    // dz^2. The y and z tables run over a whole (j, k) plane, 10 j + k.
    constexpr int kPlane = kGridJ * kGridK;
    float ddy[3][kPlane], ddz[3][kPlane];
    float ddx[3][kGridI];
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < kGridI; ++i) {
            const float dx = (-352.0f + 32.0f * float(i)) - centres[b].x;
            ddx[b][i] = dx * dx;
        }
        for (int j = 0; j < kGridJ; ++j) {
            const float dy = (-272.0f + 32.0f * float(j)) - centres[b].y;
            for (int k = 0; k < kGridK; ++k) {
                const float dz = (-160.0f + 32.0f * float(k)) - centres[b].z;
                ddy[b][10 * j + k] = dy * dy;
                ddz[b][10 * j + k] = dz * dz;
            }
        }
    }
    for (int i = 0; i < kGridI; ++i) {
        float* plane = grid + grid_index(i, 0, 0);
        int n = 0;
#if TARVOK_SSE2
        const __m128 x0 = _mm_set1_ps(ddx[0][i]), x1 = _mm_set1_ps(ddx[1][i]), x2 = _mm_set1_ps(ddx[2][i]);
        const __m128 million = _mm_set1_ps(1000000.0f);
        for (; n + 4 <= kPlane; n += 4) {
            const __m128 d0 = _mm_add_ps(_mm_add_ps(x0, _mm_loadu_ps(ddy[0] + n)), _mm_loadu_ps(ddz[0] + n));
            const __m128 d1 = _mm_add_ps(_mm_add_ps(x1, _mm_loadu_ps(ddy[1] + n)), _mm_loadu_ps(ddz[1] + n));
            const __m128 d2 = _mm_add_ps(_mm_add_ps(x2, _mm_loadu_ps(ddy[2] + n)), _mm_loadu_ps(ddz[2] + n));
            const __m128 top = _mm_add_ps(_mm_mul_ps(_mm_add_ps(d0, d1), d2), _mm_mul_ps(d0, d1));
            const __m128 f = _mm_div_ps(_mm_mul_ps(top, million), _mm_mul_ps(_mm_mul_ps(d2, d0), d1));
            _mm_storeu_ps(plane + n, f);
        }
#endif
        for (; n < kPlane; ++n)
            plane[n] = field_value((ddx[0][i] + ddy[0][n]) + ddz[0][n], (ddx[1][i] + ddy[1][n]) + ddz[1][n],
                                   (ddx[2][i] + ddy[2][n]) + ddz[2][n]);
    }
}

void meta_field_plain(float* grid, const Vector3 centres[3])
{
    int i = 0;
    for (float x = -352.0f; x < 352.0f; x += 32.0f, ++i) {
        int j = 0;
        for (float y = -272.0f; y < 272.0f; y += 32.0f, ++j) {
            float* column = grid + grid_index(i, j, 0);
            int k = 0;
            for (float z = -160.0f; z < 160.0f; z += 32.0f, ++k) {
                float d[3];
                for (int b = 0; b < 3; ++b) {
                    const float dx = x - centres[b].x, dy = y - centres[b].y, dz = z - centres[b].z;
                    d[b] = dx * dx + dy * dy + dz * dz;
                }
                column[k] = field_value(d[0], d[1], d[2]);
            }
        }
    }
}

int meta_polygonise(const float* grid, const uint8_t* table, MetaTriangle* list, int room, MetaMesh& mesh)
{
    // Inside flags of every grid point, then each cube's corner mask from the
    // flags of its eight corners (bit 4 dx + 2 dy + dz), for all the cubes
    // at once: the mask of the cube at grid point p is made at masks[p].
    uint8_t inside[kGridPoints];
    uint8_t masks[kMaskPoints];
    int p = 0;
#if TARVOK_SSE2
    const __m128 level = _mm_set1_ps(kIsoLevel);
    const __m128i one = _mm_set1_epi8(1);
    for (; p + 16 <= kGridPoints; p += 16) {
        const __m128i f0 = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(grid + p), level));
        const __m128i f1 = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(grid + p + 4), level));
        const __m128i f2 = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(grid + p + 8), level));
        const __m128i f3 = _mm_castps_si128(_mm_cmpgt_ps(_mm_loadu_ps(grid + p + 12), level));
        const __m128i flags = _mm_packs_epi16(_mm_packs_epi32(f0, f1), _mm_packs_epi32(f2, f3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(inside + p), _mm_and_si128(flags, one));
    }
#endif
    for (; p < kGridPoints; ++p)
        inside[p] = grid[p] > kIsoLevel;
    p = 0;
#if TARVOK_SSE2
    static_assert(kMaskPoints % 16 == 0 && kMaskPoints + 181 <= kGridPoints, "whole vectors inside the grid");
    auto flags_at = [&](int at, int bit) {
        // Flags are 0 or 1, so a 16-bit shift keeps each in its own byte.
        return _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(inside + at)), bit);
    };
    for (; p < kMaskPoints; p += 16) {
        const __m128i low = _mm_or_si128(_mm_or_si128(flags_at(p, 0), flags_at(p + 1, 1)),
                                         _mm_or_si128(flags_at(p + 10, 2), flags_at(p + 11, 3)));
        const __m128i high = _mm_or_si128(_mm_or_si128(flags_at(p + 170, 4), flags_at(p + 171, 5)),
                                          _mm_or_si128(flags_at(p + 180, 6), flags_at(p + 181, 7)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(masks + p), _mm_or_si128(low, high));
    }
#endif
    for (; p < kMaskPoints; ++p) {
        const uint8_t* c = inside + p;
        masks[p] = uint8_t(c[0] | c[1] << 1 | c[10] << 2 | c[11] << 3 | c[170] << 4 | c[171] << 5 | c[180] << 6 |
                           c[181] << 7);
    }

    // Measured and left out: a bit a cube for the cubes with triangles, the
    // march visiting only those, and edge keys numbered in the march's order
    // (for nearer lookups); neither changed the time.
    room = std::min(room, kMaxMetaTriangles);  // what the mesh holds
    mesh.vertex_count = 0;
    int count = 0;
    for (int k = kCubesK - 1; k >= 0; --k)
        for (int j = 0; j < kCubesJ; ++j)
            for (int i = kCubesI - 1; i >= 0; --i) {
                const int at = grid_index(i, j, k);
                const uint8_t* entry = table + kIsoCaseBytes * masks[at];
                const int n = entry[0];
                for (int t = 0; t < n && count < room; ++t, ++count) {
                    const uint8_t* slot = entry + 1 + 18 * t;
                    for (int e = 0; e < 3; ++e)
                        mesh.corners[count][e] = uint16_t(mesh_vertex(mesh, at, i, j, k, slot + 6 * e));
                }
            }
    mesh.triangle_count = count;
    make_mesh_vertices(mesh, grid);
    if (list)
        for (int n = 0; n < count; ++n)
            for (int e = 0; e < 3; ++e) {
                const int v = mesh.corners[n][e];
                list[n].position[e] = mesh.positions[v];
                list[n].uv[2 * e] = mesh.vertices[v].u;
                list[n].uv[2 * e + 1] = mesh.vertices[v].v;
            }
    // Ready for the next grid.
    for (int n = 0; n < mesh.vertex_count; ++n)
        if (mesh.key_of[n] >= 0)
            mesh.vertex_of_edge[mesh.key_of[n]] = 0;
    return count;
}

int meta_polygonise_plain(const float* grid, const uint8_t* table, MetaTriangle* list, int room)
{
    int count = 0;
    for (int k = kCubesK - 1; k >= 0; --k)
        for (int j = 0; j < kCubesJ; ++j)
            for (int i = kCubesI - 1; i >= 0; --i)
                count = meta_cube(grid, table, k, j, i, list, count, room);
    return count;
}

bool meta_lines_at(uint32_t position, bool line_key)
{
    return position < kLinesBefore || position >= kMarkLines || line_key;
}

void meta_render(MetaScene& scene, float now, bool lines, const uint16_t* previous)
{
    meta_field(scene.grid, scene.centres);
    scene.triangle_count = meta_polygonise(scene.grid, scene.table, nullptr, kMaxMetaTriangles, *scene.mesh);
    Rows rows = project_mesh(*scene.mesh);
    if (screen_params.screen_width != kFrameWidth || screen_params.screen_height != kFrameHeight ||
        screen_params.screen_pitch != 2 * kFrameWidth)
        rows = {0, kFrameHeight};  // the arithmetic of rows below assumes the frame's shape

    // Only the surface's rows are drawn on; the other rows are the back
    // picture mixed with the previous frame.
    const size_t from = size_t(rows.first) * kFrameWidth, to = size_t(rows.end) * kFrameWidth;
    auto blend = [&](const uint16_t* picture, size_t at, size_t pixels) {
        if (pixels)
            blend_average_565(frame_buffer + at, picture + at, previous + at, uint32_t(pixels * 2));
    };
    // The surface is drawn straight into the frame's rows, over the back
    // picture, and those rows are mixed with the previous frame in place.
    std::memcpy(frame_buffer + from, scene.back + from, (to - from) * 2);
    draw_mesh(*scene.mesh, scene.colours, lines);

    move_balls(scene, now);

    blend(scene.back, 0, from);
    blend(frame_buffer, from, to - from);
    blend(scene.back, to, kFramePixels - to);
}

void meta_render_plain(MetaScene& scene, float now, bool lines, const uint16_t* previous)
{
    std::memcpy(scene.scratch, scene.back, kFrameBytes);
    meta_field_plain(scene.grid, scene.centres);
    scene.triangle_count = meta_polygonise_plain(scene.grid, scene.table, scene.triangles, kMaxMetaTriangles);

    uint16_t* const target = frame_buffer;
    frame_buffer = scene.scratch;
    meta_draw_plain(scene.triangles, scene.triangle_count, scene.texture, lines);
    frame_buffer = target;

    move_balls(scene, now);

    blend_average_565(frame_buffer, scene.scratch, previous, kFrameBytes);
}
