// Inside the platform layer: what the music calls of music.cpp need from an
// output, and the pieces of the player the outputs share. Two outputs:
// sdl_music.cpp plays on an SDL audio device; headless_music.cpp renders on
// demand against a clock (the virtual one headless, the real one under
// --nosound). Not for use outside src/platform/.
#pragma once

#include <cstdint>

struct openmpt_module;

inline constexpr int kMusicMarkCount = 128;  // 128 chunks of 256 frames: 0.74 s of history at 44100 Hz

// The module's position once frame_end frames had been handed out.
struct PositionMark {
    uint64_t frame_end;
    int32_t pattern;
    int32_t row;
};

struct FMUSIC_MODULE {
    openmpt_module* mod = nullptr;
    uint64_t frames_handed = 0;  // frames handed out since PlaySong, the silence after the end included
    bool finished = false;       // the module has no more to play (no looping)
    int32_t held_pattern = 0;    // the position before the end, held once finished
    int32_t held_row = 0;
    uint64_t play_start_frame = 0;  // on demand: the clock (in samples) when PlaySong was called
    PositionMark marks[kMusicMarkCount];  // on a device: where each chunk handed out ended
    int mark_count = 0;
    int mark_next = 0;
};

struct MusicOutput {
    // Brings the output up at mix_rate; false when there is no device.
    bool (*start)(int mix_rate);
    // Stops it; nothing plays afterwards.
    void (*stop)();
    // Guard the player against the audio thread (nothing on demand).
    void (*lock)();
    void (*unlock)();
    // Called under the lock when module starts playing from its start.
    void (*play)(FMUSIC_MODULE* module);
    // Brings the playing module up to now before its place is changed or
    // read (on demand; nothing on a device, whose thread keeps it there).
    void (*catch_up)(FMUSIC_MODULE* module);
    // The position of the sample being heard now. Called under the lock.
    PositionMark (*audible_position)(FMUSIC_MODULE* module);
};

extern const MusicOutput sdl_music_output;
// clock_samples: the clock the rendering keeps up with, in samples at rate.
// The sound rendered goes to a capture when one runs, else nowhere.
const MusicOutput& headless_music_output(uint64_t (*clock_samples)(int rate));

// The module playing now (null when none); changed under the output's lock.
FMUSIC_MODULE* music_playing();
int music_mix_rate();

// Where the module is; at its end the player goes back to the start, but the
// music that ended stays at its last row.
PositionMark music_current_position(FMUSIC_MODULE* module);
// Renders count frames of the module into out (silence after the end).
void music_render(FMUSIC_MODULE* module, int16_t* out, int count);
// Brings the playing module up to its output's clock (on demand only).
void music_catch_up_now();
