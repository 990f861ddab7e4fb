// The start part's zoom blur: each pixel averaged with a copy of the picture
// enlarged by about 1.11 around a point near the centre, in place.
#pragma once

#include <cstdint>

struct ZoomParameters {
    int source_start_column;
    int source_row_offset;  // bytes
    int destination_start_column;
    int width, height, pitch;  // pitch in bytes
};

ZoomParameters init_zoom(int width, int height, int pitch);

// Works right to left in blocks of 10 destination pixels that read 10 source
// pixels 9 apart, rows top to bottom; it reads pixels it has already
// rewritten, so this order is part of the picture.
void zoom_blend(uint16_t* picture, const ZoomParameters& z);
void zoom_blend_plain(uint16_t* picture, const ZoomParameters& z);
