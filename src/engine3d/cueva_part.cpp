// The cave part: a plain flight through the cave world, drawn straight into
// the frame buffer.
#include "engine3d/cueva_part.h"

#include "driver/frame_contract.h"
#include "engine3d/world_render.h"

void cueva()
{
    open_world("cueva.wrl", "cueva.cam", 1382400);
    const float t0 = elapsed_seconds();
    while (song_position() < part_end_mark(DemoPart::Cueva)) {
        if (quit_requested)
            demo_exit();
        draw_world_frame(uint32_t((elapsed_seconds() - t0) * 40.0f));
        // The screenshot shows the frame about to be presented.
        if (key_state(KEY_F1))
            take_screenshot();
        present_frame(frame_buffer);
    }
    // This part closes its world without a log line.
    shut_down_world();
}
