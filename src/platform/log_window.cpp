// The log's window: a small SDL window at the lower right of the usable
// desktop that shows the newest log lines, drawn in software with a built-in
// 8x16 code page 437 font (the log's accented letters are code page 437
// bytes). It has no event loop of its own: the main window's pump hands it
// its close and expose events.
#include "platform/log_window.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "cp437_font.inc"

namespace {

constexpr int WINDOW_W = 400;
constexpr int WINDOW_H = 200;
constexpr int GLYPH_W = 8;
constexpr int GLYPH_H = 16;
constexpr int MARGIN = 2;
constexpr int LINE_BYTES = 200;  // a window line, stamp and indentation included, fits 200 bytes
constexpr int KEPT_LINES = 64;
constexpr Uint32 PAPER = 0xFFFFFFFF;
constexpr Uint32 INK = 0xFF000000;

SDL_Window* window = nullptr;
SDL_Surface* canvas = nullptr;  // drawn here, then copied to the window's surface
char lines[KEPT_LINES][LINE_BYTES];
int line_count = 0;  // lines added so far (the newest KEPT_LINES are kept)

void draw_text(const char* text, int x, int y)
{
    auto* base = static_cast<uint8_t*>(canvas->pixels);
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c && x < WINDOW_W; ++c, x += GLYPH_W)
        for (int row = 0; row < GLYPH_H; ++row) {
            if (y + row < 0 || y + row >= WINDOW_H)
                continue;
            auto* pixel = reinterpret_cast<Uint32*>(base + (y + row) * canvas->pitch) + x;
            unsigned bits = cp437_font[*c][row];
            for (int col = 0; col < GLYPH_W && x + col < WINDOW_W; ++col)
                if (bits & (0x80u >> col))
                    pixel[col] = INK;
        }
}

}  // namespace

bool log_window_open()
{
    if (window)
        return true;
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        SDL_GetDisplayBounds(0, &usable);
    int x = usable.x + usable.w - WINDOW_W;
    int y = usable.y + usable.h - WINDOW_H;
    // A utility window that is not in the task bar; it never takes the
    // keyboard (the main window raises itself when it opens).
    window = SDL_CreateWindow("TKM Log", x, y, WINDOW_W, WINDOW_H,
                              SDL_WINDOW_SHOWN | SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR);
    if (!window)
        return false;
    canvas = SDL_CreateRGBSurfaceWithFormat(0, WINDOW_W, WINDOW_H, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas || !SDL_GetWindowSurface(window)) {
        log_window_close();
        return false;
    }
    line_count = 0;
    log_window_redraw();
    return true;
}

bool log_window_is_open() { return window != nullptr; }

void log_window_add_line(const char* line)
{
    if (!window)
        return;
    std::snprintf(lines[line_count % KEPT_LINES], LINE_BYTES, "%s", line);
    ++line_count;
    log_window_redraw();
}

void log_window_close()
{
    if (canvas)
        SDL_FreeSurface(canvas);
    if (window)
        SDL_DestroyWindow(window);
    canvas = nullptr;
    window = nullptr;
}

bool log_window_owns(uint32_t window_id) { return window && SDL_GetWindowID(window) == window_id; }

// The newest line at the bottom once the window is full, like a list
// scrolled to its last item.
void log_window_redraw()
{
    if (!window)
        return;
    SDL_FillRect(canvas, nullptr, PAPER);
    const int visible = (WINDOW_H - MARGIN) / GLYPH_H;
    int first = line_count > visible ? line_count - visible : 0;
    if (line_count - first > KEPT_LINES)
        first = line_count - KEPT_LINES;
    for (int i = first, y = MARGIN; i < line_count; ++i, y += GLYPH_H)
        draw_text(lines[i % KEPT_LINES], MARGIN, y);
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target)
        return;
    SDL_BlitSurface(canvas, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(window);
}
