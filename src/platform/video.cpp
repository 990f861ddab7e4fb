// The video calls, handed to the backend in use; the caption is remembered
// here whatever the backend does with it.
#include "platform/video.h"

#include <cstdio>

#include "platform/backend.h"

namespace {

char last_title[256];  // the size of the caption buffer of the window

}  // namespace

int video_open(int width, int height, const char* title) { return platform_backend().video_open(width, height, title); }

int video_present(const uint32_t* picture) { return platform_backend().video_present(picture); }

void video_set_title(const char* text)
{
    std::snprintf(last_title, sizeof last_title, "%s", text ? text : "");
    platform_backend().video_set_title(last_title);
}

const char* video_last_title() { return last_title; }

void video_close() { platform_backend().video_close(); }
