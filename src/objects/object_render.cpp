// Hierarchy composition, visibility, per-vertex shading, the draw list and
// its depth sort, and the hand-over to the fillers.
#include "objects/object_render.h"

#include <cmath>
#include <cstring>

#include "base/program_state.h"
#include "base/simd.h"
#include "objects/triangle_fill.h"

namespace {

// truncate_to_int, here where the compiler can inline it: the scene pass
// truncates once per lit vertex and once per queued face.
inline int32_t truncate_float(float value)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, also ends
    // up here.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return int32_t(value);
}

// The eye is the origin of view space, taken back through the camera matrix.
Vector3 eye_in_world(const Matrix4& camera)
{
    Vector3 origin{0.0f, 0.0f, 0.0f}, eye;
    point_to_local(eye, origin, camera);
    return eye;
}

// The pool's items are used again from index 0, so the previous frame's list is gone after this
// call.
void reset_draw_list(ObjectScene& scene)
{
    scene.head = nullptr;
    scene.queued = 0;
}

// The three steps depend on each other: flags are cleared, then set for the vertices of faces
// turned to the eye, and just those vertices are projected. o.world must have been composed
// before. The marks in scene.face_visible belong to this object until the next call, so its faces
// must be queued before its children are visited.
void transform_visible(ObjectScene& scene, Object3D& o, const Vector3& eye_local)
{
    std::memset(o.flags, 0, o.vertex_count);
    mark_visible_faces(o.face_count, scene.face_visible, eye_local, o.planes, o.faces, o.flags);
    project_visible_vertices(o.vertex_count, o.flags, o.vertices, o.view, o.world, o.screen);
}

#if TARVOK_SSE2
// Four vectors, x y z each, as the x, y and z of all four.
// Whether none of four flags is set (one word read for the four).
inline bool none_of_four(const uint8_t* flags)
{
    uint32_t any;
    std::memcpy(&any, flags, 4);
    return any == 0;
}

inline void load_four(const Vector3* v, __m128& x, __m128& y, __m128& z)
{
    // The loads hold x0 y0 z0 x1, then y1 z1 x2 y2, then z2 x3 y3 z3; the shuffles collect the
    // matching letters in vertex order. Exactly twelve floats are read, with no alignment needed.
    const float* p = &v->x;
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
    x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                       _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                       _MM_SHUFFLE(2, 0, 2, 0));
}
#endif

void draw_entity_bump(ObjectScene& scene, const Entity& entity, const Vector3& eye, const Vector3& light, bool top)
{
    Object3D& o = entity_object(scene, entity);
    Vector3 e = eye;
    // Undoes the position that compose_entity put into the world matrix. That one subtracts y, so
    // y is added here: a position of y = 10 moves the object by -10 and the eye, seen from it, by
    // +10.
    if (top)
        e = {eye.x - o.position.x, eye.y + o.position.y, eye.z - o.position.z};
    Vector3 a, b, l = light;
    point_to_local(a, e, o.local);
    point_to_local(b, l, o.local);

    transform_visible(scene, o, a);
    for (uint32_t i = 0; i < o.vertex_count; ++i)
        if (o.flags[i])
            environment_coordinates(o.vertices[i], o.normals[i], b, o.environment[2 * i], o.environment[2 * i + 1]);
    queue_visible_faces(scene, o, 0);
    // A child's local matrix is relative to this object, so it receives the eye and light already
    // brought into this object's space.
    for (uint32_t c = 0; c < entity.child_count; ++c)
        draw_entity_bump(scene, *entity.children[c], a, b, false);
}

