#include "engine3d/world_render.h"

#include <cmath>
#include <cstring>

#include "driver/frame_contract.h"
#include "engine3d/surface_cache.h"
#include "engine3d/world_camera.h"
#include "engine3d/world_filler.h"

View world_view;

namespace {

constexpr uint32_t kOutside = 0x80000000u;
constexpr uint32_t kStampMask = 0x3FFFFFFFu;
// A record is made only while the next index is below this.
constexpr uint32_t kRecordLimit = kEdgeRecords - 1;

uint32_t frame_counter = 0;
int dropped = 0;

struct SavedPoint {
    Vector3 p;
    bool valid;
};

// Everything one frame's walk and one polygon's clipping share.
struct Frame {
    View* view;
    World* world;
    WorldPlane planes[4];
    Vector3 eye;
    uint32_t stamp;
    uint32_t next_record;
    bool reuse;
    FillTarget target;
    // per polygon
    ScreenPolygon outline;
    bool last_valid;
    SavedPoint left_exit, left_enter, right_exit, right_enter;
};

Frame frame;

float dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void build_frustum(Frame& f)
{
    for (int i = 0; i < 4; ++i) {
        WorldPlane& w = f.planes[i];
        vector_to_local(w.normal, f.view->base[i].normal, f.view->camera);
        w.distance = -dot(w.normal, f.eye);
        const Vector3& n = w.normal;
        w.corners[0] = n.x > 0 ? 0 : 3;
        w.corners[3] = n.x > 0 ? 3 : 0;
        w.corners[1] = n.y > 0 ? 1 : 4;
        w.corners[4] = n.y > 0 ? 4 : 1;
        w.corners[2] = n.z > 0 ? 2 : 5;
        w.corners[5] = n.z > 0 ? 5 : 2;
    }
}

struct Projected {
    float x, y, inv_z;
};

// on_planes: bits of the frustum planes the point lies on because clipping
// put it there. Such a point lies on that screen border exactly; its
// coordinate is set there, since rounding would otherwise leave it a hair
// inside and the border row or column undrawn.
Projected project(const Frame& f, const Vector3& p, uint32_t on_planes)
{
    Vector3 v;
    point_transform(p, f.view->camera, v);
    if (v.z < 0.1f)
        v.z = 0.1f;
    const float r = 1.0f / v.z;
    float x = v.x * r * f.view->x_scale + f.view->center_x;
    float y = v.y * r * f.view->y_scale + f.view->center_y;
    // Clamped to the picture's far edges themselves, not to their last
    // pixels: spans and rows end before their far end, so an outline clamped
    // to width - 1 would leave the last column and row undrawn. Written so
    // that a NaN lands inside the picture too.
    const float w = float(f.target.width), h = float(f.target.height);
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x > w)
        x = w;
    if (!(y >= 0.0f))
        y = 0.0f;
    if (y > h)
        y = h;
    if (on_planes & 1)
        x = 0.0f;
    if (on_planes & 2)
        x = w;
    if (on_planes & 4)
        y = 0.0f;
    if (on_planes & 8)
        y = h;
    return {x, y, r};
}

// Appends a point; the slope of the edge from the previous entry to it goes
// into the previous entry.
void append(Frame& f, float x, float y)
{
    ScreenPolygon& o = f.outline;
    if (o.count == kScreenPolygonEntries) {
        o.overflow = true;
        return;
    }
    if (o.count > 0) {
        ScreenVertex& prev = o.v[o.count - 1];
        prev.slope = screen_slope(prev.x, prev.y, x, y);
    }
    o.v[o.count++] = {x, y, 0};
}

void raise_inv_z(Frame& f, float inv_z)
{
    if (inv_z > f.outline.max_inv_z)
        f.outline.max_inv_z = inv_z;
}

Vector3 crossing(const Vector3& a, const Vector3& b, float da, float db)
{
    const float k = da / (da - db);
    return {a.x + k * (b.x - a.x), a.y + k * (b.y - a.y), a.z + k * (b.z - a.z)};
}

