#include "effects/particle_glow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "base/simd.h"
#include "driver/random.h"
#include "effects/particle_glow_kernels.h"

namespace {

struct RampColour {
    int r, g, b;
};

struct RampSegment {
    int entries;
    RampColour from, to;
};

// Ramp A: black, grey, blue, then a red-orange fire to yellow. Ramp B: grey,
// pink and green to yellow-green. Together 1300 entries each.
const RampSegment kRamps[2][7] = {
    {
        {100, {0, 0, 0}, {25, 25, 25}},
        {100, {25, 25, 25}, {100, 100, 150}},
        {50, {100, 100, 150}, {0, 0, 100}},
        {100, {0, 0, 100}, {200, 50, 20}},
        {650, {200, 50, 20}, {200, 175, 0}},
        {100, {200, 175, 0}, {240, 155, 0}},
        {200, {240, 155, 0}, {220, 210, 20}},
    },
    {
        {100, {0, 0, 0}, {25, 25, 25}},
        {100, {25, 25, 25}, {150, 100, 100}},
        {50, {150, 100, 100}, {0, 100, 0}},
        {100, {0, 100, 0}, {50, 200, 20}},
        {650, {50, 200, 20}, {175, 200, 0}},
        {100, {175, 200, 0}, {155, 240, 0}},
        {200, {155, 240, 0}, {210, 220, 20}},
    },
};

// n entries from one colour towards the next; the end colour itself is
// never reached.
uint32_t* ramp_segment(uint32_t* out, RampColour from, RampColour to, int n)
{
    for (int k = 0; k < n; ++k) {
        const int r = from.r + (to.r - from.r) * k / n;
        const int g = from.g + (to.g - from.g) * k / n;
        const int b = from.b + (to.b - from.b) * k / n;
        *out++ = uint32_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
    }
    return out;
}

// One axis of the emitter: pulled back towards 0 by 20 units a frame.
void swing(float& position, float& velocity)
{
    if (position <= 0.0f)
        velocity += 20.0f;
    else
        velocity -= 20.0f;
    position += velocity;
}

void spawn(Particle& p, const Emitter& e)
{
    p.x = float((demo_rand() - 0x4000) / 100) + e.x;
    p.y = float((demo_rand() - 0x4000) / 100) + e.y;
    p.z = float(demo_rand() / 2) + e.z;
    // Against the emitter's own motion.
    p.vx = float(double(float(demo_rand() % 250) * e.vx) * -0.004);
    p.vy = float(double(float(demo_rand() % 250) * e.vy) * -0.004);
    p.vz = float(double(float(demo_rand() % 250) * e.vz) * -0.004);
    p.unused[0] = p.unused[1] = p.unused[2] = 0;
    p.kind = demo_rand() % 3;
    p.life = demo_rand() % 100 + 1;
}

// A pixel of the two ramps mixed by the weights through the product table.
inline uint16_t mix_pixel(const GlowScene& glow, uint32_t colour_a, uint32_t colour_b)
{
    const uint16_t* t = glow.weights;
    const int wa = glow.weight_a, wb = glow.weight_b;
    const uint32_t blue = (uint32_t(t[256 * (colour_a & 31) + wa]) + t[256 * (colour_b & 31) + wb]) >> 8;
    const uint32_t green =
        ((uint32_t(t[256 * ((colour_a >> 5) & 63) + wa]) + t[256 * ((colour_b >> 5) & 63) + wb]) >> 3) & 0x7E0;
    const uint32_t red =
        ((uint32_t(t[256 * ((colour_a >> 11) & 31) + wa]) + t[256 * ((colour_b >> 11) & 31) + wb]) << 3) & 0xF800;
    return uint16_t(red + green + blue);
}

inline uint32_t ramp_entry(const uint32_t* ramp, uint32_t intensity)
{
    return ramp[intensity < uint32_t(kGlowRampSize) ? intensity : uint32_t(kGlowRampSize - 1)];
}

}  // namespace

