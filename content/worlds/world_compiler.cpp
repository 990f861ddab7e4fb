#include "worlds/world_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "worlds/world_geometry.h"

double length(Vec3d a) { return std::sqrt(dot(a, a)); }
Vec3d unit(Vec3d a)
{
    const double l = length(a);
    return l > 0 ? a * (1.0 / l) : a;
}

int clipped_entry_bound(int corners) { return corners + 1 + 4 * 3; }

namespace {

constexpr int kMaxScreenEntries = 48;
constexpr int kMaxEntries = 255;

std::string at_fault(const Scene& scene, int source, const char* what)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "scene polygon %d", source);
    std::string s = buf;
    const std::string& tag = scene.polygons[size_t(source)].tag;
    if (!tag.empty())
        s += " (" + tag + ")";
    return s + ": " + what;
}

bool power_of_two(int v) { return v >= 8 && v <= 256 && (v & (v - 1)) == 0; }

// The loader's solution of p - O = a U + b V in the plane it picks.
void loader_coordinates(Vec3d o, Vec3d u, Vec3d v, Vec3d p, double& a, double& b)
{
    const double dxy = v.y * u.x - u.y * v.x;
    const double dxz = v.z * u.x - v.x * u.z;
    const double dyz = u.y * v.z - v.y * u.z;
    const double dx = p.x - o.x, dy = p.y - o.y, dz = p.z - o.z;
    const double axy = std::fabs(dxy), axz = std::fabs(dxz), ayz = std::fabs(dyz);
    if (axy > axz && axy > ayz) {
        a = (dx * v.y - dy * v.x) / dxy;
        b = (dy * u.x - dx * u.y) / dxy;
    } else if (axz > axy && axz > ayz) {
        a = (dx * v.z - dz * v.x) / dxz;
        b = (dz * u.x - dx * u.z) / dxz;
    } else {
        a = (dy * v.z - dz * v.y) / dyz;
        b = (dz * u.y - dy * u.z) / dyz;
    }
}

// The loader picks the coordinate plane of the largest determinant, but an
// exact tie between two falls through to the third, which may be zero (a
// plane at 45 degrees). True when its choice is sound.
bool loader_choice_sound(Vec3d u, Vec3d v)
{
    const float ux = float(u.x), uy = float(u.y), uz = float(u.z);
    const float vx = float(v.x), vy = float(v.y), vz = float(v.z);
    const float dxy = std::fabs(vy * ux - uy * vx), dxz = std::fabs(vz * ux - vx * uz), dyz = std::fabs(uy * vz - vy * uz);
    const float top = std::max(dxy, std::max(dxz, dyz));
    float chosen;
    if (dxy > dxz && dxy > dyz)
        chosen = dxy;
    else if (dxz > dxy && dxz > dyz)
        chosen = dxz;
    else
        chosen = dyz;
    return chosen >= 0.5f * top;
}

// Tilts V a little out of the polygon's plane until the loader's choice is
// sound; the texture stretches by a percent or two at most.
void settle_projection(Vec3d& u, Vec3d& v, Vec3d normal)
{
    for (int k = 1; k <= 8 && !loader_choice_sound(u, v); ++k)
        v = v + normal * (length(v) * 0.01 * (k & 1 ? 1 : -1) * double((k + 1) / 2));
}

struct Rect {
    double amin, amax, bmin, bmax;
};

Rect texture_rect(const Piece& piece)
{
    Rect r{1e30, -1e30, 1e30, -1e30};
    for (const Vec3d& p : piece.points) {
        double a, b;
        loader_coordinates(piece.origin, piece.u_axis, piece.v_axis, p, a, b);
        r.amin = std::min(r.amin, a);
        r.amax = std::max(r.amax, a);
        r.bmin = std::min(r.bmin, b);
        r.bmax = std::max(r.bmax, b);
    }
    return r;
}

// Moves the texture origin by whole repeats next to the polygon, so that the
// loader starts its surface within the first repeat.
void anchor_origin(Piece& piece)
{
    const Rect r = texture_rect(piece);
    piece.origin = piece.origin + piece.u_axis * std::floor(r.amin) + piece.v_axis * std::floor(r.bmin);
}

