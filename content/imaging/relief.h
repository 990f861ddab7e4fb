// Light on height fields: bevelled and embossed shapes, chrome that mirrors a
// gradient environment, specular highlights.
#pragma once

#include <vector>

#include "imaging/canvas.h"
#include "imaging/gradient.h"

struct Vec3f {
    float x = 0, y = 0, z = 0;
};
Vec3f normalized(Vec3f v);

// Surface normals of a height field (heights in pixels x depth), y down on
// the screen, z towards the viewer.
struct NormalField {
    int width = 0, height = 0;
    std::vector<Vec3f> normals;
    const Vec3f& at(int x, int y) const { return normals[size_t(y) * size_t(width) + size_t(x)]; }
};
NormalField height_normals(const Mask& height, float depth);

// Height of a bevel: 0 on the shape's edge rising to 1 at width pixels
// inside (a rounded profile); 0 outside.
Mask bevel_height(const Mask& shape, float width);

// Diffuse light n.l for a light from direction `light` (towards the light),
// 0..1; a flat surface gets light.z (normalised).
Mask emboss(const NormalField& normals, Vec3f light);
// Specular highlight (r.l)^shininess, 0..1, for a viewer straight in front.
Mask specular(const NormalField& normals, Vec3f light, float shininess);

// Chrome: each pixel mirrors the environment gradient. The lookup position is
// face (0..1 per pixel, e.g. the height within a line of text) plus bend x
// the vertical part of the reflected view ray.
Canvas chrome(const NormalField& normals, const Mask& face, float bend, const Gradient& environment);
