// Music on an SDL audio device: the audio thread renders the playing module
// in small chunks and remembers, for each chunk, the pattern and row reached
// at its end. The position the program reads is the one of the sample being
// heard now: the samples handed to the device minus what the device still
// holds.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/music_output.h"

namespace {

constexpr int kChunkFrames = 256;  // rendered per step on the audio thread

SDL_AudioDeviceID device = 0;
int device_latency_frames = 0;  // what the device holds beyond what it has played

void push_mark(FMUSIC_MODULE* m)
{
    m->marks[m->mark_next] = music_current_position(m);
    m->mark_next = (m->mark_next + 1) % kMusicMarkCount;
    if (m->mark_count < kMusicMarkCount)
        ++m->mark_count;
}

void SDLCALL audio_callback(void*, Uint8* stream, int length)
{
    auto* out = reinterpret_cast<int16_t*>(stream);
    int frames = length / 4;
    FMUSIC_MODULE* playing = music_playing();
    if (!playing) {
        std::memset(stream, 0, size_t(length));
        return;
    }
    for (int done = 0; done < frames; done += kChunkFrames) {
        int n = std::min(kChunkFrames, frames - done);
        music_render(playing, out + done * 2, n);
        push_mark(playing);
    }
}

bool device_start(int mix_rate)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = mix_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_latency_frames = have.samples;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void device_stop()
{
    SDL_CloseAudioDevice(device);  // waits for the audio thread to finish
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void device_lock() { SDL_LockAudioDevice(device); }

void device_unlock() { SDL_UnlockAudioDevice(device); }

void device_play(FMUSIC_MODULE* m)
{
    m->mark_count = 0;
    m->mark_next = 0;
    push_mark(m);
}

void device_catch_up(FMUSIC_MODULE*) {}

// The newest mark already heard, else the oldest one kept.
PositionMark device_audible_position(FMUSIC_MODULE* m)
{
    if (m->mark_count == 0)
        return music_current_position(m);
    uint64_t latency = uint64_t(device_latency_frames);
    uint64_t audible = m->frames_handed > latency ? m->frames_handed - latency : 0;
    int index = (m->mark_next - 1 + kMusicMarkCount) % kMusicMarkCount;
    for (int i = 0; i < m->mark_count; ++i) {
        if (m->marks[index].frame_end <= audible || i == m->mark_count - 1)
            return m->marks[index];
        index = (index - 1 + kMusicMarkCount) % kMusicMarkCount;
    }
    return music_current_position(m);
}

}  // namespace

const MusicOutput sdl_music_output = {
    device_start, device_stop, device_lock, device_unlock, device_play, device_catch_up, device_audible_position,
};
