#include "finale/blanket_surface.h"

#include <cmath>

#include "base/program_state.h"

namespace {

// Path weights of the rows, first path and second path, as the single
// precision sums of tenths come out.
constexpr float kRowWeights[kControlSide][2] = {
    {1.0f, 0.0f},         {0.9f, 0.1f},         {0.8f, 0.2f},         {0.7f, 0.3f},
    {0.6f, 0.4f},         {0.5f, 0.5f},         {0.39999998f, 0.6f},  {0.29999998f, 0.7f},
    {0.19999999f, 0.8f},  {0.09999999f, 0.90000004f},
};

struct RippleWindow {
    uint32_t after, before;
};
// The rows between the bounds of each window carry a hit of the finale's song.
constexpr RippleWindow kRippleWindows[] = {
    {0x30008, 0x3000D}, {0x40000, 0x40005}, {0x4002C, 0x40031}, {0x50018, 0x5001D}, {0x60008, 0x6000D},
    {0x60018, 0x6001D}, {0x60024, 0x60029}, {0x60030, 0x60035}, {0x70008, 0x7000D},
};

float factor(float numerator, float denominator)
{
    return denominator == 0.0f ? 0.0f : numerator / denominator;
}

float basis(int i, int k, float t)
{
    if (k == 1)
        return (kBlanketKnots[i] <= t && t < kBlanketKnots[i + 1]) ? 1.0f : 0.0f;
    const float left = factor(t - kBlanketKnots[i], kBlanketKnots[i + k - 1] - kBlanketKnots[i]);
    const float right = factor(kBlanketKnots[i + k] - t, kBlanketKnots[i + k] - kBlanketKnots[i + 1]);
    return left * basis(i, k - 1, t) + right * basis(i + 1, k - 1, t);
}

int path_index(const RibbonPath& path, int index)
{
    return index < path.count ? index : path.count - 1;
}

}  // namespace

float bspline_basis(int i, int k, float t)
{
    // Without this the last row's parameter (7) lies outside every knot span
    // and that row of the surface would collapse onto the origin.
    if (t >= 7.0f)
        t = 6.999f;
    return basis(i, k, t);
}

void build_basis_table(float table[kSurfaceSide][kControlSide])
{
    float t = 0.0f;
    for (int j = 0; j < kSurfaceSide; ++j) {
        for (int i = 0; i < kControlSide; ++i)
            table[j][i] = bspline_basis(i, 4, t);
        t += 0.2413793f;
    }
}

int weight_list_size(const float table[kSurfaceSide][kControlSide])
{
    int size = 0;
    for (int i = 0; i < kSurfaceSide; ++i)
        for (int c = 0; c < kSurfaceSide; ++c) {
            ++size;
            for (int m = 0; m < kControlSide; ++m)
                for (int n = 0; n < kControlSide; ++n)
                    if (table[i][m] != 0.0f && table[c][n] != 0.0f)
                        ++size;
        }
    return size;
}

void build_weight_lists(const float table[kSurfaceSide][kControlSide], BlanketWeight* lists)
{
    BlanketWeight* at = lists;
    for (int i = 0; i < kSurfaceSide; ++i)
        for (int c = 0; c < kSurfaceSide; ++c) {
            BlanketWeight* count = at++;
            count->control = 0;
            count->weight = 0.0f;
            for (int m = 0; m < kControlSide; ++m)
                for (int n = 0; n < kControlSide; ++n)
                    if (table[i][m] != 0.0f && table[c][n] != 0.0f) {
                        *at++ = {kControlSide * m + n, table[i][m] * table[c][n]};
                        ++count->control;
                    }
        }
}

void build_blanket_triangles(int32_t (*triangles)[3])
{
    int t = 0;
    for (int i = 0; i < kSurfaceSide - 1; ++i)
        for (int c = 0; c < kSurfaceSide - 1; ++c) {
            const int32_t v = kSurfaceSide * i + c;
            triangles[t][0] = v;
            triangles[t][1] = v + 1;
            triangles[t][2] = v + kSurfaceSide;
            ++t;
            triangles[t][0] = v + 1;
            triangles[t][1] = v + kSurfaceSide + 1;
            triangles[t][2] = v + kSurfaceSide;
            ++t;
        }
}

void build_blanket_texcoords(uint8_t* u, uint8_t* v)
{
    for (int i = 0; i < kSurfaceSide; ++i)
        for (int c = 0; c < kSurfaceSide; ++c) {
            u[kSurfaceSide * i + c] = uint8_t((255 * c) / 29);
            v[kSurfaceSide * i + c] = uint8_t((255 * i) / 29);
        }
}

void make_ribbon_grid(Vector3* grid, const RibbonPath& first, const RibbonPath& second, int step)
{
    const int a = step - kRibbonStepStart;
    for (int r = 0; r < kControlSide; ++r)
        for (int c = 0; c < kControlSide; ++c) {
            const Vector3& p = first.points[path_index(first, a + 5 * c)];
            const Vector3& q = second.points[path_index(second, a + 5 * c)];
            const float w1 = kRowWeights[r][0], w2 = kRowWeights[r][1];
            grid[kControlSide * r + c] = {p.x * w1 + q.x * w2, p.y * w1 + q.y * w2, p.z * w1 + q.z * w2};
        }
}

bool blanket_ripples(uint32_t position)
{
    for (const RippleWindow& w : kRippleWindows)
        if (position > w.after && position < w.before)
            return true;
    return false;
}

void animate_grid(Vector3* grid, int step, uint32_t position)
{
    const float s = float(step);
    const float e = std::cos(s * 0.06666667f);
    const bool ripple = blanket_ripples(position);
    for (int i = 0; i < kControlPoints; ++i) {
        Vector3& p = grid[i];
        const float x = p.x, y = p.y;
        const float w = std::sqrt(x * x + y * y);
        if (ripple)
            p.z += 100.0f * std::sin(s + w);
        const float angle = w * 0.001f * e * 0.2f;
        const float co = std::cos(angle), si = std::sin(angle);
        p.x = x * co - y * si;
        p.y = x * si + y * co;
    }
}

void evaluate_surface(const BlanketWeight* lists, const Vector3* grid, Vector3* vertices)
{
    const BlanketWeight* at = lists;
    for (int v = 0; v < kSurfaceVertices; ++v) {
        const int count = at->control;
        ++at;
        float x = 0, y = 0, z = 0;
        for (int k = 0; k < count; ++k, ++at) {
            const Vector3& p = grid[at->control];
            x += at->weight * p.x;
            y += at->weight * p.y;
            z += at->weight * p.z;
        }
        vertices[v] = {x, y, z};
    }
}

void project_blanket(const Vector3* vertices, ScreenPoint* screen)
{
    const float cx = float(screen_params.screen_center_x), cy = float(screen_params.screen_center_y);
    const float sx = screen_params.projection_scale_x, sy = screen_params.projection_scale_y;
    for (int v = 0; v < kSurfaceVertices; ++v) {
        const Vector3& p = vertices[v];
        const float r = 1.0f / p.z;
        // x and y lose their fractions before scaling, and y is not turned over.
        screen[v].x = truncate_to_int(cx + r * (float(truncate_to_int(p.x)) * sx));
        screen[v].y = truncate_to_int(cy + r * (float(truncate_to_int(p.y)) * sy));
    }
}
