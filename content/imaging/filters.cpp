/*
 * Blurs, grows and measures shapes held as float grids. A blur runs one kernel along the rows and
 * then the columns, in place, through a scratch buffer shared by the lines; masks and canvases
 * differ only in channel count. distance_inside splits its work the same way, with distance_line
 * run over columns and then rows. The blurs change their argument, while dilate_mask and
 * distance_inside return a new mask.
 */
#include "imaging/filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Reaches three sigma to each side, at least one pixel: sigma 1.5 gives radius 5 and 11 weights.
// Dividing by the sum keeps flat areas at their value. sigma must not be 0, which blur_plane sees
// to.
std::vector<float> gaussian_kernel(float sigma)
{
    const int radius = std::max(1, int(std::ceil(sigma * 3.0f)));
    std::vector<float> k(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float v = std::exp(-0.5f * float(i * i) / (sigma * sigma));
        k[size_t(i + radius)] = v;
        sum += v;
    }
    for (float& v : k)
        v /= sum;
    return k;
}

// One pass along a line of n values of `channels` floats each, step apart.
template <int Channels>
void blur_line(float* data, int n, size_t step, const std::vector<float>& k, std::vector<float>& tmp, Edges edges)
{
    const int radius = int(k.size() / 2);
    // The line is copied out with its borders already extended, so results can be written back
    // into data without later pixels reading blurred values.
    tmp.resize(size_t(n + 2 * radius) * Channels);
    for (int i = -radius; i < n + radius; ++i) {
        // The second % brings negative indices into range: with n = 4, i = -1 gives 3. This also
        // holds when the radius is larger than the line.
        const int s = edges == Edges::wrap ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
        for (int c = 0; c < Channels; ++c)
            tmp[size_t(i + radius) * Channels + c] = data[size_t(s) * step + c];
    }
    for (int i = 0; i < n; ++i) {
        float acc[Channels] = {};
        // Entry i of tmp is the pixel at i - radius, which puts the kernel's middle weight on
        // pixel i.
        const float* src = &tmp[size_t(i) * Channels];
        for (size_t j = 0; j < k.size(); ++j)
            for (int c = 0; c < Channels; ++c)
                acc[c] += src[j * Channels + c] * k[j];
        for (int c = 0; c < Channels; ++c)
            data[size_t(i) * step + c] = acc[c];
    }
}

template <int Channels>
void blur_plane(float* data, int width, int height, float sigma, Edges edges)
{
    if (sigma <= 0.0f || width <= 0 || height <= 0)
        return;
    const std::vector<float> k = gaussian_kernel(sigma);
    std::vector<float> tmp;
    // Rows step by one pixel and columns by a whole row. Two passes cost 2 x (2r + 1) samples per
    // pixel in place of (2r + 1) squared.
    for (int y = 0; y < height; ++y)
        blur_line<Channels>(data + size_t(y) * size_t(width) * Channels, width, Channels, k, tmp, edges);
    for (int x = 0; x < width; ++x)
        blur_line<Channels>(data + size_t(x) * Channels, height, size_t(width) * Channels, k, tmp, edges);
}

// Squared distance transform of one line (Felzenszwalb and Huttenlocher):
// f holds 0 at the sources and a large value elsewhere.
void distance_line(std::vector<float>& f, int n, std::vector<float>& d, std::vector<int>& v, std::vector<float>& z)
{
    constexpr float kInf = 1e20f;
    d.resize(size_t(n));
    v.resize(size_t(n));
    z.resize(size_t(n) + 1);
    // k is the last parabola of the lower envelope; v holds the parabolas' roots and z their
    // borders, so v[k] is lowest between z[k] and z[k + 1]. n must be at least 1.
    int k = 0;
    v[0] = 0;
    z[0] = -kInf;
    z[1] = kInf;
    for (int q = 1; q < n; ++q) {
        float s;
        for (;;) {
            const int p = v[size_t(k)];
            // Where the parabolas rooted at p and q cross. With f = 0 at both p = 0 and q = 4 this
            // is 16 / 8 = 2, the midpoint.
            s = ((f[size_t(q)] + float(q) * float(q)) - (f[size_t(p)] + float(p) * float(p))) / (2.0f * float(q - p));
            // A crossing at or before the start of parabola k's span means k is nowhere lowest, so
            // it is dropped and q is tried against the one before.
            if (s <= z[size_t(k)] && k > 0) {
                --k;
                continue;
            }
            break;
        }
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = kInf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        // Borders rise with k, so k only moves forward; the infinite last border ends the search.
        while (z[size_t(k) + 1] < float(q))
            ++k;
        const float dq = float(q - v[size_t(k)]);
        d[size_t(q)] = dq * dq + f[size_t(v[size_t(k)])];
    }
    // f is still read at the roots while d is filled, so the result can be copied back only now.
    for (int q = 0; q < n; ++q)
        f[size_t(q)] = d[size_t(q)];
}

}  // namespace