namespace {

// The weighted channels of every ramp entry, packed 16 bits apart so that one
// addition sums both ramps' channels (each sum stays below 65536).
void make_mix_table(uint64_t* out, const uint32_t* ramp, const uint16_t* t, int w)
{
    for (int i = 0; i < kGlowRampSize; ++i) {
        const uint32_t c = ramp[i];
        out[i] = uint64_t(t[256 * (c & 31) + w]) | (uint64_t(t[256 * ((c >> 5) & 63) + w]) << 16) |
                 (uint64_t(t[256 * ((c >> 11) & 31) + w]) << 32);
    }
}

// How many first entries of both weighted ramps are black together: pixels
// whose two intensities are all below it come out black.
int dark_entries(const uint64_t* mix_a, const uint64_t* mix_b)
{
    int n = 0;
    while (n < kGlowRampSize && mix_a[n] == 0 && mix_b[n] == 0)
        ++n;
    return n;
}

// Column k of the blob moved right by shift columns (0 outside it).
uint8_t shifted_value(const GlowScene& glow, int i, int k, int shift)
{
    const int j = k - shift;
    return j >= 0 && j < glow.blob_width ? glow.blob[i * glow.blob_width + j] : uint8_t(0);
}

void make_shifted(GlowScene& glow)
{
    if (!glow.shifted)
        return;
    int offset = 0;
    for (int shift = 0; shift < 8; ++shift) {
        int first = glow.blob_width + 7, last = -1;
        for (int i = glow.blob_first_row; i <= glow.blob_last_row; ++i)
            for (int k = 0; k < glow.blob_width + 7; ++k)
                if (shifted_value(glow, i, k, shift)) {
                    first = std::min(first, k);
                    last = std::max(last, k);
                }
        glow.shifted_first[shift] = last >= 0 ? first / 8 : 0;
        glow.shifted_groups[shift] = last >= 0 ? last / 8 - first / 8 + 1 : 0;
        glow.shifted_offset[shift] = offset;
        for (int i = glow.blob_first_row; i <= glow.blob_last_row; ++i)
            for (int k = 8 * glow.shifted_first[shift]; k < 8 * (glow.shifted_first[shift] + glow.shifted_groups[shift]); ++k)
                glow.shifted[offset++] = shifted_value(glow, i, k, shift);
    }
}

// Groups of sixteen columns of the blob moved right by 0..15 columns.
inline constexpr int kWideShifts = 16;

int wide_groups(const GlowScene& glow) { return (glow.blob_width + kWideShifts - 1 + 15) / 16; }

// The most steps a shift of the wide blob can take: every group of sixteen
// columns in every row of the blob's rectangle (moved by the shift).
size_t wide_capacity(const GlowScene& glow) { return size_t(glow.blob_height) * size_t(wide_groups(glow)); }

// The lit groups of one row of the blob moved right by shift columns, from
// group first on.
void lit_groups(const GlowScene& glow, int i, int shift, int& first, int& count)
{
    int lo = -1, hi = -1;
    for (int k = 0; k < glow.blob_width + shift; ++k)
        if (shifted_value(glow, i, k, shift)) {
            lo = lo < 0 ? k : lo;
            hi = k;
        }
    first = lo < 0 ? 0 : lo / 16;
    count = lo < 0 ? 0 : hi / 16 - lo / 16 + 1;
}

void make_wide(GlowScene& glow)
{
    glow.wide_steps = 0;
    if (!glow.wide_bytes || !glow.wide_offset || glow.width % 16 != 0)
        return;
    // The same number of steps for every shift: the most that any needs,
    // rounded up to the fours that the splat's loop takes at a time.
    int steps = 0;
    for (int shift = 0; shift < kWideShifts; ++shift) {
        int n = 0;
        for (int i = glow.blob_first_row; i <= glow.blob_last_row; ++i) {
            int first, count;
            lit_groups(glow, i, shift, first, count);
            n += count;
        }
        steps = std::max(steps, n);
    }
    steps = (steps + 3) / 4 * 4;
    if (size_t(steps) > wide_capacity(glow))
        return;  // a blob with fewer groups than padded steps: no wide form
    const int groups = wide_groups(glow);
    for (int shift = 0; shift < kWideShifts; ++shift) {
        int32_t* offset = glow.wide_offset + size_t(shift) * size_t(steps);
        uint8_t* bytes = glow.wide_bytes + 16 * size_t(shift) * size_t(steps);
        std::vector<bool> used(wide_capacity(glow), false);
        int n = 0;
        auto step = [&](int i, int g, bool lit) {
            offset[n] = int32_t(i * glow.width + 16 * g);
            for (int c = 0; c < 16; ++c)
                bytes[16 * n + c] = lit ? shifted_value(glow, i, 16 * g + c, shift) : uint8_t(0);
            used[size_t(i * groups + g)] = true;
            ++n;
        };
        for (int i = glow.blob_first_row; i <= glow.blob_last_row; ++i) {
            int first, count;
            lit_groups(glow, i, shift, first, count);
            for (int g = first; g < first + count; ++g)
                step(i, g, true);
        }
        // The padding adds zeros to groups of the rectangle that no step
        // touches, so that no step waits for another to be stored.
        for (int i = 0; i < glow.blob_height && n < steps; ++i)
            for (int g = 0; g < groups && n < steps; ++g)
                if (!used[size_t(i * groups + g)] && 16 * g < shift + glow.blob_width)
                    step(i, g, false);
        if (n < steps)
            return;
    }
    glow.wide_steps = steps;
}

}  // namespace

