#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/program_state.h"
#include "objects/object_scene.h"
#include "objects/triangle_fill.h"
#include "objects/triangle_raster.h"

namespace {

constexpr int kW = 640, kH = 480;

struct Lcg {
    uint32_t s = 12345;
    uint32_t next()
    {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }
};

std::vector<uint8_t> random_bump_maps(Lcg& r)
{
    std::vector<uint8_t> maps(kBumpMapsBytes);
    for (uint8_t& b : maps)
        b = uint8_t(r.next());
    // Texture and palette pre-masked as the part does.
    uint16_t* texture = reinterpret_cast<uint16_t*>(maps.data() + kBumpTextureOffset);
    for (int i = 0; i < 65536; ++i)
        texture[i] &= 0xF7DF;
    uint32_t* palette = reinterpret_cast<uint32_t*>(maps.data() + kBumpPaletteOffset);
    for (int i = 0; i < 256; ++i)
        palette[i] &= 0xF7DFF7DFu;
    return maps;
}

std::vector<uint8_t> random_shaded_texture(Lcg& r)
{
    std::vector<uint8_t> t(kShadedTextureBytes);
    for (uint8_t& b : t)
        b = uint8_t(r.next());
    return t;
}

TEST(TriangleFill, FastFillersMatchTheirPlainTwins)
{
    Lcg r;
    const std::vector<uint8_t> maps = random_bump_maps(r);
    const std::vector<uint8_t> shaded = random_shaded_texture(r);
    std::vector<uint16_t> fast(kW * kH), plain(kW * kH), baseline(kW * kH);
    for (int n = 0; n < 600; ++n) {
        // Small and large, inside and across every edge of the picture.
        const int spread = n % 3 == 0 ? 40 : n % 3 == 1 ? 300 : 900;
        const int cx = r.range(-100, kW + 100), cy = r.range(-100, kH + 100);
        BumpVertex b[3];
        ShadedVertex s[3];
        for (int k = 0; k < 3; ++k) {
            b[k] = {cx + r.range(-spread, spread), cy + r.range(-spread, spread), r.range(-300, 600),
                    r.range(-300, 600), r.range(-50, 300), r.range(-50, 300)};
            s[k] = {b[k].x, b[k].y, b[k].u, b[k].v, r.range(0, 255)};
        }
        fill_bump_triangle(b, maps.data(), fast.data());
        fill_bump_triangle_plain(b, maps.data(), plain.data());
        fill_bump_triangle(b, maps.data(), baseline.data());
        fill_shaded_triangle(s, shaded.data(), fast.data());
        fill_shaded_triangle_plain(s, shaded.data(), plain.data());
        fill_shaded_triangle_baseline(s, shaded.data(), baseline.data());
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * 2), 0) << n;
        ASSERT_EQ(std::memcmp(baseline.data(), plain.data(), fast.size() * 2), 0) << n;
    }
    // The pictures really were drawn into.
    size_t touched = 0;
    for (uint16_t p : fast)
        touched += p != 0;
    EXPECT_GT(touched, size_t(kW * kH / 2));
}