void draw_entity_lit(ObjectScene& scene, const Entity& entity, const Vector3& eye, const Vector3& light, bool top)
{
    Object3D& o = entity_object(scene, entity);
    Vector3 e = eye;
    if (top)
        e = {eye.x - o.position.x, eye.y + o.position.y, eye.z - o.position.z};
    Vector3 a, l = light;
    // The light is a direction here, so it goes through vector_to_local, without the translation
    // that the eye needs. With sort_flag 0 it is passed down unturned.
    point_to_local(a, e, o.local);
    if (scene.sort_flag != 0)
        vector_to_local(l, light, o.local);

    transform_visible(scene, o, a);
    const int32_t s = light_vertices(o.vertex_count, o.flags, o.normals, l, o.intensity, 0);
    queue_visible_faces(scene, o, int16_t(s));  // the last vertex's intensity, as it was
    for (uint32_t c = 0; c < entity.child_count; ++c)
        draw_entity_lit(scene, *entity.children[c], a, l, false);
}

}  // namespace

// Computes the world matrices of a whole subtree, each from its parent's, which is why the
// parent's must be finished before the recursion. Given the camera as the first parent, they lead
// straight to view space, and the drawing pass reads them from there.
void compose_entity(ObjectScene& scene, const Entity& entity, const Matrix4& parent, bool top)
{
    Object3D& o = entity_object(scene, entity);
    if (top) {
        matrix_copy(o.world, o.local);
        // Elements 12 to 14 are the translation. The position has to be added before the parent's
        // matrix is applied, so that the camera turns it along with the object.
        o.world.m[12] += o.position.x;
        o.world.m[13] -= o.position.y;
        o.world.m[14] += o.position.z;
        matrix_append(o.world, parent);
    } else {
        matrix_concat(o.world, o.local, parent);
    }
    for (uint32_t c = 0; c < entity.child_count; ++c)
        compose_entity(scene, *entity.children[c], o.world, false);
}

void project_visible_vertices(int count, const uint8_t* flags, const Vector3* in, Vector3* out_view,
                              const Matrix4& m, ScreenPoint* out_screen)
{
    // Counts the vertices handled by the blocks of four; without SSE2 it stays 0 and the call at
    // the end does them all.
    int first = 0;
#if TARVOK_SSE2
    const auto splat = [&](int k) { return _mm_set1_ps(m.m[k]); };
    const __m128 m0 = splat(0), m1 = splat(1), m2 = splat(2), m4 = splat(4), m5 = splat(5), m6 = splat(6);
    const __m128 m8 = splat(8), m9 = splat(9), m10 = splat(10), m12 = splat(12), m13 = splat(13), m14 = splat(14);
    const __m128 scale_x = _mm_set1_ps(screen_params.projection_scale_x);
    const __m128 scale_y = _mm_set1_ps(screen_params.projection_scale_y);
    const __m128i cx = _mm_set1_epi32(screen_params.screen_center_x);
    const __m128i cy = _mm_set1_epi32(screen_params.screen_center_y);
    const __m128 one = _mm_set1_ps(1.0f);
    // round_to_int: the double's low word once 1.5 x 2^52 is added.
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    // In the sum the rounded integer sits in the low 32 bits of the double: 2.6 leaves 3, and -1
    // leaves all bits set, which is -1 as an int. The shuffle gathers the four low words in order.
    const auto round4 = [&](__m128 f) {
        const __m128d lo = _mm_add_pd(_mm_cvtps_pd(f), magic);
        const __m128d hi = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), magic);
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(lo), _mm_castpd_ps(hi), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    for (; first + 4 <= count; first += 4) {
        if (none_of_four(flags + first))
            continue;
        __m128 x, y, z;
        load_four(in + first, x, y, z);
        // point_transform's sums, left to right.
        const auto row = [&](__m128 r0, __m128 r1, __m128 r2, __m128 t) {
            return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, r0), _mm_mul_ps(y, r1)), _mm_mul_ps(z, r2)), t);
        };
        const __m128 vx = row(m0, m4, m8, m12), vy = row(m1, m5, m9, m13), vz = row(m2, m6, m10, m14);
        const __m128 r = _mm_div_ps(one, vz);
        // View x times 1 / z times the scale, rounded, then moved to the centre: x = 2, z = 8,
        // scale 560 and centre 320 give 140 + 320 = 460.
        const __m128i sx = _mm_add_epi32(round4(_mm_mul_ps(_mm_mul_ps(vx, r), scale_x)), cx);
        const __m128i sy = _mm_add_epi32(round4(_mm_mul_ps(_mm_mul_ps(vy, r), scale_y)), cy);
        alignas(16) float view[3][4];
        alignas(16) int32_t screen[2][4];
        _mm_store_ps(view[0], vx);
        _mm_store_ps(view[1], vy);
        _mm_store_ps(view[2], vz);
        _mm_store_si128(reinterpret_cast<__m128i*>(screen[0]), sx);
        _mm_store_si128(reinterpret_cast<__m128i*>(screen[1]), sy);
        // All four lanes were computed, but the unflagged ones are dropped here. Their entries
        // keep values of an earlier frame, which does no harm because a queued face has all three
        // of its vertices flagged.
        for (int j = 0; j < 4; ++j)
            if (flags[first + j]) {
                out_view[first + j] = {view[0][j], view[1][j], view[2][j]};
                out_screen[first + j] = {screen[0][j], screen[1][j]};
            }
    }
