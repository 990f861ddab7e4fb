#include "platform/platform.h"

#include "platform/backend.h"

namespace {

PlatformConfig active_config;
const PlatformBackend* active = &sdl_backend;
bool started = false;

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

Answer platform_ask_yes_no(const char* caption, const char* text, std::string& error)
{
    return active->ask_yes_no(caption, text, error);
}

const PlatformBackend& platform_backend() { return *active; }

const PlatformConfig& platform_config() { return active_config; }