TEST(TriangleFill, FastFillersMatchOnSharedRowsAndHalfwayDivisions)
{
    // Small shapes with two or three vertices on one row (the order of equal
    // rows decides which vertex is the top), long edges whose point on the
    // middle row falls on a half, gradients over 512-pixel-wide rows, all in
    // every vertex order, inside and across the picture's left edge.
    Lcg r;
    const std::vector<uint8_t> maps = random_bump_maps(r);
    const std::vector<uint8_t> shaded = random_shaded_texture(r);
    struct Shape {
        int x[3], y[3];
    };
    const Shape shapes[] = {
        {{10, 13, 11}, {10, 10, 12}}, {{5, 5, 9}, {5, 5, 9}},      {{20, 24, 22}, {20, 20, 20}},
        {{0, 3, 1}, {0, 1, 2}},       {{100, 103, 99}, {100, 101, 102}}, {{-3, 2, 0}, {40, 41, 42}},
        {{30, 540, 30}, {7, 8, 9}},   {{60, 61, 60}, {3, 4, 3}},   {{-600, 900, 150}, {-50, 30, 700}},
    };
    const int values[][3] = {{0, 1, 3}, {255, -7, 128}, {1, 2, 0}, {-300, 600, 17}};
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<uint16_t> fast(kW * kH, 0), plain(kW * kH, 0), baseline(kW * kH, 0);
    int cases = 0;
    for (const Shape& shape : shapes)
        for (const auto& value : values)
            for (const auto& perm : perms) {
                BumpVertex b[3];
                ShadedVertex s[3];
                for (int k = 0; k < 3; ++k) {
                    const int j = perm[k];
                    b[k] = {shape.x[j], shape.y[j], value[j], value[(j + 1) % 3], value[(j + 2) % 3], value[j] / 2};
                    s[k] = {shape.x[j], shape.y[j], value[j], value[(j + 2) % 3], (value[(j + 1) % 3] & 0xFF)};
                }
                fill_bump_triangle(b, maps.data(), fast.data());
                fill_bump_triangle_plain(b, maps.data(), plain.data());
                fill_bump_triangle(b, maps.data(), baseline.data());
                fill_shaded_triangle(s, shaded.data(), fast.data());
                fill_shaded_triangle_plain(s, shaded.data(), plain.data());
                fill_shaded_triangle_baseline(s, shaded.data(), baseline.data());
                ASSERT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * 2), 0) << cases;
                ASSERT_EQ(std::memcmp(baseline.data(), plain.data(), fast.size() * 2), 0) << cases;
                ++cases;
            }
    size_t touched = 0;
    for (uint16_t p : fast)
        touched += p != 0;
    EXPECT_GT(touched, size_t(1000));
}

TEST(TriangleFill, ShadedFillerMatchesItsTwinAtTheLimitsOfItsFixedPointRange)
{
    // Positions up to 8192 and values up to 16384 from zero take the 32-bit
    // path, one more takes the general one; corners at, inside and just past
    // those limits, and beside the picture, so that both paths clip large
    // triangles on every side, step over rows above the picture, and draw
    // intensities outside 0-255.
    Lcg r;
    const std::vector<uint8_t> shaded = random_shaded_texture(r);
    const int positions[] = {-8193, -8192, -8191, -8190, -40, 0, 1, 320, 479, 639, 700, 8190, 8191, 8192, 8193};
    const int values[] = {-16385, -16384, -16383, -16382, -300, 0, 17, 255, 256, 16382, 16383, 16384, 16385};
    std::vector<uint16_t> fast(kW * kH, 0), plain(kW * kH, 0), baseline(kW * kH, 0);
    for (int n = 0; n < 400; ++n) {
        ShadedVertex s[3];
        for (int k = 0; k < 3; ++k) {
            // Each corner either at one of the limits or near the picture.
            const bool far = r.range(0, 2) == 0;
            const int x = far ? positions[r.range(0, 14)] : r.range(-60, kW + 60);
            const int y = far ? positions[r.range(0, 14)] : r.range(-60, kH + 60);
            const int value = r.range(0, 3) == 0 ? values[r.range(0, 12)] : r.range(-300, 600);
            s[k] = {x, y, value, r.range(0, 1) ? values[r.range(0, 12)] : r.range(0, 255), r.range(0, 300)};
        }
        fill_shaded_triangle(s, shaded.data(), fast.data());
        fill_shaded_triangle_plain(s, shaded.data(), plain.data());
        fill_shaded_triangle_baseline(s, shaded.data(), baseline.data());
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * 2), 0) << n;
        ASSERT_EQ(std::memcmp(baseline.data(), plain.data(), fast.size() * 2), 0) << n;
    }
    size_t touched = 0;
    for (uint16_t p : fast)
        touched += p != 0;
    EXPECT_GT(touched, size_t(kW * kH / 2));
}

