// The surface cache: its ring of blocks (limits, splitting, wrapping and
// eviction) and the surfaces it builds.
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/bytes.h"
#include "engine3d/surface_cache.h"

namespace {

// A world of polygons only, so that blocks have slots to own.
World slots_world(int polygons)
{
    World w;
    w.polygons.assign(size_t(polygons), WorldPolygon{});
    return w;
}

// Runs a call that ends the program, with its message sent where the death
// test reads it.
template <typename F>
void fatal_in_child(F call)
{
    dup2(2, 1);
    call();
}

uint16_t* fake_surface(uintptr_t n)
{
    return reinterpret_cast<uint16_t*>(n * 64);
}

// Takes a block for polygon p's mip-0 slot, as get_surface does.
uint32_t take(SurfaceCache& c, World& w, int p, uint32_t bytes)
{
    const uint32_t at = surface_malloc(c, bytes);
    set_surface_owner(c, at, uint32_t(p) * 4 + 1);
    w.polygons[size_t(p)].cache[0] = fake_surface(uintptr_t(p) + 1);
    return at;
}

TEST(SurfaceCache, LargestRequestFitsAndOneMoreIsFatal)
{
    World w = slots_world(1);
    SurfaceCache c;
    init_surface_cache(c, w, 0x20000 + 56);
    const uint32_t at = surface_malloc(c, 0x20000);
    const SurfaceBlockHeader b = surface_block(c, at);
    EXPECT_GE(at + b.size, b.data + 0x20000u);
    EXPECT_EQ((uintptr_t(c.memory) + b.data) % 32, 0u);
    EXPECT_GE(b.data, at + 16);
    EXPECT_EXIT(fatal_in_child([&] { surface_malloc(c, 0x20001); }), testing::ExitedWithCode(1),
                "Bloque incorrecto \\(surface_malloc\\)");
    free_surface_cache(c);
    init_surface_cache(c, w, 1000);
    EXPECT_EXIT(fatal_in_child([&] { surface_malloc(c, 1000 - 55); }), testing::ExitedWithCode(1),
                "Bloque muy grande \\(surface_malloc\\)");
    free_surface_cache(c);
}

TEST(SurfaceCache, BlocksSplitOnlyWhenMoreThan216BytesAreLeft)
{
    World w = slots_world(2);
    SurfaceCache c;
    for (uint32_t spare : {216u, 217u}) {
        init_surface_cache(c, w, 10000);
        // The request leaves exactly `spare` bytes of the whole cache.
        const uint32_t at = surface_malloc(c, 10000 - 56 - spare);
        const SurfaceBlockHeader b = surface_block(c, at);
        if (spare == 216) {
            EXPECT_EQ(b.size, 10000u);
            EXPECT_EQ(b.next, kNoBlock);
            EXPECT_EQ(c.rover, kNoBlock);
        } else {
            EXPECT_EQ(b.size, 10000u - spare);
            EXPECT_EQ(c.rover, b.next);
            EXPECT_EQ(surface_block(c, b.next).size, spare);
        }
        free_surface_cache(c);
    }
}

TEST(SurfaceCache, RoverWrapsToTheStartAndEvictsWhatItSweepsOver)
{
    World w = slots_world(4);
    SurfaceCache c;
    init_surface_cache(c, w, 4000);
    EXPECT_EQ(take(c, w, 0, 1000 - 56), 0u);
    EXPECT_EQ(take(c, w, 1, 1000 - 56), 1000u);
    EXPECT_EQ(take(c, w, 2, 1000 - 56), 2000u);
    // 1000 bytes are still free at the end, but 1200 do not fit there: the
    // request starts over at the cache start and takes blocks 0 and 1.
    EXPECT_EQ(take(c, w, 3, 1200 - 56), 0u);
    EXPECT_EQ(w.polygons[0].cache[0], nullptr);
    EXPECT_EQ(w.polygons[1].cache[0], nullptr);
    EXPECT_NE(w.polygons[2].cache[0], nullptr);
    EXPECT_NE(w.polygons[3].cache[0], nullptr);
    // The blocks still cover the cache in address order.
    uint32_t total = 0;
    for (uint32_t at = 0; at != kNoBlock; at = surface_block(c, at).next)
        total += surface_block(c, at).size;
    EXPECT_EQ(total, 4000u);
    free_surface_cache(c);
}

TEST(SurfaceCache, FastSurfaceBuildMatchesThePlainRule)
{
    uint32_t seed = 5;
    uint32_t palette[256];
    for (uint32_t& p : palette)
        p = next_random(seed) & 0xFFFF;
    struct Case {
        int wm, hm, stride, rows, s_start, t_start;
    };
    const Case cases[] = {
        {64, 64, 64, 64, 0, 0}, {64, 32, 128, 48, 17, 31}, {8, 8, 16, 16, 7, 0},
        {8, 8, 16, 16, 8, 3},  // start column just past the texture: reset to 0
        {16, 128, 32, 16, 15, 127}, {256, 8, 256, 32, 200, 5}, {1, 1, 16, 16, 0, 0},
    };
    for (const Case& c : cases) {
        Bytes bitmap(size_t(c.wm * c.hm));
        for (uint8_t& b : bitmap)
            b = uint8_t(next_random(seed));
        std::vector<uint16_t> fast(size_t(c.stride * c.rows)), plain(fast.size());
        build_surface(fast.data(), c.stride, c.rows, bitmap.data(), c.wm, c.hm, palette, c.s_start, c.t_start);
        build_surface_plain(plain.data(), c.stride, c.rows, bitmap.data(), c.wm, c.hm, palette, c.s_start, c.t_start);
        EXPECT_EQ(fast, plain) << c.wm << "x" << c.hm << " from " << c.s_start << "," << c.t_start;
        // The first pixel is the start texel (column reset past the edge).
        const int sc = c.s_start > c.wm - 1 ? 0 : c.s_start;
        EXPECT_EQ(fast[0], uint16_t(palette[bitmap[size_t(c.t_start * c.wm + sc)]]));
    }
}

TEST(SurfaceCache, GetSurfaceBuildsOnceAndPadsToSixteenTexels)
{
    World w = slots_world(1);
    WorldTexture t{};
    t.width = t.height = 16;
    for (int m = 0; m < 4; ++m) {
        t.mip_offsets[m] = 0;
        for (int i = 0; i < 256; ++i)
            t.palettes[m][i] = uint32_t(i * 3 + m);
    }
    w.textures = {t};
    w.texels.resize(256);
    for (int i = 0; i < 256; ++i)
        w.texels[size_t(i)] = uint8_t(i);
    WorldPolygon& p = w.polygons[0];
    p.surface_width = 1;
    p.surface_height = 1;
    // Starts beyond the texture at level 0 (row 17 of 16 wraps to row 1).
    p.s_offset = 3 << 16;
    p.t_offset = 17 << 16;
    SurfaceCache c;
    init_surface_cache(c, w, 100000);
    uint16_t* s = get_surface(c, p, 0);
    EXPECT_EQ(surface_stride(p, 0), 16);
    EXPECT_EQ(surface_rows(p, 0), 16);
    EXPECT_EQ(s[0], uint16_t(3 * (1 * 16 + 3)));
    EXPECT_EQ(get_surface(c, p, 0), s);
    EXPECT_EQ(c.rover, surface_block(c, 0).next);
    EXPECT_EQ(surface_block(c, 0).size, 512u + 56u);
    // Each level has its own slot and palette.
    uint16_t* s1 = get_surface(c, p, 1);
    EXPECT_NE(s1, s);
    EXPECT_EQ(surface_stride(p, 1), 8);
    EXPECT_EQ(s1[0], uint16_t(3 * (0 * 16 + 1) + 1));  // texel (1, 8 mod 8 = 0) of level 1
    free_surface_cache(c);
}

}  // namespace