void make_ramp(uint32_t* ramp, int which)
{
    uint32_t* out = ramp;
    for (const RampSegment& s : kRamps[which])
        out = ramp_segment(out, s.from, s.to, s.entries);
}

void make_blob(uint8_t* blob, int w, int h)
{
    const int r = w / 2;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const int di = i - h / 2, dj = j - r;
            const uint8_t d = uint8_t(int(std::sqrt(double(di * di + dj * dj))));
            // Round although the block is taller than wide (kept on purpose).
            blob[i * w + j] = d < r ? uint8_t(((((r - d) * 20) >> 1) / r) * 5) : 0;
        }
}

void find_blob_extent(GlowScene& glow)
{
    glow.blob_first_row = glow.blob_height;
    glow.blob_last_row = -1;
    glow.blob_first_column = glow.blob_width;
    glow.blob_last_column = -1;
    for (int i = 0; i < glow.blob_height; ++i)
        for (int j = 0; j < glow.blob_width; ++j)
            if (glow.blob[i * glow.blob_width + j]) {
                glow.blob_first_row = std::min(glow.blob_first_row, i);
                glow.blob_last_row = std::max(glow.blob_last_row, i);
                glow.blob_first_column = std::min(glow.blob_first_column, j);
                glow.blob_last_column = std::max(glow.blob_last_column, j);
            }
    make_shifted(glow);
    make_wide(glow);
}

void glow_weights(float e, int& weight_a, int& weight_b)
{
    if (e < 0.9f) {
        // Ramp B fades in over the first 0.9 seconds.
        weight_b = int(double(e) * 255.0 * 1.1111111111111112);
        weight_a = 0;
        return;
    }
    // A full swing from B to A and back every 24 seconds.
    int d = int((std::cos(double(e) * 3.14159265358979323846 * 0.08333333333333333) + 1.0) * 128.0);
    d = d < 0 ? 0 : (d > 255 ? 255 : d);
    weight_b = d;
    weight_a = 255 - d;
}

void splat_blob(const GlowScene& glow, int x, int y, uint16_t* intensity)
{
    glow.kernels->splat(glow, x, y, intensity);
}

void splat_blob_plain(const GlowScene& glow, int x, int y, uint16_t* intensity)
{
    for (int i = 0; i < glow.blob_height; ++i)
        for (int j = 0; j < glow.blob_width; ++j) {
            uint16_t& d = intensity[size_t(y + i) * size_t(glow.width) + size_t(x + j)];
            d = uint16_t(d + glow.blob[i * glow.blob_width + j]);
        }
}

