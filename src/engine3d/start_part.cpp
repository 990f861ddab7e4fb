// The opening part: a flight through the start world, each frame averaged
// with the one presented before (a trail) and then with itself enlarged
// around a point near the centre (a zoom blur that streams outwards).
#include "engine3d/start_part.h"

#include <cstdlib>

#include "driver/frame_contract.h"
#include "engine3d/world_render.h"
#include "engine3d/zoom_blend.h"

void start()
{
    open_world("start.wrl", "start.cam", 629760);
    auto* picture = static_cast<uint16_t*>(std::malloc(kFrameBytes));
    if (!picture)
        fatal_error("Not enough memory (start)");
    log_message(1, "init_zoom()");
    const ZoomParameters zoom =
        init_zoom(screen_params.screen_width, screen_params.screen_height, screen_params.screen_pitch);
    // The music is already playing; the step keeps its log line.
    log_message(1, "play_music()");
    const float t0 = elapsed_seconds();
    while (song_position() < part_end_mark(DemoPart::Start)) {
        if (quit_requested)
            demo_exit();
        const auto index = uint32_t((elapsed_seconds() - t0) * 40.0f);
        uint16_t* screen_buffer = frame_buffer;
        frame_buffer = picture;
        draw_world_frame(index);
        frame_buffer = screen_buffer;
        blend_average_565(picture, picture, previous_frame, kFrameBytes);
        zoom_blend(picture, zoom);
        present_frame(picture);
        // The screenshot saves the current frame buffer: point it at the
        // picture on screen, since this part never draws into the real one.
        if (key_state(KEY_F1)) {
            frame_buffer = picture;
            take_screenshot();
            frame_buffer = screen_buffer;
        }
    }
    log_message(1, "shut_down_world()");
    shut_down_world();
    std::free(picture);
}
