#include "base/program_state.h"

ScreenParams screen_params;

bool windowed = false;
bool no_vsync = false;
bool hidden_mode_1 = false;
bool hidden_mode_2 = false;
bool quit_requested = false;
