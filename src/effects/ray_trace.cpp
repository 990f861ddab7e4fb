// The tracer in its plain form: the object list, screen boxes, the two ray
// tests, the floor pass and the sphere pass, and the frame that runs them.
// ray_fast.cpp holds the same passes restructured for speed.
#include <cmath>
#include <cstring>

#include "base/program_state.h"
#include "effects/ray_trace_inline.h"


void sort_objects(RayScene& scene)
{
    // An insertion sort by rising z on the linked list. The order is kept from frame to frame, so
    // few swaps are needed once it is sorted. Equal z values are not swapped, which keeps their
    // order stable.
    RayObject* node = scene.head.next;
    while (node != &scene.tail) {
        // Saved first, because the swaps below change node->next.
        RayObject* following = node->next;
        // The head's z of -9000 stops the walk back; the test on the head
        // itself only keeps a stray z below that from unlinking it.
        while (node->prev != &scene.head && node->z < node->prev->z) {
            // Turns A, before, node, C into A, node, before, C. Both outer neighbours must be
            // relinked while the old links of node and before can still be read.
            RayObject* before = node->prev;
            before->prev->next = node;
            node->next->prev = before;
            before->next = node->next;
            node->prev = before->prev;
            node->next = before;
            before->prev = node;
        }
        node = following;
    }
}

void object_screen_box(RayObject& s)
{
    const ScreenParams& sp = screen_params;
    // The edges are projected at the depth of the centre. A sphere at x = -1 with radius 35 and z
    // = 270 spans -36/270 to 34/270 of the horizontal scale around the centre column. Rows grow
    // downwards, so the top comes from y + radius.
    const float w = 1.0f / s.z;
    const float cx = float(sp.screen_center_x), cy = float(sp.screen_center_y);
    s.right = truncate_to_int((s.x + s.radius) * w * sp.projection_scale_x + cx);
    s.left = truncate_to_int((s.x - s.radius) * w * sp.projection_scale_x + cx);
    s.top = truncate_to_int(cy - (s.y + s.radius) * w * sp.projection_scale_y);
    s.bottom = truncate_to_int(cy - (s.y - s.radius) * w * sp.projection_scale_y);
}

float camera_ray_sphere(const RayScene& scene, const RayObject& s, const Vector3& d)
{
    return camera_hit(scene.roots, s.x, s.y, s.z, camera_k(s), d);
}

float ray_sphere_hit(const Vector3& p, const Vector3& d, const RayObject& s)
{
    return sphere_hit(p, d, s);
}

// ---- Floor pass.

namespace {

void trace_floor_sample(RayScene& scene, const Vector3& d)
{
    scene.colour = 0;
    scene.brightness = 0;
    if (d.y == 0.0f)
        return;
    // Solves t * d.y = -kFloorOffset, the plane the floor lies in. The negated test below also
    // drops a t that is not a number, and such samples stay black.
    const float t = -(kFloorOffset / d.y);
    if (!(t > 1.0f))
        return;
    const Vector3 h = {t * d.x, t * d.y, t * d.z};
    uint32_t colour = floor_texel(scene.floor_texture, h);
    const Vector3 l = sub(scene.light.position, h);
    const float dist = length(l);
    const Vector3 ld = {l.x / dist, l.y / dist, l.z / dist};
    for (const RayObject* s = scene.head.next; s != &scene.tail; s = s->next) {
        // A sphere shades the point only if its centre is nearer to the point than the light is.
        // With the light 300 away, a sphere centred 350 away in the same direction casts no
        // shadow.
        if (sphere_hit(h, ld, *s) > 1.0f && length(sub(h, centre(*s))) < dist) {
            scene.brightness = 0;
            // Clearing the lowest bit of each channel keeps the shift from carrying it into the
            // channel below: 0x41200000 becomes 0x20100000.
            scene.colour = (colour & 0xFEFEFE00u) >> 1;
            return;
        }
    }
    scene.colour = colour;
    scene.brightness = floor_light(ld.y);
}

}  // namespace

