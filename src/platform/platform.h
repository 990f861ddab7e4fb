// Chooses and starts the backend (SDL2 or headless) and the services that are
// not video, input, log or music: the start-up question and frame dumps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"

struct KeyPress {
    Key key;
    double seconds;  // show time (the clock starts at 0 when the program starts)
};

struct PlatformConfig {
    bool headless = false;
    bool nosound = false;   // SDL backend without an audio device; music clock at real-time pace
    int fps = 60;           // headless: each present advances the virtual clock by fps_den/fps seconds
    int fps_den = 1;        // (fps / fps_den frames per second: 60000/1001 is allowed)
    std::vector<KeyPress> presses;  // headless: key presses at show times
    std::string dump_dir;   // headless: write every Nth presented picture as PNG here
    int every = 1;

    // Recording a headless run.
    std::string capture_path;   // video of every presented picture with the music
    int crf = 18;               // H.264 quality of the capture
    std::string hashes_path;    // one line per presented picture with its hash
    std::string sheet_path;     // contact sheet PNG

    // Pictures: capture and window alike.
    int scale = 1;              // each pixel becomes scale x scale pixels
    bool linear_filter = false; // full screen scaling: linear instead of nearest
};

// Starts the chosen backend. On failure returns false with a message in error.
// After the headless backend, a backend may be started again (the headless
// clock then starts again from 0); the SDL backend is started once.
bool platform_start(const PlatformConfig& config, std::string& error);
// True when a display can be reached (SDL video can start).
bool platform_has_display();
// True once the headless backend has been started.
bool platform_is_headless();
enum class Answer : int { Yes, No, NotAsked };
// Yes/No question. SDL has no question icon, so the box shows its
// information icon. NotAsked, with the reason in error, when the question
// could not be shown (no message box, no fonts for it).
Answer platform_ask_yes_no(const char* caption, const char* text, std::string& error);