// side: the plane bit a side piece runs along (0 for an edge of the outline).
void clip_edge(Frame& f, Vector3 p0, Vector3 p1, uint32_t clip_flags, bool recursing, int entry, uint32_t side = 0);

// The piece of outline along a side plane, from where the outline left the
// view to where it came back.
void side_piece(Frame& f, SavedPoint& exit, SavedPoint& enter, uint32_t flags, int entry, int plane)
{
    exit.valid = false;
    enter.valid = false;
    clip_edge(f, exit.p, enter.p, flags, true, entry, 1u << plane);
}

void closing_pieces(Frame& f, uint32_t flags, int entry, bool right_first)
{
    if (right_first && f.right_exit.valid && f.right_enter.valid)
        side_piece(f, f.right_exit, f.right_enter, flags | 1 | 2, entry, 1);
    if (f.left_exit.valid && f.left_enter.valid)
        side_piece(f, f.left_exit, f.left_enter, flags | 1, entry, 0);
    if (f.right_exit.valid && f.right_enter.valid)
        side_piece(f, f.right_exit, f.right_enter, flags | 1 | 2, entry, 1);
    if (!right_first && f.left_exit.valid && f.left_enter.valid)
        side_piece(f, f.left_exit, f.left_enter, flags | 1, entry, 0);
}

void clip_edge(Frame& f, Vector3 p0, Vector3 p1, uint32_t clip_flags, bool recursing, int entry, uint32_t side)
{
    // A side piece lies in its plane from end to end; other points are on
    // the plane that moved them last.
    uint32_t on0 = side, on1 = side;
    bool clipped0 = false, clipped1 = false, sidecut = false;
    WorldEdge& edge = f.world->edges[size_t(entry > 0 ? entry : -entry)];
    for (int i = 0; i < 4; ++i) {
        if (clip_flags & (1u << i))
            continue;
        const WorldPlane& pl = f.planes[i];
        const float d0 = dot(pl.normal, p0) + pl.distance;
        const float d1 = dot(pl.normal, p1) + pl.distance;
        if (d0 >= 0 && d1 >= 0)
            continue;
        if (d0 >= 0) {
            p1 = crossing(p0, p1, d0, d1);
            clipped1 = true;
            on1 = side | (1u << i);
            if (i == 0) {
                f.left_exit = {p1, true};
                sidecut = true;
            } else if (i == 1) {
                f.right_exit = {p1, true};
                sidecut = true;
            }
        } else if (d1 < 0) {
            if (!recursing && !sidecut)
                edge.cache = f.stamp | kOutside;
            if (!recursing)
                closing_pieces(f, clip_flags, entry, true);
            f.last_valid = false;
            return;
        } else {
            p0 = crossing(p0, p1, d0, d1);
            clipped0 = true;
            on0 = side | (1u << i);
            if (i == 0 || i == 1) {
                SavedPoint& exit = i == 0 ? f.left_exit : f.right_exit;
                SavedPoint& enter = i == 0 ? f.left_enter : f.right_enter;
                enter.p = p0;
                sidecut = true;
                if (exit.valid) {
                    exit.valid = false;
                    clip_edge(f, exit.p, enter.p, clip_flags | (i == 0 ? 1u : 3u), true, entry, 1u << i);
                } else {
                    enter.valid = true;
                    f.last_valid = false;
                }
            } else {
                f.last_valid = false;
            }
        }
    }
    float edge_inv_z = 0;
    if (!f.last_valid && (!recursing || clipped0)) {
        const Projected a = project(f, p0, on0);
        append(f, a.x, a.y);
        edge_inv_z = a.inv_z;
    }
    const Projected b = project(f, p1, on1);
    append(f, b.x, b.y);
    if (b.inv_z > edge_inv_z)
        edge_inv_z = b.inv_z;
    raise_inv_z(f, edge_inv_z);
    f.last_valid = true;
    if (recursing)
        return;
    const ScreenPolygon& o = f.outline;
    if (f.reuse && !sidecut && f.next_record < kRecordLimit && o.count >= 2 && !o.overflow) {
        const uint32_t index = f.next_record++;
        EdgeRecord& r = f.world->edge_records[index];
        const ScreenVertex& earlier = o.v[o.count - 2];
        const ScreenVertex& later = o.v[o.count - 1];
        const ScreenVertex& start = entry > 0 ? earlier : later;
        const ScreenVertex& end = entry > 0 ? later : earlier;
        r = {start.x, start.y, end.x, end.y, edge_inv_z, earlier.slope,
             uint32_t(entry > 0 ? entry : -entry) * 4};
        // Map the moved ends onto the edge's own first and second vertex.
        const bool moved_first = entry > 0 ? clipped0 : clipped1;
        const bool moved_second = entry > 0 ? clipped1 : clipped0;
        r.tag += (moved_second ? 2 : 0) + (moved_first ? 1 : 0);
        edge.cache = index;
    }
    closing_pieces(f, clip_flags, entry, false);
}