void move_particles(GlowScene& glow, GlowSystem& system)
{
#if TARVOK_SSE2
    Emitter& e = system.emitter;
    swing(e.x, e.vx);
    swing(e.y, e.vy);
    swing(e.z, e.vz);
    // The spawns first, in the particles' order, so that the random numbers
    // go where the one-at-a-time loop puts them.
    Particle* particles = system.particles;
    for (int n = 0; n < kGlowParticles; ++n) {
        if (particles[n].life == 0)
            spawn(particles[n], e);
        particles[n].life -= 1;
    }
    // Then four particles at a time, with the same operations in the same
    // order as move_particles_plain, so every float comes out the same.
    const float* m = glow.scene.m;
    const __m128 m0 = _mm_set1_ps(m[0]), m1 = _mm_set1_ps(m[1]), m2 = _mm_set1_ps(m[2]);
    const __m128 m4 = _mm_set1_ps(m[4]), m5 = _mm_set1_ps(m[5]), m6 = _mm_set1_ps(m[6]);
    const __m128 m8 = _mm_set1_ps(m[8]), m9 = _mm_set1_ps(m[9]), m10 = _mm_set1_ps(m[10]);
    const __m128 m12 = _mm_set1_ps(m[12]), m13 = _mm_set1_ps(m[13]), m14 = _mm_set1_ps(m[14]);
    const __m128 scale_x = _mm_set1_ps(screen_params.projection_scale_x);
    const __m128 scale_y = _mm_set1_ps(screen_params.projection_scale_y);
    const __m128 centre_x = _mm_set1_ps(float(screen_params.screen_center_x));
    const __m128 centre_y = _mm_set1_ps(float(screen_params.screen_center_y));
    const int max_x = glow.width - glow.blob_width, max_y = glow.height - glow.blob_height;
    const __m128 below = _mm_set1_ps(-1.0f), zero = _mm_setzero_ps();
    const __m128 limit_x = _mm_set1_ps(float(max_x)), limit_y = _mm_set1_ps(float(max_y));
    const __m128 one = _mm_set1_ps(1.0f);
    static_assert(kGlowParticles % 4 == 0, "whole fours");
    int count = 0;
    for (int n = 0; n < kGlowParticles; n += 4) {
        Particle* p = particles + n;
        // x, y, z, vx of each particle, then vy, vz and two words never read.
        __m128 x = _mm_loadu_ps(&p[0].x), y = _mm_loadu_ps(&p[1].x), z = _mm_loadu_ps(&p[2].x),
               vx = _mm_loadu_ps(&p[3].x);
        _MM_TRANSPOSE4_PS(x, y, z, vx);
        __m128 vy = _mm_loadu_ps(&p[0].vy), vz = _mm_loadu_ps(&p[1].vy), rest0 = _mm_loadu_ps(&p[2].vy),
               rest1 = _mm_loadu_ps(&p[3].vy);
        _MM_TRANSPOSE4_PS(vy, vz, rest0, rest1);
        x = _mm_add_ps(x, vx);
        y = _mm_add_ps(y, vy);
        z = _mm_add_ps(z, vz);
        const __m128 depth = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m2), _mm_mul_ps(y, m6)), _mm_mul_ps(z, m10)), m14);
        const __m128 q = _mm_div_ps(one, depth);
        const __m128 px = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m0), _mm_mul_ps(y, m4)), _mm_mul_ps(z, m8)), m12);
        const __m128 py = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m1), _mm_mul_ps(y, m5)), _mm_mul_ps(z, m9)), m13);
        const __m128 fx = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(px, scale_x), q), centre_x);
        const __m128 fy = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(py, scale_y), q), centre_y);
        // The moved positions back, each particle's vx as it was.
        __m128 back0 = x, back1 = y, back2 = z, back3 = vx;
        _MM_TRANSPOSE4_PS(back0, back1, back2, back3);
        _mm_storeu_ps(&p[0].x, back0);
        _mm_storeu_ps(&p[1].x, back1);
        _mm_storeu_ps(&p[2].x, back2);
        _mm_storeu_ps(&p[3].x, back3);
        // In front of the viewer, and the blob inside the screen (tested
        // before the conversion, as one at a time).
        const __m128 in = _mm_and_ps(
            _mm_and_ps(_mm_cmpgt_ps(q, zero), _mm_and_ps(_mm_cmpgt_ps(fx, below), _mm_cmplt_ps(fx, limit_x))),
            _mm_and_ps(_mm_cmpgt_ps(fy, below), _mm_cmplt_ps(fy, limit_y)));
        const int lit = _mm_movemask_ps(in);
        if (!lit)
            continue;
        alignas(16) int32_t sx[4], sy[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sx), _mm_cvttps_epi32(fx));
        _mm_store_si128(reinterpret_cast<__m128i*>(sy), _mm_cvttps_epi32(fy));
        // Every position is written and only the kept ones counted: whether
        // a particle is in view is too random for a branch. (count never
        // passes the particles looked at, so the writes stay in the arrays.)
        for (int k = 0; k < 4; ++k) {
            const bool kept = ((lit >> k) & 1) & (sx[k] >= 0) & (sx[k] < max_x) & (sy[k] >= 0) & (sy[k] < max_y);
            system.splat_x[count] = int16_t(sx[k]);
            system.splat_y[count] = int16_t(sy[k]);
            count += kept;
        }
    }
    system.splat_count = count;
