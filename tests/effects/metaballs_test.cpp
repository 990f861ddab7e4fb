// The metaballs: the data checks, the field, the marching cubes with the
// show's own case table (closed surfaces, the triangle room, the drawing
// order), the paths, the line switch and whole frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "art/metal.h"
#include "base/program_state.h"
#include "data/tga.h"
#include "driver/frame_services.h"
#include "driver/part_table.h"
#include "effects/meta_data.h"
#include "effects/meta_fill.h"
#include "effects/metaballs.h"
#include "formats/meta_write.h"

namespace {

const std::vector<uint8_t>& iso_dat()
{
    static const std::vector<uint8_t> bytes = make_iso_dat();
    return bytes;
}

std::vector<uint8_t> path_file(const std::vector<Vector3>& samples) { return meta_path_write(samples); }

TEST(MetaData, TheCaseTableIsAcceptedAndBrokenTablesAreNot)
{
    const std::vector<uint8_t>& table = iso_dat();
    ASSERT_EQ(table.size(), kIsoTableBytes);
    EXPECT_EQ(check_iso_table(table.data(), table.size()), META_DATA_OK);
    EXPECT_EQ(check_iso_table(table.data(), table.size() - 1), META_DATA_BAD_SIZE);
    EXPECT_EQ(check_iso_table(nullptr, 0), META_DATA_BAD_SIZE);
    // Masks 0 and 255 have no surface.
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[size_t(kIsoCaseBytes) * 255], 0);

    struct Break {
        size_t offset;
        uint8_t value;
    };
    const size_t case1 = kIsoCaseBytes * 1;  // corner 0 inside
    for (const Break& b : {Break{case1, 5},            // five triangles
                           Break{case1 + 1, 2},        // an offset that is not 0 or 1
                           Break{case1 + 4, 0}}) {     // an edge from corner 0 to corner 0... both inside
        std::vector<uint8_t> broken = table;
        broken[b.offset] = b.value;
        if (b.offset == case1 + 4) {
            broken[case1 + 4] = 0, broken[case1 + 5] = 0, broken[case1 + 6] = 0;
        }
        EXPECT_EQ(check_iso_table(broken.data(), broken.size()), META_DATA_BAD_CONTENT) << b.offset;
    }
}

TEST(MetaData, PathsAreWholeFiniteSamplesAndShortOnesHoldTheirLast)
{
    const std::vector<uint8_t> path = path_file({{1, 2, 3}, {4, 5, 6}});
    uint32_t count = 99;
    EXPECT_EQ(check_meta_path(path.data(), path.size(), count), META_DATA_OK);
    EXPECT_EQ(count, 2u);
    const Vector3 last = meta_path_sample(path.data(), count, 1874);
    EXPECT_EQ(last.x, 4.0f);
    EXPECT_EQ(last.z, 6.0f);
    EXPECT_EQ(check_meta_path(path.data(), 0, count), META_DATA_BAD_SIZE);
    EXPECT_EQ(check_meta_path(path.data(), 13, count), META_DATA_BAD_SIZE);
    const std::vector<uint8_t> bad = path_file({{1, 2, 3}, {NAN, 0, 0}});
    EXPECT_EQ(check_meta_path(bad.data(), bad.size(), count), META_DATA_BAD_CONTENT);
}

TEST(MetaField, IsOneMillionTimesTheSumOfInverseSquaredDistances)
{
    std::vector<float> grid(kGridPoints);
    const Vector3 centres[3] = {{0.5f, -16.0f, 0.5f}, {100.25f, 20.0f, -3.0f}, {-200.0f, 50.0f, 10.0f}};
    meta_field(grid.data(), centres);
    for (auto [i, j, k] : {std::tuple{0, 0, 0}, std::tuple{11, 8, 5}, std::tuple{21, 16, 9}, std::tuple{3, 9, 2}}) {
        const float x = -352.0f + 32.0f * float(i), y = -272.0f + 32.0f * float(j), z = -160.0f + 32.0f * float(k);
        double expected = 0;
        for (const Vector3& c : centres)
            expected += 1e6 / (double(x - c.x) * (x - c.x) + double(y - c.y) * (y - c.y) + double(z - c.z) * (z - c.z));
        EXPECT_NEAR(grid[size_t(grid_index(i, j, k))], expected, expected * 1e-5) << i << " " << j << " " << k;
    }
}

