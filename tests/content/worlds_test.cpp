// The show's flight worlds and their camera paths: the paths last their
// parts, keep clear of every wall, move smoothly, and ask of the surface
// cache no more than it holds; the files fit their share of the archive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "worlds/camera_path.h"
#include "worlds/surface_estimate.h"
#include "worlds/worlds.h"

namespace {

// Lengths of the parts in the built music (tkpack timeline).
constexpr double kStartPartSeconds = 32.0;
constexpr double kCuevaPartSeconds = 59.976;
// Closer than this, the pyramid's apex crowds a polygon into a few pixels
// of huge texels and clamped corners.
constexpr double kClearance = 24.0;

// One row per flight. The world and the frames are held as functions, so filling the table builds
// neither; frames returns a new vector on each call, which is why the tests keep it in a local.
struct Flight {
    const char* name;
    const CompiledWorld& (*world)();
    std::vector<CameraFrame> (*frames)();
    double part_seconds;
    uint32_t cache;
};

const Flight kFlights[] = {
    {"start", start_world, start_camera_frames, kStartPartSeconds, kStartSurfaceCache},
    {"cueva", cueva_world, cueva_camera_frames, kCuevaPartSeconds, kCuevaSurfaceCache},
};

TEST(Worlds, PathsLastTheirPartsAtFortyFramesASecond)
{
    for (const Flight& f : kFlights) {
        SCOPED_TRACE(f.name);
        // The count is rounded up and 20 frames, half a second, are added: 32 s needs 1300 frames,
        // and 59.976 s gives 2399.04, so 2400 and 20 make 2420.
        EXPECT_GE(f.frames().size(), size_t(std::ceil(f.part_seconds * 40)) + 20);
    }
}

TEST(Worlds, EveryFrameKeepsClearOfEveryPolygon)
{
    for (const Flight& f : kFlights) {
        SCOPED_TRACE(f.name);
        const CompiledWorld& w = f.world();
        const std::vector<CameraFrame> frames = f.frames();
        double nearest = 1e30;
        size_t at_frame = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            // Eyes are stored in the file's coordinates and must be converted first, since the
            // file's y runs opposite to the world's.
            const double d = distance_to_world(w, world_from_file(frames[i].eye));
            if (d < nearest) {
                nearest = d;
                at_frame = i;
            }
            if (i > 0) {
                // Distances are taken only at the eyes. A step from 30 units before a wall to 30
                // behind it would keep the clearance at both ends, so the line between
                // neighbouring eyes is tested too. A hit ends the whole test, leaving later
                // flights unchecked.
                ASSERT_FALSE(segment_crosses_world(w, world_from_file(frames[i - 1].eye), world_from_file(frames[i].eye)))
                    << "frame " << i << " passes through a wall";
            }
        }
        std::printf("%s: nearest polygon %.1f units at frame %zu\n", f.name, nearest, at_frame);
        EXPECT_GE(nearest, kClearance) << "frame " << at_frame;
    }
}

TEST(Worlds, PathsMoveSmoothly)
{
    for (const Flight& f : kFlights) {
        SCOPED_TRACE(f.name);
        const std::vector<CameraFrame> frames = f.frames();
        double fastest = 0, sharpest = 0, roll = 0;
        for (size_t i = 1; i < frames.size(); ++i) {
            const Vec3d e0 = world_from_file(frames[i - 1].eye), e1 = world_from_file(frames[i].eye);
            // The turn is measured between unit vectors from eye to target, so how far away the
            // target lies does not matter.
            const Vec3d d0 = unit(world_from_file(frames[i - 1].target) - e0);
            const Vec3d d1 = unit(world_from_file(frames[i].target) - e1);
            fastest = std::max(fastest, length(e1 - e0));
            // Rounding can lift the dot product of two equal directions just above 1, where acos
            // gives NaN. std::max would then keep the old value and the frame would drop out
            // unnoticed, hence the cap at 1.
            sharpest = std::max(sharpest, std::acos(std::min(1.0, dot(d0, d1))));
            // The absolute value makes a lean to either side count alike.
            roll = std::max(roll, double(std::fabs(frames[i].roll)));
        }
        std::printf("%s: fastest %.1f units/frame, sharpest turn %.2f deg/frame, roll %.2f\n", f.name, fastest,
                    sharpest * 180 / M_PI, roll);
        EXPECT_LT(fastest, 20.0);                 // 800 units a second
        EXPECT_LT(sharpest, 2.0 * M_PI / 180.0);  // 80 degrees a second
        EXPECT_LT(roll, 0.3);
    }
}

TEST(Worlds, EveryFrameFitsTheSurfaceCache)
{
    for (const Flight& f : kFlights) {
        SCOPED_TRACE(f.name);
        const CompiledWorld& w = f.world();
        const std::vector<CameraFrame> frames = f.frames();
        uint64_t worst = 0;
        size_t worst_frame = 0;
        int outline = 0;
        // Every fourth frame is sampled, so the worst demand found is that of the sampled frames.
        for (size_t i = 0; i < frames.size(); i += 4) {
            const SurfaceDemand d = surface_demand(w, frames[i]);
            // The largest outline is tracked apart from the bytes and may come from another frame
            // than worst_frame.
            outline = std::max(outline, d.largest_outline);
            if (d.bytes > worst) {
                worst = d.bytes;
                worst_frame = i;
            }
        }
        // The cast fits the argument to %llu, since uint64_t is a different type on different
        // platforms.
        std::printf("%s: largest frame asks %llu of %u cache bytes (frame %zu); largest clipped outline %d\n", f.name,
                    (unsigned long long)worst, f.cache, worst_frame, outline);
        // The ring allocator wraps before its end: leave it a tenth spare.
        EXPECT_LE(worst, uint64_t(f.cache) * 9 / 10) << "frame " << worst_frame;
        // Clipping can add corners to a convex outline, so the limit applies to the clipped
        // outline, not to the polygon as compiled. Exactly 48 still passes.
        EXPECT_LE(outline, 48);
    }
}

TEST(Worlds, FilesFitTheWorldsShareWithRoomForTheKarateRoom)
{
    // Both files are built in memory and measured as they stand, with no packing applied here.
    const size_t start = make_start_wrl().size(), cueva = make_cueva_wrl().size();
    // This loop checks nothing; it prints the counts that explain a file's size when the limit
    // below is passed.
    for (const Flight& f : kFlights) {
        const CompiledWorld& w = f.world();
        std::printf("%s: %zu polygons, %zu edges, %zu vertices, %zu textures, %zu texel bytes, %d splits, depth %d\n",
                    f.name, w.polygons.size(), w.edges.size(), w.vertices.size(), w.textures.size(), w.texels.size(),
                    w.bsp_splits, w.tree_depth);
    }
    std::printf("start.wrl %zu bytes, cueva.wrl %zu bytes\n", start, cueva);
    EXPECT_LE(start + cueva, 800000u);
}

}  // namespace
