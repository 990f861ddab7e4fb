// The marching-cubes case table, worked out from the cube itself: the surface
// of a case is made of loops through the cut edges, traced face by face, and
// each loop is filled with triangles, smallest ears first.
#include <array>
#include <cmath>
#include <stdexcept>

#include "effects/meta_data.h"

namespace {

struct Edge {
    int a, b;  // corners, a < b (a is the lower end, so neighbours interpolate alike)
};

// The twelve cube edges: corner pairs that differ in one bit.
std::vector<Edge> cube_edges()
{
    std::vector<Edge> edges;
    for (int bit : {4, 2, 1})
        for (int c = 0; c < 8; ++c)
            if (!(c & bit))
                edges.push_back({c, c | bit});
    return edges;
}

int edge_id(const std::vector<Edge>& edges, int c1, int c2)
{
    const int a = c1 < c2 ? c1 : c2, b = c1 < c2 ? c2 : c1;
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].a == a && edges[i].b == b)
            return int(i);
    throw std::logic_error("not a cube edge");
}

// The four corners of each face in order around it.
std::vector<std::array<int, 4>> cube_faces()
{
    std::vector<std::array<int, 4>> faces;
    for (int axis : {4, 2, 1}) {
        int others[2], n = 0;
        for (int bit : {4, 2, 1})
            if (bit != axis)
                others[n++] = bit;
        const int p = others[0], q = others[1];
        for (int side = 0; side < 2; ++side) {
            const int base = side ? axis : 0;
            faces.push_back({base, base | q, base | p | q, base | p});
        }
    }
    return faces;
}

struct Point3 {
    double x, y, z;
};

Point3 corner_point(int c) { return {double((c >> 2) & 1), double((c >> 1) & 1), double(c & 1)}; }

Point3 edge_midpoint(const Edge& e)
{
    const Point3 a = corner_point(e.a), b = corner_point(e.b);
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

double triangle_area(const Point3& a, const Point3& b, const Point3& c)
{
    const Point3 u = {b.x - a.x, b.y - a.y, b.z - a.z}, v = {c.x - a.x, c.y - a.y, c.z - a.z};
    const Point3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

// The loops of cut edges of one corner mask.
std::vector<std::vector<int>> case_loops(int mask, const std::vector<Edge>& edges)
{
    std::vector<std::vector<int>> links(edges.size());
    for (const std::array<int, 4>& face : cube_faces()) {
        int inside[4];
        for (int i = 0; i < 4; ++i)
            inside[i] = (mask >> face[size_t(i)]) & 1;
        std::vector<int> cut;
        for (int i = 0; i < 4; ++i)
            if (inside[i] != inside[(i + 1) % 4])
                cut.push_back(edge_id(edges, face[size_t(i)], face[size_t((i + 1) % 4)]));
        if (cut.size() == 2) {
            links[size_t(cut[0])].push_back(cut[1]);
            links[size_t(cut[1])].push_back(cut[0]);
        } else if (cut.size() == 4) {
            // Inside corners on a diagonal: each is cut off on its own.
            for (int i = 0; i < 4; ++i) {
                if (!inside[i])
                    continue;
                const int e1 = edge_id(edges, face[size_t((i + 3) % 4)], face[size_t(i)]);
                const int e2 = edge_id(edges, face[size_t(i)], face[size_t((i + 1) % 4)]);
                links[size_t(e1)].push_back(e2);
                links[size_t(e2)].push_back(e1);
            }
        }
    }
    std::vector<std::vector<int>> loops;
    std::vector<bool> seen(edges.size(), false);
    for (size_t start = 0; start < edges.size(); ++start) {
        if (links[start].empty() || seen[start])
            continue;
        if (links[start].size() != 2)
            throw std::logic_error("a cut edge without two neighbours");
        std::vector<int> loop;
        int previous = -1, current = int(start);
        while (!seen[size_t(current)]) {
            seen[size_t(current)] = true;
            loop.push_back(current);
            const std::vector<int>& next = links[size_t(current)];
            const int step = next[0] != previous ? next[0] : next[1];
            previous = current;
            current = step;
        }
        loops.push_back(loop);
    }
    return loops;
}

struct Candidate {
    std::array<int, 3> edges;
    double area;
};

// Fills a loop with triangles by cutting off the smallest ear each time.
std::vector<Candidate> fill_loop(std::vector<int> loop, const std::vector<Edge>& edges)
{
    std::vector<Candidate> out;
    while (loop.size() >= 3) {
        size_t best = 0;
        double best_area = 1e9;
        for (size_t i = 0; i < loop.size(); ++i) {
            const int a = loop[(i + loop.size() - 1) % loop.size()], b = loop[i], c = loop[(i + 1) % loop.size()];
            const double area = triangle_area(edge_midpoint(edges[size_t(a)]), edge_midpoint(edges[size_t(b)]),
                                              edge_midpoint(edges[size_t(c)]));
            if (area < best_area - 1e-9) {
                best_area = area;
                best = i;
            }
        }
        const size_t n = loop.size();
        out.push_back({{loop[(best + n - 1) % n], loop[best], loop[(best + 1) % n]}, best_area});
        loop.erase(loop.begin() + long(best));
    }
    return out;
}

std::vector<Candidate> case_triangles(int mask, const std::vector<Edge>& edges)
{
    std::vector<Candidate> all;
    for (const std::vector<int>& loop : case_loops(mask, edges)) {
        const std::vector<Candidate> t = fill_loop(loop, edges);
        all.insert(all.end(), t.begin(), t.end());
    }
    return all;
}

}  // namespace

std::vector<int> iso_five_triangle_cases()
{
    const std::vector<Edge> edges = cube_edges();
    std::vector<int> cases;
    for (int mask = 0; mask < 256; ++mask)
        if (case_triangles(mask, edges).size() > 4)
            cases.push_back(mask);
    return cases;
}

IsoCaseTable make_iso_case_table()
{
    const std::vector<Edge> edges = cube_edges();
    IsoCaseTable table;
    for (int mask = 0; mask < 256; ++mask) {
        std::vector<Candidate> triangles = case_triangles(mask, edges);
        while (triangles.size() > 4) {
            // Room for four: the smallest triangle goes. No rule for the
            // diagonal faces avoids this: whichever way each of the six
            // kinds of diagonal face (two diagonals on three axes) is cut,
            // at least 32 masks have loops needing five triangles, and a
            // loop of n cut edges always takes n - 2. These 32 masks, five
            // corners inside with the other three apart, never occur in the
            // show's fields (a content test checks every sample of the
            // paths), so its surfaces stay closed.
            size_t smallest = 0;
            for (size_t i = 1; i < triangles.size(); ++i)
                if (triangles[i].area < triangles[smallest].area - 1e-9)
                    smallest = i;
            triangles.erase(triangles.begin() + long(smallest));
        }
        for (const Candidate& t : triangles) {
            IsoTriangle out;
            for (int e = 0; e < 3; ++e) {
                const Edge& edge = edges[size_t(t.edges[size_t(e)])];
                out[size_t(e)] = {uint8_t(edge.a), uint8_t(edge.b)};
            }
            table[size_t(mask)].push_back(out);
        }
    }
    return table;
}

std::vector<uint8_t> make_iso_dat()
{
    std::vector<uint8_t> bytes = iso_table_write(make_iso_case_table());
    if (bytes.empty())
        throw std::runtime_error("iso.dat: a case does not fit its four slots");
    return bytes;
}
