/*
 * Looks up colours along a list of stops and paints them over new canvases. Both painters reduce a
 * pixel centre to one number t and leave the colour, including the clamping beyond the end stops,
 * to gradient_colour. Without stops the result is black.
 */
#include "imaging/gradient.h"

#include <algorithm>
#include <cmath>

Rgb gradient_colour(const Gradient& gradient, float t, bool smooth)
{
    if (gradient.empty())
        return {};
    if (t <= gradient.front().position)
        return gradient.front().colour;
    // Reaching stop i means t lies past stop i - 1, so the first match brackets t. This relies on
    // rising positions; two stops at one position make a hard step.
    for (size_t i = 1; i < gradient.size(); ++i) {
        const ColourStop& a = gradient[i - 1];
        const ColourStop& b = gradient[i];
        if (t <= b.position) {
            const float span = b.position - a.position;
            float u = span > 0 ? (t - a.position) / span : 1.0f;
            if (smooth)
                u = u * u * (3.0f - 2.0f * u);
            return mix(a.colour, b.colour, u);
        }
    }
    return gradient.back().colour;
}

Canvas linear_gradient(int width, int height, float x0, float y0, float x1, float y1,
                       const Gradient& gradient)
{
    Canvas c = make_canvas(width, height);
    const float dx = x1 - x0, dy = y1 - y0;
    // t is the projection onto the axis divided by its squared length; the floor avoids dividing
    // by zero when both points coincide.
    const float len2 = std::max(1e-6f, dx * dx + dy * dy);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float t = ((float(x) + 0.5f - x0) * dx + (float(y) + 0.5f - y0) * dy) / len2;
            c.at(x, y) = gradient_colour(gradient, t);
        }
    return c;
}

Canvas radial_gradient(int width, int height, float cx, float cy, float rx, float ry,
                       const Gradient& gradient)
{
    Canvas c = make_canvas(width, height);
    // A zero radius is floored too, which sends pixels off the centre line to the last stop.
    const float irx = 1.0f / std::max(1e-6f, rx), iry = 1.0f / std::max(1e-6f, ry);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (float(x) + 0.5f - cx) * irx, v = (float(y) + 0.5f - cy) * iry;
            c.at(x, y) = gradient_colour(gradient, std::sqrt(u * u + v * v));
        }
    return c;
}