// Cuts a piece into strips along a (axis 0) or b (axis 1) so that no strip's
// rectangle passes `limit` texels.
void cut_for_surface(const Piece& piece, int axis, double texels_per_repeat, double limit,
                     std::vector<Piece>& out, int& cuts)
{
    const Rect r = texture_rect(piece);
    const double lo = axis == 0 ? r.amin : r.bmin, hi = axis == 0 ? r.amax : r.bmax;
    const double span = (hi - lo) * texels_per_repeat;
    const int strips = int(std::ceil(span / limit - 1e-9));
    if (strips <= 1) {
        out.push_back(piece);
        return;
    }
    Piece rest = piece;
    for (int k = 1; k < strips; ++k) {
        const double cut = lo + (hi - lo) * double(k) / strips;
        std::vector<double> side;
        for (const Vec3d& p : rest.points) {
            double a, b;
            loader_coordinates(rest.origin, rest.u_axis, rest.v_axis, p, a, b);
            // In world units, so that the cut's tolerance is the usual one.
            side.push_back(((axis == 0 ? a : b) - cut) * length(axis == 0 ? rest.u_axis : rest.v_axis));
        }
        Piece below, above;
        split_piece(rest, side, below, above);
        if (below.points.size() >= 3) {
            out.push_back(below);
            ++cuts;
        }
        rest = above;
        if (rest.points.size() < 3)
            return;
    }
    out.push_back(rest);
}

}  // namespace

void compiled_surface_size(const CompiledWorld& world, const CompiledPolygon& p, double& width, double& height)
{
    // Float arithmetic as the program's loader does it.
    const float ox = p.origin[0], oy = p.origin[1], oz = p.origin[2];
    const float ux = p.u_axis[0], uy = p.u_axis[1], uz = p.u_axis[2];
    const float vx = p.v_axis[0], vy = p.v_axis[1], vz = p.v_axis[2];
    const float dxy = vy * ux - uy * vx, dxz = vz * ux - vx * uz, dyz = uy * vz - vy * uz;
    float amin = 1000000, amax = -1000000, bmin = 1000000, bmax = -1000000;
    for (int k = 0; k < p.entry_count; ++k) {
        const int e = world.edge_list[p.first_entry + uint32_t(k)];
        const auto& edge = world.edges[size_t(e > 0 ? e : -e)];
        const Vec3d& vd = world.vertices[e > 0 ? edge.first : edge.second];
        const float dx = float(vd.x) - ox, dy = float(vd.y) - oy, dz = float(vd.z) - oz;
        float a, b;
        if (std::fabs(dxy) > std::fabs(dxz) && std::fabs(dxy) > std::fabs(dyz)) {
            a = (dx * vy - dy * vx) / dxy;
            b = (dy * ux - dx * uy) / dxy;
        } else if (std::fabs(dxz) > std::fabs(dxy) && std::fabs(dxz) > std::fabs(dyz)) {
            a = (dx * vz - dz * vx) / dxz;
            b = (dz * ux - dx * uz) / dxz;
        } else {
            a = (dy * vz - dz * vy) / dyz;
            b = (dz * uy - dy * uz) / dyz;
        }
        amin = std::min(amin, a);
        amax = std::max(amax, a);
        bmin = std::min(bmin, b);
        bmax = std::max(bmax, b);
    }
    const CompiledTexture& t = world.textures[size_t(p.texture)];
    width = double((amax - amin) * float(t.width));
    height = double((bmax - bmin) * float(t.height));
}

