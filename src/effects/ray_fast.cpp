// The tracer's passes restructured for speed; the pictures are the same as
// the plain passes' in ray_trace.cpp (a test compares the two), so every
// value is computed with the same operations in the same order, four
// samples at a time. Without SSE2 the fast passes are the plain ones.
#include <cstring>

#include "base/program_state.h"
#include "effects/ray_trace_inline.h"

#if defined(__SSE2__)

namespace {

// Traces the floor and one sphere at a time in SSE2 registers, one ray to a lane, with Lanes
// holding four vectors component by component. A pass walks rows and samples every fourth column,
// starting at 0 or 2 in alternate rows. Branches become lane masks: results are computed for all
// four lanes and picked afterwards. The floor pass shades and writes group by group; the sphere
// pass first collects a row's hits, shades them packed together, then writes in column order. Both
// rely on the sphere list that runs between scene.head and scene.tail.
struct Lanes {
    __m128 x, y, z;
};

// Picks bit by bit, so every mask lane must be all ones (take a) or all zeros (take b), as the SSE
// comparisons produce.
inline __m128 select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
inline __m128i select_i(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
// Flips the sign bit, which also turns 0 into -0; subtracting from zero would not.
inline __m128 negate(__m128 v) { return _mm_xor_ps(v, _mm_set1_ps(-0.0f)); }
inline __m128 dot4(const Lanes& a, const Lanes& b)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

// fraction() then texel_coordinate() of four values.
inline __m128i texel_coordinates(__m128 v, float size, float last)
{
    const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    // From 2^23 up a float has no fraction, and the integer conversion above fails for values
    // beyond 32 bits. The mask sets the fraction to 0 for those lanes, and for NaN.
    const __m128 small = _mm_cmplt_ps(_mm_and_ps(v, abs_mask), _mm_set1_ps(8388608.0f));
    const __m128 f = _mm_and_ps(_mm_sub_ps(v, whole), small);
    // Dropping the sign mirrors the texture about zero: with size 256, both 2.25 and -2.25 have a
    // fraction of magnitude 0.25 and give texel 64.
    const __m128 scaled = _mm_and_ps(_mm_mul_ps(f, _mm_set1_ps(size)), abs_mask);
    // Truncating the value clamped below size gives the same texel as
    // truncating and then clamping.
    return _mm_cvttps_epi32(_mm_min_ps(scaled, _mm_set1_ps(last)));
}

// sphere_hit() of four rays; *ee gets |p - centre|^2. A miss gives -1.
inline __m128 sphere_hit4(const Lanes& p, const Lanes& d, const RayObject& s, __m128* ee_out = nullptr)
{
    // Solves t^2 + b t + c = 0 with b = 2 e.d and c = |e|^2 - radius^2. There is no division by
    // |d|^2, so d must have unit length. Example: heading straight for a centre 10 away with
    // radius 3, b = -20, the discriminant is 400 - 4 x 91 = 36, and the near root is (20 - 6) / 2
    // = 7.
    const Lanes e = {_mm_sub_ps(p.x, _mm_set1_ps(s.x)), _mm_sub_ps(p.y, _mm_set1_ps(s.y)),
                     _mm_sub_ps(p.z, _mm_set1_ps(s.z))};
    const __m128 b = _mm_mul_ps(_mm_set1_ps(2.0f), dot4(e, d));
    const __m128 ee = dot4(e, e);
    const __m128 disc =
        _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(_mm_set1_ps(4.0f), _mm_sub_ps(ee, _mm_set1_ps(s.radius * s.radius))));
    const __m128 valid = _mm_cmpge_ps(disc, _mm_setzero_ps());
    // Lanes that miss have their negative discriminant zeroed first, so the square root yields 0
    // there and not NaN.
    const __m128 root = _mm_sqrt_ps(_mm_and_ps(disc, valid));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 near_t = _mm_mul_ps(_mm_sub_ps(negate(b), root), half);
    const __m128 far_t = _mm_mul_ps(_mm_sub_ps(root, b), half);
    // With the near root at or behind the origin the far one is taken. It can be negative too,
    // when the whole sphere lies behind, so callers still have to test the distance.
    const __m128 t = select(_mm_cmpgt_ps(near_t, _mm_setzero_ps()), near_t, far_t);
    if (ee_out)
        *ee_out = ee;
    return select(valid, t, _mm_set1_ps(-1.0f));
}

// rgb32_to_565(colour + b x 0x01010100) of four samples.
inline __m128i sample_pixels(__m128i colour, __m128 brightness, int flash)
{
    // The channels occupy the upper three bytes: blue in bits 8 to 15, then green, then red. SSE2
    // has no 32-bit low multiply, hence the three shifts. Example: colour 0x40404000 with b = 16
    // becomes 0x50505000, which packs to blue 10, green 20, red 10, or 0x528A.
    const __m128i b = _mm_add_epi32(_mm_cvttps_epi32(brightness), _mm_set1_epi32(flash));
    const __m128i add = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(b, 8), _mm_slli_epi32(b, 16)), _mm_slli_epi32(b, 24));
    const __m128i w = _mm_add_epi32(colour, add);
    const __m128i blue = _mm_and_si128(_mm_srli_epi32(w, 11), _mm_set1_epi32(0x1F));
    const __m128i green = _mm_and_si128(_mm_srli_epi32(w, 13), _mm_set1_epi32(0x7E0));
    const __m128i red = _mm_and_si128(_mm_srli_epi32(w, 16), _mm_set1_epi32(0xF800));
    return _mm_or_si128(_mm_or_si128(blue, green), red);
}

