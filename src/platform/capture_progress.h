// The progress line of a capture on the terminal: the part, the show time
// of the total, how fast frames are being captured and the time left.
#pragma once

#include <cstddef>

struct CaptureProgress {
    double show_s = 0;      // show time captured so far
    double total_s = 0;     // the whole show (or part run); 0 when not known
    double wall_s = 0;      // wall time spent capturing
    unsigned long long frames = 0;
    const char* part = "";
};

// "[#########.........] karateka  201.3 / 420.0 s  142 fps  1:32 left" sized
// to width columns. Returns the length written.
int format_capture_progress(char* line, size_t size, const CaptureProgress& p, int width);
