// The object renderer: composes the hierarchy into camera space, marks the
// faces turned towards the eye, shades their vertices, queues the triangles,
// sorts them far to near and fills them (painter's algorithm, no depth buffer).
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"
#include "objects/object_scene.h"

// Faces with a vertex nearer than this are dropped, not clipped.
inline constexpr float kNearDistance = 5.0f;

// Scene passes: compose every child of the root and fill the draw list. The
// vase draws only the root's first subtree; its second child carries the
// light point. The lit pass draws every child, lit from scene.light.
void draw_bump_scene(ObjectScene& scene);
void draw_lit_scene(ObjectScene& scene);

// Sort (when the sort flag is set) and fill into frame. maps: the vase
// part's buffer (fill_bump_triangle).
void draw_bump_triangles(ObjectScene& scene, const uint8_t* maps, uint16_t* frame);
void draw_shaded_triangles(ObjectScene& scene, uint16_t* frame);

// The pieces, for the parts' tests.
void compose_entity(ObjectScene& scene, const Entity& entity, const Matrix4& parent, bool top);
void mark_visible_faces(uint32_t face_count, uint8_t* visible, const Vector3& eye, const FacePlane* planes,
                        const int16_t* faces, uint8_t* vertex_flags);
// The same face by face; mark_visible_faces takes four at a time where SSE2 is
// there, with the same sums in the same order.
void mark_visible_faces_plain(uint32_t face_count, uint8_t* visible, const Vector3& eye, const FacePlane* planes,
                              const int16_t* faces, uint8_t* vertex_flags);
// project_vertices four vertices at a time where SSE2 is there: the same
// single-precision operations in the same order, so the same results.
void project_visible_vertices(int count, const uint8_t* flags, const Vector3* in, Vector3* out_view,
                              const Matrix4& m, ScreenPoint* out_screen);
// The lit variant's shading: for each flagged vertex, 255 x (light . normal)
// truncated, raised to 15 where its low 16 bits are below 15, stored as a
// byte. Returns the last flagged vertex's value (last when none is flagged).
// The fast form takes four vertices at a time where SSE2 is there.
int32_t light_vertices(uint32_t count, const uint8_t* flags, const Vector3* normals, const Vector3& light,
                       uint8_t* intensity, int32_t last);
int32_t light_vertices_plain(uint32_t count, const uint8_t* flags, const Vector3* normals, const Vector3& light,
                             uint8_t* intensity, int32_t last);
void queue_triangle(ObjectScene& scene, Object3D& object, uint32_t face, int16_t shade);
// queue_triangle for every face marked 1 in scene.face_visible, in order.
void queue_visible_faces(ObjectScene& scene, Object3D& object, int16_t shade);
void sort_triangles(ObjectScene& scene);
// Makes the three environment coordinates continuous across the 0/255 seam.
void seam_step(int32_t& c0, int32_t& c1, int32_t& c2);
// The environment coordinates of one vertex (object space position and
// normal, light point in object space).
void environment_coordinates(const Vector3& vertex, const Vector3& normal, const Vector3& light, int32_t& u,
                             int32_t& w);
// The light point of the vase: the translation of the object placed by the
// root's second child.
Vector3 bump_light_point(const ObjectScene& scene);