TEST(TriangleFill, ShadedListMatchesItsTwinTriangleByTriangle)
{
    // Two objects of small triangles, as the figure's are, most inside the
    // picture, some across its edges, a few beyond the 32-bit path's range;
    // materials 0 and past the table are not drawn.
    Lcg r;
    constexpr int kFaces = 500, kMaterials = 3;
    std::vector<uint8_t> textures[kMaterials];
    Material materials[kMaterials] = {};
    Material* table[kMaterials];
    for (int m = 0; m < kMaterials; ++m) {
        textures[m] = random_shaded_texture(r);
        materials[m].texture = textures[m].data();
        table[m] = &materials[m];
    }
    struct Mesh {
        std::vector<ScreenPoint> screen = std::vector<ScreenPoint>(3 * kFaces);
        std::vector<int32_t> mapping = std::vector<int32_t>(6 * kFaces);
        std::vector<uint8_t> intensity = std::vector<uint8_t>(3 * kFaces);
        std::vector<int16_t> faces = std::vector<int16_t>(3 * kFaces);
        Object3D object = {};
    } meshes[2];
    for (Mesh& mesh : meshes) {
        for (int f = 0; f < kFaces; ++f) {
            const bool far = r.range(0, 60) == 0;
            const int cx = r.range(-20, kW + 20), cy = r.range(-20, kH + 20), spread = far ? 20000 : 12;
            for (int k = 0; k < 3; ++k) {
                const int i = 3 * (kFaces - 1 - f) + (k + f) % 3;  // vertices in no particular order
                mesh.faces[size_t(3 * f + k)] = int16_t(i);
                mesh.screen[size_t(i)] = {cx + r.range(-spread, spread), cy + r.range(-spread, spread)};
                mesh.mapping[size_t(2 * i)] = r.range(-400, 700);
                mesh.mapping[size_t(2 * i + 1)] = r.range(0, 30) == 0 ? r.range(-40000, 40000) : r.range(-400, 700);
                mesh.intensity[size_t(i)] = uint8_t(r.range(15, 255));
            }
        }
        mesh.object.screen = mesh.screen.data();
        mesh.object.mapping = mesh.mapping.data();
        mesh.object.intensity = mesh.intensity.data();
        mesh.object.faces = mesh.faces.data();
    }
    std::vector<TriItem> items(2 * kFaces);
    for (size_t n = 0; n < items.size(); ++n) {
        Mesh& mesh = meshes[n % 2];
        items[n] = {&mesh.object, mesh.faces.data() + 3 * (n / 2), 0, 0, uint8_t(r.range(0, kMaterials + 1)),
                    n + 1 < items.size() ? &items[n + 1] : nullptr};
    }
    std::vector<uint16_t> fast(kW * kH, 0), plain(kW * kH, 0), baseline(kW * kH, 0);
    fill_shaded_list(items.data(), table, kMaterials, fast.data());
    fill_shaded_list_plain(items.data(), table, kMaterials, plain.data());
    fill_shaded_list_baseline(items.data(), table, kMaterials, baseline.data());
    EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * 2), 0);
    EXPECT_EQ(std::memcmp(baseline.data(), plain.data(), fast.size() * 2), 0);
    size_t touched = 0;
    for (uint16_t p : fast)
        touched += p != 0;
    EXPECT_GT(touched, size_t(20000));
    // Only materials 1 to 3 are drawn: with none of them, nothing is.
    std::vector<uint16_t> none(kW * kH, 0);
    fill_shaded_list(items.data(), table, 0, none.data());
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), std::ptrdiff_t(none.size()));
}