// Appends a cached edge, walked forwards or backwards.
void reuse_record(Frame& f, const EdgeRecord& r, bool forwards)
{
    const bool start_moved = forwards ? (r.tag & 1) : (r.tag & 2);
    const float sx = forwards ? r.x0 : r.x1, sy = forwards ? r.y0 : r.y1;
    const float ex = forwards ? r.x1 : r.x0, ey = forwards ? r.y1 : r.y0;
    if (!(f.last_valid && !start_moved))
        append(f, sx, sy);
    append(f, ex, ey);
    raise_inv_z(f, r.max_inv_z);
    f.last_valid = true;
}

void draw_polygon(Frame& f, WorldPolygon& p, uint32_t clip_flags)
{
    f.left_exit.valid = f.left_enter.valid = f.right_exit.valid = f.right_enter.valid = false;
    f.last_valid = false;
    f.outline.count = 0;
    f.outline.overflow = false;
    f.outline.max_inv_z = 0;
    World& w = *f.world;
    for (uint32_t k = 0; k < p.entry_count; ++k) {
        const int e = w.edge_list[p.first_entry + k];
        const uint32_t index = uint32_t(e > 0 ? e : -e);
        WorldEdge& edge = w.edges[index];
        const uint32_t c = edge.cache;
        if ((c & kOutside) && (c & kStampMask) == f.stamp) {
            f.last_valid = false;
            continue;
        }
        if (f.reuse && !(c & kOutside) && c != 0 && c < f.next_record && (w.edge_records[c].tag >> 2) == index) {
            reuse_record(f, w.edge_records[c], e > 0);
            continue;
        }
        const Vector3& a = w.vertices[e > 0 ? edge.first : edge.second];
        const Vector3& b = w.vertices[e > 0 ? edge.second : edge.first];
        clip_edge(f, a, b, clip_flags, false, e);
    }
    if (f.outline.overflow) {
        ++dropped;
        return;
    }
    if (f.outline.count >= 3) {
        // The outline is a cycle: its last entry leads back to the first.
        ScreenVertex& last = f.outline.v[f.outline.count - 1];
        last.slope = screen_slope(last.x, last.y, f.outline.v[0].x, f.outline.v[0].y);
        fill_world_polygon(f.target, surface_cache, *f.view, p, f.outline);
    }
}

float box_corner_distance(const WorldPlane& pl, const float* box, int first)
{
    return pl.normal.x * box[pl.corners[first]] + pl.normal.y * box[pl.corners[first + 1]] +
           pl.normal.z * box[pl.corners[first + 2]] + pl.distance;
}

