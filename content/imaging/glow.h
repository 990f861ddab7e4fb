// Light effects painted additively: glows around shapes, lens sparkles and
// stars.
#pragma once

#include "imaging/canvas.h"
#include "imaging/path.h"

// Soft halo of a shape: grown by `grow` pixels, then blurred by sigma.
Mask glow_mask(const Mask& shape, float grow, float sigma);

// A lens sparkle at p: a bright core, a long horizontal and a shorter
// vertical streak, fainter diagonals; size is the streaks' reach in pixels.
void add_sparkle(Canvas& canvas, Point p, float size, Rgb colour, float intensity);

// A star: a Gaussian dot of the given radius (sub-pixel sizes are fine).
void add_star(Canvas& canvas, Point p, float radius, Rgb colour, float intensity);
