#include "driver/title_part.h"

#include <cstring>

#include "base/program_state.h"
#include "driver/frame_services.h"
#include "driver/part_table.h"
#include "platform/input.h"
#include "platform/log.h"

void title(uint16_t* logo)
{
    for (int i = 0; i < 2; ++i) {
        std::memset(frame_buffer, 0xFF, kFrameBytes);
        present_frame(frame_buffer);
    }
    log_message(1, "Show Title");
    std::memcpy(frame_buffer, logo, kFrameBytes);
    // Tested before the first frame: when the music is already past the mark,
    // only the two white frames were shown.
    while (song_position() < part_end_mark(DemoPart::Title)) {
        present_frame(frame_buffer);
        if (quit_requested)
            demo_exit();
        if (key_state(KEY_F1))
            take_screenshot();
    }
}
