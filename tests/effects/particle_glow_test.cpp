// The particle glow: ramps, blob, weights, the particles' life and
// projection, splats and the colour mix, fast kernels against plain ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/program_state.h"
#include "effects/particle_glow.h"

namespace {

uint32_t rgb565(int r, int g, int b) { return uint32_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

// The kernel forms this processor can run.
std::vector<const GlowKernels*> usable_forms()
{
    std::vector<const GlowKernels*> forms;
    for (const GlowKernels& form : glow_kernel_forms())
        if (!form.usable || form.usable())
            forms.push_back(&form);
    return forms;
}

class Glow : public testing::Test {
protected:
    void SetUp() override
    {
        saved = screen_params;
        screen_params.projection_scale_x = screen_params.projection_scale_y = 554.2562f;  // as start-up makes them
        ASSERT_TRUE(glow_setup(glow, 640, 480));
    }
    void TearDown() override
    {
        glow_release(glow);
        screen_params = saved;
    }
    ScreenParams saved;
    static GlowScene glow;
};
GlowScene Glow::glow;

TEST_F(Glow, RampsRunThroughTheirSegmentsWithoutReachingTheEnds)
{
    struct Case {
        int which, index;
        uint32_t pixel;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 100, rgb565(25, 25, 25)},                                    // segment 2 starts
        {0, 250, rgb565(0, 0, 100)},                                     // segment 4 starts
        {0, 1299, rgb565(240 + (220 - 240) * 199 / 200, 155 + (210 - 155) * 199 / 200, 20 * 199 / 200)},
        {1, 200, rgb565(150, 100, 100)},
        {1, 350, rgb565(50, 200, 20)},
        {1, 675, rgb565(50 + 125 * 325 / 650, 200, 20 - 20 * 325 / 650)},
    };
    for (const Case& c : cases)
        EXPECT_EQ((c.which ? glow.b.ramp : glow.a.ramp)[c.index], c.pixel) << c.which << " " << c.index;
}

TEST_F(Glow, TheBlobIsARoundDiscFallingOffInTenSteps)
{
    ASSERT_EQ(glow.blob_width, 40);
    ASSERT_EQ(glow.blob_height, 48);
    EXPECT_EQ(glow.blob[24 * 40 + 20], 50);  // the middle
    EXPECT_EQ(glow.blob[24 * 40 + 1], 0);    // 19 from the middle
    EXPECT_EQ(glow.blob[24 * 40 + 2], 5);    // 18
    EXPECT_EQ(glow.blob[4 * 40 + 20], 0);    // 20 rows up: outside the disc
    EXPECT_EQ(glow.blob[6 * 40 + 20], 5);    // 18 rows up, round although the block is tall
    for (int i = 0; i < 40 * 48; ++i)
        ASSERT_EQ(glow.blob[i] % 5, 0);
}

TEST(GlowWeights, FadeInThenSwingEveryTwentyFourSeconds)
{
    int a = -1, b = -1;
    glow_weights(0.0f, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    glow_weights(0.45f, a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 127);
    glow_weights(12.0f, a, b);  // cos(pi) = -1: all ramp A
    EXPECT_EQ(b, 0);
    EXPECT_EQ(a, 255);
    glow_weights(24.0f, a, b);  // back to B, clamped at 255
    EXPECT_EQ(b, 255);
    EXPECT_EQ(a, 0);
}

TEST_F(Glow, EveryParticleSpawnsInTheFirstFrameAndLitParticlesLandInTheBuffer)
{
    update_particles(glow, glow.a);
    // The emitter swung from rest at 0: +20 on each axis.
    EXPECT_EQ(glow.a.emitter.vx, 220.0f);
    EXPECT_EQ(glow.a.emitter.x, 220.0f);
    uint64_t total = 0;
    for (int n = 0; n < kGlowParticles; ++n) {
        const Particle& p = glow.a.particles[n];
        ASSERT_GE(p.life, 0);
        ASSERT_LT(p.life, 100);
        ASSERT_GE(p.kind, 0);
        ASSERT_LT(p.kind, 3);
    }
    for (int i = 0; i < 640 * 480; ++i)
        total += glow.a.intensity[i];
    // Most particles are in view and each adds the whole blob.
    uint32_t blob_sum = 0;
    for (int i = 0; i < 40 * 48; ++i)
        blob_sum += glow.blob[i];
    EXPECT_EQ(total % blob_sum, 0u);
    EXPECT_GT(total / blob_sum, 1000u);
}

TEST_F(Glow, ParticlesOffTheEdgesOrBehindTheViewerAddNothing)
{
    struct Case {
        float x, y, z;  // after the frame's move (velocities 0)
        bool lit;
    };
    // Screen x = 320 + 554.2562 x / (z + 500); the blob must fit below 600, 432.
    const Case cases[] = {
        {0, 0, 0, true},
        {-300, 0, 0, false},     // left of column 0
        {300, 0, 0, false},      // its blob would cross the right edge
        {0, 200, 0, false},      // the bottom edge
        {0, 0, -600, false},     // behind the viewer
    };
    for (const Case& c : cases) {
        std::memset(glow.a.intensity, 0, 640 * 480 * 2);
        for (int n = 0; n < kGlowParticles; ++n) {
            Particle& p = glow.a.particles[n];
            p = {c.x, c.y, c.z, 0, 0, 0, {0, 0, 0}, 0, n < 2 ? 5 : 1000};
        }
        // Only the first two particles are looked at: the rest far behind.
        for (int n = 2; n < kGlowParticles; ++n)
            glow.a.particles[n].z = -5000;
        update_particles(glow, glow.a);
        uint64_t total = 0;
        for (int i = 0; i < 640 * 480; ++i)
            total += glow.a.intensity[i];
        EXPECT_EQ(total != 0, c.lit) << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(Glow, EveryFormsSplatsMatchThePlainOnes)
{
    const std::vector<const GlowKernels*> forms = usable_forms();
    ASSERT_FALSE(forms.empty());
    // Blobs against every edge of the screen and in its corners, at every
    // column of a group of sixteen, one by one into buffers that already
    // hold values near the wrap at 65536; into a buffer on a 64-byte
    // boundary and into one two bytes past it.
    struct Place {
        int x, y;
    };
    const Place places[] = {
        {0, 0}, {599, 0}, {0, 431}, {599, 431},   // the four corners (largest x and y that splat)
        {300, 0}, {300, 431}, {0, 200}, {599, 200},  // the middle of each edge
        {592, 431}, {7, 1}, {596, 430}, {3, 215},
    };
    const size_t pixels = 640 * 480;
    std::vector<uint16_t> storage(pixels + 64);
    uint16_t* const aligned = storage.data() + (-reinterpret_cast<uintptr_t>(storage.data()) & 63) / 2;
    for (const GlowKernels* form : forms)
        for (size_t skew : {size_t(0), size_t(1)}) {
            uint16_t* fast = aligned + skew;
            std::vector<uint16_t> plain(pixels);
            std::fill(fast, fast + pixels, uint16_t(0));
            for (int n = 0; n < 400; ++n) {
                const int x = (n * 97) % 600, y = (n * 61) % 432;
                form->splat(glow, x, y, fast);
                splat_blob_plain(glow, x, y, plain.data());
            }
            ASSERT_TRUE(std::equal(plain.begin(), plain.end(), fast)) << form->name << " skew " << skew;
            for (const Place& place : places)
                for (int shift = 0; shift < 16; ++shift) {
                    const int x = place.x < 300 ? place.x + shift : place.x - shift;
                    for (size_t i = 0; i < pixels; ++i)
                        fast[i] = plain[i] = uint16_t(65500 + i % 61);
                    form->splat(glow, x, place.y, fast);
                    splat_blob_plain(glow, x, place.y, plain.data());
                    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), fast))
                        << form->name << " skew " << skew << " at " << x << " " << place.y;
                }
        }
}

TEST_F(Glow, EveryFormsTileSplatsMatchThePlainOnes)
{
    // A strip of tiles with no blob, one, a few and as many as a dense cloud
    // piles up, from anywhere in the tiled blob (its zero border and both
    // ends included), into a strip that already holds values near the wrap
    // at 65536.
    ASSERT_GT(glow.tile_strips, 0);
    const int tiles = 640 / 16;
    const int table_rows = glow.blob_last_row - glow.blob_first_row + 1 + 2 * (kGlowTileRows - 1);
    const int last_entry = (table_rows - kGlowTileRows) * glow.tile_stride + glow.tile_stride - 16;
    uint32_t seed = 5;
    std::vector<int32_t> entries;
    std::vector<int> first, span;
    for (int c = 0; c < tiles; ++c) {
        const int count = (c % 4 == 0) ? 0 : (c % 4 == 1 ? 1 : (c % 4 == 2 ? 7 : 40));
        span.push_back(int(first.size()));
        first.push_back(int(entries.size()));
        for (int k = 0; k < count; ++k) {
            seed = seed * 1103515245u + 12345u;
            const int at = k == 0 ? 0 : (k == 1 ? last_entry : int((seed >> 8) % uint32_t(last_entry + 1)));
            entries.push_back(int32_t(at - 16 * c));  // entries count from the strip's first column
        }
        span.push_back(int(first.size()));
        first.push_back(int(entries.size()));
    }
    int tested = 0;
    for (const GlowKernels* form : usable_forms()) {
        if (!form->tiles)
            continue;
        std::vector<uint16_t> fast(640 * kGlowTileRows), plain(640 * kGlowTileRows);
        for (size_t i = 0; i < fast.size(); ++i)
            fast[i] = plain[i] = uint16_t(65400 + i % 97);
        form->tiles(fast.data(), 640, glow.tile_blob, size_t(glow.tile_stride), entries.data(), first.data(), span.data(),
                    tiles);
        splat_tiles_plain(plain.data(), 640, glow.tile_blob, size_t(glow.tile_stride), entries.data(), first.data(),
                          span.data(), tiles);
        EXPECT_EQ(fast, plain) << form->name;
        ++tested;
    }
    if (tested == 0)
        GTEST_SKIP() << "no form with a tile splat on this processor";
}

TEST_F(Glow, TheWideBlobsStepsStayInsideTheBlobsRectangle)
{
    // A splat at the right or bottom edge of the screen must not reach past
    // it: every step of every shift lies in the blob's rows and in the
    // groups of sixteen columns that its rectangle (moved by the shift)
    // covers.
    ASSERT_GT(glow.wide_steps, 0);
    ASSERT_EQ(glow.wide_steps % 4, 0);
    for (int shift = 0; shift < 16; ++shift) {
        const int groups = (shift + glow.blob_width + 15) / 16;
        std::vector<int> seen;
        for (int k = 0; k < glow.wide_steps; ++k) {
            const int offset = glow.wide_offset[shift * glow.wide_steps + k];
            const int row = offset / 640, column = offset % 640;
            EXPECT_GE(row, 0) << shift;
            EXPECT_LT(row, glow.blob_height) << shift;
            EXPECT_EQ(column % 16, 0) << shift;
            EXPECT_LT(column / 16, groups) << shift;
            seen.push_back(offset);
        }
        // No group twice: a step never waits for another of the same splat.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << shift;
    }
}

TEST_F(Glow, EveryFormsComposeMatchesThePlainOne)
{
    // Buffers with bright cores, faint tails, zeros and values past the ramp
    // (and past 65535, wrapped), over a picture with colours of its own.
    std::vector<uint16_t> a(640 * 480), b(640 * 480), picture(640 * 480);
    uint32_t seed = 3;
    for (size_t i = 0; i < a.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        const int kind = int(r % 5);
        a[i] = kind == 0 ? 0 : uint16_t(kind == 1 ? r % 20 : (kind == 2 ? r % 1300 : r % 65536));
        b[i] = (i / 8) % 3 == 0 ? 0 : uint16_t((r >> 3) % 3000);
        if ((i / 8) % 7 == 0)
            a[i] = b[i] = 0;
        if ((i / 16) % 11 == 0)  // faint only, in both or one system
            a[i] = uint16_t(r % 12), b[i] = (i / 16) % 2 ? 0 : uint16_t(r % 9);
        if ((i / 16) % 13 == 5)  // low: within the ramps' first segment, now and then just past it
            a[i] = uint16_t(r % 96), b[i] = uint16_t((r >> 9) % ((i / 16) % 3 == 0 ? 112 : 96));
        picture[i] = uint16_t(r * 7);
    }
    for (const GlowKernels* form : usable_forms())
        for (float e : {0.0f, 0.3f, 5.0f, 12.0f}) {
            glow.kernels = form;
            glow_weights(e, glow.weight_a, glow.weight_b);
            std::vector<uint16_t> picture_fast = picture, picture_plain = picture;
            std::memcpy(glow.a.intensity, a.data(), a.size() * 2);
            std::memcpy(glow.b.intensity, b.data(), b.size() * 2);
            compose_glow(glow, picture_fast.data());
            const std::vector<uint16_t> a_fast(glow.a.intensity, glow.a.intensity + a.size());
            const std::vector<uint16_t> b_fast(glow.b.intensity, glow.b.intensity + b.size());
            std::memcpy(glow.a.intensity, a.data(), a.size() * 2);
            std::memcpy(glow.b.intensity, b.data(), b.size() * 2);
            compose_glow_plain(glow, picture_plain.data());
            EXPECT_EQ(picture_fast, picture_plain) << form->name << " " << e;
            EXPECT_EQ(a_fast, std::vector<uint16_t>(glow.a.intensity, glow.a.intensity + a.size())) << form->name << " " << e;
            EXPECT_EQ(b_fast, std::vector<uint16_t>(glow.b.intensity, glow.b.intensity + b.size())) << form->name << " " << e;
        }
}

TEST_F(Glow, FourParticlesAtATimeMoveAsOneAtATime)
{
    // From the part's own frames (the spawn heap, full flow, the rush that
    // takes particles behind the viewer) and, last, particles strewn over and
    // past every edge of the screen and behind the viewer. No particle is due
    // to spawn in a compared move, so that both see the same random numbers.
    auto compare = [&](GlowSystem& system, const std::string& what) {
        for (int n = 0; n < kGlowParticles; ++n)
            system.particles[n].life = std::max(system.particles[n].life, 1);
        const std::vector<Particle> before(system.particles, system.particles + kGlowParticles);
        const Emitter emitter = system.emitter;
        move_particles(glow, system);
        const std::vector<Particle> fast(system.particles, system.particles + kGlowParticles);
        const std::vector<int16_t> fast_x(system.splat_x, system.splat_x + system.splat_count);
        const std::vector<int16_t> fast_y(system.splat_y, system.splat_y + system.splat_count);
        std::copy(before.begin(), before.end(), system.particles);
        system.emitter = emitter;
        move_particles_plain(glow, system);
        EXPECT_EQ(std::memcmp(fast.data(), system.particles, sizeof(Particle) * kGlowParticles), 0) << what;
        EXPECT_EQ(fast_x, std::vector<int16_t>(system.splat_x, system.splat_x + system.splat_count)) << what;
        EXPECT_EQ(fast_y, std::vector<int16_t>(system.splat_y, system.splat_y + system.splat_count)) << what;
    };
    for (int f = 0; f < 200; ++f) {
        const bool rush = f >= 150;
        if (f == 1 || f % 30 == 10 || f == 199) {
            compare(glow.a, "A frame " + std::to_string(f));
            compare(glow.b, "B frame " + std::to_string(f));
        }
        glow_move(glow, float(f) / 60.0f, rush);
        glow.previous_time = float(f) / 60.0f;
    }
    // Then with the scene turned (as the hidden keys turn it), so that every
    // term of the projection counts.
    for (bool turned : {false, true}) {
        uint32_t seed = 11;
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return int(seed >> 12) % range;
        };
        matrix_identity(glow.scene);
        matrix_translate(glow.scene, 0.0f, 0.0f, 500.0f);
        if (turned) {
            matrix_rotate_y(glow.scene, 0.3f);
            matrix_turn_z(glow.scene, 0.25f);
        }
        for (int n = 0; n < kGlowParticles; ++n) {
            Particle& p = glow.a.particles[n];
            // Screen x = 320 + 554.2562 x / (z + 500): around the edges at z = 0
            // is x in -289 .. 270, y in -240 .. 200, some of it behind the viewer.
            p = {float(next(700) - 350), float(next(560) - 280), float(next(1200) - 700), float(next(21) - 10),
                 float(next(21) - 10), float(next(41) - 20) * 0.25f, {0, 0, 0}, 0, 5};
        }
        compare(glow.a, turned ? "edges, turned" : "edges");
        EXPECT_GT(glow.a.splat_count, 100) << turned;
        EXPECT_LT(glow.a.splat_count, kGlowParticles - 100) << turned;
    }
}

