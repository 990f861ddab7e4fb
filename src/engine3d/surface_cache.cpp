/*
 * Keeps textured polygon surfaces ready in one allocation and builds them on demand. A lookup
 * returns the polygon's stored pointer if there is one; otherwise it takes a block at the rover,
 * records the owner in the block's header, stores the pointer in the polygon and fills in the
 * pixels. Header and polygon thus refer to each other, and the two links must change together. The
 * rover moves forward through the blocks and wraps, evicting the surfaces it needs to overwrite.
 * The cache must be initialised with its world before the first lookup.
 */
#include "engine3d/surface_cache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver/frame_contract.h"

SurfaceCache surface_cache;

namespace {

// Blocks leave at most this much unused before they are split.
constexpr uint32_t kSplitSlack = 216;
// The pixels start at most 47 bytes into the block, so n bytes always fit with this allowance.
constexpr uint32_t kRequestRoom = 56;  // header plus alignment

void put_header(SurfaceCache& c, uint32_t offset, const SurfaceBlockHeader& h)
{
    std::memcpy(c.memory + offset, &h, sizeof h);
}

// Owner 11 means slot 10: polygon 2, mip level 2. Clearing that pointer makes the next get_surface
// rebuild instead of returning reused memory. Only the caller's copy of the header changes, so it
// still has to be written back.
void evict(SurfaceCache& c, SurfaceBlockHeader& h)
{
    if (!h.owner)
        return;
    const uint32_t slot = h.owner - 1;
    c.world->polygons[slot >> 2].cache[slot & 3] = nullptr;
    h.owner = 0;
}

// (ceil(size) + 15) rounded down to a multiple of 16.
int padded(float size)
{
    // 32 stays 32 and 33 gives 48. Sides that are multiples of 16 halve exactly at levels 0 to 3.
    return (int(std::ceil(size)) + 15) & ~15;
}

}  // namespace

// Earlier memory is freed first and the build count restarts at 0. The world must stay in place
// while the cache is used, since evict writes through the stored pointer.
void init_surface_cache(SurfaceCache& cache, World& world, uint32_t size)
{
    free_surface_cache(cache);
    cache.memory = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (!cache.memory)
        fatal_error("No hay memoria (surface_cache)");
    cache.size = size;
    cache.world = &world;
    cache.rover = 0;
    put_header(cache, 0, {size, 0, 0, kNoBlock});
}

void init_surface_cache(uint32_t size)
{
    init_surface_cache(surface_cache, current_world, size);
}

void free_surface_cache(SurfaceCache& cache)
{
    std::free(cache.memory);
    cache = SurfaceCache{};
}

SurfaceBlockHeader surface_block(const SurfaceCache& cache, uint32_t offset)
{
    SurfaceBlockHeader h;
    std::memcpy(&h, cache.memory + offset, sizeof h);
    return h;
}

void set_surface_owner(SurfaceCache& cache, uint32_t offset, uint32_t owner)
{
    SurfaceBlockHeader h = surface_block(cache, offset);
    h.owner = owner;
    put_header(cache, offset, h);
}

uint32_t surface_malloc(SurfaceCache& c, uint32_t n)
{
    if (n > kLargestSurfaceRequest)
        fatal_error("Bloque incorrecto (surface_malloc)");
    const uint32_t need = n + kRequestRoom;
    if (need > c.size)
        fatal_error("Bloque muy grande (surface_malloc)");
    // Too little address range left after the rover: wrap to the start.
    if (c.rover == kNoBlock || c.size - need < c.rover)
        c.rover = 0;
    // At least need bytes now lie between here and the end, and the blocks cover them without
    // gaps, so merging forward can gather enough.
    const uint32_t at = c.rover;
    SurfaceBlockHeader b = surface_block(c, at);
    evict(c, b);
    while (b.size < need) {
        if (b.next == kNoBlock)
            fatal_error("surface_malloc: Fin de memoria");
        SurfaceBlockHeader following = surface_block(c, b.next);
        if (following.owner) {
            evict(c, following);
            put_header(c, b.next, following);
        }
        // Absorbing the neighbour only extends this block over it; the old header there becomes
        // ordinary space.
        b.size += following.size;
        b.next = following.next;
    }
    // A block of 1000 with need 700 splits off 300. With need 800 the remaining 200 stay inside
    // the block, which avoids a fragment too small to be useful.
    if (b.size - need > kSplitSlack) {
        const uint32_t rest = at + need;
        put_header(c, rest, {b.size - need, 0, 0, b.next});
        b.size = need;
        b.next = rest;
        c.rover = rest;
    } else {
        // This may be kNoBlock after the last block; the next call then starts again at 0.
        c.rover = b.next;
    }
    // Block start + 47 rounded down to a multiple of 32, counted in addresses.
    const uintptr_t start = uintptr_t(c.memory) + at;
    b.data = uint32_t(((start + 47) & ~uintptr_t(31)) - uintptr_t(c.memory));
    // The owner is still 0 here. Until the caller sets it, reusing the block would clear no
    // polygon pointer.
    put_header(c, at, b);
    return at;
}

