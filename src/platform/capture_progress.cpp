/*
 * Builds one line of capture progress, with a bar and the time left when the total length is known
 * and a plain count of show time when it is not.
 */
#include "platform/capture_progress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int format_capture_progress(char* line, size_t size, const CaptureProgress& p, int width)
{
    const double fps = p.wall_s > 0 ? double(p.frames) / p.wall_s : 0;
    char tail[96];
    if (p.total_s > 0) {
        const double fraction = std::clamp(p.show_s / p.total_s, 0.0, 1.0);
        // Time left at the speed so far: show seconds per wall second.
        const double speed = p.wall_s > 0 ? p.show_s / p.wall_s : 0;
        // With 100 of 420 show seconds done in 50 wall seconds the speed is 2, so 320 / 2 = 160
        // seconds remain, shown as 2:40. Before there is a speed it shows 0.
        const int left = speed > 0 ? int((p.total_s - std::min(p.show_s, p.total_s)) / speed + 0.5) : 0;
        std::snprintf(tail, sizeof tail, " %-9s %6.1f / %.1f s  %4.0f fps  %d:%02d left", p.part, p.show_s,
                      p.total_s, fps, left / 60, left % 60);
        // The bar takes what the text leaves of the line.
        const int bar = std::max(10, width - int(std::strlen(tail)) - 2);
        const int filled = int(fraction * bar + 0.5);
        char bar_text[256];
        const int n = std::min(bar, int(sizeof bar_text) - 1);
        for (int i = 0; i < n; ++i)
            bar_text[i] = i < filled ? '#' : '.';
        bar_text[n] = 0;
        return std::snprintf(line, size, "[%s]%s", bar_text, tail);
    }
    return std::snprintf(line, size, "%-9s %6.1f s  %4.0f fps", p.part, p.show_s, fps);
}