// A shaded texture whose every texel is colour 1 and whose palette entry 1 is
// white: pixels drawn become 0xFFFF.
std::vector<uint8_t> white_texture()
{
    std::vector<uint8_t> t(kShadedTextureBytes, 1);
    uint32_t* palette = reinterpret_cast<uint32_t*>(t.data() + kShadedTexturePaletteOffset);
    for (int i = 0; i < 256; ++i)
        palette[i] = i == 1 ? 0xFFFF : 0;
    return t;
}

struct Picture {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kW * kH, 0);
    int rows_drawn(int& first, int& last) const
    {
        int count = 0;
        first = -1;
        last = -1;
        for (int y = 0; y < kH; ++y) {
            bool any = false;
            for (int x = 0; x < kW; ++x)
                any |= pixels[size_t(y * kW + x)] != 0;
            if (any) {
                if (first < 0)
                    first = y;
                last = y;
                ++count;
            }
        }
        return count;
    }
};

void fill(Picture& p, std::initializer_list<std::array<int, 2>> corners)
{
    static const std::vector<uint8_t> texture = white_texture();
    ShadedVertex v[3];
    int k = 0;
    for (const auto& c : corners)
        v[k++] = {c[0], c[1], 0, 0, 0};
    fill_shaded_triangle(v, texture.data(), p.pixels.data());
}

TEST(TriangleFill, RowsRunFromTheTopVertexToAboveTheBottomOne)
{
    Picture p;
    fill(p, {{{10, 10}}, {{50, 10}}, {{30, 30}}});
    int first, last;
    EXPECT_EQ(p.rows_drawn(first, last), 20);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 29);  // the bottom vertex's row is not drawn

    Picture flat;
    fill(flat, {{{10, 5}}, {{50, 5}}, {{30, 5}}});
    EXPECT_EQ(flat.rows_drawn(first, last), 1);
    EXPECT_EQ(first, 5);
}

TEST(TriangleFill, ALongEdgeThroughTheMiddleVertexDrawsNothing)
{
    Picture p;
    // The long edge from (10, 0) to (31, 21) is at x 10 + round(21 x 10 / 21) = 20 on row 10.
    fill(p, {{{10, 0}}, {{20, 10}}, {{31, 21}}});
    int first, last;
    EXPECT_EQ(p.rows_drawn(first, last), 0);
    Picture q;
    fill(q, {{{10, 0}}, {{22, 10}}, {{31, 21}}});
    EXPECT_GT(q.rows_drawn(first, last), 0);
}

TEST(TriangleFill, NeighboursSharingAnEdgeLeaveNoGap)
{
    const std::vector<std::array<int, 2>> quads[] = {
        {{{100, 100}}, {{300, 120}}, {{280, 300}}, {{90, 280}}},
        {{{-50, 200}}, {{400, -30}}, {{700, 250}}, {{320, 520}}},  // across every edge
        {{{300, 200}}, {{303, 201}}, {{302, 260}}, {{299, 259}}},  // thin
    };
    for (const auto& q : quads) {
        Picture p;
        fill(p, {q[0], q[1], q[2]});
        fill(p, {q[0], q[2], q[3]});
        // Every pixel centre at least one pixel inside the quad is covered.
        int holes = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                bool inside = true;
                for (int k = 0; k < 4; ++k) {
                    const auto& a = q[size_t(k)];
                    const auto& b = q[size_t((k + 1) % 4)];
                    const double ex = b[0] - a[0], ey = b[1] - a[1];
                    const double cross = ex * (y + 0.5 - a[1]) - ey * (x + 0.5 - a[0]);
                    if (cross / std::sqrt(ex * ex + ey * ey) < 1.0)
                        inside = false;
                }
                if (inside && p.pixels[size_t(y * kW + x)] == 0)
                    ++holes;
            }
        EXPECT_EQ(holes, 0) << q[0][0];
    }
}