#endif
    // The last 0 to 3 vertices; each array is moved on by the same number so that the indexes keep
    // matching.
    project_vertices(count - first, flags + first, in + first, out_view + first, m, out_screen + first);
}

// Fills the intensity of flagged vertices and returns the last value written. The incoming last is
// handed through blocks and tails without a flagged vertex, so the result is the same as from one
// plain loop.
int32_t light_vertices(uint32_t count, const uint8_t* flags, const Vector3* normals, const Vector3& light,
                       uint8_t* intensity, int32_t last)
{
    uint32_t first = 0;
#if TARVOK_SSE2
    const __m128 lx = _mm_set1_ps(light.x), ly = _mm_set1_ps(light.y), lz = _mm_set1_ps(light.z);
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128i floor = _mm_set1_epi32(15);
    for (; first + 4 <= count; first += 4) {
        if (none_of_four(flags + first))
            continue;
        __m128 x, y, z;
        load_four(normals + first, x, y, z);
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, x), _mm_mul_ps(ly, y)), _mm_mul_ps(lz, z));
        // The truncating conversion gives INT32_MIN outside int32_t's range
        // and for NaN, as truncate_float does.
        const __m128i t = _mm_cvttps_epi32(_mm_mul_ps(dot, scale));
        // Below 15 as a 16-bit value: 15.
        const __m128i low = _mm_cmplt_epi32(_mm_srai_epi32(_mm_slli_epi32(t, 16), 16), floor);
        const __m128i shade = _mm_or_si128(_mm_and_si128(low, floor), _mm_andnot_si128(low, t));
        alignas(16) int32_t values[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), shade);
        for (int j = 0; j < 4; ++j)
            if (flags[first + j]) {
                intensity[first + j] = uint8_t(values[j]);
                last = values[j];
            }
    }
#endif
    return light_vertices_plain(count - first, flags + first, normals + first, light, intensity + first, last);
}

int32_t light_vertices_plain(uint32_t count, const uint8_t* flags, const Vector3* normals, const Vector3& light,
                             uint8_t* intensity, int32_t last)
{
    const Vector3& l = light;
    int32_t s = last;
    for (uint32_t i = 0; i < count; ++i) {
        if (!flags[i])
            continue;
        const Vector3& n = normals[i];
        s = truncate_float((l.x * n.x + l.y * n.y + l.z * n.z) * 255.0f);
        // Keeps faces turned from the light from going fully dark. NaN and values out of range
        // arrive as INT32_MIN, whose low 16 bits are 0, so they become 15 too.
        if (int16_t(s) < 15)
            s = 15;
        intensity[i] = uint8_t(s);
    }
    return s;
}