// Runs the splat-and-colour sweep on picture_fast and its plain twin on
// picture_plain (as many pixels as the screen has), both from the buffers
// as they are, over the blobs recorded in glow; both must leave the same
// buffers and pictures. The plain twin's buffers are what glow keeps.
void expect_sweeps_agree(GlowScene& glow, std::vector<uint16_t>& picture_fast, std::vector<uint16_t>& picture_plain,
                         const std::string& what)
{
    const size_t pixels = picture_fast.size();
    const std::vector<uint16_t> a(glow.a.intensity, glow.a.intensity + pixels);
    const std::vector<uint16_t> b(glow.b.intensity, glow.b.intensity + pixels);
    splat_and_compose(glow, picture_fast.data());
    const std::vector<uint16_t> a_fast(glow.a.intensity, glow.a.intensity + pixels);
    const std::vector<uint16_t> b_fast(glow.b.intensity, glow.b.intensity + pixels);
    std::copy(a.begin(), a.end(), glow.a.intensity);
    std::copy(b.begin(), b.end(), glow.b.intensity);
    splat_and_compose_plain(glow, picture_plain.data());
    EXPECT_EQ(picture_fast, picture_plain) << what;
    EXPECT_EQ(a_fast, std::vector<uint16_t>(glow.a.intensity, glow.a.intensity + pixels)) << what;
    EXPECT_EQ(b_fast, std::vector<uint16_t>(glow.b.intensity, glow.b.intensity + pixels)) << what;
}

