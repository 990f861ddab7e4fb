/*
 * Checks and orients scene polygons, cuts them, sorts them into a BSP tree and joins their corners
 * into shared vertices. orient_piece has to run first, because the tree takes each splitting plane
 * from the normal it sets. While the tree is built, classify measures a piece's corners against a
 * plane and split_piece reuses those same values to cut it. weld_and_mend then works on the
 * finished nodes, so corners made by cuts are welded too. The steps share the small tolerances
 * below, in world units.
 */
#include "worlds/world_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

constexpr double kOnPlane = 0.01;  // world units: closer counts as on a plane
constexpr double kWeld = 0.005;    // corners closer than this are one vertex
constexpr double kOnEdge = 0.01;   // a vertex this close to an edge lies on it
// A split costs a polygon more in the surface cache (its pieces are padded
// apart) and more edges; balance matters much less.
constexpr long kSplitWeight = 1000;

// Sums over the edges, so no single corner or short edge decides the direction. The result points
// to the side from which the outline runs anticlockwise, and its length is twice the area: the
// unit square (0,0), (1,0), (1,1), (0,1) gives z = 2.
Vec3d newell_normal(const std::vector<Vec3d>& pts)
{
    Vec3d n;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vec3d& a = pts[i];
        const Vec3d& b = pts[(i + 1) % pts.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

double area(const Piece& p) { return 0.5 * length(newell_normal(p.points)); }

}  // namespace

// Works on a copy of the outline; when a reason is returned the piece is unchanged.
const char* orient_piece(Piece& piece, Vec3d facing)
{
    std::vector<Vec3d> pts;
    for (const Vec3d& p : piece.points)
        if (pts.empty() || length(p - pts.back()) > kWeld)
            pts.push_back(p);
    // The outline is closed, so the last corner must also differ from the first.
    while (pts.size() > 1 && length(pts.front() - pts.back()) <= kWeld)
        pts.pop_back();
    if (pts.size() < 3)
        return "fewer than 3 distinct corners";
    Vec3d n = newell_normal(pts);
    // The length is twice the area; below this, unit() would have no dependable direction to
    // scale.
    if (length(n) < 1e-6)
        return "no area";
    n = unit(n);
    const double side = dot(n, unit(facing));
    // The dot product is the sine of the angle between facing and plane, so a facing within about
    // 0.06 degrees of the plane cannot choose a side.
    if (std::fabs(side) < 1e-3)
        return "its facing lies in its own plane";
    // Outline and normal are turned together, which keeps the right-hand rule between them.
    if (side < 0) {
        std::reverse(pts.begin(), pts.end());
        n = n * -1.0;
    }
    Vec3d centre;
    for (const Vec3d& p : pts)
        centre = centre + p;
    centre = centre * (1.0 / double(pts.size()));
    // Measured from the mean of the corners, so the error of one corner is not charged to the
    // others as it would be with a corner as reference.
    for (const Vec3d& p : pts)
        if (std::fabs(dot(n, p - centre)) > 0.05)
            return "not planar";
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vec3d& a = pts[i];
        const Vec3d& b = pts[(i + 1) % pts.size()];
        const Vec3d& c = pts[(i + 2) % pts.size()];
        // Each turn must go the same way round as the normal. Scaling by both edge lengths makes
        // the limit one on the sine of the turn, whatever the polygon's size; corners in a
        // straight line pass.
        if (dot(cross(b - a, c - b), n) < -1e-6 * length(b - a) * length(c - b))
            return "not convex";
    }
    piece.points = std::move(pts);
    piece.normal = n;
    return nullptr;
}

void split_piece(const Piece& piece, const std::vector<double>& value, Piece& negative, Piece& positive)
{
    // Both halves start as full copies to inherit normal, texture mapping and source; only the
    // points are rebuilt.
    negative = piece;
    positive = piece;
    negative.points.clear();
    positive.points.clear();
    const size_t n = piece.points.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec3d& a = piece.points[i];
        const Vec3d& b = piece.points[(i + 1) % n];
        const double va = value[i], vb = value[(i + 1) % n];
        const int sa = va < -kOnPlane ? -1 : (va > kOnPlane ? 1 : 0);
        const int sb = vb < -kOnPlane ? -1 : (vb > kOnPlane ? 1 : 0);
        // A corner on the cut goes to both halves, so they share it exactly. A piece that merely
        // touches the cut can leave one half with fewer than three points, which the caller must
        // check.
        if (sa <= 0)
            negative.points.push_back(a);
        if (sa >= 0)
            positive.points.push_back(a);
        // Only an edge whose ends lie clearly on opposite sides gets a new corner. With va = 3 and
        // vb = -1 it lies 3 / 4 of the way from a to b. The divisor cannot be near zero here.
        if (sa * sb < 0) {
            const Vec3d c = a + (b - a) * (va / (va - vb));
            negative.points.push_back(c);
            positive.points.push_back(c);
        }
    }
}