// Undirected mesh edges by their end positions (a surface vertex on a grid
// edge comes out bit for bit the same from every cube sharing that edge).
using Key = std::tuple<float, float, float>;
std::map<std::pair<Key, Key>, int> edge_uses(const std::vector<MetaTriangle>& list, int count)
{
    std::map<std::pair<Key, Key>, int> uses;
    for (int n = 0; n < count; ++n)
        for (int e = 0; e < 3; ++e) {
            const Vector3& p = list[size_t(n)].position[e];
            const Vector3& q = list[size_t(n)].position[(e + 1) % 3];
            Key a{p.x, p.y, p.z}, b{q.x, q.y, q.z};
            if (b < a)
                std::swap(a, b);
            ++uses[{a, b}];
        }
    return uses;
}

TEST(MetaPolygonise, ASphereComesOutClosed)
{
    const std::unique_ptr<MetaMesh> mesh = std::make_unique<MetaMesh>();
    const std::vector<uint8_t>& table = iso_dat();
    std::vector<float> grid(kGridPoints, 0.0f);
    for (const float radius : {70.0f, 95.0f, 110.0f}) {
        // A sphere about a point off the grid lines, well inside the marched cubes.
        for (int i = 0; i < kGridI; ++i)
            for (int j = 0; j < kGridJ; ++j)
                for (int k = 0; k < kGridK; ++k) {
                    const float dx = -352.0f + 32.0f * float(i) + 27.3f, dy = -272.0f + 32.0f * float(j) + 40.1f,
                                dz = -160.0f + 32.0f * float(k) + 40.7f;
                    grid[size_t(grid_index(i, j, k))] = kIsoLevel * radius * radius / (dx * dx + dy * dy + dz * dz);
                }
        std::vector<MetaTriangle> list(kMaxMetaTriangles);
        const int count = meta_polygonise(grid.data(), table.data(), list.data(), kMaxMetaTriangles, *mesh);
        ASSERT_GT(count, 40);
        ASSERT_LT(count, kMaxMetaTriangles);
        int open = 0;
        for (const auto& [edge, n] : edge_uses(list, count))
            open += n != 2;
        EXPECT_EQ(open, 0) << "radius " << radius;
        // Far cubes first: the first triangles lie deeper than the last ones.
        EXPECT_GT(list[0].position[0].z, list[size_t(count - 1)].position[0].z);
    }
}

// The faces two neighbouring cubes share are cut alike by the table: for every
// pair of masks that agree on a face, the surface's segments on that face are
// the same. This is what keeps every surface closed.
TEST(MetaPolygonise, NeighbouringCubesCutTheirSharedFaceAlike)
{
    const IsoCaseTable table = make_iso_case_table();
    const int axes[3] = {4, 2, 1};
    // Segments of a mask on the face where the axis bit equals side, as
    // pairs of edges named by corners with the axis bit cleared.
    auto segments = [&](int mask, int axis, int side) {
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> out;
        auto on_face = [&](const IsoEdge& e) {
            return ((e.corner1 & axis) != 0) == bool(side) && ((e.corner2 & axis) != 0) == bool(side);
        };
        auto name = [&](const IsoEdge& e) { return std::pair{e.corner1 & ~axis, e.corner2 & ~axis}; };
        std::map<std::pair<std::pair<int, int>, std::pair<int, int>>, int> count;
        for (const IsoTriangle& t : table[size_t(mask)])
            for (int e = 0; e < 3; ++e) {
                const IsoEdge& a = t[size_t(e)];
                const IsoEdge& b = t[size_t((e + 1) % 3)];
                if (on_face(a) && on_face(b)) {
                    auto s = std::pair{name(a), name(b)};
                    if (s.second < s.first)
                        std::swap(s.first, s.second);
                    ++count[s];
                }
            }
        for (const auto& [s, n] : count)
            if (n % 2)  // edges inside the cube's own surface come twice
                out.push_back(s);
        return out;
    };
    const std::vector<int> five = iso_five_triangle_cases();
    auto has_dropped = [&](int m) { return std::find(five.begin(), five.end(), m) != five.end(); };
    int compared = 0;
    for (int axis : axes)
        for (int low = 0; low < 256; ++low)
            for (int high = 0; high < 256; ++high) {
                // low's face at axis = 1 meets high's face at axis = 0.
                bool agree = true;
                for (int c = 0; c < 8; ++c)
                    if (!(c & axis) && (((low >> (c | axis)) & 1) != ((high >> c) & 1)))
                        agree = false;
                if (!agree || has_dropped(low) || has_dropped(high))
                    continue;
                ASSERT_EQ(segments(low, axis, 1), segments(high, axis, 0)) << low << " " << high << " axis " << axis;
                ++compared;
            }
    EXPECT_GT(compared, 9000);  // every pair that meets on a face, but the few left out
    // The five-triangle cases keep four triangles: only a few masks, each
    // with a surface needing more than the four slots.
    EXPECT_LE(five.size(), 32u);
    for (int m : five)
        EXPECT_EQ(table[size_t(m)].size(), 4u) << m;
}