// The same on a 640 x 480 screen from a picture of varied pixels.
void expect_sweep_matches_plain(GlowScene& glow, const char* what)
{
    const size_t pixels = 640 * 480;
    std::vector<uint16_t> picture_fast(pixels), picture_plain(pixels);
    for (size_t i = 0; i < pixels; ++i)
        picture_fast[i] = picture_plain[i] = uint16_t(i * 2654435761u >> 7);
    expect_sweeps_agree(glow, picture_fast, picture_plain, what);
}

TEST_F(Glow, TheSweepMatchesSplattingEverythingThenColouring)
{
    // The part's own frames: the first (all 3000 particles spawn in a heap),
    // frames in full flow, and the rush that takes particles behind the
    // viewer, each compared in every form (the forms with a tile splat sweep
    // tile by tile at this size).
    ASSERT_GT(glow.tile_strips, 0);
    const std::vector<const GlowKernels*> forms = usable_forms();
    for (int f = 0; f < 150; ++f) {
        const bool rush = f >= 130;
        glow_move(glow, float(f) / 60.0f, rush);
        glow.previous_time = float(f) / 60.0f;
        if (f == 0 || f == 1 || f % 40 == 20 || f == 149) {
            ASSERT_GT(glow.a.splat_count + glow.b.splat_count, 0) << f;
            for (const GlowKernels* form : forms) {
                glow.kernels = form;
                expect_sweep_matches_plain(glow, ("frame " + std::to_string(f) + " " + form->name).c_str());
            }
        } else {
            splat_and_compose_plain(glow, std::vector<uint16_t>(640 * 480).data());
        }
    }
    // Blobs whose first lit rows fall on the first and last rows of the
    // sweep's bands and at the bottom and right edges, piled up past the
    // ramp's end and the wrap (in the middle and in the four corners), and
    // none at all.
    const int ys[] = {0, 431, 430, 11, 12, 10, 27, 28, 26, 43, 44, 59, 60, 400, 415, 416};
    for (GlowSystem* system : {&glow.a, &glow.b}) {
        system->splat_count = 0;
        for (int y : ys)
            for (int x : {0, 1, 7, 8, 300, 305, 592, 599}) {
                const bool corner = (x == 0 || x == 599) && (y == 0 || y == 431);
                for (int pile = 0; pile < (x == 300 ? 45 : (corner ? 30 : 1)); ++pile) {
                    system->splat_x[system->splat_count] = int16_t(x);
                    system->splat_y[system->splat_count] = int16_t(system == &glow.a ? y : 431 - y);
                    ++system->splat_count;
                }
            }
    }
    for (const GlowKernels* form : forms) {
        glow.kernels = form;
        expect_sweep_matches_plain(glow, (std::string("edges ") + form->name).c_str());
    }
    glow.a.splat_count = glow.b.splat_count = 0;
    for (const GlowKernels* form : forms) {
        glow.kernels = form;
        expect_sweep_matches_plain(glow, (std::string("no blobs ") + form->name).c_str());
    }
}

