#include "effects/metaballs.h"

#include <cmath>
#include <cstring>

#include "base/program_state.h"
#include "data/blend.h"
#include "data/byte_reader.h"
#include "driver/frame_services.h"
#include "driver/part_table.h"
#include "effects/meta_fill.h"

namespace {

// The cubes marched: i 0..19, j 0..13, k 0..7 (the last grid points are
// read only as corners and gradient neighbours).
constexpr int kCubesI = 20, kCubesJ = 14, kCubesK = 8;

// Where the viewer stands in front of the grid's origin.
constexpr float kEyeDistance = 480.0f;

// The lines also show before this position (the part begins after it, so
// only a late start of the show sees them).
constexpr uint32_t kLinesBefore = song_mark(14, 0);

struct EdgeVertex {
    Vector3 position;
    uint8_t u, v;
};

inline float field_at(const float* grid, int i, int j, int k) { return grid[grid_index(i, j, k)]; }

Vector3 gradient_at(const float* grid, int i, int j, int k)
{
    const float f = field_at(grid, i, j, k);
    return {field_at(grid, i + 1, j, k) - f, field_at(grid, i, j + 1, k) - f, field_at(grid, i, j, k + 1) - f};
}

uint8_t normal_texel(float component)
{
    return uint8_t(128 + round_to_int(double(127.0f * component)));
}

EdgeVertex meta_edge_vertex(const float* grid, int i1, int j1, int k1, int i2, int j2, int k2)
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
    out.u = normal_texel(g.x / length);
    out.v = normal_texel(g.y / length);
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
            const EdgeVertex v = meta_edge_vertex(grid, i + o[0], j + o[1], k + o[2], i + o[3], j + o[4], k + o[5]);
            out.position[e] = v.position;
            out.uv[2 * e] = v.u;
            out.uv[2 * e + 1] = v.v;
        }
    }
    return count;
}

void project(const Vector3& p, int32_t& x, int32_t& y)
{
    const float w = 1.0f / (p.z + kEyeDistance);
    x = screen_params.screen_center_x + round_to_int(double(screen_params.projection_scale_x * w * p.x));
    y = screen_params.screen_center_y + round_to_int(double(screen_params.projection_scale_y * w * p.y));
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
                // 1e6 (1/d1 + 1/d2 + 1/d3) over one common denominator.
                column[k] = ((d[0] + d[1]) * d[2] + d[0] * d[1]) * 1000000.0f / (d[2] * d[0] * d[1]);
            }
        }
    }
}

int meta_polygonise(const float* grid, const uint8_t* table, MetaTriangle* list, int room)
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

void meta_draw(const MetaTriangle* list, int count, const uint8_t* texture, bool lines)
{
    for (int n = 0; n < count; ++n) {
        const MetaTriangle& t = list[n];
        TexVertex v[3];
        for (int e = 0; e < 3; ++e) {
            project(t.position[e], v[e].x, v[e].y);
            v[e].u = t.uv[2 * e];
            v[e].v = t.uv[2 * e + 1];
            v[e].unused = 0;
        }
        if (lines) {
            draw_line(v[0].x, v[0].y, v[1].x, v[1].y, kMetaLinePixel);
            draw_line(v[1].x, v[1].y, v[2].x, v[2].y, kMetaLinePixel);
            draw_line(v[2].x, v[2].y, v[0].x, v[0].y, kMetaLinePixel);
        } else {
            fill_texture_triangle(v[0], v[1], v[2], texture);
        }
    }
}

void meta_render(MetaScene& scene, float now, bool lines, const uint16_t* previous)
{
    std::memcpy(scene.scratch, scene.back, kFrameBytes);
    meta_field(scene.grid, scene.centres);
    scene.triangle_count = meta_polygonise(scene.grid, scene.table, scene.triangles, kMaxMetaTriangles);

    uint16_t* const target = frame_buffer;
    frame_buffer = scene.scratch;
    meta_draw(scene.triangles, scene.triangle_count, scene.texture, lines);
    frame_buffer = target;

    // The centres for the next picture; after 37.5 seconds the balls stop.
    const float samples = (now - scene.start_time) * kPathRate;
    if (samples >= 0.0f && samples < float(kPathSamplesUsed)) {
        const uint32_t s = uint32_t(samples);
        for (int b = 0; b < 3; ++b)
            scene.centres[b] = meta_path_sample(scene.paths[b], scene.path_samples[b], s);
    }

    blend_average_565(frame_buffer, scene.scratch, previous, kFrameBytes);
}