void blur_mask(Mask& mask, float sigma, Edges edges)
{
    blur_plane<1>(mask.values.data(), mask.width, mask.height, sigma, edges);
}

void blur_canvas(Canvas& canvas, float sigma, Edges edges)
{
    // The canvas is blurred as a flat float array starting at the first red value, so Rgb must
    // have no padding.
    static_assert(sizeof(Rgb) == 3 * sizeof(float));
    if (!canvas.pixels.empty())
        blur_plane<3>(&canvas.pixels[0].r, canvas.width, canvas.height, sigma, edges);
}

Mask dilate_mask(const Mask& mask, float radius)
{
    const int r = int(std::ceil(radius));
    struct Offset {
        int dx, dy;
        float weight;  // 1 inside the disc, falling to 0 over the pixel beyond it
    };
    std::vector<Offset> offsets;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const float d = std::sqrt(float(dx * dx + dy * dy));
            // Gives the disc a soft rim: for radius 2 the offset (2, 1) is 2.24 away and weighs
            // 0.76.
            const float w = std::clamp(radius + 1.0f - d, 0.0f, 1.0f);
            if (w > 0)
                offsets.push_back({dx, dy, w});
        }
    Mask out = make_mask(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            float best = 0;
            for (const Offset& o : offsets) {
                const int sx = x + o.dx, sy = y + o.dy;
                if (sx < 0 || sy < 0 || sx >= mask.width || sy >= mask.height)
                    continue;
                // Takes the maximum, not a sum, so overlapping neighbours cannot raise coverage
                // above the largest input.
                best = std::max(best, mask.at(sx, sy) * o.weight);
            }
            out.at(x, y) = best;
        }
    return out;
}

Mask distance_inside(const Mask& mask, float max_distance)
{
    const int w = mask.width, h = mask.height;
    constexpr float kFar = 1e20f;
    std::vector<float> grid(size_t(w) * size_t(h));
    for (size_t i = 0; i < grid.size(); ++i)
        grid[i] = mask.values[i] > 0.5f ? kFar : 0.0f;
    std::vector<float> line, d, z;
    std::vector<int> v;
    for (int x = 0; x < w; ++x) {
        line.resize(size_t(h));
        for (int y = 0; y < h; ++y)
            line[size_t(y)] = grid[size_t(y) * size_t(w) + size_t(x)];
        distance_line(line, h, d, v, z);
        for (int y = 0; y < h; ++y)
            grid[size_t(y) * size_t(w) + size_t(x)] = line[size_t(y)];
    }
    // Columns have left squared vertical distances; this pass adds the squared horizontal part,
    // giving the squared straight-line distance.
    for (int y = 0; y < h; ++y) {
        line.assign(grid.begin() + std::ptrdiff_t(size_t(y) * size_t(w)), grid.begin() + std::ptrdiff_t(size_t(y + 1) * size_t(w)));
        distance_line(line, w, d, v, z);
        std::copy(line.begin(), line.end(), grid.begin() + std::ptrdiff_t(size_t(y) * size_t(w)));
    }
    Mask out = make_mask(w, h);
    for (size_t i = 0; i < grid.size(); ++i) {
        // A pixel beside the outside has distance 1, so coverage 0.75 gives 1 - 1 + 0.75 = 0.75.
        // Pixels at 0.5 or less return their own coverage.
        const float c = mask.values[i];
        // The distance counts to the centre of the nearest outside pixel; the
        // edge's true position is found from the coverage around 0.5.
        float dist = c > 0.5f ? std::sqrt(grid[i]) - 1.0f + c : c;
        dist = std::max(0.0f, dist);
        out.values[i] = std::min(dist, max_distance);
    }
    return out;
}