TEST(GlowOddScreen, TheSweepMatchesThePlainOneOnScreensOfOtherSizes)
{
    // 636 x 481: rows that are no whole number of groups of eight or
    // sixteen (the splats fall back to the blob at every byte) and a last
    // band of one row whose end is no whole group (the colouring's tail).
    // 320 x 240: whole tiles, but a smaller blob that reaches other numbers
    // of strips than the full screen's (the tiled sweep's general lists).
    struct Screen {
        int width, height;
        bool tiled;
    };
    for (const Screen screen : {Screen{636, 481, false}, Screen{320, 240, true}})
        for (const GlowKernels* form : usable_forms()) {
            const std::string what = std::to_string(screen.width) + " " + form->name;
            GlowScene glow;
            ASSERT_TRUE(glow_setup(glow, screen.width, screen.height));
            glow.kernels = form;
            if (screen.tiled) {
                EXPECT_GT(glow.tile_strips, 0);
                EXPECT_FALSE(glow.tile_sure == 5 && glow.tile_reach == 6);
            } else {
                EXPECT_EQ(glow.wide_steps, 0);
                EXPECT_EQ(glow.tile_strips, 0);
            }
            glow_weights(5.0f, glow.weight_a, glow.weight_b);
            const int max_x = screen.width - glow.blob_width - 1, max_y = screen.height - glow.blob_height - 1;
            for (GlowSystem* system : {&glow.a, &glow.b}) {
                system->splat_count = 0;
                for (int n = 0; n < 300; ++n) {
                    system->splat_x[n] =
                        int16_t(n % 5 == 0 ? max_x : (n * 37 + (system == &glow.b ? 11 : 0)) % max_x);
                    system->splat_y[n] = int16_t(n % 7 == 0 ? max_y : (n * 53) % max_y);
                    ++system->splat_count;
                }
            }
            const size_t pixels = size_t(screen.width) * size_t(screen.height);
            std::vector<uint16_t> picture_fast(pixels, 0x5555), picture_plain(pixels, 0x5555);
            // Two frames: the second finds the first's halved buffers.
            for (int frame = 0; frame < 2; ++frame)
                expect_sweeps_agree(glow, picture_fast, picture_plain, what + " frame " + std::to_string(frame));
            EXPECT_NE(picture_plain, std::vector<uint16_t>(pixels, 0x5555)) << what;
            glow_release(glow);
        }
}

