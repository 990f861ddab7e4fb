// The SDL backend's main window: a 640x480 window or the desktop in full
// screen, a streaming texture the pictures are converted into row by row,
// and the event pump that turns Escape and the close button into the quit
// request.
#include <SDL.h>

#include "base/program_state.h"
#include "platform/backend.h"
#include "platform/log_window.h"
#include "platform/row_convert.h"
#include "platform/sdl_video.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
int picture_width = 0;
int picture_height = 0;
RowConverter converter = nullptr;
bool fullscreen = false;
// False while the full screen is not the active application (focus lost or
// minimised): presents then draw nothing.
bool app_active = true;

void release()
{
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    converter = nullptr;
}

Key key_from_sdl(SDL_Keycode code)
{
    switch (code) {
    case SDLK_ESCAPE: return KEY_ESCAPE;
    case SDLK_F1: return KEY_F1;
    case SDLK_k: return KEY_K;
    case SDLK_l: return KEY_L;
    case SDLK_z: return KEY_Z;
    case SDLK_x: return KEY_X;
    case SDLK_y: return KEY_Y;
    case SDLK_w: return KEY_W;
    case SDLK_a: return KEY_A;
    case SDLK_s: return KEY_S;
    case SDLK_d: return KEY_D;
    case SDLK_r: return KEY_R;
    case SDLK_f: return KEY_F;
    case SDLK_SPACE: return KEY_SPACE;
    case SDLK_UP: return KEY_UP;
    case SDLK_DOWN: return KEY_DOWN;
    case SDLK_LEFT: return KEY_LEFT;
    case SDLK_RIGHT: return KEY_RIGHT;
    case SDLK_PAGEUP: return KEY_PAGEUP;
    case SDLK_PAGEDOWN: return KEY_PAGEDOWN;
    case SDLK_KP_PLUS: return KEY_KP_PLUS;
    case SDLK_KP_MINUS: return KEY_KP_MINUS;
    default: return KEY_COUNT;
    }
}

void set_fullscreen(bool on)
{
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return;
    fullscreen = on;
    app_active = true;
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

void window_event(const SDL_WindowEvent& event)
{
    if (log_window_owns(event.windowID)) {
        if (event.event == SDL_WINDOWEVENT_CLOSE)
            log_window_close();
        else if (event.event == SDL_WINDOWEVENT_EXPOSED)
            log_window_redraw();
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: quit_requested = true; break;  // the window stays; the part ends the program
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: app_active = false; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN: app_active = true; break;
    default: break;
    }
}

// Every key is recorded for key_state and otherwise swallowed; only Escape
// and Alt+Enter do something here.
void key_event(const SDL_KeyboardEvent& event)
{
    Key key = key_from_sdl(event.keysym.sym);
    if (event.type == SDL_KEYUP) {
        key_event_up(key);
        return;
    }
    if (event.keysym.sym == SDLK_ESCAPE)
        quit_requested = true;
    if ((event.keysym.sym == SDLK_RETURN || event.keysym.sym == SDLK_KP_ENTER) && (event.keysym.mod & KMOD_ALT) &&
        !event.repeat && window)
        set_fullscreen(!fullscreen);
    key_event_down(key);
}

void pump_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: quit_requested = true; break;
        case SDL_WINDOWEVENT: window_event(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: key_event(event.key); break;
        default: break;
        }
    }
}

SDL_Renderer* make_renderer()
{
    Uint32 vsync = no_vsync ? 0 : SDL_RENDERER_PRESENTVSYNC;
    const Uint32 tries[] = {SDL_RENDERER_ACCELERATED | vsync, SDL_RENDERER_SOFTWARE | vsync, 0};
    for (Uint32 flags : tries)
        if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags))
            return r;
    return nullptr;
}

}  // namespace

int sdl_video_open(int width, int height, const char* title)
{
    if (window || !platform_sdl_video_ready() || width <= 0 || height <= 0)
        return 0;
    picture_width = width;
    picture_height = height;
    fullscreen = !windowed;
    app_active = true;
    // Scaling keeps the pixels square and sharp (nearest) unless --filter
    // linear asks for smooth; the window is --scale times the picture.
    const PlatformConfig& config = platform_config();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, config.linear_filter ? "1" : "0");
    const int scale = config.scale >= 1 ? config.scale : 1;
    Uint32 flags = SDL_WINDOW_SHOWN | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);  // never resizable
    window = SDL_CreateWindow(title ? title : "", 10, 10, width * scale, height * scale, flags);
    if (!window)
        return 0;
    renderer = make_renderer();
    if (!renderer) {
        release();
        return 0;
    }
    SDL_RenderSetLogicalSize(renderer, width, height);  // aspect kept, black bars
    // Nearest pixels in full screen: a whole number of screen pixels each,
    // so that no row or column of the picture is doubled and its neighbour not.
    if (!config.linear_filter)
        SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture) {
        release();
        return 0;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);

    // The converter is chosen once, from the texture's own format; the bit
    // count is the storage size of a pixel, as the display reports it.
    Uint32 format = 0;
    int bits = 0;
    Uint32 red = 0, green = 0, blue = 0, alpha = 0;
    if (SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr) != 0 ||
        !SDL_PixelFormatEnumToMasks(format, &bits, &red, &green, &blue, &alpha)) {
        release();
        return 0;
    }
    converter = select_row_converter(SDL_BYTESPERPIXEL(format) * 8, red, green, blue);
    if (!converter) {
        release();
        return 0;
    }
    if (fullscreen)
        SDL_ShowCursor(SDL_DISABLE);
    SDL_DisableScreenSaver();
    // The log window was made first; the keyboard belongs to the show.
    SDL_RaiseWindow(window);
    return 1;
}

int sdl_video_present(const uint32_t* picture)
{
    if (!window || !picture)
        return 0;
    pump_events();
    if (fullscreen && !app_active) {
        SDL_Delay(1);
        return 1;
    }
    if (converter == convert_row_xrgb8888) {
        // The texture holds the picture's own format: SDL takes the picture
        // as it is, with no copy of ours in between (a locked streaming
        // texture would be one more copy of the whole frame).
        if (SDL_UpdateTexture(texture, nullptr, picture, picture_width * 4) != 0)
            return 0;
    } else {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
            return 0;
        auto* row = static_cast<uint8_t*>(pixels);
        for (int y = 0; y < picture_height; ++y, row += pitch)
            converter(picture + size_t(y) * size_t(picture_width), row, picture_width);
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    return 1;
}

void sdl_video_set_title(const char* text)
{
    if (window && !fullscreen)
        SDL_SetWindowTitle(window, text);
}

void sdl_video_close()
{
    if (!window)
        return;
    release();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_EnableScreenSaver();
}