TEST(MetaPolygonise, ASurfaceLargerThanTheRoomIsCutShort)
{
    const std::unique_ptr<MetaMesh> mesh = std::make_unique<MetaMesh>();
    // A field that flips between inside and outside at every other grid
    // point: every cube is cut, far more triangles than the room.
    std::vector<float> grid(kGridPoints);
    for (int i = 0; i < kGridI; ++i)
        for (int j = 0; j < kGridJ; ++j)
            for (int k = 0; k < kGridK; ++k)
                grid[size_t(grid_index(i, j, k))] = (i + j + k) % 2 ? 150.0f + float(i) : 20.0f + float(k);
    std::vector<MetaTriangle> list(kMaxMetaTriangles + 1);
    std::memset(&list[kMaxMetaTriangles], 0x5A, sizeof(MetaTriangle));
    EXPECT_EQ(meta_polygonise(grid.data(), iso_dat().data(), list.data(), kMaxMetaTriangles, *mesh), kMaxMetaTriangles);
    const uint8_t* guard = reinterpret_cast<const uint8_t*>(&list[kMaxMetaTriangles]);
    for (size_t b = 0; b < sizeof(MetaTriangle); ++b)
        ASSERT_EQ(guard[b], 0x5A);
}

TEST(MetaPolygonise, ValuesAtTheIsoLevelAreOutsideAndNormalTexelsAreNeverZero)
{
    const std::unique_ptr<MetaMesh> mesh = std::make_unique<MetaMesh>();
    std::vector<float> grid(kGridPoints, kIsoLevel);
    std::vector<MetaTriangle> list(kMaxMetaTriangles);
    EXPECT_EQ(meta_polygonise(grid.data(), iso_dat().data(), list.data(), kMaxMetaTriangles, *mesh), 0);
    const Vector3 centres[3] = {{-40.3f, -30.2f, 10.1f}, {80.7f, -20.4f, 0.3f}, {-150.1f, 40.6f, 20.2f}};
    meta_field(grid.data(), centres);
    const int count = meta_polygonise(grid.data(), iso_dat().data(), list.data(), kMaxMetaTriangles, *mesh);
    ASSERT_GT(count, 100);
    for (int n = 0; n < count; ++n)
        for (uint8_t t : list[size_t(n)].uv)
            ASSERT_NE(t, 0);
}

TEST(MetaLines, ShowFromTheLineMarkOrWithTheKey)
{
    EXPECT_FALSE(meta_lines_at(song_mark(15, 0), false));
    EXPECT_FALSE(meta_lines_at(song_mark(19, 32), false));
    EXPECT_TRUE(meta_lines_at(kMarkLines, false));
    EXPECT_TRUE(meta_lines_at(song_mark(19, 60), false));
    EXPECT_TRUE(meta_lines_at(song_mark(16, 0), true));
}

