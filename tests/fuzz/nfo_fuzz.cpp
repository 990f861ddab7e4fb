// The blanket's .nfo reader on any bytes, as the finale calls it on the text
// of ruta.nfo and ruta2.nfo.
#include <cstddef>
#include <cstdint>

#include "finale/nfo_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RibbonPath path;
    if (parse_nfo_path(data, size, &path) == NFO_OK) {
        // Every sampled point is there to be read.
        volatile float sink = 0;
        for (int i = 0; i < path.count; ++i)
            sink = sink + path.points[i].x + path.points[i].y + path.points[i].z;
        free_ribbon_path(path);
    }
    return 0;
}