#else
    move_particles_plain(glow, system);
#endif
}

void move_particles_plain(GlowScene& glow, GlowSystem& system)
{
    Emitter& e = system.emitter;
    swing(e.x, e.vx);
    swing(e.y, e.vy);
    swing(e.z, e.vz);

    const float* m = glow.scene.m;
    const float scale_x = screen_params.projection_scale_x, scale_y = screen_params.projection_scale_y;
    const float centre_x = float(screen_params.screen_center_x), centre_y = float(screen_params.screen_center_y);
    const int max_x = glow.width - glow.blob_width, max_y = glow.height - glow.blob_height;
    int count = 0;
    for (int n = 0; n < kGlowParticles; ++n) {
        Particle& p = system.particles[n];
        if (p.life == 0)
            spawn(p, e);
        p.life -= 1;
        p.x += p.vx;
        p.y += p.vy;
        p.z += p.vz;
        const float q = 1.0f / (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
        if (!(q > 0.0f))
            continue;  // behind the viewer
        const float fx = (p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) * scale_x * q + centre_x;
        const float fy = (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) * scale_y * q + centre_y;
        // Tested before the conversion, so that far-off values never become integers.
        if (!(fx > -1.0f && fx < float(max_x) && fy > -1.0f && fy < float(max_y)))
            continue;
        const int sx = int(fx), sy = int(fy);
        if (sx >= 0 && sx < max_x && sy >= 0 && sy < max_y) {
            system.splat_x[count] = int16_t(sx);
            system.splat_y[count] = int16_t(sy);
            ++count;
        }
    }
    system.splat_count = count;
}

void update_particles(GlowScene& glow, GlowSystem& system)
{
    move_particles(glow, system);
    for (int n = 0; n < system.splat_count; ++n)
        splat_blob(glow, system.splat_x[n], system.splat_y[n], system.intensity);
}


namespace {

// How far both mixed ramps hold one entry a block of sixteen, and those
// entries' channels.
void find_blocks(GlowScene& glow)
{
    int limit = 0;
    auto uniform = [&glow](int first) {
        for (int i = first; i < first + 16; ++i)
            if (glow.mix_a[i] != glow.mix_a[first] || glow.mix_b[i] != glow.mix_b[first])
                return false;
        return true;
    };
    while (limit < 8 * 16 && limit + 16 <= kGlowRampSize && uniform(limit))
        limit += 16;
    glow.block_limit = limit;
    for (int block = 0; block < 8; ++block)
        for (int channel = 0; channel < 3; ++channel) {
            const int entry = std::min(16 * block, kGlowRampSize - 1);
            glow.block_mix[0][channel][block] = uint16_t(glow.mix_a[entry] >> (16 * channel));
            glow.block_mix[1][channel][block] = uint16_t(glow.mix_b[entry] >> (16 * channel));
        }
}

void refresh_mix(GlowScene& glow)
{
    if (glow.mix_weight_a != glow.weight_a || glow.mix_weight_b != glow.weight_b) {
        make_mix_table(glow.mix_a, glow.a.ramp, glow.weights, glow.weight_a);
        make_mix_table(glow.mix_b, glow.b.ramp, glow.weights, glow.weight_b);
        glow.mix_dark = dark_entries(glow.mix_a, glow.mix_b);
        find_blocks(glow);
        glow.mix_weight_a = glow.weight_a;
        glow.mix_weight_b = glow.weight_b;
    }
}

}  // namespace

void compose_glow(GlowScene& glow, uint16_t* picture)
{
    refresh_mix(glow);
    glow.kernels->compose(glow, picture, 0, size_t(glow.width) * size_t(glow.height));
}

void splat_and_compose(GlowScene& glow, uint16_t* picture)
{
    refresh_mix(glow);
    if (glow.kernels->tiles && glow.tile_strips > 0) {
        splat_and_compose_tiled(glow, picture);
        return;
    }
    if (glow.bands == 0) {
        splat_and_compose_plain(glow, picture);
        return;
    }
    // Each system's blobs grouped by the band where their first lit row lies
    // and, within a band, by stretches of columns (a counting sort over the
    // cells of a band and a stretch): blobs that follow each other then
    // overlap, and a splat finds more of its rows in the cache where the one
    // before left them. The band of a row is a shift when bands are a power
    // of two rows high, as they are at 640 x 480: 3000 divisions cost more
    // than the sort's other work.
    const int rows = glow.band_rows;
    const int shift = (rows & (rows - 1)) == 0 ? __builtin_ctz(unsigned(rows)) : -1;
    auto band_of = [shift, rows](int row) { return shift >= 0 ? row >> shift : row / rows; };
    int column_shift = 0;
    while (((glow.width - 1) >> column_shift) >= kGlowColumnCells)
        ++column_shift;
    const int cells = glow.bands * kGlowColumnCells;
    for (GlowSystem* system : {&glow.a, &glow.b}) {
        auto cell_of = [&](int n) {
            return band_of(system->splat_y[n] + glow.blob_first_row) * kGlowColumnCells +
                   (system->splat_x[n] >> column_shift);
        };
        int* first = system->cell_first;
        std::fill(first, first + cells + 1, 0);
        for (int n = 0; n < system->splat_count; ++n)
            ++first[cell_of(n) + 1];
        for (int k = 0; k < cells; ++k)
            first[k + 1] += first[k];
        for (int k = 0; k <= glow.bands; ++k)
            system->band_first[k] = first[k * kGlowColumnCells];
        // The cells' starts move to their ends as their blobs go in.
        for (int n = 0; n < system->splat_count; ++n)
            system->by_band[first[cell_of(n)]++] = int16_t(n);
    }
    // A blob whose first lit row is in band k reaches no row above band k,
    // so band k is final once the blobs of bands 0 .. k are in.
    const size_t width = size_t(glow.width);
    for (int k = 0; k < glow.bands; ++k) {
        for (GlowSystem* system : {&glow.a, &glow.b})
            for (int i = system->band_first[k]; i < system->band_first[k + 1]; ++i) {
                const int n = system->by_band[i];
                splat_blob(glow, system->splat_x[n], system->splat_y[n], system->intensity);
            }
        const size_t top = size_t(k) * size_t(glow.band_rows);
        const size_t bottom = std::min(top + size_t(glow.band_rows), size_t(glow.height));
        glow.kernels->compose(glow, picture, top * width, bottom * width);
    }
}

void splat_and_compose_plain(GlowScene& glow, uint16_t* picture)
{
    for (GlowSystem* system : {&glow.a, &glow.b})
        for (int n = 0; n < system->splat_count; ++n)
            splat_blob_plain(glow, system->splat_x[n], system->splat_y[n], system->intensity);
    compose_glow_plain(glow, picture);
}

void compose_glow_plain(GlowScene& glow, uint16_t* picture)
{
    const size_t pixels = size_t(glow.width) * size_t(glow.height);
    for (size_t p = 0; p < pixels; ++p) {
        const uint32_t ia = glow.a.intensity[p], ib = glow.b.intensity[p];
        if (ia == 0 && ib == 0)
            continue;
        picture[p] = mix_pixel(glow, ramp_entry(glow.a.ramp, ia), ramp_entry(glow.b.ramp, ib));
        glow.a.intensity[p] = uint16_t(ia >> 1);
        glow.b.intensity[p] = uint16_t(ib >> 1);
    }
}

void glow_move(GlowScene& glow, float now, bool rush)
{
    glow_weights(now - glow.start_time, glow.weight_a, glow.weight_b);
    if (rush)  // the cloud comes at the viewer at 2850 units a second
        matrix_translate(glow.scene, 0.0f, 0.0f, (now - glow.previous_time) * -2850.0f);
    move_particles(glow, glow.a);
    move_particles(glow, glow.b);
}

void glow_step(GlowScene& glow, float now, bool rush)
{
    glow_move(glow, now, rush);
    for (GlowSystem* system : {&glow.a, &glow.b})
        for (int n = 0; n < system->splat_count; ++n)
            splat_blob(glow, system->splat_x[n], system->splat_y[n], system->intensity);
}

namespace {

// A buffer of zeros on a 64-byte boundary, so that the splats' groups of
// sixteen values never straddle two cache lines.
uint16_t* zeroed_buffer(size_t pixels)
{
    const size_t bytes = (pixels * sizeof(uint16_t) + 63) / 64 * 64;
    void* buffer = std::aligned_alloc(64, bytes);
    if (buffer)
        std::memset(buffer, 0, bytes);
    return static_cast<uint16_t*>(buffer);
}

}  // namespace

bool glow_setup(GlowScene& glow, int width, int height)
{
    glow = GlowScene{};
    matrix_identity(glow.scene);
    matrix_translate(glow.scene, 0.0f, 0.0f, 500.0f);

    // The blob is 20 x 20 pixels of a 320 x 200 screen, scaled to this one.
    glow.width = width;
    glow.height = height;
    glow.blob_width = width * 20 / 320;
    glow.blob_height = height * 20 / 200;
    const size_t pixels = size_t(width) * size_t(height);
    glow.blob = static_cast<uint8_t*>(std::malloc(size_t(glow.blob_width) * size_t(glow.blob_height)));
    glow.a.particles = static_cast<Particle*>(std::malloc(sizeof(Particle) * kGlowParticles));
    glow.a.intensity = zeroed_buffer(pixels);
    glow.b.particles = static_cast<Particle*>(std::malloc(sizeof(Particle) * kGlowParticles));
    glow.b.intensity = zeroed_buffer(pixels);
    glow.weights = static_cast<uint16_t*>(std::malloc(64 * 256 * sizeof(uint16_t)));
    // Shifted right by up to seven columns, the blob spans at most this many groups of eight.
    const size_t groups = (size_t(glow.blob_width) + 7 + 7) / 8;
    glow.shifted = static_cast<uint8_t*>(std::malloc(8 * groups * 8 * size_t(glow.blob_height) + 1));
    glow.wide_bytes = static_cast<uint8_t*>(std::malloc(16 * kWideShifts * wide_capacity(glow) + 1));
    glow.wide_offset = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kWideShifts * wide_capacity(glow) + 1));
    if (!glow.blob || !glow.a.particles || !glow.a.intensity || !glow.b.particles || !glow.b.intensity ||
        !glow.weights || !glow.shifted || !glow.wide_bytes || !glow.wide_offset)
        return false;
    glow.kernels = glow_chosen_kernels();
    // Bands of at least 16 rows: fewer would splat and colour in pieces too
    // small to pay for the sweep.
    glow.band_rows = std::max(16, (height + kGlowMaxBands - 1) / kGlowMaxBands);
    glow.bands = (height + glow.band_rows - 1) / glow.band_rows;

    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 256; ++j)
            glow.weights[256 * i + j] = uint16_t(i * j);
    make_blob(glow.blob, glow.blob_width, glow.blob_height);
    find_blob_extent(glow);
    if (!make_tile_blob(glow))
        return false;
    make_ramp(glow.a.ramp, 0);
    make_ramp(glow.b.ramp, 1);
    for (int n = 0; n < kGlowParticles; ++n) {
        glow.a.particles[n].life = 0;
        glow.b.particles[n].life = 0;
    }
    glow.a.emitter = {0.0f, 0.0f, 0.0f, 200.0f, 250.0f, 14.0f};
    glow.b.emitter = {0.0f, 0.0f, 0.0f, 150.0f, 200.0f, 30.0f};
    return true;
}

void glow_release(GlowScene& glow)
{
    std::free(glow.a.particles);
    std::free(glow.a.intensity);
    std::free(glow.b.particles);
    std::free(glow.b.intensity);
    std::free(glow.blob);
    std::free(glow.weights);
    std::free(glow.shifted);
    std::free(glow.wide_bytes);
    std::free(glow.wide_offset);
    std::free(glow.tile_blob);
    std::free(glow.tile_span);
    free_tile_lists(glow.a);
    free_tile_lists(glow.b);
    glow = GlowScene{};
}
