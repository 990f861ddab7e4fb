// The tracker-music interface over libopenmpt. Two ways to drive the player:
// - on a device: SDL's audio thread renders the module in small chunks and
//   remembers, for each chunk, the pattern and row reached at its end; the
//   position the program reads is the one of the sample being heard now,
//   i.e. the samples handed to the device minus what the device still holds.
//   (--nosound uses SDL's "dummy" device, which asks for samples at the real
//   pace, so the music clock runs as if the music were heard.)
// - on demand: no device; before the position is read the module is
//   rendered (and the sound thrown away) up to the time since PlaySong on a
//   clock, the virtual one of the headless backend.
#include "platform/music.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/backend.h"

namespace {

constexpr int CHUNK_FRAMES = 256;        // rendered per step on the audio thread
constexpr int ON_DEMAND_FRAMES = 1024;   // rendered per step when catching up with a clock
constexpr int MARK_COUNT = 128;          // 128 chunks of 256 frames: 0.74 s of history at 44100 Hz

// The module's position once frame_end frames had been handed out.
struct PositionMark {
    uint64_t frame_end;
    int32_t pattern;
    int32_t row;
};

}  // namespace

struct FMUSIC_MODULE {
    openmpt_module* mod = nullptr;
    uint64_t frames_handed = 0;  // frames handed out since PlaySong, the silence after the end included
    bool finished = false;       // the module has no more to play (no looping)
    int32_t held_pattern = 0;    // the position before the end, held once finished
    int32_t held_row = 0;
    uint64_t play_start_us = 0;  // on demand: the clock when PlaySong was called
    PositionMark marks[MARK_COUNT];
    int mark_count = 0;
    int mark_next = 0;
};

namespace {

enum class Output { None, Device, OnDemand };

// Error codes, named as their texts say.
enum : int {
    ERR_NONE = 0,
    ERR_BUSY = 1,
    ERR_UNINITIALIZED = 2,
    ERR_INIT = 3,
    ERR_FILE_FORMAT = 10,
    ERR_FILE_BAD = 11,
    ERR_MEMORY = 12,
    ERR_INVALID_PARAM = 14,
};

Output output = Output::None;
int error_code = ERR_NONE;
int mix_rate = 44100;
SDL_AudioDeviceID device = 0;
bool dummy_driver = false;        // audio started through SDL_AudioInit("dummy")
int device_latency_frames = 0;    // what the device holds beyond what it has played
uint64_t (*clock_us)() = nullptr;  // on demand
FMUSIC_MODULE* playing = nullptr;  // on a device, guarded by the device lock
int16_t scratch[ON_DEMAND_FRAMES * 2];

uint64_t sdl_clock_us() { return uint64_t(SDL_GetTicks64()) * 1000; }

void lock()
{
    if (output == Output::Device)
        SDL_LockAudioDevice(device);
}

void unlock()
{
    if (output == Output::Device)
        SDL_UnlockAudioDevice(device);
}

// Where the module is; at its end the player goes back to the start, but the
// music that ended stays at its last row.
PositionMark current_position(FMUSIC_MODULE* m)
{
    if (m->finished)
        return {m->frames_handed, m->held_pattern, m->held_row};
    return {m->frames_handed, openmpt_module_get_current_pattern(m->mod), openmpt_module_get_current_row(m->mod)};
}

void hold_position(FMUSIC_MODULE* m)
{
    m->held_pattern = openmpt_module_get_current_pattern(m->mod);
    m->held_row = openmpt_module_get_current_row(m->mod);
}

void push_mark(FMUSIC_MODULE* m)
{
    m->marks[m->mark_next] = current_position(m);
    m->mark_next = (m->mark_next + 1) % MARK_COUNT;
    if (m->mark_count < MARK_COUNT)
        ++m->mark_count;
}

// Renders count frames of the playing module into out (silence after the end).
void render(FMUSIC_MODULE* m, int16_t* out, int count)
{
    size_t got = 0;
    if (!m->finished) {
        got = openmpt_module_read_interleaved_stereo(m->mod, mix_rate, size_t(count), out);
        if (got < size_t(count))
            m->finished = true;
        else
            hold_position(m);
    }
    if (got < size_t(count))
        std::memset(out + got * 2, 0, (size_t(count) - got) * 4);
    m->frames_handed += uint64_t(count);
}

void SDLCALL audio_callback(void*, Uint8* stream, int length)
{
    auto* out = reinterpret_cast<int16_t*>(stream);
    int frames = length / 4;
    if (!playing) {
        std::memset(stream, 0, size_t(length));
        return;
    }
    for (int done = 0; done < frames; done += CHUNK_FRAMES) {
        int n = std::min(CHUNK_FRAMES, frames - done);
        render(playing, out + done * 2, n);
        push_mark(playing);
    }
}

// On demand: render the playing module up to the clock, throwing the sound away.
void catch_up(FMUSIC_MODULE* m)
{
    if (output != Output::OnDemand || m != playing)
        return;
    uint64_t now = clock_us();
    uint64_t elapsed = now > m->play_start_us ? now - m->play_start_us : 0;
    uint64_t target = elapsed * uint64_t(mix_rate) / 1000000;
    while (m->frames_handed < target && !m->finished) {
        int n = int(std::min<uint64_t>(ON_DEMAND_FRAMES, target - m->frames_handed));
        render(m, scratch, n);
    }
}

// The position of the sample being heard now. Called under the lock.
PositionMark audible_position(FMUSIC_MODULE* m)
{
    if (output == Output::Device && m == playing && m->mark_count > 0) {
        uint64_t latency = uint64_t(device_latency_frames);
        uint64_t audible = m->frames_handed > latency ? m->frames_handed - latency : 0;
        int index = (m->mark_next - 1 + MARK_COUNT) % MARK_COUNT;
        for (int i = 0; i < m->mark_count; ++i) {
            if (m->marks[index].frame_end <= audible || i == m->mark_count - 1)
                return m->marks[index];  // newest mark already heard, else the oldest kept
            index = (index - 1 + MARK_COUNT) % MARK_COUNT;
        }
    }
    catch_up(m);
    return current_position(m);
}

bool open_device()
{
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = mix_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if the device differs
    if (device == 0)
        return false;
    device_latency_frames = have.samples;
    return true;
}

}  // namespace