namespace {

enum class Side { front, back, spanning, coplanar_front, coplanar_back };

struct Plane {
    Vec3d n;
    double d;  // n . p - d
};

// The distances are gathered only when a vector is passed: scoring candidates needs just the side,
// the real partition needs them for split_piece.
Side classify(const Piece& q, const Plane& pl, std::vector<double>* values)
{
    bool any_front = false, any_back = false;
    if (values)
        values->clear();
    for (const Vec3d& p : q.points) {
        const double v = dot(pl.n, p) - pl.d;
        if (values)
            values->push_back(v);
        if (v > kOnPlane)
            any_front = true;
        else if (v < -kOnPlane)
            any_back = true;
    }
    if (any_front && any_back)
        return Side::spanning;
    if (any_front)
        return Side::front;
    if (any_back)
        return Side::back;
    // No corner is off the plane, so the normals decide: same direction counts as front, opposite
    // as back.
    return dot(q.normal, pl.n) > 0 ? Side::coplanar_front : Side::coplanar_back;
}

struct Builder {
    BspTree tree;
    int candidates;

    // Empties the list it is given and returns the new node's index, or -1 for no pieces. A piece
    // adds at most one part to each side and the splitter goes to neither, so each child list is
    // shorter than its parent's and the recursion ends.
    int build(std::vector<Piece>& list, int depth)
    {
        if (list.empty())
            return -1;
        tree.depth = std::max(tree.depth, depth);
        // Pick the splitter.
        size_t best = 0;
        long best_score = -1;
        const size_t count = list.size();
        const size_t tries = std::min(count, size_t(candidates));
        for (size_t t = 0; t < tries; ++t) {
            // With more pieces than tries the candidates are spread evenly: for 1000 pieces and
            // 400 tries, t = 1, 2, 3 test pieces 2, 5, 7.
            const size_t c = tries == count ? t : t * count / tries;
            const Plane pl{list[c].normal, dot(list[c].normal, list[c].points[0])};
            long splits = 0, front = 0, back = 0;
            for (size_t i = 0; i < count; ++i) {
                if (i == c)
                    continue;
                switch (classify(list[i], pl, nullptr)) {
                case Side::spanning: ++splits; break;
                case Side::front:
                case Side::coplanar_front: ++front; break;
                default: ++back; break;
                }
            }
            // One cut weighs as much as an imbalance of 1000 pieces: no cuts with 900 against 0
            // scores 900 and beats one cut with even sides at 1000. Ties keep the earlier
            // candidate.
            const long score = splits * kSplitWeight + std::labs(front - back);
            if (best_score < 0 || score < best_score) {
                best_score = score;
                best = c;
            }
        }
        const int index = int(tree.nodes.size());
        // The node is added before its children are built, which makes the first one the root and
        // puts parents ahead of children.
        tree.nodes.push_back({list[best], -1, -1});
        const Piece splitter = list[best];
        const Plane pl{splitter.normal, dot(splitter.normal, splitter.points[0])};
        std::vector<Piece> front, back;
        std::vector<double> values;
        for (size_t i = 0; i < count; ++i) {
            if (i == best)
                continue;
            switch (classify(list[i], pl, &values)) {
            case Side::front:
            case Side::coplanar_front: front.push_back(std::move(list[i])); break;
            case Side::back:
            case Side::coplanar_back: back.push_back(std::move(list[i])); break;
            case Side::spanning: {
                Piece neg, pos;
                split_piece(list[i], values, neg, pos);
                ++tree.splits;
                // Slivers too thin to cover a pixel anywhere are dropped.
                if (neg.points.size() >= 3 && area(neg) > 1e-3)
                    back.push_back(std::move(neg));
                if (pos.points.size() >= 3 && area(pos) > 1e-3)
                    front.push_back(std::move(pos));
                break;
            }
            }
        }
        // Frees this level's pieces before going deeper, so that a deep tree does not hold every
        // level's list at once.
        list.clear();
        list.shrink_to_fit();
        const int f = build(front, depth + 1);
        const int b = build(back, depth + 1);
        // Reached by index, since the recursive calls append to the vector and may have moved its
        // storage.
        tree.nodes[size_t(index)].front = f;
        tree.nodes[size_t(index)].back = b;
        return index;
    }
};

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
// Different cells may hash alike; the key's equality test keeps them apart.
struct CellHash {
    size_t operator()(const CellKey& k) const
    {
        return size_t((k.x * 73856093) ^ (k.y * 19349663) ^ (k.z * 83492791));
    }
};

struct Grid {
    double cell;
    std::unordered_map<CellKey, std::vector<int>, CellHash> cells;
    CellKey key(Vec3d p) const
    {
        // Rounding down, not towards zero, keeps cells the same size across the origin: -0.5 falls
        // in cell -1, not 0.
        return {int64_t(std::floor(p.x / cell)), int64_t(std::floor(p.y / cell)), int64_t(std::floor(p.z / cell))};
    }
    // Visits the cell of p and its 26 neighbours, so everything within one cell size of p is
    // reached, along with some farther off. Callers test the distance themselves.
    template <typename F>
    void around(Vec3d p, F f) const
    {
        const CellKey k = key(p);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    auto it = cells.find({k.x + dx, k.y + dy, k.z + dz});
                    if (it != cells.end())
                        for (int v : it->second)
                            f(v);
                }
    }
};

}  // namespace

