// The .wrl loader: reads the sections in file order, checks every index
// once, and turns each polygon's texture mapping into a surface rectangle.
#include "engine3d/world.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "data/byte_reader.h"
#include "driver/frame_contract.h"
#include "engine3d/math3d.h"

World current_world;

namespace {

constexpr size_t kPolygonBytes = 90;
constexpr size_t kTextureBytes = 4140;
// Coordinates beyond this are not a world but a broken file; keeping them in
// range keeps every product in the renderer finite.
constexpr float kMaxCoordinate = 1.0e8f;

bool sane(float v)
{
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;  // false for NaN too
}

bool sane(const Vector3& v)
{
    return sane(v.x) && sane(v.y) && sane(v.z);
}

Vector3 read_vector(ByteReader& r)
{
    Vector3 v;
    v.x = r.f32();
    v.y = r.f32();
    v.z = r.f32();
    return v;
}

// Brings a negative rectangle start into the first repeat. Small values take
// the repeated additions of 1.0; far-out ones (where adding 1.0 would no
// longer change the float) take the floor.
// A start in 16.16 texels. A plane whose texture origin lies thousands of
// repeats away has a start beyond the 16.16 range: it is held at the largest
// one, which the surface builder treats as every other start past the
// texture (the column starts over, the row wraps). The processor's own
// conversion would give a negative start, read before the texture.
int32_t start_offset(float texels)
{
    return texels < 2147483520.0f ? truncate_to_int(texels) : INT32_MAX;
}

float first_repeat(float v)
{
    if (v >= 0.0f)
        return v;  // a non-negative start is never reduced
    if (v > -4096.0f) {
        while (v < 0.0f)
            v += 1.0f;
        return v;
    }
    const float f = v - std::floor(v);
    return f < 1.0f ? f : 0.0f;
}

WorldStatus compute_polygon_extents(World& world, WorldPolygon& p)
{
    Vector3& U = p.u_axis;
    Vector3& V = p.v_axis;
    Vector3& O = p.origin;
    const float dxy = V.y * U.x - U.y * V.x;
    const float dxz = V.z * U.x - V.x * U.z;
    const float dyz = U.y * V.z - V.y * U.z;
    if (near_zero(dxy) && near_zero(dxz) && near_zero(dyz))
        return WorldStatus::DegenerateAxes;
    const float axy = std::fabs(dxy), axz = std::fabs(dxz), ayz = std::fabs(dyz);
    int plane = 2;  // ties fall through to the later choice
    if (axy > axz && axy > ayz)
        plane = 0;
    else if (axz > axy && axz > ayz)
        plane = 1;

    float amin = 1000000.0f, bmin = 1000000.0f, amax = -1000000.0f, bmax = -1000000.0f;
    for (uint32_t i = 0; i < p.entry_count; ++i) {
        const int e = world.edge_list[p.first_entry + i];
        const WorldEdge& edge = world.edges[size_t(e > 0 ? e : -e)];
        const Vector3& v = world.vertices[e > 0 ? edge.first : edge.second];
        const float dx = v.x - O.x, dy = v.y - O.y, dz = v.z - O.z;
        float a, b;
        if (plane == 0) {
            a = (dx * V.y - dy * V.x) / dxy;
            b = (dy * U.x - dx * U.y) / dxy;
        } else if (plane == 1) {
            a = (dx * V.z - dz * V.x) / dxz;
            b = (dz * U.x - dx * U.z) / dxz;
        } else {
            a = (dy * V.z - dz * V.y) / dyz;
            b = (dz * U.y - dy * U.z) / dyz;
        }
        if (a < amin) amin = a;
        if (a > amax) amax = a;
        if (b < bmin) bmin = b;
        if (b > bmax) bmax = b;
    }
    const WorldTexture& tex = world.textures[p.texture];
    O.x += amin * U.x + bmin * V.x;
    O.y += amin * U.y + bmin * V.y;
    O.z += amin * U.z + bmin * V.z;
    const float sa = amax - amin, sb = bmax - bmin;
    U = {U.x * sa, U.y * sa, U.z * sa};
    V = {V.x * sb, V.y * sb, V.z * sb};
    p.surface_width = sa * tex.width;
    p.surface_height = sb * tex.height;
    // Written so that a NaN size is refused as well.
    if (!(p.surface_width <= 256.0f) || !(p.surface_height <= 256.0f))
        return WorldStatus::TextureTooBig;
    // A polygon whose corners all lie on one texture line has a surface of
    // no rows or no columns, which the filler cannot read from.
    if (!(p.surface_width > 0.0f) || !(p.surface_height > 0.0f))
        return WorldStatus::Invalid;
    if (!sane(O) || !sane(U) || !sane(V))
        return WorldStatus::Invalid;
    p.mip_factor = 128.0f / (p.surface_height + p.surface_width);
    amin = first_repeat(amin);
    bmin = first_repeat(bmin);
    p.s_offset = start_offset(tex.width * amin * 65536.0f);
    p.t_offset = start_offset(tex.height * bmin * 65536.0f);
    return WorldStatus::Ok;
}

// Every node reachable from the root once, and no path deeper than the
// renderer's recursion allows: shared children or cycles are refused.
bool tree_is_sound(const World& world)
{
    const size_t n = world.polygons.size();
    std::vector<uint8_t> seen(n, 0);
    struct Item {
        const WorldPolygon* node;
        int depth;
    };
    std::vector<Item> stack;
    stack.push_back({&world.polygons[0], 1});
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        const size_t index = size_t(it.node - world.polygons.data());
        if (seen[index] || it.depth > kMaxTreeDepth)
            return false;
        seen[index] = 1;
        if (it.node->negative)
            stack.push_back({it.node->negative, it.depth + 1});
        if (it.node->positive)
            stack.push_back({it.node->positive, it.depth + 1});
    }
    return true;
}

