/*
 * Reduces a picture to a small palette and maps its pixels to palette indices. quantize_palette
 * works on the distinct colours weighted by their pixel counts: boxes over one shared colour list
 * are split until there are enough, their means form the palette, and k-means passes then refine
 * it. nearest_index serves both that refinement and map_to_palette, so both use the same distance
 * and the same tie rule.
 */
#include "imaging/quantize.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    uint32_t rgb;    // 0xRRGGBB
    uint32_t count;  // pixels of this colour
    // Channel 0 is red, 1 green, 2 blue: for 0x123456, channel(1) is 0x34.
    int channel(int c) const { return int((rgb >> (16 - 8 * c)) & 255); }
};

// The boxes divide the colour list into adjoining half-open ranges. A negative error marks a box
// of a single colour.
struct Box {
    size_t begin, end;  // range of the colour list
    double error;       // weighted squared error around the mean
    int axis;           // channel of the largest spread
};

Box measure(const std::vector<Colour>& colours, size_t begin, size_t end)
{
    double n = 0, sum[3] = {}, sq[3] = {};
    for (size_t i = begin; i < end; ++i) {
        const double w = colours[i].count;
        n += w;
        for (int c = 0; c < 3; ++c) {
            const double v = colours[i].channel(c);
            sum[c] += w * v;
            sq[c] += w * v * v;
        }
    }
    Box box{begin, end, 0.0, 0};
    double best = -1;
    for (int c = 0; c < 3; ++c) {
        // Sum of squares minus the squared sum over n gives the squared error in one pass: values
        // 10 and 20, once each, give 500 - 900 / 2 = 50, which is 25 + 25.
        const double var = sq[c] - (n > 0 ? sum[c] * sum[c] / n : 0);
        box.error += var;
        if (var > best) {
            best = var;
            box.axis = c;
        }
    }
    if (end - begin < 2)
        box.error = -1;  // cannot be split
    return box;
}

Rgb8 mean_of(const std::vector<Colour>& colours, size_t begin, size_t end)
{
    double n = 0, sum[3] = {};
    for (size_t i = begin; i < end; ++i) {
        n += colours[i].count;
        for (int c = 0; c < 3; ++c)
            sum[c] += double(colours[i].count) * colours[i].channel(c);
    }
    // Avoids dividing by zero for a range without pixels; the result is black.
    if (n <= 0)
        return {};
    return {uint8_t(std::lround(sum[0] / n)), uint8_t(std::lround(sum[1] / n)), uint8_t(std::lround(sum[2] / n))};
}

inline int dist2(const Rgb8& p, int r, int g, int b)
{
    // At most 3 * 255 * 255 = 195075 for 8-bit colours, so it fits an int and stays below the
    // start value in nearest_index.
    const int dr = int(p.r) - r, dg = int(p.g) - g, db = int(p.b) - b;
    return dr * dr + dg * dg + db * db;
}

}  // namespace

std::vector<Rgb8> quantize_palette(const std::vector<uint8_t>& rgb8, int max_colours, int kmeans_passes)
{
    // The distinct colours with their pixel counts.
    std::vector<uint32_t> keys(rgb8.size() / 3);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = (uint32_t(rgb8[i * 3]) << 16) | (uint32_t(rgb8[i * 3 + 1]) << 8) | rgb8[i * 3 + 2];
    // Sorting brings equal colours together, so each run below becomes one entry with its length
    // as the count.
    std::sort(keys.begin(), keys.end());
    std::vector<Colour> colours;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i;
        while (j < keys.size() && keys[j] == keys[i])
            ++j;
        colours.push_back({keys[i], uint32_t(j - i)});
        i = j;
    }
    if (colours.empty() || max_colours <= 0)
        return {};

    // Median cut: split the box of the largest error at the weighted median
    // of its widest channel until there are enough boxes.
    std::vector<Box> boxes{measure(colours, 0, colours.size())};
    while (int(boxes.size()) < max_colours) {
        size_t pick = 0;
        for (size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].error > boxes[pick].error)
                pick = i;
        // A copy, because boxes[pick] is overwritten while box.end is still needed and push_back
        // may move the vector.
        const Box box = boxes[pick];
        // If even the largest error is negative, every box holds one colour. The palette then
        // stays shorter than max_colours and its entries are exact.
        if (box.error < 0)
            break;
        const int axis = box.axis;
        // Reorders only this box's range, so the other boxes stay valid. The tie-break on rgb
        // gives distinct colours a fixed order, which std::sort alone does not promise for equal
        // channel values.
        std::sort(colours.begin() + std::ptrdiff_t(box.begin), colours.begin() + std::ptrdiff_t(box.end),
                  [axis](const Colour& a, const Colour& b) {
                      return a.channel(axis) != b.channel(axis) ? a.channel(axis) < b.channel(axis) : a.rgb < b.rgb;
                  });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i)
            total += colours[i].count;
        uint64_t run = 0;
        size_t cut = box.begin + 1;
        // Stopping before the last colour keeps both halves non-empty. Counts 1, 1, 6 never reach
        // half of 8 in the loop, so the cut falls before the 6.
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            run += colours[i].count;
            cut = i + 1;
            if (run * 2 >= total)
                break;
        }
        boxes[pick] = measure(colours, box.begin, cut);
        boxes.push_back(measure(colours, cut, box.end));
    }
    std::vector<Rgb8> palette;
    for (const Box& b : boxes)
        palette.push_back(mean_of(colours, b.begin, b.end));

    // k-means: move every entry to the mean of the colours nearest to it.
    for (int pass = 0; pass < kmeans_passes; ++pass) {
        // Four sums per entry: weighted red, green, blue and the pixel count. The palette changes
        // only after all colours are assigned, so a pass does not depend on their order.
        std::vector<double> sum(palette.size() * 4, 0.0);
        for (const Colour& c : colours) {
            const int k = nearest_index(palette, c.channel(0), c.channel(1), c.channel(2));
            double* s = &sum[size_t(k) * 4];
            s[0] += double(c.count) * c.channel(0);
            s[1] += double(c.count) * c.channel(1);
            s[2] += double(c.count) * c.channel(2);
            s[3] += c.count;
        }
        bool moved = false;
        for (size_t k = 0; k < palette.size(); ++k) {
            const double* s = &sum[k * 4];
            if (s[3] <= 0)
                continue;  // unused entry: left where it is
            const Rgb8 m{uint8_t(std::lround(s[0] / s[3])), uint8_t(std::lround(s[1] / s[3])),
                         uint8_t(std::lround(s[2] / s[3]))};
            moved |= m.r != palette[k].r || m.g != palette[k].g || m.b != palette[k].b;
            palette[k] = m;
        }
        // With an unchanged palette the next pass would assign every colour as before, so more
        // passes bring nothing.
        if (!moved)
            break;
    }
    return palette;
}

