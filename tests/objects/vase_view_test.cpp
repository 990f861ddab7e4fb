// The vase as a viewer sees it: the show's own mesh, animation, camera and
// texture, drawn through the program's renderer and fillers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "data/tga.h"
#include "base/program_state.h"
#include "object_fixtures.h"
#include "objects/bump3d_maps.h"
#include "objects/object_render.h"
#include "objects/object_sequence.h"
#include "objects/objects.h"

namespace {

constexpr int kW = 640, kH = 480;

double luminance(uint16_t p)
{
    const double r = ((p >> 11) & 31) / 31.0, g = ((p >> 5) & 63) / 63.0, b = (p & 31) / 31.0;
    return 0.3 * r + 0.59 * g + 0.11 * b;
}

struct VaseView : ::testing::Test {
    std::vector<uint8_t> maps = std::vector<uint8_t>(kBumpMapsBytes, 0);
    std::vector<uint8_t> tkm = make_jarron_tkm(), seq = make_jarron_seq(), cam = make_bump_cam();
    ObjectCamera camera;

    void SetUp() override
    {
        screen_params.projection_scale_x = 554.2562f;
        screen_params.projection_scale_y = 554.2562f;
        bool no_memory;
        ASSERT_TRUE(open_object_camera(camera, cam.data(), cam.size(), no_memory));
    }
    void TearDown() override { free_object_camera(camera); }

    // The maps as the part prepares them, from the show's texture or from a
    // flat grey one without relief.
    void prepare_maps(bool flat)
    {
        uint16_t* texture = reinterpret_cast<uint16_t*>(maps.data() + kBumpTextureOffset);
        const std::vector<uint8_t> tga = make_bump_tga();
        ASSERT_EQ(decode_tga_picture(tga.data(), tga.size(), texture, 256, 256), 0);
        if (flat) {
            double sum = 0;
            for (int i = 0; i < 65536; ++i)
                sum += ((texture[i] >> 5) & 63);
            const int g = int(sum / 65536);
            for (int i = 0; i < 65536; ++i)
                texture[i] = uint16_t(((g / 2) << 11) | (g << 5) | (g / 2));
        }
        filter_texture(texture, 0xF7DF);
        uint8_t table[256];
        make_intensity_table(table);
        uint32_t tints[kTintCount][256];
        make_tint_palettes(table, tints);
        make_environment_map(table, maps.data() + kBumpEnvironmentOffset);
        uint32_t* palette = reinterpret_cast<uint32_t*>(maps.data() + kBumpPaletteOffset);
        std::memcpy(palette, tints[0], 1024);
        convert_pal(palette);
        filter_palette(palette, 0xF7DF);
        make_bump_map(texture, 16, reinterpret_cast<int8_t*>(maps.data() + kBumpMapOffset));
    }

    // The vase at a time of the part, over black.
    std::vector<uint16_t> render(float seconds)
    {
        LoadedScene l(ObjectVariant::Bump, tkm);
        EXPECT_EQ(l.result.status, OBJECT_OK);
        l.scene->sort_flag = 6;
        Sequence sequence;
        EXPECT_TRUE(open_sequence(sequence, seq.data(), seq.size(), SequenceLayout::Full, *l.scene));
        start_sequence_clock(sequence, 0.0f);
        advance_sequence(sequence, *l.scene, camera, seconds);
        std::vector<uint16_t> picture(size_t(kW * kH), 0);
        draw_bump_scene(*l.scene);
        draw_bump_triangles(*l.scene, maps.data(), picture.data());
        return picture;
    }
};

struct Measure {
    int pixels = 0;
    double cx = 0, cy = 0;        // centre of the outline
    double lit_x = 0, lit_y = 0;  // centre of the light on it, relative to cx, cy
    int min_x = kW, max_x = -1, min_y = kH, max_y = -1;
    double contrast = 0;  // mean neighbour difference inside the outline
};

Measure measure(const std::vector<uint16_t>& p)
{
    Measure m;
    double weight = 0, wx = 0, wy = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint16_t v = p[size_t(y * kW + x)];
            if (!v)
                continue;
            ++m.pixels;
            m.cx += x;
            m.cy += y;
            m.min_x = std::min(m.min_x, x);
            m.max_x = std::max(m.max_x, x);
            m.min_y = std::min(m.min_y, y);
            m.max_y = std::max(m.max_y, y);
            const double l = luminance(v);
            weight += l * l;
            wx += l * l * x;
            wy += l * l * y;
        }
    if (!m.pixels)
        return m;
    m.cx /= m.pixels;
    m.cy /= m.pixels;
    m.lit_x = wx / weight - m.cx;
    m.lit_y = wy / weight - m.cy;
    // Neighbour differences where a pixel and its 2-pixel surroundings are all on the vase.
    int count = 0;
    for (int y = 2; y < kH - 2; ++y)
        for (int x = 2; x < kW - 2; ++x) {
            bool inside = true;
            for (int dy = -2; dy <= 2 && inside; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    inside &= p[size_t((y + dy) * kW + x + dx)] != 0;
            if (!inside)
                continue;
            const double c = luminance(p[size_t(y * kW + x)]);
            m.contrast += std::fabs(c - luminance(p[size_t(y * kW + x + 1)])) +
                          std::fabs(c - luminance(p[size_t((y + 1) * kW + x)]));
            ++count;
        }
    m.contrast /= std::max(1, count);
    return m;
}

TEST_F(VaseView, TheVaseIsOnScreenCentredLitFromAMovingLightAndInRelief)
{
    prepare_maps(false);
    double lit_min = 1e9, lit_max = -1e9;
    double relief = 0;
    std::vector<Measure> frames;
    for (float t = 1.0f; t < 48.0f; t += 2.0f) {
        SCOPED_TRACE(t);
        const Measure m = measure(render(t));
        // On screen, whole, and a good size.
        EXPECT_GT(m.pixels, kW * kH / 30);
        EXPECT_GT(m.min_x, 0);
        EXPECT_LT(m.max_x, kW - 1);
        EXPECT_GT(m.min_y, 0);
        EXPECT_LT(m.max_y, kH - 1);
        // Centred across. Over the logo (its first 32 s) it stands under the
        // title and its subtitle, which end above row 220; then it is centred.
        EXPECT_NEAR(m.cx, kW / 2.0, 40.0);
        if (t < 31.0f) {
            EXPECT_GT(m.min_y, 200);
            EXPECT_NEAR(m.cy, 330.0, 30.0);
        } else if (t > 36.0f) {
            EXPECT_NEAR(m.cy, kH / 2.0, 40.0);
        }
        lit_min = std::min(lit_min, m.lit_x);
        lit_max = std::max(lit_max, m.lit_x);
        relief += m.contrast;
        frames.push_back(m);
    }
    // The light goes round: its side of the vase changes.
    EXPECT_LT(lit_min, -4.0);
    EXPECT_GT(lit_max, 4.0);

    prepare_maps(true);
    double flat = 0;
    for (float t = 1.0f; t < 48.0f; t += 2.0f)
        flat += measure(render(t)).contrast;
    // The relief reads: far more local contrast than the same vase shaded flat.
    EXPECT_GT(relief, 2.5 * flat) << relief << " " << flat;
}

}  // namespace
