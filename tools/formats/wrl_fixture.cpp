/*
 * Builds a closed box room, with an optional pillar in it, as a complete WrlFile, and a camera
 * path through it. Faces pass through a Builder, which pools corners and edges so that
 * neighbouring faces share them. wrl_fixture_room then links the faces into the BSP tree by index
 * and adds the two textures in the order the faces already refer to them. The subtree boxes come
 * last, since they are computed from the outlines and the child links.
 */
#include "formats/wrl_fixture.h"

#include <cmath>
#include <map>
#include <utility>

namespace {

Vector3 sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 scale(const Vector3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Fills file while the two maps remember the number already given to a corner or corner pair. With
// the default options the result is 17 vertices, 25 edges and 48 edge list entries, counting the
// dummy vertex 0 and edge 0.
struct Builder {
    WrlFile file;
    std::map<std::tuple<float, float, float>, uint16_t> vertex_index;
    std::map<std::pair<uint16_t, uint16_t>, int> edge_index;

    Builder()
    {
        // Edge 0 can only be walked backwards: keep it out of every outline.
        file.vertices.push_back({0, 0, 0});
        file.edges.push_back({0, 0});
    }
    uint16_t vertex(const Vector3& v)
    {
        // Corners match only when all three floats are equal, so faces that meet must take their
        // corners from the same values, as box_faces does.
        auto key = std::make_tuple(v.x, v.y, v.z);
        auto it = vertex_index.find(key);
        if (it != vertex_index.end())
            return it->second;
        file.vertices.push_back(v);
        return vertex_index[key] = uint16_t(file.vertices.size() - 1);
    }
    int16_t entry(uint16_t a, uint16_t b)
    {
        // Two faces of a closed box walk their common edge in opposite directions, so only the
        // reversed pair is looked up. If edge 7 was stored as 3 to 4, asking for 4 to 3 returns
        // -7.
        auto it = edge_index.find({b, a});
        if (it != edge_index.end())
            return int16_t(-it->second);
        file.edges.push_back({a, b});
        edge_index[{a, b}] = int(file.edges.size() - 1);
        return int16_t(file.edges.size() - 1);
    }
    // A quad whose plane normal is `normal` (the polygon is seen from the
    // side it points away from), textured along u_dir and v_dir.
    int quad(Vector3 c[4], const Vector3& normal, int texture, float units)
    {
        // The outline must turn so that (c1 - c0) x (c2 - c1) points toward the viewer.
        if (dot(cross(sub(c[1], c[0]), sub(c[2], c[1])), normal) > 0)
            std::swap(c[1], c[3]);
        WrlPolygon p;
        p.normal = normal;
        // Puts c[0] on the plane. A room wall at x = 400 with normal (1, 0, 0) gets -400, so an
        // eye at the centre is on the negative side, where the wall is drawn.
        p.distance = -dot(normal, c[0]);
        p.texture = uint8_t(texture);
        p.origin = c[0];
        const Vector3 u = sub(c[3], c[0]);
        const Vector3 v = sub(c[1], c[0]);
        // The axis keeps its direction but becomes units long: an 800 unit wall at 200 units per
        // repeat shows the picture four times. c[0] must differ from c[1] and c[3], as these
        // lengths are divisors.
        p.u_axis = scale(u, units / std::sqrt(dot(u, u)));
        p.v_axis = scale(v, units / std::sqrt(dot(v, v)));
        p.first_entry = uint32_t(file.edge_list.size());
        p.entry_count = 4;
        uint16_t ids[4];
        for (int i = 0; i < 4; ++i)
            ids[i] = vertex(c[i]);
        for (int i = 0; i < 4; ++i)
            file.edge_list.push_back(entry(ids[i], ids[(i + 1) % 4]));
        file.polygons.push_back(p);
        return int(file.polygons.size() - 1);
    }
};

// The six faces of a box; outward normals when outward is set.
void box_faces(Builder& b, const Vector3& lo, const Vector3& hi, bool outward_normals, int texture, float units,
               std::vector<int>& made)
{
    const float s = outward_normals ? 1.0f : -1.0f;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            Vector3 n{0, 0, 0};
            // Picking the axis by number relies on Vector3 holding x, y and z as consecutive
            // floats.
            float* nn = &n.x;
            nn[axis] = (side ? 1.0f : -1.0f) * s;
            const float fixed = side ? (&hi.x)[axis] : (&lo.x)[axis];
            const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
            Vector3 c[4];
            // These pairs go round the face, so successive corners share an edge; quad reverses
            // the turn where the normal needs it.
            const float u0[4] = {0, 0, 1, 1}, v0[4] = {0, 1, 1, 0};
            for (int i = 0; i < 4; ++i) {
                float* cc = &c[i].x;
                cc[axis] = fixed;
                cc[a1] = u0[i] ? (&hi.x)[a1] : (&lo.x)[a1];
                cc[a2] = v0[i] ? (&hi.x)[a2] : (&lo.x)[a2];
            }
            made.push_back(b.quad(c, n, texture, units));
        }
}

void add_checker(WrlFile& f, int size, int family)
{
    std::vector<uint8_t> mips[4];
    uint8_t pal[768];
    for (int i = 0; i < 256; ++i) {
        const uint8_t level = uint8_t(40 + (i * 215) / 255);
        pal[3 * i] = family == 0 ? level : 24;
        pal[3 * i + 1] = uint8_t(level / 3 + 16);
        pal[3 * i + 2] = family == 0 ? 24 : level;
    }
    for (int m = 0; m < 4; ++m) {
        const int w = size >> m;
        mips[m].resize(size_t(w) * size_t(w));
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                // Eight squares across at each level: for size 64 a square is 8 texels wide at
                // level 0 and 1 texel at level 3.
                const bool dark = ((x * 8 / w) + (y * 8 / w)) & 1;
                mips[m][size_t(y * w + x)] = uint8_t((dark ? 40 : 200) + ((x * 13 + y * 7) & 31));
            }
    }
    wrl_add_texture(f, family == 0 ? "room" : "pillar", size, size,
                    {mips[0].data(), mips[1].data(), mips[2].data(), mips[3].data()}, {pal, pal, pal, pal});
}

}  // namespace

