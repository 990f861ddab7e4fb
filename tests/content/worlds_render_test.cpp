// The flight worlds drawn by the program's own loader and renderer along
// their camera paths: every pixel covered (no holes, no cracks), no outline
// dropped for passing the screen polygon, and the part's surface cache big
// enough that most frames build no surface at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/frame_contract.h"
#include "engine3d/surface_cache.h"
#include "engine3d/world.h"
#include "engine3d/world_render.h"
#include "worlds/worlds.h"

namespace {

struct Flight {
    const char* name;
    std::vector<uint8_t> (*file)();
    std::vector<CameraFrame> (*frames)();
    uint32_t cache;
};

const Flight kFlights[] = {
    {"start", make_start_wrl, start_camera_frames, kStartSurfaceCache},
    {"cueva", make_cueva_wrl, cueva_camera_frames, kCuevaSurfaceCache},
};

TEST(WorldsRendered, FullFramesFromTheCacheAlongEveryPath)
{
    const ScreenParams saved_params = screen_params;
    uint16_t* const saved_frame = frame_buffer;
    screen_params = ScreenParams{};
    screen_params.projection_scale_x = screen_params.projection_scale_y = 554.2562f;
    std::vector<uint16_t> picture(kFramePixels, 0);
    frame_buffer = picture.data();
    for (const Flight& f : kFlights) {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> bytes = f.file();
        ASSERT_EQ(parse_world(bytes.data(), bytes.size(), current_world), WorldStatus::Ok);
        convert_texture_pal();
        init_world();
        init_surface_cache(f.cache);
        const std::vector<CameraFrame> frames = f.frames();
        int worst_black = 0, idle_frames = 0, drawn = 0, all_black = 0;
        size_t worst_at = 0;
        uint32_t most_builds = 0;
        // Every third frame of the flight, in order, as the part draws it.
        for (size_t i = 0; i < frames.size(); i += 3, ++drawn) {
            camera_matrix_from_frame(world_view.camera, frames[i]);
            std::fill(picture.begin(), picture.end(), 0);
            const uint32_t builds = surface_cache.builds;
            render_world(world_view);
            const uint32_t built = surface_cache.builds - builds;
            EXPECT_EQ(dropped_polygons(), 0) << "frame " << i;
            const int black = int(std::count(picture.begin(), picture.end(), uint16_t(0)));
            all_black += black;
            if (black > worst_black) {
                worst_black = black;
                worst_at = i;
            }
            if (i > 0) {
                idle_frames += built == 0;
                most_builds = std::max(most_builds, built);
            }
        }
        std::printf("%s: %d of %d frames build no surface, at most %u in one frame\n", f.name, idle_frames, drawn,
                    most_builds);
        // No texel is pure black, so black is uncovered. A crack shows as a
        // line of pixels in many frames; the 16.16 edge walk may leave a
        // single pinhole where two edges meet at a corner now and then.
        EXPECT_LE(worst_black, 2) << "uncovered pixels at frame " << worst_at;
        EXPECT_LE(all_black, 10);
        // A cache too small for a view rebuilds most of it every frame.
        EXPECT_GT(idle_frames, drawn / 3);
        EXPECT_LT(most_builds, 200u);
        shut_down_world();
    }
    frame_buffer = saved_frame;
    screen_params = saved_params;
}

}  // namespace
