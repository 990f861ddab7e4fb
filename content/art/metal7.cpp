// The chrome environment map. Each texel is the colour a mirror ball shows
// where its surface has that normal: the viewing ray is reflected about the
// normal and looked up in a painted world (sky, sun, clouds, horizon, land,
// and behind the ball the backdrop of the part).
#include <cmath>

#include "art/metal.h"
#include "imaging/export.h"
#include "imaging/noise.h"

namespace {

constexpr int kSize = 256;

float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

float smoothstep(float a, float b, float x)
{
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

struct Dir {
    float x, y, z;
};

float dot(Dir a, Dir b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Dir normalised(Dir d)
{
    const float l = std::sqrt(dot(d, d));
    return {d.x / l, d.y / l, d.z / l};
}

// The world seen along direction r (y down, z away from the viewer).
Rgb environment(Dir r, const NoiseTable& clouds)
{
    // The world is tilted a little towards the viewer, so that a surface
    // facing the viewer shows the sky just over the horizon.
    constexpr float kTiltCos = 0.98f, kTiltSin = 0.2f;
    const float up = -r.y * kTiltCos - r.z * kTiltSin;  // elevation: 1 straight up
    const float forward = r.z * kTiltCos - r.y * kTiltSin;
    const float azimuth = std::atan2(r.x, -forward);
    Rgb c;
    if (up > 0.0f) {
        // Sky: pale at the horizon, deep blue overhead, with streaks of cloud.
        const float h = std::sqrt(up);
        c = mix(rgb_hex(0xe4ecff), rgb_hex(0x7aa0ea), smoothstep(0.0f, 0.45f, h));
        c = mix(c, rgb_hex(0x2840a8), smoothstep(0.45f, 1.0f, h));
        FbmParams p;
        p.octaves = 4;
        const float n = 0.5f + 0.5f * fbm(clouds, azimuth * 3.0f, h * 5.0f, p);
        const float cloud = smoothstep(0.55f, 0.8f, n) * (1.0f - smoothstep(0.5f, 0.95f, h));
        c = mix(c, rgb_hex(0xf4f6ff), 0.55f * cloud);
        // A bright band just over the horizon.
        c = c + rgb_hex(0xffffff) * (0.6f * std::exp(-up * 30.0f));
    } else {
        // A polished floor of tiles running to the horizon: dark violet and
        // lavender, fading into haze far away.
        const float d = -up;
        const float reach = 1.0f / std::fmax(d, 0.02f);
        const float fx = r.x * reach * 1.1f, fz = forward * reach * 1.1f;
        const bool light = (int(std::floor(fx)) + int(std::floor(fz))) & 1;
        // Soft grout lines between the tiles.
        const float gx = std::fabs(fx - std::floor(fx) - 0.5f), gz = std::fabs(fz - std::floor(fz) - 0.5f);
        const float grout = smoothstep(0.44f, 0.5f, std::fmax(gx, gz));
        Rgb tile = light ? rgb_hex(0x8a78b8) : rgb_hex(0x1a1230);
        tile = mix(tile, rgb_hex(0x0a0814), 0.7f * grout);
        const float haze = 1.0f - smoothstep(0.05f, 0.4f, d);
        c = mix(tile, rgb_hex(0x46406e), haze);
        // Just under the horizon, a dark rim.
        c = c * (0.35f + 0.65f * smoothstep(0.0f, 0.08f, d));
    }
    // Behind the ball lies the part's own backdrop: blue-violet.
    const float behind = smoothstep(0.35f, 0.95f, r.z);
    c = mix(c, mix(rgb_hex(0x2a2470), rgb_hex(0x5a3aa8), clamp01(0.5f + 0.5f * r.x)), 0.75f * behind);
    // The sun up to the left, behind the viewer, and a softer second light.
    const Dir sun = normalised({-0.45f, -0.65f, -0.6f});
    const Dir fill = normalised({0.7f, -0.2f, -0.5f});
    const float s = std::fmax(0.0f, dot(r, sun)), f = std::fmax(0.0f, dot(r, fill));
    c = c + rgb_hex(0xfff6e0) * (1.6f * std::pow(s, 300.0f) + 0.35f * std::pow(s, 18.0f));
    c = c + rgb_hex(0xc8d8ff) * (0.8f * std::pow(f, 120.0f) + 0.12f * std::pow(f, 8.0f));
    return c;
}

}  // namespace

Canvas paint_metal7()
{
    const NoiseTable clouds = make_noise_table(701);
    Canvas c = make_canvas(kSize, kSize);
    for (int v = 0; v < kSize; ++v)
        for (int u = 0; u < kSize; ++u) {
            // The program's normal points into the surface; the mirror's
            // outward normal is its opposite.
            float ox = -(float(u) - 128.0f) / 127.0f, oy = -(float(v) - 128.0f) / 127.0f;
            const float rr = ox * ox + oy * oy;
            if (rr > 0.999f) {  // past the rim: never reached, kept like the rim
                const float s = std::sqrt(0.999f / rr);
                ox *= s;
                oy *= s;
            }
            const float oz = -std::sqrt(std::fmax(0.0f, 1.0f - ox * ox - oy * oy));  // towards the viewer
            // The viewing ray (0, 0, 1) reflected about the normal.
            const Dir r = {-2.0f * oz * ox, -2.0f * oz * oy, 1.0f - 2.0f * oz * oz};
            c.at(u, v) = environment(r, clouds);
        }
    clamp_canvas(c);
    return c;
}

std::vector<uint8_t> make_metal7_tga() { return canvas_to_tga_mapped(paint_metal7(), Dither::ordered); }
