/*
 * Turns hand-placed outlines into scene polygons whose texture axes lie in their planes. add_box
 * passes its faces to add_polygon, which gets the axes from plane_axes and appends to
 * scene.polygons. Nothing is validated here; compile_world rejects bad outlines, texture indices
 * and axes later.
 */
#include "worlds/scene_build.h"

#include <algorithm>
#include <cmath>

void plane_axes(Vec3d facing, double su, double sv, Vec3d& u, Vec3d& v)
{
    const Vec3d n = unit(facing);
    const Vec3d down{0, 1, 0};
    Vec3d vd = down - n * dot(down, n);
    // The length is the sine of the angle between facing and the vertical, so planes within about
    // 17 degrees of level take the fallback; an exact floor would otherwise leave a zero vector.
    if (length(vd) < 0.3)
        vd = Vec3d{0, 0, 1} - n * n.z;  // a floor or ceiling: v along z
    vd = unit(vd);
    // Seen from the front (looking along -n), right = down x forward.
    const Vec3d ud = unit(cross(n, vd));
    u = ud * su;
    v = vd * sv;
}

void add_polygon(Scene& scene, std::vector<Vec3d> points, Vec3d facing, int texture, double su, double sv,
                 Vec3d origin, const std::string& tag)
{
    ScenePolygon p;
    p.points = std::move(points);
    p.facing = facing;
    p.texture = texture;
    plane_axes(facing, su, sv, p.u_axis, p.v_axis);
    p.origin = origin;
    p.tag = tag;
    scene.polygons.push_back(std::move(p));
}

void add_box(Scene& scene, Vec3d lo, Vec3d hi, int texture, double su, double sv, const std::string& tag,
             bool skip_bottom, bool skip_top)
{
    // lo and hi are world corners (y downwards): the top is at min y.
    const double x0 = std::min(lo.x, hi.x), x1 = std::max(lo.x, hi.x);
    // Any two opposite corners will do: heights 50 and 0 give y0 = -50, the top, and y1 = 0.
    const double y0 = std::min(lo.y, hi.y), y1 = std::max(lo.y, hi.y);
    const double z0 = std::min(lo.z, hi.z), z1 = std::max(lo.z, hi.z);
    const Vec3d o{x0, y0, z0};
    // Corner order need not suit the facing, since compile_world turns each outline to match it.
    // The shared origin may lie off a face's plane: it is off only along the normal, which the
    // loader's projection drops.
    add_polygon(scene, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}, {0, 0, -1}, texture, su, sv, o, tag + " front");
    add_polygon(scene, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1}, texture, su, sv, o, tag + " back");
    add_polygon(scene, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, {-1, 0, 0}, texture, su, sv, o, tag + " left");
    add_polygon(scene, {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}, {1, 0, 0}, texture, su, sv, o, tag + " right");
    if (!skip_top)
        add_polygon(scene, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}, texture, su, sv, o, tag + " top");
    if (!skip_bottom)
        add_polygon(scene, {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {0, 1, 0}, texture, su, sv, o, tag + " bottom");
}
