// The SDL2 backend: start-up, the clock, the start-up question and the test
// for a display. Its video is in sdl_video.cpp, the log window in
// log_window.cpp, its sound in music.cpp.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/sdl_video.h"

namespace {

bool video_ready = false;

// SDL falls back to drivers that show nothing when there is no display;
// those count as a display only when asked for by name.
bool driver_shows_pictures(const char* name)
{
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked)
        return true;
    return name && std::strcmp(name, "offscreen") != 0 && std::strcmp(name, "dummy") != 0 &&
           std::strcmp(name, "evdev") != 0;
}

bool sdl_start(const PlatformConfig&, std::string& error)
{
    // The program decides what closing a window means (the log window can
    // be closed alone), so SDL must not turn the last close into a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    if (!driver_shows_pictures(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        error = "no display found (run with --headless to render without one)";
        return false;
    }
    key_events_reset();
    video_ready = true;
    return true;
}

uint32_t sdl_tick_ms() { return SDL_GetTicks(); }

void sdl_sleep_ms(uint32_t milliseconds) { SDL_Delay(milliseconds); }

Answer sdl_ask_yes_no(const char* caption, const char* text, std::string& error)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData box{};
    // SDL has no question icon; the information icon stands in for it.
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = nullptr;
    box.title = caption;
    box.message = text;
    box.numbuttons = 2;
    box.buttons = buttons;
    int answer = 0;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        error = SDL_GetError();
        if (error.empty())
            error = "the message box failed";
        return Answer::NotAsked;
    }
    return answer == 1 ? Answer::Yes : Answer::No;
}

}  // namespace

bool platform_has_display()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return driver_shows_pictures(SDL_GetCurrentVideoDriver());
    if (SDL_VideoInit(nullptr) != 0)
        return false;
    bool shows = driver_shows_pictures(SDL_GetCurrentVideoDriver());
    SDL_VideoQuit();
    return shows;
}

bool platform_sdl_video_ready() { return video_ready; }

const PlatformBackend sdl_backend = {
    "sdl",
    sdl_start,
    sdl_video_open,
    sdl_video_present,
    sdl_video_set_title,
    sdl_video_close,
    sdl_tick_ms,
    sdl_sleep_ms,
    sdl_ask_yes_no,
};