void floor_samples_plain(RayScene& scene, uint16_t* frame, const uint16_t* previous, int r, int first, int last)
{
    const size_t w = size_t(scene.width);
    for (int c = first; c <= last; c += 4) {
        const size_t i = size_t(r) * w + size_t(c);
        trace_floor_sample(scene, scene.rays[i]);
        write_floor_sample(frame, previous, i, sample_pixel(scene.colour, scene.brightness, scene.flash));
        scene.colour = 0;
        scene.brightness = 0;
    }
}

void floor_pass(RayScene& scene, uint16_t* frame, const uint16_t* previous)
{
    const int first = screen_params.screen_center_y, last = scene.height - 31;
    for (int r = first; r <= last; ++r) {
        // Neighbouring rows start two columns apart and the parity swaps them each frame. With
        // parity 1, row 100 takes columns 0, 4, 8 and row 101 takes 2, 6, 10; in the next frame
        // they change places.
        const int c0 = ((r + scene.parity) & 1) == 0 ? 2 : 0;
        floor_samples_plain(scene, frame, previous, r, c0, scene.width - 4);
    }
}

// ---- Sphere pass.

namespace {

// Lights the sphere point h (normal n) as the spheres are lit: ambient, then
// diffuse and a sharp highlight when it faces the light.
float sphere_light(const RayObject& o, float intensity, float f)
{
    // f is the negated cosine between the normal and the light direction, so zero or more means
    // the point faces away from the light.
    if (f >= 0.0f)
        return kAmbient;
    const float f2 = f * f;
    const float f6 = f2 * f2 * f2;
    // The diffuse term is subtracted because f is negative here, while the sixth power is
    // positive. With intensity 2 and factors of 1, f = -1 adds (2 + 1) * 63.75 = 191.25 to the
    // ambient part, and f = -0.5 adds only about 33.9.
    return kAmbient * o.ambient_factor * intensity + (intensity * o.specular_factor * f6 - o.diffuse_factor * f) * 63.75f;
}

void trace_sphere_hit(RayScene& scene, const RayObject& o, const Vector3& d, float t)
{
    const Vector3 light = scene.light.position;
    Vector3 h = {t * d.x, t * d.y, t * d.z};
    const Vector3 l = sub(light, h);
    const float dist = length(l);
    const Vector3 ld = {l.x / dist, l.y / dist, l.z / dist};
    bool shadowed = false;
    if (light.z < o.z) {
        // Only spheres between the light and this one in z are tested, and the sorted list lets
        // the walk stop at the first one nearer than the light. With the light at 300 and spheres
        // at 270, 370 and 500, a point on the last tests 370 and stops at 270.
        for (const RayObject* q = o.prev; q != &scene.head && light.z <= q->z; q = q->prev) {
            if (sphere_hit(h, ld, *q) > 1.0f) {
                shadowed = true;
                break;
            }
        }
    }
    const Vector3 n = sphere_normal(o, h);
    if (shadowed) {
        scene.brightness = 0;
    } else {
        const float f = -dot(n, ld);
        scene.brightness = sphere_light(o, scene.light.intensity, f);
    }
    scene.colour = o.colour;

    // The reflected direction takes D with the opposite sign of a mirror's:
    // kept, the look of the spheres depends on it.
    const float nd = -2.0f * dot(n, d);
    const Vector3 rr = normalize({nd * n.x - d.x, nd * n.y - d.y, nd * n.z - d.z});
    // Reflections are looked for only in spheres of smaller z than this one.
    for (const RayObject* q = o.prev; q != &scene.head; q = q->prev) {
        const float t3 = sphere_hit(h, rr, *q);
        if (!(t3 > 1.0f))
            continue;
        // h moves to the reflected point and stays there, so the remaining spheres and the final
        // floor test start from it, still along the first reflected direction rr.
        h = {h.x + t3 * rr.x, h.y + t3 * rr.y, h.z + t3 * rr.z};
        const Vector3 l2 = sub(light, h);
        const float dist2 = length(l2);
        const Vector3 l2d = {l2.x / dist2, l2.y / dist2, l2.z / dist2};
        bool dark = false;
        if (q->z < light.z) {
            // Here the light has the larger z, so the walk runs forward and ends at the first
            // sphere beyond the light.
            for (const RayObject* s = q->next; s != &scene.tail && s->z <= light.z; s = s->next) {
                if (sphere_hit(h, l2d, *s) > 1.0f) {
                    dark = true;
                    break;
                }
            }
        }
        const Vector3 n2 = sphere_normal(*q, h);
        if (dark) {
            scene.brightness = kAmbient + scene.brightness;
        } else {
            const float b2 = sphere_light(*q, scene.light.intensity, -dot(n2, l2d));
            scene.brightness = scene.brightness + 0.8f * b2;
        }
        // The reflection and what was gathered so far are averaged: a direct brightness of 100 and
        // a reflected 50 give (100 + 0.8 * 50) / 2 = 70.
        scene.brightness = scene.brightness * 0.5f;
        scene.colour = average_32(q->colour, scene.colour);
        // This test follows the reflected sphere's normal, not rr, and changes only the
        // brightness. At tf = 10 the floor gives 16.32, which turns a brightness of 70 into 43.16.
        const float tf = floor_hit(h, n2);
        if (tf > 1.0f)
            scene.brightness = (0.64f * 255.0f / tf + scene.brightness) * 0.5f;
    }
    const float tf = floor_hit(h, rr);
    if (tf > 1.0f) {
        // The floor's share fades with distance: 3000 / tf is 100 at tf = 30 and 10 at tf = 300.
        // Its texel then makes up half of the colour.
        scene.brightness = (kAmbient + 3000.0f / tf + scene.brightness) * 0.5f;
        const Vector3 f = {h.x + tf * rr.x, h.y + tf * rr.y, h.z + tf * rr.z};
        scene.colour = average_32(floor_texel(scene.floor_texture, f), scene.colour);
    }
}

}  // namespace