// The floor samples of one row below the horizon, four at a time.
void floor_row_fast(RayScene& scene, uint16_t* frame, const uint16_t* previous, int r, int c0)
{
    const int w = scene.width;
    const Vector3* rays = scene.rays + size_t(r) * size_t(w);
    const Vector3 lp = scene.light.position;
    const Lanes light = {_mm_set1_ps(lp.x), _mm_set1_ps(lp.y), _mm_set1_ps(lp.z)};
    // The linked list is flattened once per row so that the shadow loop runs over an array; the
    // bound on spheres keeps the array from overrunning.
    const RayObject* order[kRaySpheres];
    int spheres = 0;
    for (const RayObject* s = scene.head.next; s != &scene.tail && spheres < kRaySpheres; s = s->next)
        order[spheres++] = s;
    alignas(16) uint32_t pixels[4];
    int c = c0;
    // Four samples span sixteen columns. The last of them, at c + 12, must not pass w - 4, the
    // last column at which a sample may start.
    for (; c + 12 <= w - 4; c += 16) {
        const Vector3& d0 = rays[c];
        const Vector3& d1 = rays[c + 4];
        const Vector3& d2 = rays[c + 8];
        const Vector3& d3 = rays[c + 12];
        const Lanes d = {_mm_setr_ps(d0.x, d1.x, d2.x, d3.x), _mm_setr_ps(d0.y, d1.y, d2.y, d3.y),
                         _mm_setr_ps(d0.z, d1.z, d2.z, d3.z)};
        // The camera is the origin and the floor the plane y = -kFloorOffset. Nothing here guards
        // against d.y = 0 or a ray going up, so the caller must pass only rows below the horizon.
        const __m128 t = negate(_mm_div_ps(_mm_set1_ps(kFloorOffset), d.y));
        const Lanes h = {_mm_mul_ps(t, d.x), _mm_mul_ps(t, d.y), _mm_mul_ps(t, d.z)};
        alignas(16) int32_t cols[4], rows[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(cols),
                        texel_coordinates(_mm_mul_ps(h.x, _mm_set1_ps(0.003125f)), float(kFloorWidth), float(kFloorWidth - 1)));
        _mm_store_si128(reinterpret_cast<__m128i*>(rows),
                        texel_coordinates(_mm_mul_ps(h.z, _mm_set1_ps(0.0041666667f)), float(kFloorHeight), float(kFloorHeight - 1)));
        const uint32_t* tex = scene.floor_texture;
        const __m128i texel = _mm_setr_epi32(int(tex[rows[0] * kFloorWidth + cols[0]]), int(tex[rows[1] * kFloorWidth + cols[1]]),
                                             int(tex[rows[2] * kFloorWidth + cols[2]]), int(tex[rows[3] * kFloorWidth + cols[3]]));
        const Lanes l = {_mm_sub_ps(light.x, h.x), _mm_sub_ps(light.y, h.y), _mm_sub_ps(light.z, h.z)};
        const __m128 dist = _mm_sqrt_ps(dot4(l, l));
        const Lanes ld = {_mm_div_ps(l.x, dist), _mm_div_ps(l.y, dist), _mm_div_ps(l.z, dist)};
        __m128 shadow = _mm_setzero_ps();
        for (int k = 0; k < spheres; ++k) {
            const RayObject& s = *order[k];
            __m128 ee;
            const __m128 hit = _mm_cmpgt_ps(sphere_hit4(h, ld, s, &ee), _mm_set1_ps(1.0f));
            // A sphere shadows the point only if it is hit more than 1 away and its centre is
            // nearer to the point than the light is. Without the second test, spheres beyond the
            // light would cast shadows too.
            shadow = _mm_or_ps(shadow, _mm_and_ps(hit, _mm_cmplt_ps(_mm_sqrt_ps(ee), dist)));
        }
        // The floor's normal points straight up, so the y of the unit vector to the light is the
        // cosine of the angle. The light added is 32 (k + k^6): 64 at k = 1, 16.5 at k = 0.5, and
        // nothing at or below the light's horizon.
        const __m128 k = ld.y;
        const __m128 k2 = _mm_mul_ps(k, k);
        const __m128 lit_b = _mm_add_ps(_mm_set1_ps(kAmbient),
                                        _mm_mul_ps(_mm_set1_ps(32.0f), _mm_add_ps(k, _mm_mul_ps(_mm_mul_ps(k2, k2), k2))));
        __m128 brightness = select(_mm_cmpgt_ps(k, _mm_setzero_ps()), lit_b, _mm_set1_ps(kAmbient));
        // Shadowed lanes lose even the ambient light and show the texel at half strength. Clearing
        // each channel's low bit before the shift keeps it from sliding into the channel below.
        brightness = _mm_andnot_ps(shadow, brightness);
        const __m128i dark = _mm_srli_epi32(_mm_and_si128(texel, _mm_set1_epi32(int(0xFEFEFE00u))), 1);
        const __m128i colour = select_i(_mm_castps_si128(shadow), dark, texel);
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), sample_pixels(colour, brightness, scene.flash));
        const size_t base = size_t(r) * size_t(w) + size_t(c);
        write_floor_sample(frame, previous, base, pixels[0]);
        write_floor_sample(frame, previous, base + 4, pixels[1]);
        write_floor_sample(frame, previous, base + 8, pixels[2]);
        write_floor_sample(frame, previous, base + 12, pixels[3]);
    }
    for (; c <= w - 4; c += 4) {
        // The row's last samples (fewer than four) go the plain way.
        floor_samples_plain(scene, frame, previous, r, c, c);
    }
}

}  // namespace