TEST(TriangleFill, GradientsComeFromTheWidestRowWithTwoExtraPixels)
{
    // A flat-top triangle 98 pixels wide whose u runs 0..100 across its top:
    // 100 x 256 / (98 + 2) is exactly one texel per pixel.
    std::vector<uint8_t> texture(kShadedTextureBytes, 0);
    uint32_t* palette = reinterpret_cast<uint32_t*>(texture.data() + kShadedTexturePaletteOffset);
    for (int i = 0; i < 256; ++i) {
        texture[size_t(i)] = uint8_t(i);  // row 0: colour = column
        palette[i] = uint32_t(i);
        for (int s = 0; s < 256; ++s)
            texture[kShadedTextureShadeOffset + size_t(s * 256 + i)] = uint8_t(i);  // no shading
    }
    const ShadedVertex v[3] = {{100, 50, 0, 0, 128}, {198, 50, 100, 0, 128}, {149, 90, 50, 0, 128}};
    std::vector<uint16_t> picture(kW * kH, 0xFFFF);
    fill_shaded_triangle(v, texture.data(), picture.data());
    for (int x = 100; x <= 198; ++x)
        EXPECT_EQ(picture[size_t(50 * kW + x)], x - 100) << x;
}

TEST(TriangleFill, PackedCoordinatesCarryFromUIntoV)
{
    // u = 255.9 and v = 5.0 in 16.16; one step of +0.2 in u wraps u to 0.1
    // and moves v up by 1/256.
    uint32_t word = raster::pack_edge(uint32_t(255.9 * 65536), uint32_t(5 * 65536));
    const uint32_t step = raster::pack_gradient(int32_t(0.2 * 256), 0);
    EXPECT_EQ((word >> 8) & 0xFF, 255u);
    word += step;
    EXPECT_EQ((word >> 8) & 0xFF, 0u);
    EXPECT_EQ(word >> 24, 5u);
    EXPECT_EQ((word >> 16) & 0xFF, 1u);  // v's fraction: 1/256
    // A negative u step borrows from v at every pixel where u does not wrap below 0.
    uint32_t w2 = raster::pack_edge(uint32_t(10 * 65536), uint32_t(5 * 65536));
    w2 += raster::pack_gradient(-256, 0);
    EXPECT_EQ((w2 >> 8) & 0xFF, 9u);
    EXPECT_EQ(w2 >> 24, 5u);
    EXPECT_EQ((w2 >> 16) & 0xFF, 1u);
}

TEST(TriangleFill, TheBumpOffsetCarriesIntoTheEnvironmentRow)
{
    std::vector<uint8_t> maps(kBumpMapsBytes, 0);
    for (int i = 0; i < 65536; ++i)
        maps[kBumpMapOffset + size_t(2 * i)] = 0xC0;  // horizontal offset -64, vertical 0
    maps[kBumpEnvironmentOffset + 256 + 36] = 7;      // row 1, column 36
    uint32_t* palette = reinterpret_cast<uint32_t*>(maps.data() + kBumpPaletteOffset);
    palette[7] = 0x1234 & 0xF7DF;
    uint16_t* texture = reinterpret_cast<uint16_t*>(maps.data());
    for (int i = 0; i < 65536; ++i)
        texture[i] = 0x0842;
    const BumpVertex v[3] = {{10, 10, 0, 0, 100, 0}, {60, 10, 0, 0, 100, 0}, {30, 40, 0, 0, 100, 0}};
    std::vector<uint16_t> fast(kW * kH, 0), plain(kW * kH, 0);
    fill_bump_triangle(v, maps.data(), fast.data());
    fill_bump_triangle_plain(v, maps.data(), plain.data());
    const uint16_t expected = uint16_t((0x0842 + (0x1234 & 0xF7DF)) >> 1);
    EXPECT_EQ(fast[size_t(20 * kW + 30)], expected);
    EXPECT_EQ(plain[size_t(20 * kW + 30)], expected);
}

}  // namespace
