// The vase's files as the generators make them: a smooth closed surface the
// renderer can trust, and an animation and camera that outlast the part.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "data/byte_reader.h"
#include "object_fixtures.h"
#include "objects/objects.h"

namespace {

TEST(VaseData, TheMeshIsAClosedSmoothSurfaceWithMatchingPlanes)
{
    const TkmScene s = vase_scene();
    ASSERT_EQ(s.objects.size(), 2u);
    ASSERT_EQ(s.entities.size(), 3u);
    EXPECT_EQ(s.entities[0].children, (std::vector<uint32_t>{1, 2}));
    const TkmObject& o = s.objects[0];
    EXPECT_GE(o.faces.size(), 1000u);
    EXPECT_LE(o.faces.size(), 3000u);
    ASSERT_EQ(o.normals.size(), o.vertices.size());
    ASSERT_EQ(o.mapping.size(), o.vertices.size());
    for (const TkmVertex& n : o.normals)
        EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-4f);

    // Each face lies in its plane, and its plane turns the same way as its
    // vertex normals (both into the clay).
    for (size_t f = 0; f < o.faces.size(); ++f) {
        const auto& p = o.planes[f];
        for (int16_t i : o.faces[f]) {
            const TkmVertex& v = o.vertices[size_t(i)];
            ASSERT_NEAR(p[0] * v.x + p[1] * v.y + p[2] * v.z + p[3], 0.0f, 1e-3f) << f;
            const TkmVertex& n = o.normals[size_t(i)];
            EXPECT_GT(p[0] * n.x + p[1] * n.y + p[2] * n.z, 0.3f) << f;
        }
    }

    // Closed: every edge between two distinct points is shared by exactly two faces.
    std::map<std::tuple<float, float, float, float, float, float>, int> edges;
    const auto key = [&](int16_t a, int16_t b) {
        TkmVertex p = o.vertices[size_t(a)], q = o.vertices[size_t(b)];
        if (std::tie(p.x, p.y, p.z) > std::tie(q.x, q.y, q.z))
            std::swap(p, q);
        return std::make_tuple(p.x, p.y, p.z, q.x, q.y, q.z);
    };
    for (const auto& f : o.faces)
        for (int k = 0; k < 3; ++k) {
            const auto e = key(f[size_t(k)], f[size_t((k + 1) % 3)]);
            if (std::get<0>(e) != std::get<3>(e) || std::get<1>(e) != std::get<4>(e) ||
                std::get<2>(e) != std::get<5>(e))
                ++edges[e];
        }
    int open = 0;
    for (const auto& e : edges)
        open += e.second != 2;
    EXPECT_EQ(open, 0);
}

TEST(VaseData, TheMappingClosesAroundTheSeam)
{
    // Vertices at the same place share their normal, and their mapping
    // differs by whole turns of the texture (256 texels), so nothing shows.
    const TkmObject o = vase_scene().objects[0];
    std::map<std::tuple<float, float, float>, std::vector<size_t>> same;
    for (size_t i = 0; i < o.vertices.size(); ++i)
        same[{o.vertices[i].x, o.vertices[i].y, o.vertices[i].z}].push_back(i);
    int seam_pairs = 0;
    for (const auto& group : same) {
        if (group.second.size() != 2)
            continue;  // the two axis points gather a whole ring
        const size_t a = group.second[0], b = group.second[1];
        EXPECT_EQ(o.normals[a].x, o.normals[b].x);
        EXPECT_EQ(o.normals[a].z, o.normals[b].z);
        const int ua = int(o.mapping[a][0] * 255.0f), ub = int(o.mapping[b][0] * 255.0f);
        const int va = int(-o.mapping[a][1] * 255.0f), vb = int(-o.mapping[b][1] * 255.0f);
        EXPECT_EQ(std::abs(ua - ub) % 256, 0);
        EXPECT_EQ(va, vb);
        ++seam_pairs;
    }
    EXPECT_GT(seam_pairs, 20);
}

TEST(VaseData, AnimationAndCameraOutlastThePartAndLoad)
{
    const std::vector<uint8_t> tkm = make_jarron_tkm(), seq = make_jarron_seq(), cam = make_bump_cam();
    LoadedScene l(ObjectVariant::Bump, tkm);
    ASSERT_EQ(l.result.status, OBJECT_OK);
    ASSERT_GE(seq.size(), 8u);
    EXPECT_EQ(read_u32le(seq.data()), uint32_t(kVaseFrames));
    EXPECT_EQ(read_u32le(seq.data() + 4), 2u);
    EXPECT_GT(kVaseFrames, 480);  // 48 s at 10 frames per second
    // One camera frame more than the sequence: the camera follows the frame counter to its end.
    EXPECT_EQ(read_u32le(cam.data()), uint32_t(kVaseFrames + 1));
    EXPECT_EQ(cam.size(), 4u + 28u * (kVaseFrames + 1));
}

}  // namespace
