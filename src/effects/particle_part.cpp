// The particle glow part: two fountains of glowing particles swing around the
// screen, their colours drifting between two fire ramps, until the cloud
// rushes at the viewer.
#include "effects/particle_part.h"

#include <cstring>

#include "driver/frame_contract.h"
#include "effects/particle_glow.h"

namespace {

GlowScene glow;

void glow_init(int width, int height)
{
    if (!glow_setup(glow, width, height))
        fatal_error("Not enouhg memory");  // spelled so on purpose
    glow.start_time = elapsed_seconds();
    glow.previous_time = glow.start_time;
}

void glow_frame()
{
    const float now = elapsed_seconds();
    if (hidden_mode_1) {
        if (key_state(KEY_UP))
            matrix_translate(glow.scene, 0.0f, 0.0f, -800.0f);
        if (key_state(KEY_DOWN))
            matrix_translate(glow.scene, 0.0f, 0.0f, 800.0f);
        if (key_state(KEY_LEFT))
            matrix_rotate_y(glow.scene, -0.025f);
        if (key_state(KEY_RIGHT))
            matrix_rotate_y(glow.scene, 0.025f);
        if (key_state(KEY_Z))
            matrix_turn_z(glow.scene, 0.25f);
    }
    glow_move(glow, now, song_position() > kMarkRush);
    glow.previous_time = elapsed_seconds();
    splat_and_compose(glow, frame_buffer);
}

void glow_end() { glow_release(glow); }

}  // namespace

void part(int avail_320x200)
{
    (void)avail_320x200;  // never read
    std::memset(frame_buffer, 0, kFrameBytes);
    present_frame(frame_buffer);
    glow_init(screen_params.screen_width, screen_params.screen_height);
    while (song_position() < part_end_mark(DemoPart::Particles)) {
        if (quit_requested)
            demo_exit();
        glow_frame();
        if (key_state(KEY_F1))
            take_screenshot();
        present_frame(frame_buffer);
    }
    std::memset(frame_buffer, 0, kFrameBytes);
    present_frame(frame_buffer);
    glow_end();
}