void floor_pass_fast(RayScene& scene, uint16_t* frame, const uint16_t* previous)
{
    const int first = screen_params.screen_center_y, last = scene.height - 31;
    for (int r = first; r <= last; ++r) {
        // Neighbouring rows start two columns apart, and the other parity swaps them. With parity
        // 0, row 240 takes columns 2, 6, 10 and row 241 takes 0, 4, 8.
        const int c0 = ((r + scene.parity) & 1) == 0 ? 2 : 0;
        // Only rows below the horizon meet the floor at every sample.
        if (r > scene.height / 2)
            floor_row_fast(scene, frame, previous, r, c0);
        else
            floor_samples_plain(scene, frame, previous, r, c0, scene.width - 4);
    }
    scene.colour = 0;
    scene.brightness = 0;
}

namespace {

inline Lanes normalize4(const Lanes& v)
{
    // Exact square root and division, not the reciprocal estimates, because the results must match
    // the plain pass bit for bit. A zero vector would give NaN.
    const __m128 n = _mm_sqrt_ps(dot4(v, v));
    return {_mm_div_ps(v.x, n), _mm_div_ps(v.y, n), _mm_div_ps(v.z, n)};
}

inline Lanes select4(__m128 mask, const Lanes& a, const Lanes& b)
{
    return {select(mask, a.x, b.x), select(mask, a.y, b.y), select(mask, a.z, b.z)};
}

inline Lanes normal4(const RayObject& s, const Lanes& h)
{
    // A point on the surface is one radius from the centre, so dividing by the radius gives a unit
    // normal without a square root.
    const __m128 r = _mm_set1_ps(s.radius);
    return {_mm_div_ps(_mm_sub_ps(h.x, _mm_set1_ps(s.x)), r), _mm_div_ps(_mm_sub_ps(h.y, _mm_set1_ps(s.y)), r),
            _mm_div_ps(_mm_sub_ps(h.z, _mm_set1_ps(s.z)), r)};
}

// The sphere light of four points: f >= 0 (facing away) gives the ambient.
inline __m128 sphere_light4(const RayObject& o, float intensity, __m128 f)
{
    // f is minus the cosine between normal and light, so a lit point has f < 0 and the diffuse
    // term comes out positive. With intensity and both factors at 1, f = -1 adds (1 + 1) x 63.75 =
    // 127.5 to the ambient part. The intensity scales the ambient and specular terms but not the
    // diffuse one.
    const __m128 f2 = _mm_mul_ps(f, f);
    const __m128 f6 = _mm_mul_ps(_mm_mul_ps(f2, f2), f2);
    const __m128 lit = _mm_add_ps(
        _mm_set1_ps(kAmbient * o.ambient_factor * intensity),
        _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_set1_ps(intensity * o.specular_factor), f6),
                              _mm_mul_ps(_mm_set1_ps(o.diffuse_factor), f)),
                   _mm_set1_ps(63.75f)));
    return select(_mm_cmpge_ps(f, _mm_setzero_ps()), _mm_set1_ps(kAmbient), lit);
}