TEST_F(Glow, ComposeMixesTheRampsAndLeavesUnlitPixelsAlone)
{
    std::vector<uint16_t> picture(640 * 480, 0x1234);
    glow.weight_a = 255;
    glow.weight_b = 0;
    glow.a.intensity[0] = 5000;  // past the ramp: its last entry
    glow.a.intensity[1] = 250;
    compose_glow_plain(glow, picture.data());
    auto weighted = [](uint32_t c) {
        // Only ramp A at weight 255: each channel x 255 / 256.
        return uint16_t((((c >> 11) * 255) << 3 & 0xF800) | ((((c >> 5) & 63) * 255) >> 3 & 0x7E0) |
                        (((c & 31) * 255) >> 8));
    };
    EXPECT_EQ(picture[0], weighted(glow.a.ramp[1299]));
    EXPECT_EQ(picture[1], weighted(glow.a.ramp[250]));
    EXPECT_EQ(picture[2], 0x1234);
    EXPECT_EQ(glow.a.intensity[0], 2500);  // halved
}

TEST_F(Glow, TheRushPullsTheSceneTowardsTheViewer)
{
    glow.start_time = 0.0f;
    glow.previous_time = 10.0f;
    const float before = glow.scene.m[14];
    glow_step(glow, 10.5f, true);
    EXPECT_FLOAT_EQ(glow.scene.m[14], before - 0.5f * 2850.0f);
    glow.previous_time = 10.5f;
    glow_step(glow, 11.0f, false);
    EXPECT_FLOAT_EQ(glow.scene.m[14], before - 0.5f * 2850.0f);
}

}  // namespace