int surface_stride(const WorldPolygon& p, int level)
{
    return padded(p.surface_width) >> level;
}

int surface_rows(const WorldPolygon& p, int level)
{
    return padded(p.surface_height) >> level;
}

// t_start must already lie inside the bitmap, because the first row is read before any wrap test.
// A column start past the right edge is simply reset to 0.
void build_surface_plain(uint16_t* out, int stride, int rows, const uint8_t* bitmap, int wm, int hm,
                         const uint32_t* palette, int s_start, int t_start)
{
    int tr = t_start;
    for (int r = 0; r < rows; ++r) {
        int sc = s_start;
        for (int c = 0; c < stride; ++c) {
            if (sc > wm - 1)
                sc = 0;  // reset before the read
            out[r * stride + c] = uint16_t(palette[bitmap[tr * wm + sc]]);
            ++sc;
        }
        if (++tr > hm - 1)
            tr = 0;
    }
}

void build_surface(uint16_t* out, int stride, int rows, const uint8_t* bitmap, int wm, int hm,
                   const uint32_t* palette, int s_start, int t_start)
{
    // Matches the plain version's reset before the read. Without it the first run could be
    // negative and move c backwards.
    if (s_start > wm - 1)
        s_start = 0;
    int tr = t_start;
    for (int r = 0; r < rows; ++r, out += stride) {
        const uint8_t* line = bitmap + tr * wm;
        int c = 0, sc = s_start;
        while (c < stride) {
            // With wm = 64, s_start = 48 and stride = 112 the runs are 16, 64 and 32 pixels, so
            // the inner loops need no wrap test.
            int run = wm - sc;
            if (run > stride - c)
                run = stride - c;
            const uint8_t* src = line + sc;
            uint16_t* dst = out + c;
            // Four texels a turn: the loop's own steps stay a small part of
            // it wherever the code happens to lie.
            int i = 0;
            for (; i + 4 <= run; i += 4) {
                dst[i] = uint16_t(palette[src[i]]);
                dst[i + 1] = uint16_t(palette[src[i + 1]]);
                dst[i + 2] = uint16_t(palette[src[i + 2]]);
                dst[i + 3] = uint16_t(palette[src[i + 3]]);
            }
            for (; i < run; ++i)
                dst[i] = uint16_t(palette[src[i]]);
            c += run;
            sc = 0;
        }
        if (++tr > hm - 1)
            tr = 0;
    }
}

// The returned pointer holds only until a later allocation evicts the block. p must be an element
// of c.world->polygons, because its index is worked out from its address.
uint16_t* get_surface(SurfaceCache& c, WorldPolygon& p, int level)
{
    if (p.cache[level])
        return p.cache[level];
    const int wpad = padded(p.surface_width), hpad = padded(p.surface_height);
    const int stride = wpad >> level, rows = hpad >> level;
    // Two bytes per pixel: a 100 x 40 polygon pads to 112 x 48, and level 1 takes 56 x 24 = 1344
    // pixels, or 2688 bytes.
    const uint32_t at = surface_malloc(c, uint32_t((hpad * wpad) >> (2 * level)) * 2);
    const size_t index = size_t(&p - c.world->polygons.data());
    set_surface_owner(c, at, uint32_t(index * 4 + size_t(level) + 1));
    uint16_t* pixels = reinterpret_cast<uint16_t*>(c.memory + surface_block(c, at).data);
    p.cache[level] = pixels;
    ++c.builds;

    const WorldTexture& t = c.world->textures[p.texture];
    const int wm = int(t.width) >> level, hm = int(t.height) >> level;
    // The shift drops 16 fraction bits and halves the position once per level: 0x280000 is texel
    // 40 at level 0 and texel 10 at level 2.
    const int s_start = p.s_offset >> (16 + level);
    int t_start = p.t_offset >> (16 + level);
    // A start row past the texture's last row wraps into the texture.
    if (t_start > hm - 1)
        t_start %= hm;
    build_surface(pixels, stride, rows, c.world->texels.data() + t.mip_offsets[level], wm, hm,
                  t.palettes[level], s_start, t_start);
    return pixels;
}
