// Colour gradients: stops along 0..1, painted linearly or radially.
#pragma once

#include <vector>

#include "imaging/canvas.h"

struct ColourStop {
    float position;  // 0..1, stops in rising order
    Rgb colour;
};
using Gradient = std::vector<ColourStop>;

// The colour at t, clamped to the first and last stops; smooth (smoothstep)
// between stops when smooth is set, else linear.
Rgb gradient_colour(const Gradient& gradient, float t, bool smooth = false);

// t runs from 0 at (x0, y0) to 1 at (x1, y1), constant across.
Canvas linear_gradient(int width, int height, float x0, float y0, float x1, float y1,
                       const Gradient& gradient);
// t runs from 0 at the centre to 1 on the ellipse of radii rx, ry.
Canvas radial_gradient(int width, int height, float cx, float cy, float rx, float ry,
                       const Gradient& gradient);
