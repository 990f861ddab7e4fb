#include "platform/platform.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/video.h"

namespace {

PlatformConfig active_config;
const PlatformBackend* active = &sdl_backend;
bool started = false;
char last_title[256];  // the size of the caption buffer of the window

}  // namespace

bool platform_start(const PlatformConfig& config, std::string& error)
{
    // After headless (which holds nothing) a backend may be started again,
    // with a fresh clock and presses (tests do that); SDL is started once.
    if (started && !platform_is_headless()) {
        error = "the platform is already started";
        return false;
    }
    const PlatformBackend* chosen = config.headless ? &headless_backend : &sdl_backend;
    active_config = config;
    if (!chosen->start(config, error)) {
        active_config = PlatformConfig{};
        return false;
    }
    active = chosen;
    started = true;
    return true;
}

bool platform_is_headless() { return active == &headless_backend; }

bool platform_ask_yes_no(const char* caption, const char* text) { return active->ask_yes_no(caption, text); }

const PlatformBackend& platform_backend() { return *active; }

const PlatformConfig& platform_config() { return active_config; }

int video_open(int width, int height, const char* title) { return active->video_open(width, height, title); }

int video_present(const uint32_t* picture) { return active->video_present(picture); }

void video_set_title(const char* text)
{
    std::snprintf(last_title, sizeof last_title, "%s", text ? text : "");
    active->video_set_title(last_title);
}

const char* video_last_title() { return last_title; }

void video_close() { active->video_close(); }