// Sets a 0 or 1 for each face, and adds to the vertex flags without clearing them: the caller must
// zero those first. A vertex shared by several faces stays flagged if one of them is seen.
void mark_visible_faces(uint32_t face_count, uint8_t* visible, const Vector3& eye, const FacePlane* planes,
                        const int16_t* faces, uint8_t* vertex_flags)
{
    uint32_t first = 0;
#if TARVOK_SSE2
    // Four planes at a time, their sums in the same order as below; the four
    // visible bytes stored at once, then the seen faces' vertices flagged.
    static_assert(sizeof(FacePlane) == 16);
    const __m128 ex = _mm_set1_ps(eye.x), ey = _mm_set1_ps(eye.y), ez = _mm_set1_ps(eye.z);
    for (; first + 4 <= face_count; first += 4) {
        __m128 a = _mm_loadu_ps(&planes[first].a), b = _mm_loadu_ps(&planes[first + 1].a);
        __m128 c = _mm_loadu_ps(&planes[first + 2].a), d = _mm_loadu_ps(&planes[first + 3].a);
        // Turns four planes of a, b, c, d into one register for each coefficient, so the four sums
        // are formed side by side.
        _MM_TRANSPOSE4_PS(a, b, c, d);
        const __m128 ab = _mm_add_ps(_mm_mul_ps(a, ex), _mm_mul_ps(b, ey));
        const __m128 side = _mm_add_ps(_mm_add_ps(ab, _mm_mul_ps(c, ez)), d);
        uint32_t seen = uint32_t(_mm_movemask_ps(_mm_cmple_ps(side, _mm_setzero_ps())));
        // Spreads the four mask bits over four bytes: faces 0 and 2 seen is binary 0101, which
        // becomes 0x00010001 and is stored as 1, 0, 1, 0.
        const uint32_t bytes = (seen & 1) | (seen & 2) << 7 | (seen & 4) << 14 | (seen & 8) << 21;
        std::memcpy(visible + first, &bytes, 4);
        while (seen) {
            const uint32_t f = first + uint32_t(__builtin_ctz(seen));
            // Clears the lowest set bit, so the loop runs once per seen face and not at all when
            // none is.
            seen &= seen - 1;
            vertex_flags[faces[3 * f]] = 1;
            vertex_flags[faces[3 * f + 1]] = 1;
            vertex_flags[faces[3 * f + 2]] = 1;
        }
    }
#endif
    mark_visible_faces_plain(face_count - first, visible + first, eye, planes + first, faces + 3 * first,
                             vertex_flags);
}

void mark_visible_faces_plain(uint32_t face_count, uint8_t* visible, const Vector3& eye, const FacePlane* planes,
                              const int16_t* faces, uint8_t* vertex_flags)
{
    for (uint32_t f = 0; f < face_count; ++f) {
        const FacePlane& p = planes[f];
        visible[f] = 0;
        // The eye on the plane or on its negative side counts as seeing the face. A NaN sum
        // compares false and leaves the face hidden, in the block version as well.
        if (p.a * eye.x + p.b * eye.y + p.c * eye.z + p.d <= 0.0f) {
            visible[f] = 1;
            vertex_flags[faces[3 * f]] = 1;
            vertex_flags[faces[3 * f + 1]] = 1;
            vertex_flags[faces[3 * f + 2]] = 1;
        }
    }
}