int FSOUND_Init(int mix_rate_hz, int, unsigned int)
{
    if (output != Output::None) {
        error_code = ERR_BUSY;
        return 0;
    }
    if (mix_rate_hz < 8000 || mix_rate_hz > 192000) {
        error_code = ERR_INVALID_PARAM;
        return 0;
    }
    mix_rate = mix_rate_hz;
    playing = nullptr;
    if (platform_is_headless()) {
        output = Output::OnDemand;
        clock_us = headless_clock_us;
        error_code = ERR_NONE;
        return 1;
    }
    if (platform_config().nosound) {
        if (SDL_AudioInit("dummy") == 0) {
            dummy_driver = true;
            if (open_device()) {
                output = Output::Device;
                SDL_PauseAudioDevice(device, 0);
                error_code = ERR_NONE;
                return 1;
            }
            SDL_AudioQuit();
            dummy_driver = false;
        }
        // Without the dummy device, the clock of SDL paces the rendering.
        output = Output::OnDemand;
        clock_us = sdl_clock_us;
        error_code = ERR_NONE;
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_code = ERR_INIT;
        return 0;
    }
    if (!open_device()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        error_code = ERR_INIT;
        return 0;
    }
    output = Output::Device;
    SDL_PauseAudioDevice(device, 0);
    error_code = ERR_NONE;
    return 1;
}

int FSOUND_GetError() { return error_code; }

void FSOUND_Close()
{
    if (output == Output::Device) {
        SDL_CloseAudioDevice(device);  // waits for the audio thread to finish
        device = 0;
        if (dummy_driver)
            SDL_AudioQuit();
        else
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        dummy_driver = false;
    }
    output = Output::None;
    playing = nullptr;
    clock_us = nullptr;
}

