/*
 * Builds and combines the 3x4 part of row-vector matrices, carries points and directions between
 * spaces with them, and projects vertices to integer screen positions. Turns recombine axis rows
 * and so act before the existing matrix, while rotations recombine columns and act after it.
 * Appending and prepending share one file-level scratch matrix, so two threads must not run them
 * at the same time. Projection reads its scale and centre from screen_params on each call.
 */
#include "engine3d/math3d.h"

#include <cmath>
#include <cstring>

#include "base/program_state.h"

namespace {

// The one scratch matrix of matrix_append and matrix_prepend.
Matrix4 scratch;

// Recombines two rows: ra = c ra + s rb, rb = c rb - s ra (values from before).
void turn_rows(float* m, int ra, int rb, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    float* a = m + 4 * ra;
    float* b = m + 4 * rb;
    // Only three columns are touched, so the fourth element of each row stays. Both old values are
    // saved first because each result needs both.
    for (int k = 0; k < 3; ++k) {
        const float av = a[k];
        const float bv = b[k];
        a[k] = c * av + s * bv;
        b[k] = c * bv - s * av;
    }
}

// In each of the four rows, (u, v) = (c u - s v, s u + c v) for columns cu, cv.
void rotate_columns(float* m, int cu, int cv, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Row 3 is included, which carries the translation round together with the axes.
    for (int row = 0; row < 4; ++row) {
        float* r = m + 4 * row;
        const float u = r[cu];
        const float v = r[cv];
        r[cu] = c * u - s * v;
        r[cv] = s * u + c * v;
    }
}

}  // namespace

void matrix_identity(Matrix4& m)
{
    std::memset(m.m, 0, sizeof m.m);
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
}

void matrix_translate(Matrix4& m, float x, float y, float z)
{
    m.m[12] += x;
    m.m[13] -= y;
    m.m[14] += z;
}

// Reads only the axis rows and writes only row 3, so working in place needs no copy. With identity
// axes the result equals matrix_translate.
void matrix_move(Matrix4& m, float x, float y, float z)
{
    for (int k = 0; k < 3; ++k)
        m.m[12 + k] += x * m.m[k] - y * m.m[4 + k] + z * m.m[8 + k];
}

void matrix_turn_x(Matrix4& m, float angle) { turn_rows(m.m, 1, 2, angle); }
void matrix_turn_y(Matrix4& m, float angle) { turn_rows(m.m, 0, 2, angle); }
void matrix_turn_z(Matrix4& m, float angle) { turn_rows(m.m, 0, 1, angle); }

void matrix_rotate_x(Matrix4& m, float angle) { rotate_columns(m.m, 1, 2, angle); }
void matrix_rotate_y(Matrix4& m, float angle) { rotate_columns(m.m, 0, 2, angle); }
void matrix_rotate_z(Matrix4& m, float angle) { rotate_columns(m.m, 0, 1, angle); }

void matrix_copy(Matrix4& destination, const Matrix4& source)
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            destination.m[4 * row + col] = source.m[4 * row + col];
}

// Each row of a is sent through b as a row vector. out is filled while a and b are still being
// read, which is why it must be a separate matrix.
void matrix_concat(Matrix4& out, const Matrix4& a, const Matrix4& b)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = a.m[4 * i] * b.m[j] + a.m[4 * i + 1] * b.m[4 + j] + a.m[4 * i + 2] * b.m[8 + j];
            // Row 3 is a position and picks up b's translation; the axis rows are directions and
            // must not.
            if (i == 3)
                sum += b.m[12 + j];
            out.m[4 * i + j] = sum;
        }
    }
}

void matrix_append(Matrix4& a, const Matrix4& b)
{
    matrix_concat(scratch, a, b);
    matrix_copy(a, scratch);
}

void matrix_prepend(const Matrix4& a, Matrix4& b)
{
    matrix_concat(scratch, a, b);
    matrix_copy(b, scratch);
}