WorldStatus parse_sections(const uint8_t* data, size_t size, World& world)
{
    ByteReader r = byte_reader(data, size);
    const uint32_t nv = r.u32(), ne = r.u32(), np = r.u32(), nl = r.u32(), nt = r.u32(), tsize = r.u32();
    if (!r.ok())
        return WorldStatus::Invalid;
    log_message(2, "V\x82rtices  : %d", int(nv));
    log_message(2, "Aristas   : %d", int(ne));
    log_message(2, "Pol\xa1gonos : %d", int(np));
    log_message(2, "Texturas  : %d", int(nt));
    log_message(2, "Tsize     : %d", int(tsize));
    // The whole file must be there before anything is allocated for it.
    const uint64_t need = 24 + uint64_t(nv) * 12 + uint64_t(ne) * 4 + uint64_t(nl) * 2 +
                          uint64_t(np) * kPolygonBytes + uint64_t(nt) * kTextureBytes + tsize;
    if (need > size || np == 0 || nv > 65536)
        return WorldStatus::Invalid;

    world.vertices.resize(nv);
    world.edges.resize(ne);
    world.edge_list.resize(nl);
    world.polygons.resize(np);
    world.textures.resize(nt);
    world.texels.resize(tsize);
    world.edge_records.assign(kEdgeRecords, EdgeRecord{});

    for (Vector3& v : world.vertices) {
        v = read_vector(r);
        if (!sane(v))
            return WorldStatus::Invalid;
    }
    for (WorldEdge& e : world.edges) {
        e.first = r.u16();
        e.second = r.u16();
        e.cache = 0;
        if (e.first >= nv || e.second >= nv)
            return WorldStatus::Invalid;
    }
    for (int16_t& e : world.edge_list) {
        e = int16_t(r.u16());
        const int32_t index = e > 0 ? e : -int32_t(e);
        if (uint32_t(index) >= ne)
            return WorldStatus::Invalid;
    }
    for (WorldPolygon& p : world.polygons) {
        p = WorldPolygon{};
        p.normal = read_vector(r);
        p.distance = r.f32();
        p.texture = r.u8();
        p.origin = read_vector(r);
        p.u_axis = read_vector(r);
        p.v_axis = read_vector(r);
        p.first_entry = r.u32();
        p.entry_count = r.u8();
        for (float& b : p.box)
            b = r.f32();
        const int32_t negative = r.i32();
        const int32_t positive = r.i32();
        if (p.texture >= nt || uint64_t(p.first_entry) + p.entry_count > nl)
            return WorldStatus::Invalid;
        if (negative < -1 || negative >= int64_t(np) || positive < -1 || positive >= int64_t(np))
            return WorldStatus::Invalid;
        if (!sane(p.normal) || !sane(p.distance) || !sane(p.origin) || !sane(p.u_axis) || !sane(p.v_axis))
            return WorldStatus::Invalid;
        for (float b : p.box)
            if (!sane(b))
                return WorldStatus::Invalid;
        p.negative = negative < 0 ? nullptr : &world.polygons[size_t(negative)];
        p.positive = positive < 0 ? nullptr : &world.polygons[size_t(positive)];
    }
    for (WorldTexture& t : world.textures) {
        r.bytes(20);  // the name is not used
        t.width = r.f32();
        t.height = r.f32();
        for (auto& pal : t.palettes)
            for (uint32_t& entry : pal)
                entry = r.u32();
        for (uint32_t& off : t.mip_offsets)
            off = r.u32();
        // Whole sizes whose four levels each hold at least one texel, and 16.16
        // offsets within one repeat that fit 32 bits.
        if (!(t.width >= 8.0f && t.width <= 32767.0f && t.height >= 8.0f && t.height <= 32767.0f) ||
            t.width != std::floor(t.width) || t.height != std::floor(t.height))
            return WorldStatus::Invalid;
        for (int m = 0; m < 4; ++m) {
            const uint64_t bytes = uint64_t(int(t.width) >> m) * uint64_t(int(t.height) >> m);
            if (uint64_t(t.mip_offsets[m]) + bytes > tsize)
                return WorldStatus::Invalid;
        }
    }
    if (const uint8_t* texels = r.bytes(tsize))
        std::copy(texels, texels + tsize, world.texels.begin());
    if (!r.ok())
        return WorldStatus::Invalid;
    if (!tree_is_sound(world))
        return WorldStatus::Invalid;
    for (WorldPolygon& p : world.polygons) {
        const WorldStatus s = compute_polygon_extents(world, p);
        if (s != WorldStatus::Ok)
            return s;
    }
    return WorldStatus::Ok;
}

}  // namespace

