// Inside the platform layer: the table of functions a backend provides, and
// the few services the backends share. Not for use outside src/platform/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// One backend: the SDL2 one (window, keyboard, sound) or the headless one
// (nothing on screen, a virtual clock). platform_start picks one, once.
struct PlatformBackend {
    // Short name for messages ("sdl", "headless").
    const char* name;
    // Brings the backend up; false with a message in error on failure.
    bool (*start)(const PlatformConfig& config, std::string& error);
    // The main window or full screen; 1 on success, 0 on failure.
    int (*video_open)(int width, int height, const char* title);
    // Pumps the events, then shows one 0x00RRGGBB picture; 1 if shown or skipped, 0 on failure.
    int (*video_present)(const uint32_t* picture);
    // Caption of the window (nothing in full screen or headless).
    void (*video_set_title)(const char* text);
    // Releases the window and switches the screen saver back on.
    void (*video_close)();
    // The millisecond clock (32 bits, wraps).
    uint32_t (*tick_ms)();
    // Waits (or, headless, moves the clock on) for the given milliseconds.
    void (*sleep_ms)(uint32_t milliseconds);
    // Yes/No question (platform_ask_yes_no).
    Answer (*ask_yes_no)(const char* caption, const char* text, std::string& error);
};

extern const PlatformBackend sdl_backend;
extern const PlatformBackend headless_backend;

// The backend in use: the SDL one until platform_start chooses.
const PlatformBackend& platform_backend();
// The configuration given to platform_start (defaults before it).
const PlatformConfig& platform_config();
// True once the SDL backend has started its video subsystem.
bool platform_sdl_video_ready();

// Headless virtual clock in microseconds since the program started.
uint64_t headless_clock_us();
// The same clock in samples at rate.
uint64_t headless_clock_samples(int rate);

// Key events as the backends see them; key_state reads what they record.
void key_event_down(Key key);   // the key went down (held until key_event_up)
void key_event_up(Key key);
void key_event_tap(Key key);    // pressed and released between two queries
void key_events_reset();