FMUSIC_MODULE* FMUSIC_LoadSongEx(const void* data, int offset, int length, unsigned int mode, const int*, int)
{
    if (output == Output::None) {
        error_code = ERR_UNINITIALIZED;
        return nullptr;
    }
    if (!data || offset < 0 || length <= 0 || !(mode & MUSIC_MODE_LOOPING)) {
        error_code = ERR_INVALID_PARAM;
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(data) + offset;
    auto* m = new (std::nothrow) FMUSIC_MODULE;
    if (!m) {
        error_code = ERR_MEMORY;
        return nullptr;
    }
    // libopenmpt reads the whole file while loading, so the caller may free
    // its buffer as soon as this returns.
    int error = OPENMPT_ERROR_OK;
    m->mod = openmpt_module_create_from_memory2(bytes, size_t(length), openmpt_log_func_silent, nullptr,
                                                openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
    if (!m->mod) {
        delete m;
        int probe = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, bytes, size_t(length),
                                              uint64_t(length), openmpt_log_func_silent, nullptr,
                                              openmpt_error_func_ignore, nullptr, nullptr, nullptr);
        if (error == OPENMPT_ERROR_OUT_OF_MEMORY)
            error_code = ERR_MEMORY;
        else
            error_code = probe == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS ? ERR_FILE_BAD : ERR_FILE_FORMAT;
        return nullptr;
    }
    bool no_looping = (mode & MUSIC_MODE_NO_LOOPING) == MUSIC_MODE_NO_LOOPING;
    openmpt_module_set_repeat_count(m->mod, no_looping ? 0 : -1);
    // End without a fade: the last chunk is the short one, and the position
    // held from the chunk before it is the song's last row.
    openmpt_module_ctl_set_text(m->mod, "play.at_end", "stop");
    error_code = ERR_NONE;
    return m;
}

int FMUSIC_PlaySong(FMUSIC_MODULE* module)
{
    if (!module) {
        error_code = ERR_INVALID_PARAM;
        return 0;
    }
    if (output == Output::None) {
        error_code = ERR_UNINITIALIZED;
        return 0;
    }
    if (output == Output::OnDemand && playing && playing != module)
        catch_up(playing);
    lock();
    module->frames_handed = 0;
    module->finished = false;
    hold_position(module);
    module->mark_count = 0;
    module->mark_next = 0;
    push_mark(module);
    if (output == Output::OnDemand)
        module->play_start_us = clock_us();
    playing = module;
    unlock();
    return 1;
}

int FMUSIC_StopSong(FMUSIC_MODULE* module)
{
    if (!module) {
        error_code = ERR_INVALID_PARAM;
        return 0;
    }
    catch_up(module);  // what was played until now was heard
    lock();
    if (playing == module)
        playing = nullptr;
    unlock();
    return 1;
}

int FMUSIC_FreeSong(FMUSIC_MODULE* module)
{
    if (!module) {
        error_code = ERR_INVALID_PARAM;
        return 0;
    }
    FMUSIC_StopSong(module);
    openmpt_module_destroy(module->mod);
    delete module;
    return 1;
}

int FMUSIC_SetOrder(FMUSIC_MODULE* module, int order)
{
    if (!module) {
        error_code = ERR_INVALID_PARAM;
        return 0;
    }
    catch_up(module);  // the music played so far was played from the old place
    lock();
    openmpt_module_set_position_order_row(module->mod, order, 0);
    module->finished = false;
    hold_position(module);
    unlock();
    return 1;
}

int FMUSIC_GetPattern(FMUSIC_MODULE* module)
{
    if (!module)
        return 0;
    lock();
    int pattern = audible_position(module).pattern;
    unlock();
    return pattern;
}

int FMUSIC_GetRow(FMUSIC_MODULE* module)
{
    if (!module)
        return 0;
    lock();
    int row = audible_position(module).row;
    unlock();
    return row;
}

const char* music_error_text(int code)
{
    static const char* const texts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording not supported on this device",
        "Required Mediaplayer codec is not installed",
    };
    if (code < 0 || code >= int(sizeof texts / sizeof texts[0]))
        return "Unknown error";
    return texts[code];
}