BspTree build_bsp(std::vector<Piece> pieces, int candidates)
{
    // A count of zero or less still tries one candidate.
    Builder b{{}, std::max(1, candidates)};
    b.build(pieces, 1);
    return std::move(b.tree);
}

void weld_and_mend(const std::vector<BspNode>& nodes, std::vector<Vec3d>& vertices,
                   std::vector<std::vector<int>>& outlines, int& added)
{
    vertices.clear();
    outlines.assign(nodes.size(), {});
    // Cells of 0.02 are wider than the weld distance, so looking at the neighbours misses no
    // match.
    Grid weld{kWeld * 4, {}};
    for (size_t n = 0; n < nodes.size(); ++n) {
        std::vector<int>& out = outlines[n];
        for (const Vec3d& p : nodes[n].piece.points) {
            int found = -1;
            weld.around(p, [&](int v) {
                // The first vertex keeps its position and later corners join it. Closeness does
                // not chain: of corners at 0, 0.004 and 0.008 on a line, the second joins the
                // first but the third becomes a new vertex.
                if (found < 0 && length(vertices[size_t(v)] - p) <= kWeld)
                    found = v;
            });
            if (found < 0) {
                found = int(vertices.size());
                vertices.push_back(p);
                weld.cells[weld.key(p)].push_back(found);
            }
            // Two successive corners may weld into one; repeating the index would make an edge of
            // no length.
            if (out.empty() || out.back() != found)
                out.push_back(found);
        }
        while (out.size() > 1 && out.front() == out.back())
            out.pop_back();
    }

    // Vertices that lie on another outline's edge are added to it.
    Grid near{16.0, {}};
    for (size_t v = 0; v < vertices.size(); ++v)
        near.cells[near.key(vertices[v])].push_back(int(v));
    added = 0;
    std::vector<std::pair<double, int>> on_edge;
    std::vector<int> seen;
    for (std::vector<int>& out : outlines) {
        std::vector<int> mended;
        for (size_t k = 0; k < out.size(); ++k) {
            const int ia = out[k], ib = out[(k + 1) % out.size()];
            const Vec3d a = vertices[size_t(ia)], b = vertices[size_t(ib)];
            mended.push_back(ia);
            const Vec3d ab = b - a;
            const double len = length(ab);
            // Vertices within 0.01 of either end are ignored below, so an edge this short has no
            // middle left to test.
            if (len <= 2 * kOnEdge)
                continue;
            const Vec3d dir = ab * (1.0 / len);
            on_edge.clear();
            seen.clear();
            // Samples are at most one cell apart, so their neighbourhoods cover the whole edge.
            // For a length of 40 they lie at 0, 16, 32 and 40.
            const int steps = int(len / near.cell) + 1;
            for (int s = 0; s <= steps; ++s) {
                const Vec3d p = a + dir * std::min(len, double(s) * near.cell);
                near.around(p, [&](int v) {
                    if (v == ia || v == ib)
                        return;
                    // Neighbouring samples look into the same cells; without this a vertex would
                    // be inserted more than once.
                    if (std::find(seen.begin(), seen.end(), v) != seen.end())
                        return;
                    seen.push_back(v);
                    const Vec3d av = vertices[size_t(v)] - a;
                    // t is the distance along the edge; what remains of av after taking it off is
                    // the distance from the edge.
                    const double t = dot(av, dir);
                    if (t <= kOnEdge || t >= len - kOnEdge)
                        return;
                    if (length(av - dir * t) <= kOnEdge)
                        on_edge.push_back({t, v});
                });
            }
            // The grid yields vertices in no useful order; sorting by t makes the outline run
            // steadily from a to b.
            std::sort(on_edge.begin(), on_edge.end());
            for (const auto& [t, v] : on_edge) {
                mended.push_back(v);
                ++added;
            }
        }
        // Vertices are neither moved nor created here, only listed again, so the order in which
        // outlines are mended does not matter. The count is of insertions: a vertex added to two
        // outlines counts twice.
        out = std::move(mended);
    }
}