// Whole frames: the back picture with the surface over it, averaged with the
// previous frame; the balls follow their paths and stop after 37.5 seconds.
TEST(MetaRender, FramesAverageTheSurfaceOverTheBackWithThePreviousFrame)
{
    std::vector<uint8_t> table = iso_dat();
    std::vector<uint8_t> paths[3];
    for (int b = 0; b < 3; ++b) {
        std::vector<Vector3> samples;
        for (int n = 0; n < 2000; ++n)
            samples.push_back({-120.3f + 120.0f * float(b) + 0.01f * float(n), -20.1f, 10.2f});
        paths[b] = path_file(samples);
    }
    std::vector<uint8_t> texture(kTextureBlockBytes, 0);
    uint32_t* palette = reinterpret_cast<uint32_t*>(texture.data() + kTextureTexelBytes);
    for (int i = 0; i < 256; ++i)
        palette[i] = 0xF800;  // every texel red
    std::vector<uint16_t> colours(kColourTextureEntries);
    make_colour_texture(texture.data(), colours.data());
    std::vector<float> grid(kGridPoints);
    std::vector<MetaTriangle> triangles(kMaxMetaTriangles);
    std::vector<uint16_t> back(kFramePixels, 0x001F), scratch(kFramePixels), frame(kFramePixels),
        previous(kFramePixels, 0x07E0);
    const std::unique_ptr<MetaMesh> mesh = std::make_unique<MetaMesh>();
    MetaScene scene;
    scene.mesh = mesh.get();
    for (int b = 0; b < 3; ++b) {
        scene.paths[b] = paths[b].data();
        scene.path_samples[b] = 2000;
        scene.centres[b] = meta_path_sample(paths[b].data(), 2000, 0);
    }
    scene.table = table.data();
    scene.grid = grid.data();
    scene.triangles = triangles.data();
    scene.texture = texture.data();
    scene.colours = colours.data();
    scene.scratch = scratch.data();
    scene.back = back.data();
    scene.start_time = 2.0f;

    uint16_t* const saved = frame_buffer;
    frame_buffer = frame.data();
    meta_render(scene, 3.0f, false, previous.data());
    EXPECT_GT(scene.triangle_count, 100);
    // The middle of the blob: red surface averaged with green; a corner: blue back with green.
    const uint16_t mix_surface = uint16_t(((0xF800 & 0xF7DF) + (0x07E0 & 0xF7DF)) >> 1);
    const uint16_t mix_back = uint16_t(((0x001F & 0xF7DF) + (0x07E0 & 0xF7DF)) >> 1);
    EXPECT_EQ(frame[240 * 640 + 320], mix_surface);
    EXPECT_EQ(frame[5 * 640 + 5], mix_back);
    // The next frame's centres: sample 50 (one second in).
    EXPECT_FLOAT_EQ(scene.centres[0].x, -120.3f + 0.5f);
    meta_render(scene, 2.0f + 40.0f, true, previous.data());
    EXPECT_FLOAT_EQ(scene.centres[0].x, -120.3f + 0.5f);  // past 37.5 s the balls stay
    EXPECT_NE(std::count(frame.begin(), frame.end(), uint16_t(((kMetaLinePixel & 0xF7DF) + (0x07E0 & 0xF7DF)) >> 1)), 0);
    frame_buffer = saved;
}

// ---- The fast kernels against their plain twins, bit for bit.

TEST(MetaField, FastFieldIsThePlainFieldBitForBit)
{
    struct Case {
        const char* what;
        Vector3 centres[3];
    };
    const Case cases[] = {
        {"apart", {{-120.3f, -20.1f, 10.2f}, {0.7f, 30.4f, -5.5f}, {150.9f, 60.2f, 40.3f}}},
        {"on top of one another", {{1.1f, 2.2f, 3.3f}, {1.1f, 2.2f, 3.3f}, {1.2f, 2.2f, 3.3f}}},
        {"a centre on a grid point", {{-352.0f + 32.0f * 7, -272.0f + 32.0f * 4, -160.0f + 32.0f * 5}, {10, 20, 30}, {-90, 0, 0}}},
        {"two centres on one grid point", {{-32.0f, -16.0f, 32.0f}, {-32.0f, -16.0f, 32.0f}, {100.5f, 0, 0}}},
        {"far outside", {{5000.0f, -7000.0f, 9000.0f}, {-3.0e4f, 0, 0}, {0, 0, 1.0e5f}}},
        {"fractions", {{0.001f, -0.002f, 0.003f}, {-351.99f, 271.99f, -159.99f}, {320.5f, 240.25f, 128.125f}}},
    };
    for (const Case& c : cases) {
        std::vector<float> fast(kGridPoints, -1.0f), plain(kGridPoints, -2.0f);
        meta_field(fast.data(), c.centres);
        meta_field_plain(plain.data(), c.centres);
        EXPECT_EQ(std::memcmp(fast.data(), plain.data(), sizeof(float) * kGridPoints), 0) << c.what;
    }
    // The show's own paths, every 25th sample.
    const std::vector<uint8_t> paths[3] = {make_ruta0_dat(), make_ruta1_dat(), make_ruta2_dat()};
    std::vector<float> fast(kGridPoints), plain(kGridPoints);
    for (uint32_t s = 0; s < kPathSamplesUsed; s += 25) {
        Vector3 centres[3];
        for (int b = 0; b < 3; ++b)
            centres[b] = meta_path_sample(paths[b].data(), uint32_t(paths[b].size() / kPathSampleBytes), s);
        meta_field(fast.data(), centres);
        meta_field_plain(plain.data(), centres);
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), sizeof(float) * kGridPoints), 0) << "sample " << s;
    }
}