CompileResult compile_world(const Scene& scene, const CompileOptions& options)
{
    CompileResult result;
    CompiledWorld& world = result.world;
    auto fail = [&](int source, const char* what) {
        result.problem = at_fault(scene, source, what);
        return result;
    };
    if (scene.polygons.empty()) {
        result.problem = "the scene has no polygons";
        return result;
    }
    if (scene.textures.empty() || scene.textures.size() > 256) {
        result.problem = "a world holds 1 to 256 textures";
        return result;
    }
    for (const SceneTexture& t : scene.textures)
        if (!power_of_two(t.picture.width) || !power_of_two(t.picture.height) || t.name.size() > 19) {
            result.problem = "texture " + t.name + ": sides must be powers of two from 8 to 256, the name at most 19 characters";
            return result;
        }

    // Scene polygons: checked, turned so that their outline runs
    // anticlockwise seen from the side they face, texture origins anchored,
    // then cut where their surface would be too large.
    std::vector<Piece> pieces;
    const double limit = options.max_surface - 0.5;  // room for float rounding in the loader
    for (size_t i = 0; i < scene.polygons.size(); ++i) {
        const ScenePolygon& sp = scene.polygons[i];
        const int src = int(i);
        if (sp.points.size() < 3)
            return fail(src, "fewer than 3 corners");
        if (sp.texture < 0 || size_t(sp.texture) >= scene.textures.size())
            return fail(src, "no such texture");
        Piece piece;
        piece.source = src;
        piece.points = sp.points;
        piece.texture = sp.texture;
        piece.origin = sp.origin;
        piece.u_axis = sp.u_axis;
        piece.v_axis = sp.v_axis;
        const char* shape = orient_piece(piece, sp.facing);
        if (shape)
            return fail(src, shape);
        const Vec3d uv = cross(sp.u_axis, sp.v_axis);
        if (length(uv) < 1e-6 * length(sp.u_axis) * length(sp.v_axis) || length(sp.u_axis) < 1e-6)
            return fail(src, "texture axes are parallel or zero");
        // The axes must not lie edge-on to the polygon, or its texels smear.
        if (std::fabs(dot(unit(uv), piece.normal)) < 0.2)
            return fail(src, "texture axes are nearly edge-on to the polygon");
        settle_projection(piece.u_axis, piece.v_axis, piece.normal);
        if (!loader_choice_sound(piece.u_axis, piece.v_axis))
            return fail(src, "the loader cannot project its texture axes");
        anchor_origin(piece);
        const SceneTexture& tex = scene.textures[size_t(sp.texture)];
        std::vector<Piece> strips;
        cut_for_surface(piece, 0, tex.picture.width, limit, strips, world.texture_cuts);
        for (const Piece& s : strips)
            cut_for_surface(s, 1, tex.picture.height, limit, pieces, world.texture_cuts);
    }

    // The tree.
    BspTree tree = build_bsp(std::move(pieces), options.splitter_candidates);
    world.bsp_splits = tree.splits;
    world.tree_depth = tree.depth;

    // Corners welded, then every outline given the corners of its neighbours
    // that lie on its edges.
    std::vector<std::vector<int>> outlines;
    weld_and_mend(tree.nodes, world.vertices, outlines, world.junction_vertices);
    if (world.vertices.size() > 65535) {
        result.problem = "more than 65535 vertices";
        return result;
    }

    // Edges shared between neighbours; edge 0 stays unused, since an entry
    // of 0 could only walk it backwards.
    std::map<std::pair<int, int>, int> edge_of;
    world.edges.push_back({0, 0});
    world.polygons.resize(tree.nodes.size());
    for (size_t n = 0; n < tree.nodes.size(); ++n) {
        const BspNode& node = tree.nodes[n];
        const Piece& piece = node.piece;
        const std::vector<int>& outline = outlines[n];
        const int corners = int(outline.size());
        if (corners > kMaxEntries)
            return fail(piece.source, "more than 255 edges after mending");
        if (clipped_entry_bound(corners) > kMaxScreenEntries)
            return fail(piece.source, "too many corners: its clipped outline could pass 48 screen entries");
        CompiledPolygon& cp = world.polygons[n];
        cp.source = piece.source;
        cp.first_entry = uint32_t(world.edge_list.size());
        cp.entry_count = corners;
        for (int k = 0; k < corners; ++k) {
            const int a = outline[size_t(k)], b = outline[size_t((k + 1) % corners)];
            const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
            auto it = edge_of.find(key);
            int e;
            if (it == edge_of.end()) {
                e = int(world.edges.size());
                world.edges.push_back({uint16_t(a), uint16_t(b)});
                edge_of.emplace(key, e);
            } else {
                e = it->second;
            }
            if (e > 32767) {
                result.problem = "more than 32767 edges";
                return result;
            }
            world.edge_list.push_back(int16_t(world.edges[size_t(e)].first == a ? e : -e));
        }
        // The stored plane faces away from the visible side: the program
        // draws a polygon when the eye is on its negative side.
        const Vec3d n_back = piece.normal * -1.0;
        cp.normal[0] = float(n_back.x);
        cp.normal[1] = float(n_back.y);
        cp.normal[2] = float(n_back.z);
        cp.distance = float(dot(piece.normal, piece.points[0]));
        cp.texture = piece.texture;
        const Vec3d* axes[3] = {&piece.origin, &piece.u_axis, &piece.v_axis};
        float* dst[3] = {cp.origin, cp.u_axis, cp.v_axis};
        for (int k = 0; k < 3; ++k) {
            dst[k][0] = float(axes[k]->x);
            dst[k][1] = float(axes[k]->y);
            dst[k][2] = float(axes[k]->z);
        }
        cp.negative_child = node.front;
        cp.positive_child = node.back;
    }
    if (world.edges.size() > 32768) {
        result.problem = "more than 32767 edges";
        return result;
    }

    // Subtree boxes, children before parents (children have larger indices).
    for (size_t n = tree.nodes.size(); n-- > 0;) {
        CompiledPolygon& cp = world.polygons[n];
        double box[6] = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
        for (int v : outlines[n]) {
            const Vec3d& p = world.vertices[size_t(v)];
            const double c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                box[k] = std::min(box[k], c[k]);
                box[3 + k] = std::max(box[3 + k], c[k]);
            }
        }
        for (int child : {cp.negative_child, cp.positive_child}) {
            if (child < 0)
                continue;
            const float* cb = world.polygons[size_t(child)].box;
            for (int k = 0; k < 3; ++k) {
                box[k] = std::min(box[k], double(cb[k]));
                box[3 + k] = std::max(box[3 + k], double(cb[3 + k]));
            }
        }
        // Widened a little, so that float rounding never culls a polygon
        // that touches its box.
        for (int k = 0; k < 3; ++k) {
            cp.box[k] = float(box[k] - 0.01);
            cp.box[3 + k] = float(box[3 + k] + 0.01);
        }
    }

    // Textures: four mip levels, each with its own palette.
    for (const SceneTexture& t : scene.textures) {
        CompiledTexture ct;
        ct.name = t.name;
        ct.width = t.picture.width;
        ct.height = t.picture.height;
        for (int m = 0; m < 4; ++m) {
            const Canvas level = mip_level(t.picture, m);
            Canvas clamped = level;
            clamp_canvas(clamped);
            const std::vector<uint8_t> rgb = canvas_to_rgb8(clamped);
            std::vector<Rgb8> palette = quantize_palette(rgb, 256);
            const std::vector<uint8_t> indices = map_to_palette(clamped, palette, Dither::none);
            palette.resize(256);
            // No texel is pure black on screen: the renderer clears to black,
            // so a black pixel is one that no polygon covered.
            for (Rgb8& c : palette)
                if (c.r < 8 && c.g < 4 && c.b < 8)
                    c.g = 4;
            ct.palettes[m] = palette;
            ct.mip_offsets[m] = uint32_t(world.texels.size());
            world.texels.insert(world.texels.end(), indices.begin(), indices.end());
        }
        world.textures.push_back(std::move(ct));
    }

    // What the loader will compute must stay within one surface.
    for (const CompiledPolygon& cp : world.polygons) {
        double w, h;
        compiled_surface_size(world, cp, w, h);
        if (w > options.max_surface || h > options.max_surface)
            return fail(cp.source, "its texture rectangle passes 256 texels");
    }
    return result;
}

Canvas mip_level(const Canvas& picture, int level)
{
    Canvas c = picture;
    for (int m = 0; m < level; ++m) {
        Canvas half = make_canvas(c.width / 2, c.height / 2);
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x)
                half.at(x, y) = (c.at(2 * x, 2 * y) + c.at(2 * x + 1, 2 * y) + c.at(2 * x, 2 * y + 1) +
                                 c.at(2 * x + 1, 2 * y + 1)) *
                                0.25f;
        c = std::move(half);
    }
    return c;
}
