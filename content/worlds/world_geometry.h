// The world compiler's working geometry: convex pieces of scene polygons,
// their cuts, the BSP tree of one piece per node, and the welding of corners
// with the mending of T-junctions.
#pragma once

#include <vector>

#include "worlds/world_compiler.h"

// A convex piece of a scene polygon. Its outline runs anticlockwise seen from
// the side it faces (by the right-hand rule, `normal` points to the viewer).
struct Piece {
    std::vector<Vec3d> points;
    Vec3d normal;  // unit, towards the visible side
    int texture = 0;
    Vec3d origin, u_axis, v_axis;
    int source = 0;
};

// Puts the outline in the turn above for the given facing and sets the normal.
// Null when the outline is a convex planar polygon, else what is wrong.
const char* orient_piece(Piece& piece, Vec3d facing);

// Splits a piece by signed values, one per corner: `negative` gets the part
// where the value is below 0, `positive` the rest. Corners within a small
// distance of 0 count as on the cut.
void split_piece(const Piece& piece, const std::vector<double>& value, Piece& negative, Piece& positive);

struct BspNode {
    Piece piece;
    int front = -1;  // child on the visible side of the piece's plane
    int back = -1;   // child behind it
};

struct BspTree {
    std::vector<BspNode> nodes;  // node 0 the root; children after their parents
    int splits = 0;
    int depth = 0;
};

// Node-per-piece tree. Each node's splitter is the candidate (up to
// `candidates` of its pieces, spread over them) that cuts the fewest others
// and, among those, balances its two sides best.
BspTree build_bsp(std::vector<Piece> pieces, int candidates);

// Welds corners closer than a small tolerance into shared vertices, then adds
// to every outline the vertices of its neighbours that lie on its edges, so
// that no edge ends in the middle of another. outlines[n] lists node n's
// vertex indices in outline order.
void weld_and_mend(const std::vector<BspNode>& nodes, std::vector<Vec3d>& vertices,
                   std::vector<std::vector<int>>& outlines, int& added);