// Map coordinates for one vertex from the direction light to vertex and the normal: where the two
// agree, both coordinates are 128, the map's middle. With 0.5 against 0.25 in x, u is 1.25 x 128 =
// 160.
void environment_coordinates(const Vector3& vertex, const Vector3& normal, const Vector3& light, int32_t& u,
                             int32_t& w)
{
    Vector3 d{vertex.x - light.x, vertex.y - light.y, vertex.z - light.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A vertex exactly at the light has length 0 and divides to NaN; truncate_to_int makes that 0,
    // and the comparison below is then false, so both coordinates stay 0.
    const Vector3 n{d.x / length, d.y / length, d.z / length};
    u = truncate_to_int((n.x - normal.x + 1.0f) * 128.0f);
    w = truncate_to_int((n.y - normal.y + 1.0f) * 128.0f);
    // Turned away from the light: pushed to the map's dark rim.
    if (n.x * normal.x + n.y * normal.y + n.z * normal.z < -0.1f) {
        u = u < 128 ? 0 : 255;
        w = w < 128 ? 0 : 255;
    }
}

void queue_triangle(ObjectScene& scene, Object3D& o, uint32_t face, int16_t shade)
{
    const int16_t* f = o.faces + 3 * face;
    const float z0 = o.view[f[0]].z, z1 = o.view[f[1]].z, z2 = o.view[f[2]].z;
    // A face with one vertex too near is dropped whole; there is no clipping against the near
    // distance.
    if (z0 < kNearDistance || z1 < kNearDistance || z2 < kNearDistance)
        return;
    TriItem& t = scene.pool[scene.queued];
    t.object = &o;
    t.face = f;
    t.next = scene.head;
    scene.head = &t;
    if (scene.sort_flag != 0) {
        t.key = uint16_t(truncate_float(z0 + z1 + z2));  // kept as 16 bits: far keys wrap
        t.material = o.materials[face];
        if (scene.sort_flag == 1)
            t.shade = shade;
    }
    ++scene.queued;
}

void queue_visible_faces(ObjectScene& scene, Object3D& o, int16_t shade)
{
    // queue_triangle for each face, with the list's head and count, the pool
    // and the flags held in locals rather than read back from the scene
    // after every item written.
    TriItem* head = scene.head;
    uint32_t queued = scene.queued;
    TriItem* const pool = scene.pool;
    const uint8_t sort_flag = scene.sort_flag;
    const uint8_t* const visible = scene.face_visible;
    const Vector3* const view = o.view;
    for (uint32_t face = 0; face < o.face_count; ++face) {
        // Reads the marks that transform_visible left for this same object, so no other object may
        // be processed in between.
        if (visible[face] != 1)
            continue;
        const int16_t* f = o.faces + 3 * face;
        const float z0 = view[f[0]].z, z1 = view[f[1]].z, z2 = view[f[2]].z;
        if (z0 < kNearDistance || z1 < kNearDistance || z2 < kNearDistance)
            continue;
        TriItem& t = pool[queued];
        t.object = &o;
        t.face = f;
        t.next = head;
        head = &t;
        // The sum of the three depths orders faces just as their average would, without a
        // division: depths 100, 110 and 120 give key 330. A sum of 70000 is kept as 4464.
        if (sort_flag != 0) {
            t.key = uint16_t(truncate_float(z0 + z1 + z2));  // kept as 16 bits: far keys wrap
            t.material = o.materials[face];
            if (sort_flag == 1)
                t.shade = shade;
        }
        ++queued;
    }
    // Written back before the caller goes on to the children, whose faces continue the same list
    // and take the next free pool items.
    scene.head = head;
    scene.queued = queued;
}

// A radix sort of the linked list, low byte first, then high byte. Items join their bucket at the
// tail, so the second pass keeps the first one's order among equal high bytes. Keys 0x0130,
// 0x0201, 0x0105 become 0x0130, 0x0105, 0x0201 and then 0x0201, 0x0130, 0x0105, the largest depth
// first.
void sort_triangles(ObjectScene& scene)
{
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass * 8;
        for (int b = 0; b < 256; ++b)
            scene.bucket_head[b] = scene.bucket_tail[b] = nullptr;
        // Relinking during the walk is possible because it changes the next of an item already
        // passed, not that of t itself.
        for (TriItem* t = scene.head; t; t = t->next) {
            const int b = (t->key >> shift) & 0xFF;
            if (scene.bucket_tail[b])
                scene.bucket_tail[b]->next = t;
            else
                scene.bucket_head[b] = t;
            scene.bucket_tail[b] = t;
        }
        // Relink from the highest byte down: far to near.
        TriItem* head = nullptr;
        TriItem* tail = nullptr;
        for (int b = 255; b >= 0; --b) {
            if (!scene.bucket_head[b])
                continue;
            // The last item of a bucket still holds its link from the old list; it is cut here so
            // that the new list has an end.
            scene.bucket_tail[b]->next = nullptr;
            if (tail)
                tail->next = scene.bucket_head[b];
            else
                head = scene.bucket_head[b];
            tail = scene.bucket_tail[b];
        }
        scene.head = head;
    }
}

