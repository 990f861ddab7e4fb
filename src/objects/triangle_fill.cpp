// The two object fillers: their span kernels over the shared rasterisation.
#include "objects/triangle_fill.h"

#include <algorithm>
#include <cstring>

#include "objects/object_scene.h"
#include "objects/triangle_raster.h"

namespace {

constexpr int kBumpShifts[4] = {16, 16, 16, 16};    // u, v, eu, ev in 16.16
constexpr int kShadedShifts[3] = {16, 16, 8};       // u, v in 16.16, intensity in 8.8

uint16_t* row_start(uint16_t* frame, int64_t y)
{
    return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(frame) + y * screen_params.screen_pitch);
}

struct BumpMaps {
    const uint16_t* texture;
    const uint8_t* environment;
    const uint32_t* palette;
    const uint8_t* bump;
};

BumpMaps bump_maps(const uint8_t* maps)
{
    return {reinterpret_cast<const uint16_t*>(maps + kBumpTextureOffset), maps + kBumpEnvironmentOffset,
            reinterpret_cast<const uint32_t*>(maps + kBumpPaletteOffset), maps + kBumpMapOffset};
}

// The span's two packed words and their per-pixel steps.
struct BumpWords {
    uint32_t texture, texture_step, environment, environment_step;
};

BumpWords bump_words(const raster::Span<4>& s)
{
    BumpWords w;
    w.texture = raster::pack_edge(s.values[0], s.values[1]);
    w.texture_step = raster::pack_gradient(s.gradients[0], s.gradients[1]);
    w.environment = raster::pack_edge(s.values[2], s.values[3]);
    w.environment_step = raster::pack_gradient(s.gradients[2], s.gradients[3]);
    // Clipped pixels at the left are stepped over one by one (a multiple of
    // the step is the same sum modulo 2^32).
    w.texture += w.texture_step * uint32_t(s.skip);
    w.environment += w.environment_step * uint32_t(s.skip);
    return w;
}

struct BumpPlainKernel {
    BumpMaps maps;
    uint16_t* frame;
    void operator()(const raster::Span<4>& s) const
    {
        BumpWords w = bump_words(s);
        uint16_t* row = row_start(frame, s.y);
        for (int64_t x = s.x; x < s.x + s.count; ++x) {
            const uint32_t u = (w.texture >> 8) & 0xFF, v = w.texture >> 24;
            const uint32_t eu = (w.environment >> 8) & 0xFF, ev = w.environment >> 24;
            const uint32_t texel = maps.texture[v * 256 + u];
            const uint32_t b0 = maps.bump[2 * (v * 256 + u)];
            const uint32_t b1 = maps.bump[2 * (v * 256 + u) + 1];
            const uint32_t k = (ev * 256 + eu + b1 * 256 + b0) % 65536;
            const uint32_t colour = maps.palette[maps.environment[k]] & 0xFFFF;
            row[x] = uint16_t((texel + colour) / 2);
            w.texture += w.texture_step;
            w.environment += w.environment_step;
        }
    }
};

struct BumpFastKernel {
    BumpMaps maps;
    uint16_t* frame;
    void operator()(const raster::Span<4>& s) const
    {
        const BumpWords w0 = bump_words(s);
        uint32_t t = w0.texture, e = w0.environment;
        const uint32_t dt = w0.texture_step, de = w0.environment_step;
        const uint16_t* __restrict texture = maps.texture;
        const uint8_t* __restrict environment = maps.environment;
        const uint32_t* __restrict palette = maps.palette;
        const uint8_t* __restrict bump = maps.bump;
        uint16_t* __restrict out = row_start(frame, s.y) + s.x;
        uint16_t* const end = out + s.count;
        while (out < end) {
            // Texel address v:u and environment address ev:eu straight from the packed words.
            const uint32_t ti = ((t >> 16) & 0xFF00u) | ((t >> 8) & 0xFFu);
            uint16_t offset;
            std::memcpy(&offset, bump + 2 * ti, 2);
            const uint16_t k = uint16_t((((e >> 16) & 0xFF00u) | ((e >> 8) & 0xFFu)) + offset);
            *out++ = uint16_t((texture[ti] + uint16_t(palette[environment[k]])) >> 1);
            t += dt;
            e += de;
        }
    }
};

