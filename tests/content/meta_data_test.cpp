// The metaballs' generated data: paths long enough, smooth, inside the grid,
// with balls that meet and part; the case table; the chrome map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "art/metal.h"
#include "data/tga.h"
#include "effects/meta_data.h"
#include "effects/metaballs.h"

namespace {

double distance(const Vector3& a, const Vector3& b)
{
    return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) + double(a.z - b.z) * (a.z - b.z));
}

TEST(MetaPaths, LastThePartAndKeepTheSurfaceOffTheWallsFacingTheViewer)
{
    std::vector<Vector3> paths[3];
    for (int b = 0; b < 3; ++b) {
        paths[b] = make_meta_path(b);
        ASSERT_GE(paths[b].size(), size_t(kPathSamplesUsed));
        const std::vector<uint8_t> file = meta_path_write(paths[b]);
        uint32_t count = 0;
        ASSERT_EQ(check_meta_path(file.data(), file.size(), count), META_DATA_OK);
        for (size_t n = 1; n < paths[b].size(); ++n)
            ASSERT_LT(distance(paths[b][n], paths[b][n - 1]), 4.0) << "ball " << b << " jumps at " << n;
    }
    // The case table has room for four triangles a case, and 32 cases would
    // need five to close their surface: the show's fields never reach one.
    std::vector<bool> five_case(256, false);
    for (int m : iso_five_triangle_cases())
        five_case[size_t(m)] = true;
    std::vector<float> grid(kGridPoints);
    int merged = 0, lone = 0;
    long cut_cubes = 0;
    for (size_t n = 0; n < size_t(kPathSamplesUsed); ++n) {
        const Vector3 c[3] = {paths[0][n], paths[1][n], paths[2][n]};
        meta_field(grid.data(), c);
        // The marched cubes span i 0..20, j 0..14, k 0..8; the far wall (k = 8)
        // may cut the surface, hidden behind its near side; no other may.
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 14; ++j)
                for (int k = 0; k <= 8; ++k)
                    if (i == 0 || i == 20 || j == 0 || j == 14 || k == 0) {
                        ASSERT_LE(grid[size_t(grid_index(i, j, k))], kIsoLevel) << "sample " << n;
                    }
        for (int i = 0; i < 20; ++i)  // the marched cubes' lowest corners
            for (int j = 0; j < 14; ++j)
                for (int k = 0; k < 8; ++k) {
                    int mask = 0;
                    for (int corner = 0; corner < 8; ++corner)
                        if (grid[size_t(grid_index(i + (corner >> 2), j + ((corner >> 1) & 1), k + (corner & 1)))] >
                            kIsoLevel)
                            mask |= 1 << corner;
                    cut_cubes += mask != 0 && mask != 255;
                    ASSERT_FALSE(five_case[size_t(mask)]) << "sample " << n << " cube " << i << " " << j << " " << k;
                }
        const double d01 = distance(c[0], c[1]), d12 = distance(c[1], c[2]), d02 = distance(c[0], c[2]);
        merged += std::fmin(d01, std::fmin(d12, d02)) < 180.0;
        lone += (d01 > 290 && d02 > 290) || (d01 > 290 && d12 > 290) || (d02 > 290 && d12 > 290);
    }
    EXPECT_GT(merged, 300);  // two balls deep in one another
    EXPECT_GT(lone, 100);    // and a ball on its own
    EXPECT_GT(cut_cubes, 500000);  // about 540 cubes a sample cut by the surface
}

TEST(MetaTable, FewCasesNeedMoreThanFourTriangles)
{
    const std::vector<int> five = iso_five_triangle_cases();
    EXPECT_FALSE(five.empty());
    EXPECT_LE(five.size(), 32u);
    EXPECT_EQ(make_iso_dat().size(), kIsoTableBytes);
}

TEST(Metal7, IsAColourMappedChromeMapWithSkyAboveTheHorizon)
{
    const std::vector<uint8_t> file = make_metal7_tga();
    std::vector<uint8_t> texels(65536);
    std::vector<uint32_t> palette(256);
    ASSERT_EQ(decode_tga_map(file.data(), file.size(), texels.data(), palette.data()), 0);
    // Down the middle column the map holds a sharp horizon, bright sky over
    // dark land, as a mirror ball shows it.
    auto brightness = [&](int v) {
        const uint32_t e = palette[texels[size_t(v * 256 + 128)]];
        return int((e >> 24) & 255) + int((e >> 16) & 255) + int((e >> 8) & 255);  // R, G, B
    };
    int step = 0;
    for (int v = 20; v < 236; ++v)
        step = std::max(step, brightness(v + 1) - brightness(v));
    EXPECT_GT(step, 250);
    int colours = 0;
    std::vector<bool> used(256, false);
    for (uint8_t t : texels)
        if (!used[t]) {
            used[t] = true;
            ++colours;
        }
    EXPECT_GT(colours, 100);
}

}  // namespace