// Evens out coordinates that jump across the map's edge, where interpolating would sweep over the
// whole map. The earlier corner takes the later one's value, and the changed value is used in the
// next test: 2, 254, 250 becomes 254, 254, 250.
void seam_step(int32_t& c0, int32_t& c1, int32_t& c2)
{
    if (std::abs(c0 - c1) > 250)
        c0 = c1;
    if (std::abs(c0 - c2) > 250)
        c0 = c2;
    if (std::abs(c1 - c2) > 250)
        c1 = c2;
}

// The light sits where the root's second child is placed; that entity's object is known to exist
// because the loader refuses children without one. With fewer than two children the origin is
// used.
Vector3 bump_light_point(const ObjectScene& scene)
{
    const Entity& root = scene.entities[0];
    if (root.child_count < 2)
        return {0.0f, 0.0f, 0.0f};
    const Matrix4& m = scene.objects[root.children[1]->object].local;
    return {m.m[12], m.m[13], m.m[14]};
}

void draw_bump_scene(ObjectScene& scene)
{
    const Vector3 eye = eye_in_world(scene.camera);
    const Vector3 light = bump_light_point(scene);
    reset_draw_list(scene);
    const Entity& root = scene.entities[0];
    for (uint32_t c = 0; c < root.child_count; ++c) {
        compose_entity(scene, *root.children[c], scene.camera, true);
        // The first child's subtree is the one drawn; the others just have their matrices
        // composed.
        if (c == 0)
            draw_entity_bump(scene, *root.children[c], eye, light, true);
    }
}

// Fills the draw list with the faces of all subtrees but paints nothing; the frame is written by
// draw_shaded_triangles, so that faces of different objects can be sorted together.
void draw_lit_scene(ObjectScene& scene)
{
    const Vector3 eye = eye_in_world(scene.camera);
    reset_draw_list(scene);
    const Entity& root = scene.entities[0];
    for (uint32_t c = 0; c < root.child_count; ++c) {
        compose_entity(scene, *root.children[c], scene.camera, true);
        draw_entity_lit(scene, *root.children[c], eye, scene.light, true);
    }
}

void draw_bump_triangles(ObjectScene& scene, const uint8_t* maps, uint16_t* frame)
{
    if (scene.sort_flag != 0)
        sort_triangles(scene);
    // With sorting on, the list runs from far to near and nearer faces are painted over those
    // behind them.
    for (const TriItem* t = scene.head; t; t = t->next) {
        const Object3D& o = *t->object;
        BumpVertex v[3];
        for (int k = 0; k < 3; ++k) {
            const int i = t->face[k];
            v[k] = {o.screen[i].x, o.screen[i].y, o.mapping[2 * i], o.mapping[2 * i + 1],
                    o.environment[2 * i], o.environment[2 * i + 1]};
        }
        // Applied to the copies in v, since a vertex is shared by several faces and its stored
        // coordinates must stay as computed for the others.
        seam_step(v[0].eu, v[1].eu, v[2].eu);
        seam_step(v[0].ev, v[1].ev, v[2].ev);
        fill_bump_triangle(v, maps, frame);
    }
}

// Call it after draw_lit_scene and before the scene is loaded into or freed: the items point into
// the pool and the objects' face arrays.
void draw_shaded_triangles(ObjectScene& scene, uint16_t* frame)
{
    if (scene.sort_flag != 0)
        sort_triangles(scene);
    fill_shaded_list(scene.head, scene.materials, scene.material_count, frame);
}