struct ShadedMaps {
    const uint8_t* texture;
    const uint8_t* shade;
    const uint32_t* palette;
};

ShadedMaps shaded_maps(const uint8_t* image)
{
    return {image, image + kShadedTextureShadeOffset,
            reinterpret_cast<const uint32_t*>(image + kShadedTexturePaletteOffset)};
}

struct ShadedPlainKernel {
    ShadedMaps maps;
    uint16_t* frame;
    void operator()(const raster::Span<3>& s) const
    {
        uint32_t texture = raster::pack_edge(s.values[0], s.values[1]);
        const uint32_t texture_step = raster::pack_gradient(s.gradients[0], s.gradients[1]);
        uint32_t intensity = s.values[2];
        const uint32_t intensity_step = uint32_t(s.gradients[2]);
        for (int64_t k = 0; k < s.skip; ++k) {
            texture += texture_step;
            intensity += intensity_step;
        }
        uint16_t* row = row_start(frame, s.y);
        for (int64_t x = s.x; x < s.x + s.count; ++x) {
            const uint32_t u = (texture >> 8) & 0xFF, v = texture >> 24;
            const uint32_t colour = maps.texture[v * 256 + u];
            const uint32_t level = (intensity >> 8) & 0xFF;
            const uint32_t shaded = maps.shade[level * 256 + colour];
            row[x] = uint16_t(maps.palette[shaded] & 0xFFFF);
            texture += texture_step;
            intensity += intensity_step;
        }
    }
};

struct ShadedFastKernel {
    ShadedMaps maps;
    uint16_t* frame;
    void operator()(const raster::Span<3>& s) const
    {
        const uint32_t dt = raster::pack_gradient(s.gradients[0], s.gradients[1]);
        const uint32_t di = uint32_t(s.gradients[2]);
        uint32_t t = raster::pack_edge(s.values[0], s.values[1]) + dt * uint32_t(s.skip);
        uint32_t i = s.values[2] + di * uint32_t(s.skip);
        const uint8_t* __restrict texture = maps.texture;
        const uint8_t* __restrict shade = maps.shade;
        const uint32_t* __restrict palette = maps.palette;
        uint16_t* __restrict out = row_start(frame, s.y) + s.x;
        uint16_t* const end = out + s.count;
        while (out < end) {
            const uint32_t ti = ((t >> 16) & 0xFF00u) | ((t >> 8) & 0xFFu);
            *out++ = uint16_t(palette[shade[(i & 0xFF00u) | texture[ti]]]);
            t += dt;
            i += di;
        }
    }
};

raster::Vertex<4> bump_vertex(const BumpVertex& v)
{
    return {v.x, v.y, {v.u, v.v, v.eu, v.ev}};
}

raster::Vertex<3> shaded_vertex(const ShadedVertex& v)
{
    return {v.x, v.y, {v.u, v.v, v.i}};
}

}  // namespace

void fill_bump_triangle(const BumpVertex vertices[3], const uint8_t* maps, uint16_t* frame)
{
    BumpFastKernel kernel{bump_maps(maps), frame};
    raster::fill_triangle<4, true>(bump_vertex(vertices[0]), bump_vertex(vertices[1]), bump_vertex(vertices[2]),
                                   kBumpShifts, kernel);
}

void fill_bump_triangle_plain(const BumpVertex vertices[3], const uint8_t* maps, uint16_t* frame)
{
    BumpPlainKernel kernel{bump_maps(maps), frame};
    raster::fill_triangle<4, false>(bump_vertex(vertices[0]), bump_vertex(vertices[1]), bump_vertex(vertices[2]),
                                    kBumpShifts, kernel);
}

void fill_shaded_triangle(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame)
{
    ShadedFastKernel kernel{shaded_maps(texture), frame};
    raster::fill_triangle<3, true>(shaded_vertex(vertices[0]), shaded_vertex(vertices[1]), shaded_vertex(vertices[2]),
                                   kShadedShifts, kernel);
}

void fill_shaded_triangle_plain(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame)
{
    ShadedPlainKernel kernel{shaded_maps(texture), frame};
    raster::fill_triangle<3, false>(shaded_vertex(vertices[0]), shaded_vertex(vertices[1]), shaded_vertex(vertices[2]),
                                    kShadedShifts, kernel);
}
