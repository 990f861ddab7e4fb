// The tracker-music interface over libopenmpt: modules loaded from memory,
// started, moved and asked where they are. Where the sound goes is the
// output's business: an SDL audio device (sdl_music.cpp), or nowhere, with
// the module rendered on demand against a clock (headless_music.cpp) -
// the virtual clock headless, the real one under --nosound, so that the
// music clock keeps real time exactly as if the music were heard.
#include "platform/music.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <cstring>
#include <new>

#include "platform/backend.h"
#include "platform/music_output.h"

namespace {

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

const MusicOutput* output = nullptr;  // null until FSOUND_Init and after FSOUND_Close
int error_code = ERR_NONE;
int mix_rate = 44100;
FMUSIC_MODULE* playing = nullptr;

uint64_t real_clock_samples(int rate) { return uint64_t(SDL_GetTicks64()) * uint64_t(rate) / 1000; }

void lock()
{
    if (output)
        output->lock();
}

void unlock()
{
    if (output)
        output->unlock();
}

void catch_up(FMUSIC_MODULE* m)
{
    if (output && m == playing)
        output->catch_up(m);
}

void hold_position(FMUSIC_MODULE* m)
{
    m->held_pattern = openmpt_module_get_current_pattern(m->mod);
    m->held_row = openmpt_module_get_current_row(m->mod);
}

PositionMark audible_position(FMUSIC_MODULE* m)
{
    if (output && m == playing)
        return output->audible_position(m);
    return music_current_position(m);
}

}  // namespace

FMUSIC_MODULE* music_playing() { return playing; }

void music_catch_up_now()
{
    if (playing)
        catch_up(playing);
}

int music_mix_rate() { return mix_rate; }

PositionMark music_current_position(FMUSIC_MODULE* m)
{
    if (m->finished)
        return {m->frames_handed, m->held_pattern, m->held_row};
    return {m->frames_handed, openmpt_module_get_current_pattern(m->mod), openmpt_module_get_current_row(m->mod)};
}

void music_render(FMUSIC_MODULE* m, int16_t* out, int count)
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

int FSOUND_Init(int mix_rate_hz, int, unsigned int)
{
    if (output) {
        error_code = ERR_BUSY;
        return 0;
    }
    if (mix_rate_hz < 8000 || mix_rate_hz > 192000) {
        error_code = ERR_INVALID_PARAM;
        return 0;
    }
    mix_rate = mix_rate_hz;
    playing = nullptr;
    const MusicOutput* chosen = &sdl_music_output;
    if (platform_is_headless())
        chosen = &headless_music_output(headless_clock_samples);
    else if (platform_config().nosound)
        chosen = &headless_music_output(real_clock_samples);
    if (!chosen->start(mix_rate)) {
        error_code = ERR_INIT;
        return 0;
    }
    output = chosen;
    error_code = ERR_NONE;
    return 1;
}

int FSOUND_GetError() { return error_code; }

void FSOUND_Close()
{
    if (output)
        output->stop();
    output = nullptr;
    playing = nullptr;
}

FMUSIC_MODULE* FMUSIC_LoadSongEx(const void* data, int offset, int length, unsigned int mode, const int*, int)
{
    if (!output) {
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
    // No dither on the 16-bit output: its noise is random, and without it the
    // sound of every run (and of every capture) is the same, sample for sample.
    openmpt_module_ctl_set_integer(m->mod, "dither", 0);
    error_code = ERR_NONE;
    return m;
}

int FMUSIC_PlaySong(FMUSIC_MODULE* module)
{
    if (!module) {
        error_code = ERR_INVALID_PARAM;
        return 0;
    }
    if (!output) {
        error_code = ERR_UNINITIALIZED;
        return 0;
    }
    if (playing && playing != module)
        catch_up(playing);
    lock();
    module->frames_handed = 0;
    module->finished = false;
    hold_position(module);
    output->play(module);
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
