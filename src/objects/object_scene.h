// Animated hierarchical triangle meshes: the tables one part works on, read
// from an object file (.tkm), and the loader that fills them.
//
// A .tkm file, little-endian, blocks without padding:
//   header: u16 object_count, u16, u16 (not read), u16 material_count
//   material_count names of 20 bytes (NUL-terminated file names)
//   object_count objects: u16 nv, nv x (f32 x, y, z), u16 nf, nf x (3 x i16
//     vertex indices), nf x (f32 a, b, c, d face planes), nv x (f32 normal),
//     nf x u8 material (1-based, 0 = none), u16 nm, nm x (f32 u, v)
//   u32 entity_count, then per entity: i32 object (-1 = none), 12 x f32 local
//     frame (axis rows 0-2, translation), u32 child_count, child_count x u32.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/math3d.h"

// The bump variant (vase) keeps two environment-map coordinates per vertex
// and only counts its materials; the lit variant (figure) keeps one intensity
// byte per vertex and loads a shaded texture (.gou) per material.
enum class ObjectVariant { Bump, Lit };

inline constexpr int kMaxObjects = 200;
inline constexpr int kMaterialNameBytes = 20;
inline constexpr uint32_t kDrawListSpare = 500;

// A .gou file: 256x256 colour indices, 1024 unread bytes, a shade table of
// 256 intensities x 256 colours -> colour, and a palette of 256 entries.
inline constexpr size_t kShadedTextureBytes = 133120;
inline constexpr size_t kShadedTextureShadeOffset = 66560;
inline constexpr size_t kShadedTexturePaletteOffset = 132096;

struct FacePlane {
    float a, b, c, d;  // the face is seen from points where a x + b y + c z + d <= 0
};

struct Object3D {
    Vector3 position;  // offset from the caller, applied as (x, -y, z)
    uint16_t vertex_count, face_count, mapping_count;
    Matrix4 local;  // relative to the parent entity's object
    Matrix4 world;  // object space to camera space, rebuilt every frame
    Vector3* vertices;
    uint8_t* flags;        // vertex is used by a face that is seen this frame
    Vector3* view;         // camera-space vertices
    ScreenPoint* screen;   // projected vertices
    int16_t* faces;        // 3 vertex indices per face
    FacePlane* planes;
    Vector3* normals;
    int32_t* environment;  // bump: 2 per vertex (environment u, v)
    uint8_t* intensity;    // lit: 1 per vertex
    int32_t* mapping;      // 2 per mapping entry: trunc(u x 255), trunc(-v x 255)
    uint8_t* materials;    // 1 per face
};

struct Entity {
    int32_t object;  // index into the object table, -1 = none
    uint32_t child_count;
    Entity** children;
};

struct Material {
    char name[kMaterialNameBytes];
    uint8_t* texture;  // the .gou image, palette already converted
};

// One queued triangle of the draw list.
struct TriItem {
    Object3D* object;
    const int16_t* face;
    int16_t shade;
    uint16_t key;
    uint8_t material;
    TriItem* next;
};

struct ObjectScene {
    ObjectVariant variant = ObjectVariant::Bump;
    Object3D objects[kMaxObjects] = {};
    uint16_t object_count = 0;
    uint32_t face_total = 0;
    uint16_t material_count = 0;
    Entity* entities = nullptr;
    uint32_t entity_count = 0;
    uint8_t* face_visible = nullptr;  // one byte per face of the object being drawn
    uint32_t face_visible_size = 0;
    TriItem* pool = nullptr;          // room for face_total + 500 queued triangles
    uint32_t pool_size = 0;
    Material** materials = nullptr;   // lit variant

    // Renderer state.
    Matrix4 camera = {};       // world to camera space
    uint8_t sort_flag = 0;     // non-zero: depth-sort (1 also keeps a shade value)
    Vector3 light = {0, 0, 1.0f};  // lit variant: the light direction in world space
    TriItem* head = nullptr;
    uint32_t queued = 0;
    TriItem* bucket_head[256] = {};
    TriItem* bucket_tail[256] = {};
};

// What load_object found wrong (0 is success).
enum ObjectLoadStatus : int {
    OBJECT_OK = 0,
    OBJECT_BAD_FILE = 1,          // shorter than its counts say, or an index outside what it holds
    OBJECT_TOO_MANY_OBJECTS = 2,  // more than kMaxObjects
    OBJECT_NO_MEMORY = 3,         // see ObjectLoadResult::array
    OBJECT_NO_MATERIAL = 4,       // a .gou missing or short; ObjectLoadResult::name
    OBJECT_BAD_MATERIAL_NAME = 5, // a material's base name is over 15 characters
};

// Which array failed to allocate, for the lit variant's messages.
enum class ObjectArray : int {
    None, Vertices, Flags, Screen, View, Faces, Planes, Normals, Shade, Materials, Mapping,
    FaceBuffer, DrawPool, Entities, Children, MaterialTable,
};

struct ObjectLoadResult {
    int status = OBJECT_OK;
    ObjectArray array = ObjectArray::None;
    char name[kMaterialNameBytes + 8] = {};  // the .gou name for OBJECT_NO_MATERIAL
};

// Fetches a material's shaded texture by name: a new malloc'd buffer and its
// size, or null. The program's source reads the archive.
struct MaterialSource {
    uint8_t* (*fetch)(const char* name, size_t* size, void* context);
    void* context;
};
MaterialSource archive_material_source();

// Resets the counters a part clears before load_object: objects, faces and
// materials to 0, camera identity, no sort, light (0, 0, 1).
void object_scene_reset(ObjectScene& scene, ObjectVariant variant);

// Reads one .tkm image (size bytes) into the scene. Every count and index is
// checked against what the file holds before anything is used; on failure the
// scene holds what was loaded so far (object_scene_free releases it). The lit
// variant fetches its materials through source.
ObjectLoadResult load_object(ObjectScene& scene, const uint8_t* image, size_t size, float x, float y, float z,
                             const MaterialSource& source);

// The lit variant's message for a failed allocation ("No hay memoria (...)").
const char* lit_memory_message(ObjectArray array);

// Releases every array, material and entity list of the scene and resets it.
void object_scene_free(ObjectScene& scene);

// The object placed by an entity (callers checked it places one).
inline Object3D& entity_object(ObjectScene& scene, const Entity& entity)
{
    return scene.objects[entity.object];
}
