#include <cstdlib>

#include "driver/frame_services.h"
#include "driver/sequence.h"
#include "driver/startup.h"
#include "driver/title_part.h"
#include "effects/metaballs_part.h"
#include "effects/particle_part.h"
#include "effects/ray_part.h"
#include "engine3d/cueva_part.h"
#include "engine3d/start_part.h"
#include "finale/blanket_part.h"
#include "objects/bump3d_part.h"
#include "objects/karateka_part.h"
#include "platform/log.h"
#include "platform/music.h"

namespace {

// An empty line, then the part's line, before each of the first eight parts.
void log_part(const char* line)
{
    log_message(0, "%s", "");
    log_message(0, "%s", line);
}

}  // namespace

void run_sequence(DemoPart first, uint16_t* title_picture, uint16_t* back_picture)
{
    auto runs = [first](DemoPart p) { return int(first) <= int(p); };

    if (runs(DemoPart::Start)) {
        log_part("start()");
        start();
    }
    if (runs(DemoPart::Title)) {
        log_part("title(logo)");
        title(title_picture);
    }
    if (runs(DemoPart::Bump3d)) {
        log_part("bump3d(logo)");
        bump3d(title_picture);
    }
    std::free(title_picture);  // no later part uses it
    if (runs(DemoPart::Metaballs)) {
        log_part("metaballs(back)");
        metaballs(back_picture);  // takes the picture over and frees it
    } else {
        std::free(back_picture);
    }
    if (runs(DemoPart::Ray)) {
        log_part("ray(_320x200_avail)");
        ray(0);
        log_message(0, "lib_set_mode");  // only a log line: the mode stays as it is
    }
    if (runs(DemoPart::Karateka)) {
        log_part("karateka()");
        karateka();
    }
    if (runs(DemoPart::Cueva)) {
        log_part("cueva()");
        cueva();
    }
    if (runs(DemoPart::Particles)) {
        log_part("part(_320x200_avail)");
        part(0);
    }

    switch_music();
    log_message(0, "blanket(xres,yres)");
    blanket(kFrameWidth, kFrameHeight);
    demo_exit();
}

void switch_music()
{
    if (!FMUSIC_StopSong(music_song))
        log_message(0, "ERROR!");
    if (!FMUSIC_FreeSong(music_song))
        log_message(0, "ERROR!");
    music_song = nullptr;
    FSOUND_Close();
    music_song = start_music_module("fandor2.xm", MUSIC_MODE_NO_LOOPING);
    log_message(0, "fandor2.xm loaded");
    log_message(0, "play_music");
    FMUSIC_PlaySong(music_song);
    FMUSIC_SetOrder(music_song, 0);
}