void sphere_pass(RayScene& scene, const RayObject& o, uint16_t* frame, const uint16_t* previous)
{
    SphereRows rows;
    if (!sphere_rows(scene, o, rows))
        return;
    const size_t w = size_t(scene.width);
    const float k = camera_k(o);
    int c0 = rows.c0;
    // The exclusive or flips the start offset between 0 and 2, giving the same stagger from row to
    // row as in the floor pass.
    for (uint32_t r = rows.first_row; r <= rows.last_row; ++r, c0 ^= 2) {
        for (uint32_t c = rows.start_column + uint32_t(c0); c <= rows.last_column; c += 4) {
            const size_t i = size_t(r) * w + c;
            const float t = camera_hit(scene.roots, o.x, o.y, o.z, k, scene.rays[i]);
            if (!(t > 1.0f)) {
                // The flag says that the sample before this one hit the sphere, so only the first
                // miss after a run closes it. It is not cleared at the end of a row, so a run that
                // reaches the last column leaves it set for the next sample.
                if (scene.hit_flag)
                    close_sphere_run(frame, previous, i);
                scene.hit_flag = 0;
                continue;
            }
            scene.hit_flag = 1;
            trace_sphere_hit(scene, o, scene.rays[i], t);
            write_sphere_sample(frame, previous, i, sample_pixel(scene.colour, scene.brightness, scene.flash));
            scene.colour = 0;
            scene.brightness = 0;
        }
    }
}

// ---- The frame.

