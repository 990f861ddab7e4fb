// The surface cache: ready-to-copy 16-bit surfaces of world polygons at each
// mip level, kept in one block of memory divided into a ring of blocks that
// are evicted in allocation order.
#pragma once

#include <cstdint>

#include "engine3d/world.h"

// A block starts with a header of four 32-bit fields (read and written
// through memcpy, since blocks start at any byte):
//   size   bytes from this block to the next one, header included
//   data   offset from the cache start of the block's pixels: the first
//          multiple of 32 at least 16 bytes past the block start
//   owner  slot holding this block: polygon index x 4 + mip level + 1, or 0
//   next   offset of the next block, or kNoBlock after the last one
inline constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
inline constexpr uint32_t kSurfaceBlockHeader = 16;
inline constexpr uint32_t kLargestSurfaceRequest = 0x20000;

struct SurfaceCache {
    uint8_t* memory = nullptr;
    uint32_t size = 0;
    uint32_t rover = kNoBlock;
    // The world whose polygon slots the owners name.
    World* world = nullptr;
    // Surfaces built since the cache was made (for the benchmarks).
    uint32_t builds = 0;
};

struct SurfaceBlockHeader {
    uint32_t size;
    uint32_t data;
    uint32_t owner;
    uint32_t next;
};

extern SurfaceCache surface_cache;

// Allocates size bytes as one free block for world's polygons.
void init_surface_cache(SurfaceCache& cache, World& world, uint32_t size);
void init_surface_cache(uint32_t size);
void free_surface_cache(SurfaceCache& cache);

// A block (offset from the cache start) whose data area holds n bytes,
// evicting whatever lies in the way. The caller sets the owner.
uint32_t surface_malloc(SurfaceCache& cache, uint32_t n);

SurfaceBlockHeader surface_block(const SurfaceCache& cache, uint32_t offset);
void set_surface_owner(SurfaceCache& cache, uint32_t offset, uint32_t owner);

// Row stride (pixels) and row count of a polygon's surface at a mip level.
int surface_stride(const WorldPolygon& p, int level);
int surface_rows(const WorldPolygon& p, int level);

// The polygon's surface pixels at mip level (built first on a miss).
uint16_t* get_surface(SurfaceCache& cache, WorldPolygon& p, int level);

// Fills a surface of rows x stride pixels with texels of the level's bitmap
// (wm x hm) through the palette, starting at texel (s_start, t_start) and
// repeating the texture. The plain version follows the rule pixel by pixel;
// the fast one copies runs between the texture's right edge and the wrap.
void build_surface(uint16_t* out, int stride, int rows, const uint8_t* bitmap, int wm, int hm,
                   const uint32_t* palette, int s_start, int t_start);
void build_surface_plain(uint16_t* out, int stride, int rows, const uint8_t* bitmap, int wm, int hm,
                         const uint32_t* palette, int s_start, int t_start);
