// A ray scene built in memory for the tests: the show's own floor, glow and
// flare pictures and paths from the generators, the tables computed, and
// frame pictures with guard bands round them to catch writes outside.
#pragma once

#include <cstdint>
#include <vector>

#include "art/ray_pictures.h"
#include "data/tga.h"
#include "base/program_state.h"
#include "effects/ray_scene.h"
#include "formats/path_write.h"
#include "paths/ray_paths.h"

inline constexpr int kRayW = 640, kRayH = 480;
inline constexpr float kShowScale = 554.2562f;

// Decodes a TGA file into the 32-bit floor layout or the 16-bit one.
inline bool decode_picture(const std::vector<uint8_t>& file, void* destination, int width, int height, bool wide)
{
    // decode_tga_picture gets no format argument, so the pixel layout goes to it through the
    // global screen_params. This copy brings back the caller's values afterwards, the projection
    // scales among them.
    const ScreenParams saved = screen_params;
    if (wide) {
        screen_params.pixel_bits = 32;
        screen_params.red_bits = screen_params.green_bits = screen_params.blue_bits = 8;
        // The colours fill the top three bytes and leave the low one free, so full red is
        // 0xFF000000.
        screen_params.red_shift = 24;
        screen_params.green_shift = 16;
        screen_params.blue_shift = 8;
    }
    const int result = decode_tga_picture(file.data(), file.size(), destination, width, height);
    screen_params = saved;
    return result == 0;
}

inline std::vector<uint8_t> flare_file(int picture)
{
    switch (picture) {
    case PIC_FAR1: return make_far1_tga();
    case PIC_FAR3: return make_far3_tga();
    case PIC_MAINLIGT: return make_mainligt_tga();
    case PIC_NEAR1: return make_near1_tga();
    case PIC_NEAR2: return make_near2_tga();
    case PIC_NEAR3: return make_near3_tga();
    case PIC_NEAR4: return make_near4_tga();
    case PIC_NEAR5: return make_near5_tga();
    default: return make_near6_tga();
    }
}

// The files are made once for all tests.
struct RayContent {
    std::vector<uint8_t> floor;
    std::vector<uint8_t> pictures[PIC_COUNT];
    std::vector<uint8_t> paths[kPathCount];
};

// The function-local static is built on the first call and lives until the program ends, so the
// reference stays good and the fixtures share one read-only copy.
inline const RayContent& ray_content()
{
    static const RayContent content = [] {
        RayContent c;
        c.floor = make_newdone_tga();
        for (int i = 0; i < PIC_COUNT; ++i)
            c.pictures[i] = flare_file(i);
        for (int i = 0; i < kPathCount; ++i)
            c.paths[i] = path_write(ray_path(i));
        return c;
    }();
    return content;
}

// Owns the memory its scene is placed in. The block gets its full size before ray_scene_place
// takes its address, and must not be resized after that, as the vector could move.
struct RayFixture {
    std::vector<uint8_t> block;
    RayScene scene;

    RayFixture()
    {
        // Starts the global from its defaults, so a scale left by an earlier test has no effect. A
        // test that wants another scale must set it after building its fixture.
        screen_params = ScreenParams{};
        screen_params.projection_scale_x = kShowScale;
        screen_params.projection_scale_y = kShowScale;
        block.assign(ray_block_bytes(kRayW, kRayH), 0);
        ray_scene_reset(scene);
        ray_scene_place(scene, block.data(), kRayW, kRayH);
        CalculateRoots(scene);
        CalculateRays(scene);
        const RayContent& c = ray_content();
        decode_picture(c.floor, scene.floor_texture, kFloorWidth, kFloorHeight, true);
        for (int i = 0; i < PIC_COUNT; ++i)
            decode_picture(c.pictures[i], scene.pictures[i], kRayPictures[i].width, kRayPictures[i].height, false);
        for (int i = 0; i < kPathCount; ++i)
            decode_path(c.paths[i].data(), c.paths[i].size(), scene.paths[i], &scene.path_samples[i]);
    }
    // A copied scene would still hold pointers into the first fixture, such as the links of its
    // object list.
    RayFixture(const RayFixture&) = delete;
    RayFixture& operator=(const RayFixture&) = delete;
};

// A 640 x 480 picture inside guard bands of a known value.
struct GuardedPicture {
    // Counted in pixels: 4096 is a little over six rows of 640, so a box running a few rows out
    // still hits a band.
    static constexpr size_t kGuard = 4096;
    static constexpr uint16_t kMark = 0xA5A5;
    std::vector<uint16_t> data;

    // The whole vector starts as marks; only the 307200 pixels between the bands then take the
    // fill.
    explicit GuardedPicture(uint16_t fill = 0) : data(kGuard * 2 + size_t(kRayW) * kRayH, kMark)
    {
        for (size_t i = 0; i < size_t(kRayW) * kRayH; ++i)
            pixels()[i] = fill;
    }
    uint16_t* pixels() { return data.data() + kGuard; }
    uint16_t at(int x, int y) const { return data[kGuard + size_t(y) * kRayW + size_t(x)]; }
    bool guards_intact() const
    {
        // Walks both bands at once from their outer ends: i = 0 tests the first and the last
        // element.
        for (size_t i = 0; i < kGuard; ++i)
            if (data[i] != kMark || data[data.size() - 1 - i] != kMark)
                return false;
        return true;
    }
};