int near_zero(float x)
{
    return (x > -0.001f && x < 0.001f) ? 1 : 0;
}

// Multiplying by the transpose undoes the rotation only while the axis rows are perpendicular and
// of unit length; then this is the inverse of point_transform. Unless out is p, p is left holding
// its offset from the frame's origin.
void point_to_local(Vector3& out, Vector3& p, const Matrix4& m)
{
    p.x -= m.m[12];
    p.y -= m.m[13];
    p.z -= m.m[14];
    const Vector3 q = p;  // out may be p
    out.x = m.m[0] * q.x + m.m[1] * q.y + m.m[2] * q.z;
    out.y = m.m[4] * q.x + m.m[5] * q.y + m.m[6] * q.z;
    out.z = m.m[8] * q.x + m.m[9] * q.y + m.m[10] * q.z;
}

void vector_to_local(Vector3& out, const Vector3& v, const Matrix4& m)
{
    // The copy lets out be the same object as v.
    const Vector3 q = v;
    out.x = m.m[0] * q.x + m.m[1] * q.y + m.m[2] * q.z;
    out.y = m.m[4] * q.x + m.m[5] * q.y + m.m[6] * q.z;
    out.z = m.m[8] * q.x + m.m[9] * q.y + m.m[10] * q.z;
}

void point_transform(const Vector3& p, const Matrix4& m, Vector3& out)
{
    const Vector3 q = p;
    out.x = q.x * m.m[0] + q.y * m.m[4] + q.z * m.m[8] + m.m[12];
    out.y = q.x * m.m[1] + q.y * m.m[5] + q.z * m.m[9] + m.m[13];
    out.z = q.x * m.m[2] + q.y * m.m[6] + q.z * m.m[10] + m.m[14];
}

void vector_transform(const Vector3& v, const Matrix4& m, Vector3& out)
{
    const Vector3 q = v;
    out.x = q.x * m.m[0] + q.y * m.m[4] + q.z * m.m[8];
    out.y = q.x * m.m[1] + q.y * m.m[5] + q.z * m.m[9];
    out.z = q.x * m.m[2] + q.y * m.m[6] + q.z * m.m[10];
}

int32_t round_to_int(double value)
{
    // Adding 1.5 x 2^52 leaves the value rounded to nearest (ties to even) in
    // the low 32 bits of the mantissa.
    double shifted = value + 6755399441055744.0;
    // At this magnitude neighbouring doubles are 1 apart and the constant's own low 32 bits are
    // zero, so the low word is the result in two's complement: 2.5 gives 2, 3.5 gives 4, -1 gives
    // 0xFFFFFFFF. This relies on the default rounding mode, and a result beyond 32 bits keeps only
    // its low word.
    int64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return int32_t(uint32_t(uint64_t(bits)));
}

int32_t truncate_to_int(float value)
{
    // The range test is negated so that NaN, which fails both comparisons, takes this branch too;
    // casting such values would be undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return int32_t(value);
}

void project_vertices(int count, const uint8_t* flags, const Vector3* in, Vector3* out_view,
                      const Matrix4& m, ScreenPoint* out_screen)
{
    const float scale_x = screen_params.projection_scale_x;
    const float scale_y = screen_params.projection_scale_y;
    const int32_t cx = screen_params.screen_center_x;
    const int32_t cy = screen_params.screen_center_y;
    for (int i = 0; i < count; ++i) {
        if (!flags[i])
            continue;
        Vector3 v;
        point_transform(in[i], m, v);
        out_view[i] = v;
        // One division serves both axes. With v.x = 1, v.z = 2, a scale of 320 and a centre of
        // 320, x becomes 1 * 0.5 * 320 + 320 = 480.
        const float r = 1.0f / v.z;
        out_screen[i].x = round_to_int(v.x * r * scale_x) + cx;
        out_screen[i].y = round_to_int(v.y * r * scale_y) + cy;
    }
}

