// The light as seen by the camera: its glow, scaled with distance and drawn
// at the light's depth among the spheres, and the lens flare strung along
// the line from the light through the screen centre, with the flash.
#include <cstdint>
#include <cstdlib>

#include "base/program_state.h"
#include "effects/ray_trace_inline.h"

namespace {

constexpr int kGlowWidth = 150, kGlowHeight = 156;

// Where a picture of width x height at (x, y) lands on the screen. A picture
// crossing the right or bottom edge stops one pixel short of it, so the last
// column and row stay untouched (kept).
struct Clip {
    int x, y;                // first screen pixel
    int skip_x, skip_y;      // source pixels (unscaled) skipped at the left and top
    int width, height;       // drawn size
};

// One axis: start, size, screen size -> first pixel, skipped, drawn.
bool clip_axis(int64_t start, int64_t size, int screen, int& first, int64_t& skipped, int& drawn)
{
    if (start + size < 0 || start > screen - 1)
        return false;
    int64_t n;
    if (start < 0) {
        n = start + size > screen - 1 ? screen - 1 : start + size;
        skipped = -start;
        first = 0;
    } else {
        n = start + size > screen - 1 ? screen - start - 1 : size;
        skipped = 0;
        first = int(start);
    }
    drawn = int(n);
    return n > 0;
}

// The glow's rectangle on the screen for the current light, and its source steps.
struct GlowPlacement {
    int x, y, width, height;
    float sx, sy;
    int skip_columns, skip_rows;
};

bool place_glow(const RayScene& scene, GlowPlacement& g)
{
    const ScreenParams& sp = screen_params;
    const Vector3& l = scene.light.position;
    const float w = 1.0f / l.z;
    const float cx = float(sp.screen_center_x), cy = float(sp.screen_center_y);
    const float leftf = cx + (l.x - 75.0f) * w * sp.projection_scale_x;
    const float topf = cy - (l.y + 78.0f) * w * sp.projection_scale_y;
    const int32_t width = truncate_to_int(cx + (l.x + 75.0f) * w * sp.projection_scale_x - leftf);
    const int32_t height = truncate_to_int(cy - (l.y - 78.0f) * w * sp.projection_scale_y - topf);
    const int32_t left = truncate_to_int(leftf), top = truncate_to_int(topf);
    if (width <= 0 || height <= 0)
        return false;
    g.sx = float(kGlowWidth) / float(width);
    g.sy = float(kGlowHeight) / float(height);
    int64_t skipped_x = 0, skipped_y = 0;
    if (!clip_axis(left, width, scene.width, g.x, skipped_x, g.width) ||
        !clip_axis(top, height, scene.height, g.y, skipped_y, g.height))
        return false;
    g.skip_columns = truncate_to_int(float(skipped_x) * g.sx);
    g.skip_rows = truncate_to_int(float(skipped_y) * g.sy);
    return true;
}

inline int glow_index(float sum, int skip, int size)
{
    const int i = truncate_to_int(sum) + skip;
    return i < size ? i : size - 1;  // the running sum may round up past the last pixel
}

inline uint16_t glow_blend(uint32_t s, uint32_t d)
{
    if (s == 0)
        return uint16_t(d);
    return uint16_t(d == 0 ? s : sat_add_565(s, d));
}

}  // namespace

void draw_light_sprite(const RayScene& scene, uint16_t* frame)
{
    GlowPlacement g;
    if (!place_glow(scene, g))
        return;
    const uint16_t* glow = scene.pictures[PIC_MAINLIGT];
    float row_sum = 0.0f;
    for (int i = 0; i < g.height; ++i, row_sum += g.sy) {
        const uint16_t* source = glow + glow_index(row_sum, g.skip_rows, kGlowHeight) * kGlowWidth;
        uint16_t* out = frame + size_t(g.y + i) * size_t(scene.width) + size_t(g.x);
        float column_sum = 0.0f;
        for (int j = 0; j < g.width; ++j, column_sum += g.sx)
            out[j] = glow_blend(source[glow_index(column_sum, g.skip_columns, kGlowWidth)], out[j]);
    }
}

// sat_add_565 of eight pixels in 16-bit lanes: the carry out of red is the
// lane's own overflow.
#if defined(__SSE2__)
inline __m128i glow_blend8(__m128i s, __m128i d)
{
    const __m128i halving = _mm_set1_epi16(short(0xF7DF));
    const __m128i a = _mm_and_si128(s, halving), b = _mm_and_si128(d, halving);
    const __m128i sum = _mm_add_epi16(a, b);
    const __m128i carry = _mm_xor_si128(_mm_cmpeq_epi16(_mm_adds_epu16(a, b), sum), _mm_set1_epi16(-1));
    const __m128i bit5 = _mm_set1_epi16(0x20), bit11 = _mm_set1_epi16(0x800);
    const __m128i over_b = _mm_cmpeq_epi16(_mm_and_si128(sum, bit5), bit5);
    const __m128i over_g = _mm_cmpeq_epi16(_mm_and_si128(sum, bit11), bit11);
    __m128i added = _mm_or_si128(sum, _mm_and_si128(over_b, _mm_set1_epi16(0x1F)));
    added = _mm_or_si128(added, _mm_and_si128(over_g, _mm_set1_epi16(0x7E0)));
    added = _mm_or_si128(added, _mm_and_si128(carry, _mm_set1_epi16(short(0xF800))));
    const __m128i zero = _mm_setzero_si128();
    const __m128i s_zero = _mm_cmpeq_epi16(s, zero), d_zero = _mm_cmpeq_epi16(d, zero);
    // s = 0 keeps d; d = 0 takes s; otherwise the saturating sum.
    const __m128i take_s = _mm_andnot_si128(s_zero, d_zero);
    __m128i out = _mm_or_si128(_mm_and_si128(take_s, s), _mm_andnot_si128(take_s, added));
    out = _mm_or_si128(_mm_and_si128(s_zero, d), _mm_andnot_si128(s_zero, out));
    return out;
}
#endif