void wrl_fixture_boxes(WrlFile& f)
{
    // Goes backwards so that the boxes of both children are final before their parent reads them.
    for (size_t i = f.polygons.size(); i-- > 0;) {
        WrlPolygon& p = f.polygons[i];
        // Starts inside out, so the first point grown sets both corners.
        Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        auto grow = [&](const Vector3& v) {
            lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
            hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
        };
        for (uint32_t k = 0; k < p.entry_count; ++k) {
            const int e = f.edge_list[p.first_entry + k];
            const WrlEdge& edge = f.edges[size_t(e > 0 ? e : -e)];
            grow(f.vertices[edge.first]);
            grow(f.vertices[edge.second]);
        }
        for (int32_t c : {p.negative_child, p.positive_child})
            if (c >= 0) {
                grow(f.polygons[size_t(c)].box_min);
                grow(f.polygons[size_t(c)].box_max);
            }
        p.box_min = lo;
        p.box_max = hi;
    }
}

WrlFile wrl_fixture_room(const WrlFixtureOptions& o)
{
    Builder b;
    std::vector<int> room, pillar;
    const float h = o.half_size;
    box_faces(b, {-h, -h, -h}, {h, h, h}, true, 0, o.units_per_repeat, room);
    if (o.pillar_half > 0) {
        const float ph = o.pillar_half;
        // Inward normals: the pillar is seen from outside.
        box_faces(b, {-ph, -h, -ph}, {ph, h, ph}, false, 1, o.units_per_repeat, pillar);
    }
    // Room walls chain on their inner (negative) side, pillar faces on the
    // side behind them (positive).
    for (size_t i = 0; i + 1 < room.size(); ++i)
        b.file.polygons[size_t(room[i])].negative_child = room[i + 1];
    if (!pillar.empty()) {
        // The last wall hands over to the pillar. Walls are polygons 0..5 and pillar faces 6..11,
        // so each link leads to a higher index, as wrl_fixture_boxes needs.
        b.file.polygons[size_t(room.back())].negative_child = pillar[0];
        for (size_t i = 0; i + 1 < pillar.size(); ++i)
            b.file.polygons[size_t(pillar[i])].positive_child = pillar[i + 1];
    }
    add_checker(b.file, o.texture_size, 0);
    add_checker(b.file, o.texture_size, 1);
    wrl_fixture_boxes(b.file);
    return b.file;
}

std::vector<CameraFrame> wrl_fixture_orbit(const WrlFixtureOptions& o, int count)
{
    std::vector<CameraFrame> frames;
    const float r = o.half_size * 0.55f;
    for (int i = 0; i < count; ++i) {
        // Dividing by count stops one step short of a full lap, so a looped path has no doubled
        // frame: 4 frames stand at 0, 90, 180 and 270 degrees.
        const float a = 6.2831853f * float(i) / float(count);
        CameraFrame f;
        f.eye = {r * std::cos(a), o.half_size * 0.2f * std::sin(2 * a), r * std::sin(a)};
        // Looking a little ahead along the circle, past the pillar's edge.
        const float b = a + 1.2f;
        f.target = {r * 0.6f * std::cos(b), -o.half_size * 0.1f, r * 0.6f * std::sin(b)};
        f.roll = 0.15f * std::sin(a);
        frames.push_back(f);
    }
    return frames;
}