inline __m128 floor_hit4(const Lanes& o, const Lanes& d)
{
    const __m128 t = negate(_mm_div_ps(_mm_add_ps(o.y, _mm_set1_ps(kFloorOffset)), d.y));
    // A ray parallel to the floor gets 0, which fails the callers' test for more than 1. Example:
    // 50 above the floor with d.y = -0.5, t is 100.
    return _mm_andnot_ps(_mm_cmpeq_ps(d.y, _mm_setzero_ps()), t);
}

inline __m128i average_32x4(__m128i a, __m128i b)
{
    // Green's cleared low bit catches the carry out of blue, and the shift hands it back: blue
    // 0x80 + 0xC0 = 0x140 becomes 0xA0.
    const __m128i mask = _mm_set1_epi32(int(0xFEFEFE00u));
    return _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(a, mask), _mm_and_si128(b, mask)), 1);
}

inline __m128i floor_texels4(const uint32_t* texture, const Lanes& p)
{
    // SSE2 cannot load from four separate addresses, so the indices go through memory. The scales
    // are 1/320 and 1/240, so the texture repeats every 320 units in x and 240 in z: x = 400 falls
    // a quarter of the way across.
    alignas(16) int32_t cols[4], rows[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cols),
                    texel_coordinates(_mm_mul_ps(p.x, _mm_set1_ps(0.003125f)), float(kFloorWidth), float(kFloorWidth - 1)));
    _mm_store_si128(reinterpret_cast<__m128i*>(rows),
                    texel_coordinates(_mm_mul_ps(p.z, _mm_set1_ps(0.0041666667f)), float(kFloorHeight), float(kFloorHeight - 1)));
    return _mm_setr_epi32(int(texture[rows[0] * kFloorWidth + cols[0]]), int(texture[rows[1] * kFloorWidth + cols[1]]),
                          int(texture[rows[2] * kFloorWidth + cols[2]]), int(texture[rows[3] * kFloorWidth + cols[3]]));
}

