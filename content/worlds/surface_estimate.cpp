/*
 * Totals the cache bytes one camera frame needs. Each polygon facing the eye is moved to view
 * space, clipped to the view pyramid and, if three or more corners remain, given a mip level and a
 * block size that are added to the demand.
 */
#include "worlds/surface_estimate.h"

#include <cmath>
#include <vector>

#include "worlds/camera_path.h"

namespace {

constexpr double kScale = 554.2562;  // focal length in pixels at 640x480

struct V3 {
    double x, y, z;
};

}  // namespace

SurfaceDemand surface_demand(const CompiledWorld& world, const CameraFrame& frame)
{
    Matrix4 cam;
    camera_matrix_from_frame(cam, frame);
    const Vec3d eye = world_from_file(frame.eye);
    // View pyramid planes in view space (x right, y down, z forwards).
    const double a = 0.5235987755982988, b = std::atan(480.0 / (2 * kScale));
    // Inward normals of planes through the eye, so a point is inside when its dot product is at
    // least 0. Each opposite pair together implies z >= 0, so no near plane is needed to drop what
    // lies behind.
    const V3 planes[4] = {{std::cos(a), 0, std::sin(a)}, {-std::cos(a), 0, std::sin(a)},
                          {0, std::cos(b), std::sin(b)}, {0, -std::cos(b), std::sin(b)}};
    SurfaceDemand d;
    std::vector<V3> poly, next;
    for (size_t n = 0; n < world.polygons.size(); ++n) {
        const CompiledPolygon& p = world.polygons[n];
        // Stored normals point away from the visible side, so a negative distance means the eye is
        // in front.
        const double dist = p.normal[0] * eye.x + p.normal[1] * eye.y + p.normal[2] * eye.z + p.distance;
        if (dist >= 0)
            continue;
        poly.clear();
        for (const Vec3d& w : compiled_outline(world, n)) {
            Vector3 in{float(w.x), float(w.y), float(w.z)}, out;
            point_transform(in, cam, out);
            poly.push_back({out.x, out.y, out.z});
        }
        for (const V3& pl : planes) {
            next.clear();
            for (size_t i = 0; i < poly.size(); ++i) {
                const V3 u = poly[i], v = poly[(i + 1) % poly.size()];
                const double du = u.x * pl.x + u.y * pl.y + u.z * pl.z, dv = v.x * pl.x + v.y * pl.y + v.z * pl.z;
                if (du >= 0)
                    next.push_back(u);
                if ((du >= 0) != (dv >= 0)) {
                    // The signs differ here, so du - dv cannot be zero; du = 3 and dv = -1 give t
                    // = 0.75.
                    const double t = du / (du - dv);
                    next.push_back({u.x + (v.x - u.x) * t, u.y + (v.y - u.y) * t, u.z + (v.z - u.z) * t});
                }
            }
            poly.swap(next);
            if (poly.empty())
                break;
        }
        if (poly.size() < 3)
            continue;
        double inv_z = 0;
        // The nearest clipped corner sets the level; the 0.1 floor avoids dividing by zero at the
        // eye.
        for (const V3& v : poly)
            inv_z = std::max(inv_z, 1.0 / std::max(0.1, v.z));
        double w, h;
        // The size covers the whole polygon, not just its clipped part.
        compiled_surface_size(world, p, w, h);
        const double q = 128.0 / (w + h) * kScale * inv_z;
        // A 128 by 128 surface at depth 2000 gives q of about 0.14, hence level 1.
        const int level = q < 0.05 ? 3 : q < 0.1 ? 2 : q < 0.25 ? 1 : 0;
        const int wpad = (int(std::ceil(w)) + 15) & ~15, hpad = (int(std::ceil(h)) + 15) & ~15;
        // Two bytes per texel plus a 56-byte header: 100 by 60 pads to 112 by 64, so level 1 takes
        // 1792 * 2 + 56 = 3640.
        const uint64_t block = uint64_t(((hpad * wpad) >> (2 * level)) * 2 + 56);
        d.bytes += block;
        d.level_bytes[level] += block;
        ++d.level_polygons[level];
        ++d.polygons;
        d.largest_outline = std::max(d.largest_outline, int(poly.size()) + 1);
    }
    return d;
}
