// Small pieces of the tracer shared by its plain and fast passes, so that the
// two do exactly the same arithmetic in the same order.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/ray_scene.h"

inline constexpr float kAmbient = 10.0f;      // A
inline constexpr float kFloorOffset = 50.0f;  // the floor is y = -50
inline constexpr float kKeyStep = 3.0f;

inline Vector3 sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length(const Vector3& v) { return std::sqrt(dot(v, v)); }
inline Vector3 normalize(const Vector3& v)
{
    const float n = length(v);
    return {v.x / n, v.y / n, v.z / n};
}
inline Vector3 centre(const RayObject& s) { return {s.x, s.y, s.z}; }
inline Vector3 sphere_normal(const RayObject& s, const Vector3& h)
{
    return {(h.x - s.x) / s.radius, (h.y - s.y) / s.radius, (h.z - s.z) / s.radius};
}

// Rounds to nearest (even), as the processor does; out of range gives INT32_MIN.
inline int32_t round_to_int32(float value)
{
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return int32_t(std::nearbyint(value));
#endif
}

// 4 (|M|^2 - radius^2) of a sphere seen from the camera: the same for every
// camera ray of a frame.
inline float camera_k(const RayObject& s)
{
    return 4.0f * ((s.x * s.x + s.y * s.y + s.z * s.z) - s.radius * s.radius);
}

// The camera ray d (a unit vector from the origin) against a sphere centred
// at m. A miss gives the negative discriminant; the root comes from the table.
inline float camera_hit(const float* roots, float mx, float my, float mz, float k, const Vector3& d)
{
    const float b = -2.0f * (mx * d.x + my * d.y + mz * d.z);
    const float disc = b * b - k;
    if (disc < 0.0f)
        return disc;
    // The index wraps at 8192: a discriminant past the table reads a smaller
    // root. No sphere of the show gets there (radius 45 would).
    const float s = roots[uint32_t(round_to_int32(disc)) & 0x1FFFu];
    return (-b - s) / 2.0f;
}

inline float sphere_hit(const Vector3& p, const Vector3& d, const RayObject& s)
{
    const Vector3 e = {p.x - s.x, p.y - s.y, p.z - s.z};
    const float b = 2.0f * dot(e, d);
    const float disc = b * b - 4.0f * (dot(e, e) - s.radius * s.radius);
    if (disc < 0.0f)
        return -1.0f;
    const float root = std::sqrt(disc);
    const float t = (-b - root) / 2.0f;
    return t > 0.0f ? t : (root - b) / 2.0f;
}

// Distance along d from o to the floor; no hit (0) when d runs parallel to it.
inline float floor_hit(const Vector3& o, const Vector3& d)
{
    if (d.y == 0.0f)
        return 0.0f;
    return -((o.y + kFloorOffset) / d.y);
}

inline float floor_light(float k)
{
    if (!(k > 0.0f))
        return kAmbient;
    const float k2 = k * k;
    return kAmbient + 32.0f * (k + k2 * k2 * k2);
}

// Fractional part keeping the sign (value minus its truncation).
inline float fraction(float v)
{
    if (!(std::fabs(v) < 8388608.0f))
        return 0.0f;  // past 2^23 every float is whole (and NaN has no texel)
    return v - float(int32_t(v));
}

inline int texel_coordinate(float f, int size)
{
    const int i = int(std::fabs(f * float(size)));
    return i < size ? i : size - 1;  // a fraction just below 1 may round up to size
}

// The floor texture tiles every 320 units in x and 240 in z, mirrored on the
// negative side (the fraction keeps its sign, the texel its magnitude).
inline uint32_t floor_texel(const uint32_t* texture, const Vector3& p)
{
    const int col = texel_coordinate(fraction(p.x * 0.003125f), kFloorWidth);
    const int row = texel_coordinate(fraction(p.z * 0.0041666667f), kFloorHeight);
    return texture[row * kFloorWidth + col];
}

// The sample's colour brightened by one 32-bit addition: a channel passing
// 255 carries into the one above, a carry out of red is lost (kept: the
// bright spots of the show have these tints).
inline uint16_t sample_pixel(uint32_t colour, float brightness, int flash)
{
    const uint32_t b = uint32_t(truncate_to_int(brightness)) + uint32_t(flash);
    return uint16_t(rgb32_to_565(colour + b * 0x01010100u));
}

// The floor's write pattern around the sample at linear index i: the traced
// pixel lands one column to its right and its neighbours come from the
// previous frame. Floor rows never reach the first or last row.
inline void write_floor_sample(uint16_t* frame, const uint16_t* previous, size_t i, uint32_t p)
{
    const uint32_t a = average_565(p, previous[i]);
    frame[i + 1] = uint16_t(a);
    frame[i - 1] = previous[i - 1];
    frame[i] = uint16_t(average_565(a, previous[i - 1]));
    frame[i - 2] = uint16_t(average_565(frame[i - 3], previous[i - 1]));
}

// The spheres' write pattern. The picture is one linear array, so the
// pixels left of column 0 are the last ones of the row above (kept); only
// the first pixels of the picture need the bounds test.
inline void write_sphere_sample(uint16_t* frame, const uint16_t* previous, size_t i, uint32_t p)
{
    const uint32_t a = average_565(p, previous[i]);
    frame[i] = uint16_t(a);
    if (i >= 4) {
        frame[i - 2] = previous[i - 2];
        frame[i - 1] = uint16_t(average_565(a, previous[i - 2]));
        frame[i - 3] = uint16_t(average_565(frame[i - 4], previous[i - 2]));
        return;
    }
    if (i >= 2) {
        frame[i - 2] = previous[i - 2];
        frame[i - 1] = uint16_t(average_565(a, previous[i - 2]));
    }
}

// A run of hits closed by the miss at i.
inline void close_sphere_run(uint16_t* frame, const uint16_t* previous, size_t i)
{
    if (i >= 4)
        frame[i - 3] = uint16_t(average_565(frame[i - 4], previous[i - 2]));
    if (i >= 2)
        frame[i - 2] = previous[i - 2];
}

// The rows and columns of a sphere's box that are traced. The box's edges are
// compared as unsigned numbers, so a box that begins left of column 0 or
// above row 0 draws nothing (kept); what is left is clipped to the picture.
struct SphereRows {
    uint32_t first_row, last_row;
    uint32_t start_column;  // left edge rounded down to a multiple of 4
    uint32_t last_column;
    int c0;                 // first row's column offset, 0 or 2
};

inline bool sphere_rows(const RayScene& scene, const RayObject& o, SphereRows& rows)
{
    const uint32_t bottom = uint32_t(o.bottom), right = uint32_t(o.right);
    rows.first_row = uint32_t(o.top);
    rows.last_row = bottom < uint32_t(scene.height - 1) ? bottom : uint32_t(scene.height - 1);
    rows.start_column = uint32_t(o.left) & ~3u;
    rows.last_column = right < uint32_t(scene.width - 1) ? right : uint32_t(scene.width - 1);
    rows.c0 = ((rows.first_row + scene.parity) & 1) == 0 ? 2 : 0;
    return rows.first_row <= rows.last_row;
}

// Floor samples of row r at columns first, first + 4, ... up to last, the plain way.
void floor_samples_plain(RayScene& scene, uint16_t* frame, const uint16_t* previous, int r, int first, int last);