// trace_sphere_hit() of four hits of sphere o (directions d, distances t),
// every branch taken as a mask; the four pixels go to out.
void shade_sphere_hits4(const RayScene& scene, const RayObject& o, const Lanes& d, __m128 t, uint32_t* out)
{
    const Vector3 lp = scene.light.position;
    const Lanes light = {_mm_set1_ps(lp.x), _mm_set1_ps(lp.y), _mm_set1_ps(lp.z)};
    const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    Lanes h = {_mm_mul_ps(t, d.x), _mm_mul_ps(t, d.y), _mm_mul_ps(t, d.z)};
    const Lanes ld = normalize4({_mm_sub_ps(light.x, h.x), _mm_sub_ps(light.y, h.y), _mm_sub_ps(light.z, h.z)});
    __m128 shadowed = _mm_setzero_ps();
    if (lp.z < o.z)
        for (const RayObject* q = o.prev; q != &scene.head && lp.z <= q->z; q = q->prev)
            shadowed = _mm_or_ps(shadowed, _mm_cmpgt_ps(sphere_hit4(h, ld, *q), one));
    const Lanes n = normal4(o, h);
    __m128 brightness = _mm_andnot_ps(shadowed, sphere_light4(o, scene.light.intensity, negate(dot4(n, ld))));
    __m128i colour = _mm_set1_epi32(int(o.colour));

    // The secondary direction is not of unit length as computed: head on, n.d = -1 gives 3n. It is
    // normalized because sphere_hit4 requires it.
    const __m128 nd = _mm_mul_ps(_mm_set1_ps(-2.0f), dot4(n, d));
    const Lanes rr = normalize4({_mm_sub_ps(_mm_mul_ps(nd, n.x), d.x), _mm_sub_ps(_mm_mul_ps(nd, n.y), d.y),
                                 _mm_sub_ps(_mm_mul_ps(nd, n.z), d.z)});
    for (const RayObject* q = o.prev; q != &scene.head; q = q->prev) {
        const __m128 t3 = sphere_hit4(h, rr, *q);
        const __m128 m = _mm_cmpgt_ps(t3, one);
        // This is only a shortcut. When at least one lane hits, the others are computed along with
        // it and their results dropped by the selects on m.
        if (_mm_movemask_ps(m) == 0)
            continue;
        const Lanes hq = {_mm_add_ps(h.x, _mm_mul_ps(t3, rr.x)), _mm_add_ps(h.y, _mm_mul_ps(t3, rr.y)),
                          _mm_add_ps(h.z, _mm_mul_ps(t3, rr.z))};
        const Lanes l2d =
            normalize4({_mm_sub_ps(light.x, hq.x), _mm_sub_ps(light.y, hq.y), _mm_sub_ps(light.z, hq.z)});
        __m128 dark = _mm_setzero_ps();
        if (q->z < lp.z)
            for (const RayObject* s = q->next; s != &scene.tail && s->z <= lp.z; s = s->next)
                dark = _mm_or_ps(dark, _mm_cmpgt_ps(sphere_hit4(hq, l2d, *s), one));
        const Lanes n2 = normal4(*q, hq);
        const __m128 b_dark = _mm_add_ps(_mm_set1_ps(kAmbient), brightness);
        const __m128 b_lit = _mm_add_ps(
            brightness, _mm_mul_ps(_mm_set1_ps(0.8f), sphere_light4(*q, scene.light.intensity, negate(dot4(n2, l2d)))));
        // Example: brightness 100 and a sphere light of 50, not dark, give (100 + 0.8 x 50) / 2 =
        // 70. If the floor is 16.32 away along the normal, 163.2 / 16.32 = 10 is mixed in next,
        // giving (10 + 70) / 2 = 40.
        __m128 b = _mm_mul_ps(select(dark, b_dark, b_lit), half);
        const __m128 tf = floor_hit4(hq, n2);
        b = select(_mm_cmpgt_ps(tf, one), _mm_mul_ps(_mm_add_ps(_mm_div_ps(_mm_set1_ps(0.64f * 255.0f), tf), b), half), b);
        brightness = select(m, b, brightness);
        colour = select_i(_mm_castps_si128(m), average_32x4(_mm_set1_epi32(int(q->colour)), colour), colour);
        // Lanes that hit move on to the new point, while rr stays as it was. The remaining spheres
        // and the floor test below start from there, so the order of the list affects the picture.
        h = select4(m, hq, h);
    }
    const __m128 tf = floor_hit4(h, rr);
    const __m128 m = _mm_cmpgt_ps(tf, one);
    if (_mm_movemask_ps(m) != 0) {
        // The floor's share fades with distance: 3000 / tf is 30 at tf = 100.
        const __m128 b = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_set1_ps(kAmbient), _mm_div_ps(_mm_set1_ps(3000.0f), tf)), brightness), half);
        brightness = select(m, b, brightness);
        const Lanes f = {_mm_add_ps(h.x, _mm_mul_ps(tf, rr.x)), _mm_add_ps(h.y, _mm_mul_ps(tf, rr.y)),
                         _mm_add_ps(h.z, _mm_mul_ps(tf, rr.z))};
        const __m128i texel = floor_texels4(scene.floor_texture, f);
        colour = select_i(_mm_castps_si128(m), average_32x4(texel, colour), colour);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sample_pixels(colour, brightness, scene.flash));
}

}  // namespace

