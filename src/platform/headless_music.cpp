// Music without a sound device: before the position is read (or changed),
// the playing module is rendered up to the time since PlaySong on a clock
// and the sound is thrown away. Headless the clock is the virtual one, so a
// run is exactly repeatable; under --nosound it is the real clock, so the
// music keeps real time exactly, as if it were heard.
#include <algorithm>

#include "platform/capture_session.h"
#include "platform/music_output.h"

namespace {

constexpr int kStepFrames = 1024;  // rendered per step when catching up with the clock

uint64_t (*clock_samples)(int rate) = nullptr;
int16_t scratch[kStepFrames * 2];

bool on_demand_start(int) { return clock_samples != nullptr; }

void on_demand_stop() {}

void on_demand_lock() {}

void on_demand_unlock() {}

void on_demand_play(FMUSIC_MODULE* m)
{
    m->play_start_frame = clock_samples(music_mix_rate());
    // A capture's sound reaches the moment the music starts with silence.
    capture_session_silence_until(m->play_start_frame);
}

void on_demand_catch_up(FMUSIC_MODULE* m)
{
    const uint64_t now = clock_samples(music_mix_rate());
    const uint64_t target = now > m->play_start_frame ? now - m->play_start_frame : 0;
    while (m->frames_handed < target && !m->finished) {
        int n = int(std::min<uint64_t>(kStepFrames, target - m->frames_handed));
        music_render(m, scratch, n);
        capture_session_sound(scratch, n);
    }
}

PositionMark on_demand_audible_position(FMUSIC_MODULE* m)
{
    on_demand_catch_up(m);
    return music_current_position(m);
}

const MusicOutput on_demand_output = {
    on_demand_start, on_demand_stop, on_demand_lock, on_demand_unlock,
    on_demand_play, on_demand_catch_up, on_demand_audible_position,
};

}  // namespace

const MusicOutput& headless_music_output(uint64_t (*clock)(int rate))
{
    clock_samples = clock;
    return on_demand_output;
}