int nearest_index(const std::vector<Rgb8>& palette, int r, int g, int b)
{
    // Ties go to the lowest index, since only a smaller distance replaces the best. An empty
    // palette also yields 0.
    int best = 0, best_d = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int d = dist2(palette[i], r, g, b);
        if (d < best_d) {
            best_d = d;
            best = int(i);
        }
    }
    return best;
}

// The palette needs at least one entry, as diffusion reads the chosen one, and at most 256, as
// indices are stored in a byte.
std::vector<uint8_t> map_to_palette(const Canvas& canvas, const std::vector<Rgb8>& palette, Dither dither)
{
    const int w = canvas.width, h = canvas.height;
    std::vector<uint8_t> out(size_t(w) * size_t(h));
    // Error rows for this line and the next. Pixel x sits at cell x + 1, so the margin cells catch
    // the error passed beyond either side, where it is dropped.
    std::vector<float> cur(size_t(w + 2) * 3, 0.0f), next(size_t(w + 2) * 3, 0.0f);
    for (int y = 0; y < h; ++y) {
        std::fill(next.begin(), next.end(), 0.0f);
        for (int x = 0; x < w; ++x) {
            const Rgb p = canvas.at(x, y);
            float want[3] = {p.r * 255.0f, p.g * 255.0f, p.b * 255.0f};
            if (dither == Dither::ordered) {
                // Half of a typical palette step either way.
                const float t = (bayer_threshold(x, y) - 0.5f) * 12.0f;
                for (float& v : want)
                    v += t;
            } else if (dither == Dither::diffusion) {
                for (int c = 0; c < 3; ++c)
                    want[c] += cur[size_t(x + 1) * 3 + size_t(c)];
            }
            // Only the lookup uses the rounded, clamped colour. The error below is taken from
            // want, so what rounding loses is passed on too.
            int q[3];
            for (int c = 0; c < 3; ++c)
                q[c] = std::clamp(int(std::lround(want[c])), 0, 255);
            const int k = nearest_index(palette, q[0], q[1], q[2]);
            out[size_t(y) * size_t(w) + size_t(x)] = uint8_t(k);
            if (dither == Dither::diffusion) {
                const float chosen[3] = {float(palette[size_t(k)].r), float(palette[size_t(k)].g), float(palette[size_t(k)].b)};
                for (int c = 0; c < 3; ++c) {
                    // Error clamped so that a colour far outside the palette cannot run away.
                    const float e = std::clamp(want[c] - chosen[c], -48.0f, 48.0f);
                    // The shares add up to 16/16: an error of 16 sends 7 to the right, then 3, 5
                    // and 1 to the left, middle and right below.
                    cur[size_t(x + 2) * 3 + size_t(c)] += e * (7.0f / 16.0f);
                    next[size_t(x) * 3 + size_t(c)] += e * (3.0f / 16.0f);
                    next[size_t(x + 1) * 3 + size_t(c)] += e * (5.0f / 16.0f);
                    next[size_t(x + 2) * 3 + size_t(c)] += e * (1.0f / 16.0f);
                }
            }
        }
        // The errors gathered for the next line become current; the old row is cleared at the top
        // of the loop.
        std::swap(cur, next);
    }
    return out;
}