// The show's table, the same table with every edge named the other way round
// (each grid edge then gets the vertex of the other interpolation), and one
// whose first triangles join opposite corners of the cube, which are no grid
// edge at all.
std::vector<std::vector<uint8_t>> case_tables()
{
    std::vector<uint8_t> reversed = iso_dat(), diagonal = iso_dat();
    for (int mask = 0; mask < kIsoCases; ++mask) {
        uint8_t* entry = reversed.data() + kIsoCaseBytes * mask;
        for (int t = 0; t < entry[0]; ++t)
            for (int e = 0; e < 3; ++e) {
                uint8_t* o = entry + 1 + 18 * t + 6 * e;
                if ((mask + t + e) % 2)
                    std::swap_ranges(o, o + 3, o + 3);
            }
        // Corner 0 inside, corner 7 outside (or the other way): a first
        // triangle from the diagonal and two of the case's own edges.
        uint8_t* d = diagonal.data() + kIsoCaseBytes * mask;
        if (d[0] > 0 && ((mask & 1) != ((mask >> 7) & 1))) {
            const uint8_t diag[6] = {0, 0, 0, 1, 1, 1};
            std::memcpy(d + 1, diag, 6);
        }
    }
    EXPECT_EQ(check_iso_table(reversed.data(), reversed.size()), META_DATA_OK);
    EXPECT_EQ(check_iso_table(diagonal.data(), diagonal.size()), META_DATA_OK);
    return {iso_dat(), reversed, diagonal};
}

TEST(MetaPolygonise, FastListIsThePlainListBitForBit)
{
    const std::unique_ptr<MetaMesh> mesh = std::make_unique<MetaMesh>();
    const std::vector<uint8_t> paths[3] = {make_ruta0_dat(), make_ruta1_dat(), make_ruta2_dat()};
    std::vector<float> grid(kGridPoints);
    std::vector<MetaTriangle> fast(kMaxMetaTriangles), plain(kMaxMetaTriangles);
    int compared = 0;
    for (const std::vector<uint8_t>& table : case_tables())
        for (uint32_t s = 0; s < kPathSamplesUsed; s += 75)
            for (const int room : {kMaxMetaTriangles, 37, 0}) {
                Vector3 centres[3];
                for (int b = 0; b < 3; ++b)
                    centres[b] = meta_path_sample(paths[b].data(), uint32_t(paths[b].size() / kPathSampleBytes), s);
                meta_field_plain(grid.data(), centres);
                std::memset(fast.data(), 0x11, sizeof(MetaTriangle) * fast.size());
                std::memset(plain.data(), 0x11, sizeof(MetaTriangle) * plain.size());
                const int n = meta_polygonise(grid.data(), table.data(), fast.data(), room, *mesh);
                ASSERT_EQ(n, meta_polygonise_plain(grid.data(), table.data(), plain.data(), room)) << s;
                // Without a list, the same surface in the mesh.
                const int vertex_count = mesh->vertex_count;
                const std::vector<Vector3> positions(mesh->positions, mesh->positions + vertex_count);
                std::vector<uint8_t> texels;
                for (int v = 0; v < vertex_count; ++v)
                    texels.insert(texels.end(), {uint8_t(mesh->vertices[v].u), uint8_t(mesh->vertices[v].v)});
                const std::vector<uint16_t> corners(&mesh->corners[0][0], &mesh->corners[0][0] + 3 * n);
                ASSERT_EQ(meta_polygonise(grid.data(), table.data(), nullptr, room, *mesh), n);
                ASSERT_EQ(mesh->vertex_count, vertex_count);
                ASSERT_EQ(std::memcmp(mesh->positions, positions.data(), sizeof(Vector3) * positions.size()), 0);
                for (int v = 0; v < vertex_count; ++v)
                    ASSERT_TRUE(mesh->vertices[v].u == texels[2 * v] && mesh->vertices[v].v == texels[2 * v + 1]);
                ASSERT_TRUE(std::equal(corners.begin(), corners.end(), &mesh->corners[0][0]));
                ASSERT_LE(n, room);
                // The whole list, so nothing past the count was written either.
                ASSERT_EQ(std::memcmp(fast.data(), plain.data(), sizeof(MetaTriangle) * fast.size()), 0)
                    << "sample " << s << " room " << room;
                compared += n;
            }
    EXPECT_GT(compared, 50000);
    // A field cut everywhere: the list is cut short at the same triangle.
    for (int i = 0; i < kGridI; ++i)
        for (int j = 0; j < kGridJ; ++j)
            for (int k = 0; k < kGridK; ++k)
                grid[size_t(grid_index(i, j, k))] = (i + j + k) % 2 ? 150.0f + float(i) : 20.0f + float(k);
    EXPECT_EQ(meta_polygonise(grid.data(), iso_dat().data(), fast.data(), kMaxMetaTriangles, *mesh), kMaxMetaTriangles);
    meta_polygonise_plain(grid.data(), iso_dat().data(), plain.data(), kMaxMetaTriangles);
    EXPECT_EQ(std::memcmp(fast.data(), plain.data(), sizeof(MetaTriangle) * kMaxMetaTriangles), 0);
}