// Each polygon is filled as the walk meets it, over the ones behind it.
// Measured and left out, both ways taking turns in one process on the
// worlds' camera paths: queueing the outlines and filling them nearest
// first over a bitmap of the pixels drawn, each pixel once (the same
// pictures). It drew 14% fewer pixels of the dojo, but most of its rows
// are cut by nearer posts and beams, and their masked groups (or the runs
// between them) cost more than the pixels saved: the dojo took 1.22 times
// as long, the cave 1.20; only the start world gained (0.83).
void draw_bsp_node(Frame& f, WorldPolygon* node, uint32_t clip_flags)
{
    while (node) {
        for (int i = 0; i < 4; ++i) {
            if (clip_flags & (1u << i))
                continue;
            if (box_corner_distance(f.planes[i], node->box, 3) < 0)
                return;
            if (box_corner_distance(f.planes[i], node->box, 0) > 0)
                clip_flags |= 1u << i;
        }
        const float dist = dot(node->normal, f.eye) + node->distance;
        if (dist < 0) {
            if (-dist < kFarSkip)
                draw_bsp_node(f, node->positive, clip_flags);
            draw_polygon(f, *node, clip_flags);
            node = node->negative;
        } else {
            if (dist < kFarSkip)
                draw_bsp_node(f, node->negative, clip_flags);
            node = node->positive;
        }
    }
}

}  // namespace

void init_world()
{
    frame_counter = 0;
    View& v = world_view;
    matrix_identity(v.camera);
    matrix_translate(v.camera, 0, 0, 750);
    v.field_of_view = 60.0f;
    const double half = 0.5235987755982989;
    const int w = screen_params.screen_width, h = screen_params.screen_height;
    v.x_scale = float(w / (2 * std::tan(half)));
    v.y_scale = float((h * 640.0) / (2 * std::tan(half) * 480.0));
    v.center_x = float(screen_params.screen_center_x);
    v.center_y = float(screen_params.screen_center_y);
    const float a = 0.5235987755982988f;
    const float b = std::atan(float(h) / (2.0f * v.y_scale));
    v.base[0].normal = {std::cos(a), 0, std::sin(a)};
    v.base[1].normal = {-std::cos(a), 0, std::sin(a)};
    v.base[2].normal = {0, std::cos(b), std::sin(b)};
    v.base[3].normal = {0, -std::cos(b), std::sin(b)};
    for (FrustumPlane& p : v.base)
        std::memset(p.corners, 0, sizeof p.corners);
}

void render_world(View& view, bool reuse_edges)
{
    Frame& f = frame;
    f.view = &view;
    f.world = &current_world;
    f.reuse = reuse_edges;
    f.target = {frame_buffer, screen_params.screen_width, screen_params.screen_height,
                screen_params.screen_pitch / 2};
    dropped = 0;
    Vector3 origin{0, 0, 0};
    point_to_local(f.eye, origin, view.camera);
    build_frustum(f);
    f.next_record = 1;
    f.stamp = frame_counter & kStampMask;
    if (f.stamp == 0)
        for (WorldEdge& e : current_world.edges)
            e.cache = 0;
    if (!current_world.polygons.empty())
        draw_bsp_node(f, &current_world.polygons[0], 0);
}

void draw_world_frame(uint32_t camera_frame)
{
    std::memset(frame_buffer, 0, size_t(screen_params.screen_pitch) * size_t(screen_params.screen_height));
    update_camera(world_camera, flight_speeds, world_view.camera, camera_frame);
    render_world(world_view);
    ++frame_counter;
}

void open_world(const char* world_name, const char* camera_name, uint32_t cache_size)
{
    log_message(1, "load_world()");
    if (load_world(world_name) != 0)
        fatal_error("Can't open world");
    log_message(1, "load_camera()");
    if (load_camera(camera_name) != 0)
        fatal_error("Can't open camera");
    log_message(1, "init_world()");
    init_world();
    log_message(1, "init_surface_cache(%d)", int(cache_size));
    init_surface_cache(cache_size);
    log_message(1, "convert_texture_pal()");
    convert_texture_pal();
}

void shut_down_world()
{
    free_world(current_world);
    free_camera(world_camera);
    free_surface_cache(surface_cache);
}

void reset_world_timers()
{
    // The engine keeps no frame-time statistics that anything depends on.
}

int dropped_polygons()
{
    return dropped;
}