void ray_animate(RayScene& scene, int index, const RayControls& controls, bool hidden_keys)
{
    static const float kPathY[kRaySpheres] = {22.0f, 10.0f, -20.0f};
    // Held or frozen, the objects keep their last positions. Hidden keys then add up from frame to
    // frame; while the paths run, the next frame overwrites their steps.
    if (!controls.hold && index < kRayFreezeIndex) {
        const int i = index < 0 ? 0 : index;
        if (scene.path_samples[0] > 0)
            scene.light.position = path_sample(scene.paths[0], scene.path_samples[0], i);
        for (int k = 0; k < kRaySpheres; ++k) {
            RayObject& s = scene.spheres[k];
            if (scene.path_samples[k + 1] > 0) {
                const Vector3 p = path_sample(scene.paths[k + 1], scene.path_samples[k + 1], i);
                s.x = p.x;
                s.z = p.z;
            }
            // The y in the path file is not used; the height comes from this table until the
            // bouncing starts at index 41.
            s.y = kPathY[k];
        }
        if (index > 40) {
            // The absolute sine makes a bounce of about 31 tenths of a second. The first sphere
            // moves between -15 and 25, the second between -20 and 20 and the third between -26
            // and 4, each at its own phase.
            scene.spheres[0].y = std::fabs(std::sin(float(index + 40) * 0.1f) * 40.0f) - 15.0f;
            scene.spheres[1].y = std::fabs(std::sin(float(index) * 0.1f) * 40.0f) - 20.0f;
            scene.spheres[2].y = std::fabs(std::sin(float(index + 20) * 0.1f) * 30.0f) - 26.0f;
        }
    }
    if (!hidden_keys)
        return;
    RayObject& s = scene.spheres[0];
    Vector3& l = scene.light.position;
    const float step = kKeyStep;
    if (controls.up) s.y += step;
    if (controls.down) s.y -= step;
    if (controls.right) s.x += step;
    if (controls.left) s.x -= step;
    if (controls.nearer) s.z -= step;
    if (controls.farther) s.z += step;
    if (controls.light_up) l.y += step;
    if (controls.light_down) l.y -= step;
    if (controls.light_right) l.x += step;
    if (controls.light_left) l.x -= step;
    if (controls.light_farther) l.z += step;
    if (controls.light_nearer) l.z -= step;
}

void ray_frame_draw(RayScene& scene, int index, const RayControls& controls, uint16_t* frame,
                    const uint16_t* previous, RayKernels kernels)
{
    const bool fast = kernels == RayKernels::fast;
    // Rows that no pass writes stay black, such as those above the floor where there is no sphere
    // or glow.
    std::memset(frame, 0, size_t(scene.width) * size_t(scene.height) * 2);
    scene.parity = !scene.parity;
    ray_animate(scene, index, controls, hidden_mode_1);
    // Sorting must follow the animation, which changes z, and come before the passes, whose shadow
    // walks and drawing order rely on a sorted list.
    sort_objects(scene);
    for (RayObject& s : scene.spheres)
        object_screen_box(s);

    if (fast)
        floor_pass_fast(scene, frame, previous);
    else
        floor_pass(scene, frame, previous);

    const float lz = scene.light.position.z;
    // Spheres are drawn from far to near, so nearer ones cover farther ones. The glow is put in
    // just before the first sphere that is not behind the light: with the light at 300 and spheres
    // at 270, 370 and 500, it covers the last two and is covered by the first.
    for (RayObject* o = scene.tail.prev; o != &scene.head; o = o->prev) {
        if (o->z <= lz && lz < o->next->z && lz > 0.0f) {
            if (fast)
                draw_light_sprite_fast(scene, frame);
            else
                draw_light_sprite(scene, frame);
        }
        if (fast)
            sphere_pass_fast(scene, *o, frame, previous);
        else
            sphere_pass(scene, *o, frame, previous);
    }

    // The light is in front of all spheres, so the loop never drew the glow and it goes on top
    // now.
    if (lz < scene.head.next->z) {
        if (lz <= 0.0f) {
            scene.flash = 0;
            return;
        }
        if (fast)
            draw_light_sprite_fast(scene, frame);
        else
            draw_light_sprite(scene, frame);
    }
    if (lz > 0.0f) {
        if (light_visible(scene))
            draw_flare(scene, frame);
        else
            scene.flash = 0;
    } else {
        // The passes above have already used the flash left by the frame before. It must be
        // cleared whenever no flare is drawn, or the next frame would still be brightened.
        scene.flash = 0;
    }
}
