// The path reader: whole samples, the 1000-sample limit, and the files it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "ray_fixture.h"

namespace {

TEST(RayPath, ReadsWholeSamplesUpToTheLimit)
{
    // 1200 points make 14400 bytes, past the 12000 that the limit allows. Each x is its own index,
    // so a value read back tells which sample it came from.
    std::vector<PathPoint> points(1200);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {float(i), -float(i) * 0.5f, 1000.0f + float(i)};
    const std::vector<uint8_t> file = path_write(points);
    struct Case {
        size_t size;
        int result, samples;
    };
    // A sample takes 12 bytes. Below the limit a size must be a whole multiple, so 25 is refused
    // although two samples fit; from 12000 on the rest is ignored, so 12007 passes.
    const Case cases[] = {
        {0, 1, 0}, {11, 1, 0}, {12, 0, 1}, {25, 1, 0}, {120, 0, 10},
        {12000, 0, 1000}, {12007, 0, 1000}, {file.size(), 0, 1000},
    };
    // The extra slot at the end holds a marker that no sample's x can equal.
    std::vector<Vector3> destination(kPathMaxSamples + 1, Vector3{-7, -7, -7});
    for (const Case& c : cases) {
        // Starting from -1 shows that a refused file also sets the count, to 0.
        int samples = -1;
        EXPECT_EQ(decode_path(file.data(), c.size, destination.data(), &samples), c.result) << c.size;
        EXPECT_EQ(samples, c.samples) << c.size;
        if (c.samples > 0) {
            const Vector3 last = destination[size_t(c.samples) - 1];
            EXPECT_EQ(last.x, float(c.samples - 1));
            EXPECT_EQ(last.y, -float(c.samples - 1) * 0.5f);
            EXPECT_EQ(last.z, 1000.0f + float(c.samples - 1));
        }
    }
    EXPECT_EQ(destination[kPathMaxSamples].x, -7.0f);  // nothing past the limit is written
    int samples = 0;
    EXPECT_EQ(decode_path(nullptr, 0, destination.data(), &samples), 1);
}

TEST(RayPath, PastItsEndAPathHoldsTheLastSample)
{
    // With three samples the last index is 2, so 699 gives the y of sample 2.
    const Vector3 path[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    EXPECT_EQ(path_sample(path, 3, 1).x, 4.0f);
    EXPECT_EQ(path_sample(path, 3, 2).z, 9.0f);
    EXPECT_EQ(path_sample(path, 3, 699).y, 8.0f);
}

TEST(RayPath, TheShowsPathsCoverThePart)
{
    for (int i = 0; i < kPathCount; ++i) {
        const std::vector<uint8_t>& file = ray_content().paths[i];
        std::vector<Vector3> destination(kPathMaxSamples);
        int samples = 0;
        ASSERT_EQ(decode_path(file.data(), file.size(), destination.data(), &samples), 0);
        // With at least this many samples, no path starts repeating its last one before the freeze
        // index.
        EXPECT_GE(samples, kRayFreezeIndex) << "path " << i;
        for (int k = 0; k < samples; ++k)
            ASSERT_GT(destination[k].z, 100.0f) << "path " << i << " sample " << k;  // always well in front
    }
}

}  // namespace
