// Filters over masks and canvases: separable Gaussian blur (glows, soft
// shadows), dilation (outlines), the distance to a shape's edge (bevels).
#pragma once

#include "imaging/canvas.h"

enum class Edges {
    clamp,  // pixels beyond the border repeat the border
    wrap,   // the picture repeats (for textures that tile)
};

// Gaussian blur of standard deviation sigma pixels.
void blur_mask(Mask& mask, float sigma, Edges edges = Edges::clamp);
void blur_canvas(Canvas& canvas, float sigma, Edges edges = Edges::clamp);

// Grows the covered area by radius pixels (round): each pixel takes the
// largest coverage within that distance.
Mask dilate_mask(const Mask& mask, float radius);

// Distance in pixels from every pixel inside the shape (coverage > 0.5) to the
// nearest pixel outside it, refined by the edge pixels' coverage; 0 outside.
// Limited to max_distance.
Mask distance_inside(const Mask& mask, float max_distance);
