// Single-precision vectors and frame matrices shared by all 3D code, and the
// vertex projection.
//
// A Matrix4 is row-major: rows 0-2 (m[0..2], m[4..6], m[8..10]) are the frame's
// x, y and z axes, row 3 (m[12..14]) the translation. Points are row vectors
// multiplied on the left, p' = p R + t, so a x b means "apply a, then b".
// m[3], m[7], m[11] and m[15] are written only by matrix_identity.
#pragma once

#include <cstdint>

struct Vector3 {
    float x, y, z;
};

struct Matrix4 {
    float m[16];
};

static_assert(sizeof(Vector3) == 12, "Vector3 is read straight from files");
static_assert(sizeof(Matrix4) == 64, "Matrix4 is read straight from files");

// A screen position from project_vertices.
struct ScreenPoint {
    int32_t x, y;
};

void matrix_identity(Matrix4& m);
// Translation += (x, -y, z): the y amount is subtracted.
void matrix_translate(Matrix4& m, float x, float y, float z);
// Translation += x row0 - y row1 + z row2: a move along the frame's own axes.
void matrix_move(Matrix4& m, float x, float y, float z);

// Turns rotate the frame about one of its own axes: they recombine axis rows
// and leave the translation alone.
void matrix_turn_x(Matrix4& m, float angle);
void matrix_turn_y(Matrix4& m, float angle);
void matrix_turn_z(Matrix4& m, float angle);

// Rotations turn everything, translation included, about a fixed axis of the
// space the matrix maps into: applied to a view matrix they turn the world
// about the eye.
void matrix_rotate_x(Matrix4& m, float angle);
void matrix_rotate_y(Matrix4& m, float angle);
void matrix_rotate_z(Matrix4& m, float angle);

// Copies the 3x4 part; m[3], m[7], m[11], m[15] of the destination stay.
void matrix_copy(Matrix4& destination, const Matrix4& source);
// out = a x b on the 3x4 part. out must not be a or b.
void matrix_concat(Matrix4& out, const Matrix4& a, const Matrix4& b);
// a = a x b, through a scratch matrix (not reentrant).
void matrix_append(Matrix4& a, const Matrix4& b);
// b = a x b, through the same scratch matrix.
void matrix_prepend(const Matrix4& a, Matrix4& b);

// 1 when -0.001 < x < 0.001, else 0.
int near_zero(float x);

// p -= translation IN PLACE (callers rely on it), then out = p R^T.
void point_to_local(Vector3& out, Vector3& p, const Matrix4& m);
// out = v R^T.
void vector_to_local(Vector3& out, const Vector3& v, const Matrix4& m);
// out = p R + t.
void point_transform(const Vector3& p, const Matrix4& m, Vector3& out);
// out = v R.
void vector_transform(const Vector3& v, const Matrix4& m, Vector3& out);

// For each vertex whose flag is non-zero: out_view = in x m, and out_screen =
// the rounded projection with the screen parameters. Vertices with a zero flag
// keep whatever their outputs held. Callers guarantee view z > 0.
void project_vertices(int count, const uint8_t* flags, const Vector3* in, Vector3* out_view,
                      const Matrix4& m, ScreenPoint* out_screen);

// Rounds to nearest as the projection does: through 1.5 x 2^52 in double precision.
int32_t round_to_int(double value);
// Truncates toward zero as the processor's conversion does: a value outside
// the 32-bit range, or not a number, gives INT32_MIN (never undefined).
int32_t truncate_to_int(float value);