// The same glow: the source columns are found once per frame instead of once
// per row, a row of source pixels is gathered once for all the rows that
// show it, and the blend runs eight pixels at a time.
void draw_light_sprite_fast(const RayScene& scene, uint16_t* frame)
{
    GlowPlacement g;
    if (!place_glow(scene, g))
        return;
    constexpr int kMaxWidth = 4096;
    if (g.width > kMaxWidth) {
        draw_light_sprite(scene, frame);
        return;
    }
    uint16_t columns[kMaxWidth];
    alignas(16) uint16_t gathered[kMaxWidth];
    float column_sum = 0.0f;
    for (int j = 0; j < g.width; ++j, column_sum += g.sx)
        columns[j] = uint16_t(glow_index(column_sum, g.skip_columns, kGlowWidth));
    const uint16_t* glow = scene.pictures[PIC_MAINLIGT];
    float row_sum = 0.0f;
    int gathered_row = -1;
    for (int i = 0; i < g.height; ++i, row_sum += g.sy) {
        const int source_row = glow_index(row_sum, g.skip_rows, kGlowHeight);
        if (source_row != gathered_row) {
            const uint16_t* source = glow + source_row * kGlowWidth;
            for (int j = 0; j < g.width; ++j)
                gathered[j] = source[columns[j]];
            gathered_row = source_row;
        }
        uint16_t* out = frame + size_t(g.y + i) * size_t(scene.width) + size_t(g.x);
        int j = 0;
#if defined(__SSE2__)
        for (; j + 8 <= g.width; j += 8) {
            const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(gathered + j));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), glow_blend8(s, d));
        }
#endif
        for (; j < g.width; ++j)
            out[j] = glow_blend(gathered[j], out[j]);
    }
}

bool light_visible(const RayScene& scene)
{
    const Vector3 d = normalize(scene.light.position);
    const float lz = scene.light.position.z;
    for (const RayObject* s = scene.head.next; s != &scene.tail; s = s->next)
        if (camera_ray_sphere(scene, *s, d) > 1.0f && s->z < lz)
            return false;
    return true;
}

void add_sprite(const uint16_t* picture, int width, int height, int x, int y, uint16_t* frame, int frame_width,
                int frame_height)
{
    Clip c;
    int64_t skip_x = 0, skip_y = 0;
    if (!clip_axis(x, width, frame_width, c.x, skip_x, c.width) ||
        !clip_axis(y, height, frame_height, c.y, skip_y, c.height))
        return;
    for (int i = 0; i < c.height; ++i) {
        const uint16_t* source = picture + size_t(skip_y + i) * size_t(width) + size_t(skip_x);
        uint16_t* out = frame + size_t(c.y + i) * size_t(frame_width) + size_t(c.x);
        for (int j = 0; j < c.width; ++j) {
            const uint32_t s = source[j] & 0xF7DEu;
            if (s)
                out[j] = uint16_t(sat_add_565(s, out[j]));
        }
    }
}

void draw_flare(RayScene& scene, uint16_t* frame)
{
    struct Element {
        RayPicture picture;
        float f;
        int ox, oy;
    };
    static const Element kElements[10] = {
        {PIC_FAR1, 0.1f, -7, -7},    {PIC_FAR1, 0.15f, -7, -7},   {PIC_FAR3, 0.75f, -14, -14},
        {PIC_FAR3, 0.8f, -14, -14},  {PIC_NEAR1, -0.7f, -9, -9},  {PIC_NEAR2, -0.9f, -17, -16},
        {PIC_NEAR3, -1.5f, -5, -5},  {PIC_NEAR4, -1.6f, -7, -7},  {PIC_NEAR5, -1.9f, -30, -30},
        {PIC_NEAR6, -2.0f, -25, -25},
    };
    const ScreenParams& sp = screen_params;
    const Vector3& l = scene.light.position;
    const int64_t sx = truncate_to_int(sp.projection_scale_x * l.x / l.z);
    const int64_t sy = truncate_to_int(sp.projection_scale_y * l.y / l.z);
    const int64_t m = std::llabs(sx) + std::llabs(sy);
    scene.flash = m < 50 ? int(50 - m) : 0;
    const float px = float(sp.screen_center_x + sx), py = float(sp.screen_center_y - sy);
    for (const Element& e : kElements) {
        const RayPictureInfo& info = kRayPictures[e.picture];
        const int64_t x = int64_t(truncate_to_int(px + e.f * float(sx))) + e.ox;
        const int64_t y = int64_t(truncate_to_int(py - e.f * float(sy))) + e.oy;
        // Far off the screen is off the screen: keeps the sums below in range.
        if (x < -100000 || x > 100000 || y < -100000 || y > 100000)
            continue;
        add_sprite(scene.pictures[e.picture], info.width, info.height, int(x), int(y), frame, scene.width,
                   scene.height);
    }
}
