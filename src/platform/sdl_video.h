// Inside the platform layer: the SDL backend's video functions, for its
// table of functions in sdl_backend.cpp.
#pragma once

#include <cstdint>

int sdl_video_open(int width, int height, const char* title);
int sdl_video_present(const uint32_t* picture);
void sdl_video_set_title(const char* text);
void sdl_video_close();