// Whole frames of the show's data through both renderers: the surface's
// rectangle, the shared vertices, the lines drawn once and the fast fillers
// must leave every pixel as the plain path does.
TEST(MetaRender, FastFramesAreThePlainFramesPixelForPixel)
{
    std::vector<uint8_t> table = iso_dat();
    std::vector<uint8_t> paths[3] = {make_ruta0_dat(), make_ruta1_dat(), make_ruta2_dat()};
    std::vector<uint8_t> texture(kTextureBlockBytes);
    const std::vector<uint8_t> tga = make_metal7_tga();
    uint32_t* palette = reinterpret_cast<uint32_t*>(texture.data() + kTextureTexelBytes);
    ASSERT_EQ(decode_tga_map(tga.data(), tga.size(), texture.data(), palette), 0);
    convert_pal(palette);
    std::vector<uint16_t> colours(kColourTextureEntries);
    make_colour_texture(texture.data(), colours.data());
    std::vector<uint16_t> back(kFramePixels), previous(kFramePixels);
    for (uint32_t i = 0; i < kFramePixels; ++i) {
        back[i] = uint16_t(i * 2654435761u >> 16);
        previous[i] = uint16_t(i * 40503u);
    }
    struct Run {
        std::vector<float> grid = std::vector<float>(kGridPoints);
        std::vector<MetaTriangle> triangles = std::vector<MetaTriangle>(kMaxMetaTriangles);
        std::vector<uint16_t> scratch = std::vector<uint16_t>(kFramePixels);
        std::vector<uint16_t> frame = std::vector<uint16_t>(kFramePixels);
        std::unique_ptr<MetaMesh> mesh = std::make_unique<MetaMesh>();
        MetaScene scene;
    } fast, plain;
    for (Run* r : {&fast, &plain}) {
        for (int b = 0; b < 3; ++b) {
            r->scene.paths[b] = paths[b].data();
            r->scene.path_samples[b] = uint32_t(paths[b].size() / kPathSampleBytes);
            r->scene.centres[b] = meta_path_sample(r->scene.paths[b], r->scene.path_samples[b], 0);
        }
        r->scene.mesh = r->mesh.get();
        r->scene.table = table.data();
        r->scene.grid = r->grid.data();
        r->scene.triangles = r->triangles.data();
        r->scene.texture = texture.data();
        r->scene.colours = colours.data();
        r->scene.scratch = r->scratch.data();
        r->scene.back = back.data();
    }
    uint16_t* const saved = frame_buffer;
    int drawn = 0;
    for (int f = 0; f < 48; ++f) {
        const float now = 0.8f * float(f);  // past the balls' last sample at the end
        const bool lines = f % 3 == 2;
        frame_buffer = fast.frame.data();
        meta_render(fast.scene, now, lines, previous.data());
        frame_buffer = plain.frame.data();
        meta_render_plain(plain.scene, now, lines, previous.data());
        ASSERT_EQ(fast.scene.triangle_count, plain.scene.triangle_count) << "frame " << f;
        ASSERT_EQ(std::memcmp(fast.frame.data(), plain.frame.data(), kFrameBytes), 0)
            << "frame " << f << (lines ? " (lines)" : " (textured)");
        drawn += fast.scene.triangle_count;
    }
    frame_buffer = saved;
    EXPECT_GT(drawn, 48 * 300);
}

}  // namespace