// The sphere pass in two steps per row: every sample's camera test and the
// shading of the hits four at a time first, then the writes in column order,
// which is where one sample depends on the one before.
void sphere_pass_fast(RayScene& scene, const RayObject& o, uint16_t* frame, const uint16_t* previous)
{
    SphereRows rows;
    if (!sphere_rows(scene, o, rows))
        return;
    constexpr int kMaxSamples = 640 / 4 + 4;
    // The sample arrays on the stack are sized for rows of at most 640 pixels, so wider screens
    // take the plain pass.
    if (scene.width > 640) {
        sphere_pass(scene, o, frame, previous);
        return;
    }
    const size_t w = size_t(scene.width);
    const float k = camera_k(o);
    float hit_t[kMaxSamples];
    int hits[kMaxSamples + 4];
    // Shading stores whole groups of four, so five hits write eight pixels; the extra room takes
    // the padding.
    alignas(16) uint32_t pixels[kMaxSamples + 4];
    int c0 = rows.c0;
    // c0 flips between 0 and 2 in the loop header, so that rows skipped by continue still keep the
    // alternation.
    for (uint32_t r = rows.first_row; r <= rows.last_row; ++r, c0 ^= 2) {
        const uint32_t first = rows.start_column + uint32_t(c0);
        if (first > rows.last_column)
            continue;
        // Both ends count: from column 102 to 200 there are 98 / 4 + 1 = 25 samples, the last at
        // 198.
        const int count = int((rows.last_column - first) / 4 + 1);
        const Vector3* rays = scene.rays + size_t(r) * w + first;
        int hit_count = 0;
        for (int n = 0; n < count; ++n) {
            hit_t[n] = camera_hit(scene.roots, o.x, o.y, o.z, k, rays[size_t(n) * 4]);
            if (hit_t[n] > 1.0f)
                hits[hit_count++] = n;
        }
        for (int g = 0; g < hit_count; g += 4) {
            int lane[4];
            for (int j = 0; j < 4; ++j)
                lane[j] = hits[g + j < hit_count ? g + j : hit_count - 1];
            const Vector3 &d0 = rays[size_t(lane[0]) * 4], &d1 = rays[size_t(lane[1]) * 4],
                          &d2 = rays[size_t(lane[2]) * 4], &d3 = rays[size_t(lane[3]) * 4];
            const Lanes d = {_mm_setr_ps(d0.x, d1.x, d2.x, d3.x), _mm_setr_ps(d0.y, d1.y, d2.y, d3.y),
                             _mm_setr_ps(d0.z, d1.z, d2.z, d3.z)};
            const __m128 t = _mm_setr_ps(hit_t[lane[0]], hit_t[lane[1]], hit_t[lane[2]], hit_t[lane[3]]);
            shade_sphere_hits4(scene, o, d, t, pixels + g);
        }
        int next_hit = 0;
        for (int n = 0; n < count; ++n) {
            const size_t i = size_t(r) * w + first + size_t(n) * 4;
            // hits is in ascending order, so a single cursor matches each sample with its pixel.
            if (next_hit < hit_count && hits[next_hit] == n) {
                scene.hit_flag = 1;
                write_sphere_sample(frame, previous, i, pixels[next_hit++]);
            } else {
                // The first miss after a hit closes the run. hit_flag lives in the scene and is
                // not cleared between rows, so a run still open at the end of a row is closed by
                // the next miss in a later one.
                if (scene.hit_flag)
                    close_sphere_run(frame, previous, i);
                scene.hit_flag = 0;
            }
        }
    }
    scene.colour = 0;
    scene.brightness = 0;
}

#else

// Both builds define the same two entry points, so callers need no conditional of their own.
void floor_pass_fast(RayScene& scene, uint16_t* frame, const uint16_t* previous)
{
    floor_pass(scene, frame, previous);
}

void sphere_pass_fast(RayScene& scene, const RayObject& sphere, uint16_t* frame, const uint16_t* previous)
{
    sphere_pass(scene, sphere, frame, previous);
}

#endif
