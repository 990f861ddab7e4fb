#include "driver/sequence.h"

#include <cstdlib>

#include "driver/frame_services.h"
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
#include "platform/capture_session.h"
#include "platform/log.h"
#include "platform/music.h"

namespace {

// The finale's module, loaded and decoded at start-up so that the switch to
// it costs no more than a frame; a failed load keeps its error code for the
// switch.
FMUSIC_MODULE* second_module = nullptr;
int second_module_error = 0;

// The part's own call, with what it is given.
void run_part(DemoPart which, uint16_t* title_picture, uint16_t* back_picture)
{
    switch (which) {
    case DemoPart::Start: start(); break;
    case DemoPart::Title: title(title_picture); break;
    case DemoPart::Bump3d: bump3d(title_picture); break;
    case DemoPart::Metaballs: metaballs(back_picture); break;  // takes the picture over and frees it
    case DemoPart::Ray:
        ray(0);
        log_message(0, "lib_set_mode");  // only a log line: the mode stays as it is
        break;
    case DemoPart::Karateka: karateka(); break;
    case DemoPart::Cueva: cueva(); break;
    case DemoPart::Particles: part(0); break;
    case DemoPart::Blanket: blanket(kFrameWidth, kFrameHeight); break;
    }
}

}  // namespace

void run_sequence(DemoPart first, uint16_t* title_picture, uint16_t* back_picture)
{
    int module = 0;  // start-up has started the first module, whatever the first part
    double planned_s = 0;
    for (const PartEntry& entry : kPartTable)
        if (int(entry.part) >= int(first))
            planned_s += entry.planned_s;
    capture_session_expect(planned_s);
    for (const PartEntry& entry : kPartTable) {
        if (int(entry.part) >= int(first)) {  // the finale, the last part, always runs
            if (entry.module != module) {
                switch_music();
                module = entry.module;
            }
            // The parts of the first module get an empty line before their line.
            if (entry.module == 0)
                log_message(0, "%s", "");
            log_message(0, "%s", entry.log_line);
            capture_session_part(entry.name);
            run_part(entry.part, title_picture, back_picture);
        } else if (entry.part == DemoPart::Metaballs) {
            std::free(back_picture);  // the part that takes it over is skipped
        }
        if (entry.part == DemoPart::Bump3d)
            std::free(title_picture);  // no later part uses it
    }
    demo_exit();
}

void preload_second_module()
{
    second_module = load_music_module(kModuleNames[1], MUSIC_MODE_NO_LOOPING);
    second_module_error = second_module ? 0 : FSOUND_GetError();
}

void switch_music()
{
    if (!FMUSIC_StopSong(music_song))
        log_message(0, "ERROR!");
    if (!FMUSIC_FreeSong(music_song))
        log_message(0, "ERROR!");
    music_song = nullptr;
    FSOUND_Close();
    start_sound_system();
    if (!second_module)
        music_error_exit(second_module_error);  // the failure of the load, reported where it used to happen
    music_song = second_module;
    second_module = nullptr;
    log_message(0, "%s loaded", kModuleNames[1]);
    log_message(0, "play_music");
    FMUSIC_PlaySong(music_song);
    FMUSIC_SetOrder(music_song, 0);
}