WorldStatus parse_world(const uint8_t* data, size_t size, World& world)
{
    WorldStatus s;
    try {
        s = parse_sections(data, size, world);
    } catch (const std::bad_alloc&) {
        s = WorldStatus::NoMemory;
    }
    if (s != WorldStatus::Ok)
        free_world(world);
    return s;
}

int load_world(const char* name)
{
    const FileLocation loc = archive_locate(name);
    const uint32_t size = archive_file_size(name);
    std::FILE* f = loc.path[0] ? std::fopen(loc.path, "rb") : nullptr;
    if (!f)
        return 1;
    uint8_t* data = size ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
    bool read = data && std::fseek(f, long(loc.offset), SEEK_SET) == 0 && std::fread(data, 1, size, f) == size;
    std::fclose(f);
    if (!read) {
        std::free(data);
        return 1;
    }
    const WorldStatus s = parse_world(data, size, current_world);
    std::free(data);
    switch (s) {
    case WorldStatus::Ok:
        return 0;
    case WorldStatus::DegenerateAxes:
        fatal_error("!Det!=0");
    case WorldStatus::TextureTooBig:
        fatal_error("Textura muy grande");
    case WorldStatus::NoMemory:
        fatal_error("No hay memoria (load_world)");
    case WorldStatus::Invalid:
        break;
    }
    return 1;
}

void convert_texture_pal(World& world)
{
    for (WorldTexture& t : world.textures)
        for (auto& pal : t.palettes)
            for (uint32_t& e : pal) {
                // Entry bytes: unused, blue, green, red (read little-endian).
                const uint32_t b = (e >> 8) & 0xFF, g = (e >> 16) & 0xFF, r = e >> 24;
                e = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
            }
}

void convert_texture_pal()
{
    convert_texture_pal(current_world);
}

void free_world(World& world)
{
    world = World{};
}
