// A fixture world opened in the engine: the room of wrl_fixture.h parsed into
// the engine's world, a surface cache, the view, and a picture to draw into.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "driver/frame_contract.h"
#include "driver/frame_contract.h"
#include "engine3d/surface_cache.h"
#include "engine3d/world.h"
#include "engine3d/world_camera.h"
#include "engine3d/world_render.h"
#include "formats/wrl.h"
#include "formats/wrl_fixture.h"

class WorldFixture : public testing::Test {
protected:
    std::vector<uint16_t> picture = std::vector<uint16_t>(kFramePixels, 0);
    uint16_t* saved_frame = nullptr;
    ScreenParams saved_params;

    void open(const WrlFile& file, uint32_t cache_size = 1382400)
    {
        saved_params = screen_params;
        screen_params = ScreenParams{};
        screen_params.projection_scale_x = screen_params.projection_scale_y = 554.2562f;
        const std::vector<uint8_t> bytes = wrl_write(file);
        ASSERT_EQ(parse_world(bytes.data(), bytes.size(), current_world), WorldStatus::Ok);
        convert_texture_pal();
        init_world();
        init_surface_cache(cache_size);
        saved_frame = frame_buffer;
        frame_buffer = picture.data();
    }
    void TearDown() override
    {
        if (saved_frame)
            frame_buffer = saved_frame;
        screen_params = saved_params;
        shut_down_world();
    }
    // Draws one frame from a camera frame, into a cleared picture.
    void draw_from(const CameraFrame& f, bool reuse_edges = true)
    {
        std::fill(picture.begin(), picture.end(), 0);
        camera_matrix_from_frame(world_view.camera, f);
        render_world(world_view, reuse_edges);
    }
    int black_pixels() const
    {
        int n = 0;
        for (uint16_t p : picture)
            n += p == 0;
        return n;
    }
};
