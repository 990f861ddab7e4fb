// The object file loader: material names (shaded textures for the lit
// variant), the objects' arrays and the entity hierarchy. Every count is
// checked against the bytes left before anything is allocated or copied, and
// every index against what it points into, so that the renderer can trust
// the tables it is given.
#include "objects/object_scene.h"

#include <cstdlib>
#include <cstring>

#include "data/archive.h"
#include "data/byte_reader.h"
#include "data/tga.h"

namespace {

// The caller takes over the returned block; as a material's texture it is released by
// object_scene_free. A missing file gives a null pointer and size 0.
uint8_t* fetch_from_archive(const char* name, size_t* size, void*)
{
    uint8_t* data = archive_extract(name);
    *size = data ? archive_file_size(name) : 0;
    return data;
}

// Room for count items of size bytes, zero-filled; never asks for 0 bytes.
template <typename T>
T* allocate(size_t count)
{
    // A count of 0 still asks for one item, so a null result can be read as out of memory. The
    // zero fill matters as well: pointers in a half-built table are null and can be passed to
    // free.
    return static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)));
}

// The state of one load: r moves forward through the file, and result keeps the failure that
// stopped it. Each step returns false on failure and load_object then returns at once, leaving
// what was built so far in the scene for object_scene_free.
struct Loader {
    ObjectScene& scene;
    ByteReader r;
    ObjectLoadResult result;

    bool fail(int status)
    {
        result.status = status;
        return false;
    }
    bool no_memory(ObjectArray array)
    {
        // Which array it was is what lit_memory_message turns into text.
        result.array = array;
        return fail(OBJECT_NO_MEMORY);
    }

    // Callers check beforehand that 12 bytes per vector are left.
    void read_vectors(Vector3* out, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            out[i].x = r.f32();
            out[i].y = r.f32();
            out[i].z = r.f32();
        }
    }

    bool load_materials(uint16_t count, const MaterialSource& source)
    {
        if (!r.need(size_t(count) * kMaterialNameBytes))
            return fail(OBJECT_BAD_FILE);
        // The bump variant steps over the names and keeps just their count, which load_one_object
        // needs as the upper limit for the faces' material numbers.
        if (scene.variant == ObjectVariant::Bump) {
            r.bytes(size_t(count) * kMaterialNameBytes);
            scene.material_count = uint16_t(scene.material_count + count);
            return true;
        }
        // The table is enlarged by copying, so materials of files loaded earlier keep their
        // places: with 3 present and 2 new, the new ones go to slots 3 and 4.
        Material** table = allocate<Material*>(size_t(scene.material_count) + count);
        if (!table)
            return no_memory(ObjectArray::MaterialTable);
        if (scene.materials)
            std::memcpy(table, scene.materials, sizeof(Material*) * scene.material_count);
        std::free(scene.materials);
        scene.materials = table;
        for (uint16_t k = 0; k < count; ++k) {
            const uint8_t* entry = r.bytes(kMaterialNameBytes);
            // The base name, up to the first '.' or the end, gets ".gou".
            int length = 0;
            while (length < kMaterialNameBytes && entry[length] != 0 && entry[length] != '.')
                ++length;
            // Five bytes must remain for ".gou" and its terminating zero. "wood.tga" stops at
            // length 4 and becomes "wood.gou".
            if (length > kMaterialNameBytes - 5)
                return fail(OBJECT_BAD_MATERIAL_NAME);
            std::memcpy(result.name, entry, size_t(length));
            std::memcpy(result.name + length, ".gou", 5);

            Material* material = allocate<Material>(1);
            if (!material)
                return no_memory(ObjectArray::MaterialTable);
            // The material is entered and counted before its texture is checked, so that
            // object_scene_free finds it, and any texture too short to use, after a failure.
            scene.materials[scene.material_count] = material;
            size_t size = 0;
            material->texture = source.fetch(result.name, &size, source.context);
            ++scene.material_count;
            if (!material->texture || size < kShadedTextureBytes)
                return fail(OBJECT_NO_MATERIAL);
            // The palette lies inside the texture block, so the conversion has to wait until the
            // size has been checked.
            convert_pal(reinterpret_cast<uint32_t*>(material->texture + kShadedTexturePaletteOffset));
            std::memcpy(material->name, entry, kMaterialNameBytes);
        }
        // After a failure the name stays in the result for the "Can't load" message; it is cleared
        // once all materials are in.
        std::memset(result.name, 0, sizeof result.name);
        return true;
    }

    // Fills the object's slot in place. Each count is tested against the remaining bytes before
    // its arrays are allocated, and the arrays are attached to the slot at once, so a failure
    // halfway loses no memory.
    bool load_one_object(Object3D& o, float x, float y, float z)
    {
        const bool lit = scene.variant == ObjectVariant::Lit;
        const uint16_t nv = r.u16();
        if (!r.need(size_t(nv) * 12))
            return fail(OBJECT_BAD_FILE);
        o.vertex_count = nv;
        if (!(o.vertices = allocate<Vector3>(nv)))
            return no_memory(ObjectArray::Vertices);
        read_vectors(o.vertices, nv);
        // flags, screen and view are not in the file: they are working space, one entry per
        // vertex, that the renderer refills for the vertices it sees.
        if (!(o.flags = allocate<uint8_t>(nv)))
            return no_memory(ObjectArray::Flags);
        if (!(o.screen = allocate<ScreenPoint>(nv)))
            return no_memory(ObjectArray::Screen);
        if (!(o.view = allocate<Vector3>(nv)))
            return no_memory(ObjectArray::View);

        // A face takes 6 bytes of vertex numbers, 16 of plane and 1 of material, and a vertex 12
        // of normal. A cube of 8 vertices and 12 triangles needs 276 + 96 + 2 = 374 bytes here.
        const uint16_t nf = r.u16();
        // Faces, planes, normals and materials, then the mapping count.
        if (!r.need(size_t(nf) * (6 + 16 + 1) + size_t(nv) * 12 + 2))
            return fail(OBJECT_BAD_FILE);
        o.face_count = nf;
        scene.face_total += nf;
        if (!(o.faces = allocate<int16_t>(size_t(nf) * 3)))
            return no_memory(ObjectArray::Faces);
        for (uint32_t i = 0; i < uint32_t(nf) * 3; ++i) {
            // Read as 16 bits and kept signed: a number from 32768 up turns negative and is
            // refused, even in an object with more vertices than that.
            o.faces[i] = int16_t(r.u16());
            if (o.faces[i] < 0 || o.faces[i] >= nv)
                return fail(OBJECT_BAD_FILE);
        }
        if (!(o.planes = allocate<FacePlane>(nf)))
            return no_memory(ObjectArray::Planes);
        for (uint32_t i = 0; i < nf; ++i) {
            o.planes[i].a = r.f32();
            o.planes[i].b = r.f32();
            o.planes[i].c = r.f32();
            o.planes[i].d = r.f32();
        }
        if (!(o.normals = allocate<Vector3>(nv)))
            return no_memory(ObjectArray::Normals);
        read_vectors(o.normals, nv);
        // Lit objects need one brightness byte per vertex, bump objects a pair of map coordinates;
        // the other pointer stays null. Both failures are reported as Shade.
        if (lit) {
            if (!(o.intensity = allocate<uint8_t>(nv)))
                return no_memory(ObjectArray::Shade);
        } else if (!(o.environment = allocate<int32_t>(size_t(nv) * 2))) {
            return no_memory(ObjectArray::Shade);
        }
        if (!(o.materials = allocate<uint8_t>(nf)))
            return no_memory(ObjectArray::Materials);
        bool textured = false;
        for (uint32_t i = 0; i < nf; ++i) {
            o.materials[i] = r.u8();
            // 0 stands for no texture, so material_count itself is still valid: with 3 materials,
            // 3 passes and 4 is refused.
            if (o.materials[i] > scene.material_count)
                return fail(OBJECT_BAD_FILE);
            textured |= o.materials[i] != 0;
        }

        const uint16_t nm = r.u16();
        if (!r.need(size_t(nm) * 8))
            return fail(OBJECT_BAD_FILE);
        // The lit renderer reads the mapping of every vertex of a textured face.
        if (lit && textured && nm < nv)
            return fail(OBJECT_BAD_FILE);
        if (nm > 0) {
            if (!(o.mapping = allocate<int32_t>(size_t(nm) * 2)))
                return no_memory(ObjectArray::Mapping);
            o.mapping_count = nm;
            for (uint32_t i = 0; i < nm; ++i) {
                // Fractions become texel numbers from 0 to 255 in size, cut toward zero: u = 0.5
                // gives 127.5 and so 127, v = 0.25 gives -63.75 and so -63.
                const float u = r.f32();
                const float v = r.f32();
                // The texture's v axis runs opposite to the file's.
                o.mapping[2 * i] = truncate_to_int(u * 255.0f);
                o.mapping[2 * i + 1] = truncate_to_int(-v * 255.0f);
            }
        }
        // Kept apart from the local matrix; compose_entity adds it for entities directly below the
        // root.
        o.position = {x, y, z};

        // One visibility buffer serves all objects in turn, so it needs the size of the largest:
        // face counts of 100, 60 and 150 leave it at 100, 100 and 150. Its old contents need no
        // copy, since each object's marks are written afresh before they are read.
        if (nf > scene.face_visible_size) {
            uint8_t* grown = allocate<uint8_t>(nf);
            if (!grown)
                return no_memory(ObjectArray::FaceBuffer);
            std::free(scene.face_visible);
            scene.face_visible = grown;
            scene.face_visible_size = nf;
        }
        ++scene.object_count;
        // The pool has an item for each face of all objects so far, plus the spare ones. That is
        // enough for a whole frame because load_entities lets an object be placed once and a face
        // is queued at most once per visit.
        TriItem* pool = allocate<TriItem>(size_t(scene.face_total) + kDrawListSpare);
        if (!pool)
            return no_memory(ObjectArray::DrawPool);
        std::free(scene.pool);
        scene.pool = pool;
        scene.pool_size = scene.face_total + kDrawListSpare;
        return true;
    }

    // Replaces the entity table with this file's. Entities point at each other inside the table,
    // so it is allocated at its full size before the first child is linked and must not move
    // afterwards.
    bool load_entities(uint32_t first_object)
    {
        // The 56 bytes are the object number (4), twelve floats (48) and the child count (4).
        // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
        // overflowing the test.
        const uint32_t count = r.u32();
        // Each entity takes at least 56 bytes; entity 0 is the root and must exist.
        if (!r.ok() || count == 0 || count > r.left() / 56)
            return fail(OBJECT_BAD_FILE);
        for (uint32_t k = 0; k < scene.entity_count; ++k)
            std::free(scene.entities[k].children);
        std::free(scene.entities);
        // Set to 0 before the allocation, so that a failure leaves an empty table and not a count
        // over freed entities.
        scene.entity_count = 0;
        if (!(scene.entities = allocate<Entity>(count)))
            return no_memory(ObjectArray::Entities);
        scene.entity_count = count;
        bool placed[kMaxObjects] = {};
        uint8_t* has_parent = allocate<uint8_t>(count);
        if (!has_parent)
            return no_memory(ObjectArray::Entities);
        // Failures inside the loop clear ok and break instead of returning, so has_parent is freed
        // in one place.
        bool ok = true;
        for (uint32_t k = 0; k < count && ok; ++k) {
            Entity& e = scene.entities[k];
            e.object = r.i32();
            // The twelve numbers are read even for an entity without an object, to keep the reader
            // in step with the file.
            float frame[12];
            for (float& f : frame)
                f = r.f32();
            e.child_count = r.u32();
            if (!r.ok() || e.child_count > r.left() / 4) {
                ok = fail(OBJECT_BAD_FILE);
                break;
            }
            if (e.object != -1) {
                // Objects of this file only, each placed once: its matrices live in it.
                if (e.object < int32_t(first_object) || e.object >= int32_t(scene.object_count) ||
                    placed[e.object]) {
                    ok = fail(OBJECT_BAD_FILE);
                    break;
                }
                placed[e.object] = true;
                Object3D& o = scene.objects[e.object];
                matrix_identity(o.local);
                matrix_identity(o.world);
                // Three numbers go into each group of four elements; elements 3, 7, 11 and 15 keep
                // their identity values. The last three numbers are the translation: frame[9]
                // lands in element 12.
                static const int kElements[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
                for (int i = 0; i < 12; ++i)
                    o.local.m[kElements[i]] = frame[i];
            }
            if (e.child_count == 0)
                continue;
            if (!(e.children = allocate<Entity*>(e.child_count))) {
                ok = no_memory(ObjectArray::Children);
                break;
            }
            for (uint32_t c = 0; c < e.child_count; ++c) {
                const uint32_t index = r.u32();
                // A tree below the root: no entity has two parents, the root none.
                if (index == 0 || index >= count || has_parent[index]) {
                    ok = fail(OBJECT_BAD_FILE);
                    break;
                }
                // Since an entity is accepted as a child once and the root not at all, a walk down
                // from the root meets no loop, and the recursive passes come to an end.
                has_parent[index] = 1;
                e.children[c] = &scene.entities[index];
            }
        }
        // Everything the renderers compose below the root places an object.
        for (uint32_t k = 1; k < count && ok; ++k)
            if (has_parent[k] && scene.entities[k].object == -1)
                ok = fail(OBJECT_BAD_FILE);
        std::free(has_parent);
        return ok;
    }
};

}  // namespace

MaterialSource archive_material_source()
{
    return {fetch_from_archive, nullptr};
}

// Sets the counters and defaults but frees nothing and leaves the table pointers as they are, so a
// loaded scene has to go through object_scene_free first. sort_flag and light are overwritten
// here; callers choose theirs afterwards.
void object_scene_reset(ObjectScene& scene, ObjectVariant variant)
{
    scene.variant = variant;
    scene.object_count = 0;
    scene.face_total = 0;
    scene.material_count = 0;
    matrix_identity(scene.camera);
    scene.sort_flag = 0;
    scene.light = {0.0f, 0.0f, 1.0f};
    scene.head = nullptr;
    scene.queued = 0;
}

// Adds one file to the scene in the file's order: materials first, because faces are checked
// against their count, then objects, because entities are checked against theirs. On failure the
// scene is left partly filled, and the caller still has to free it or end the program.
ObjectLoadResult load_object(ObjectScene& scene, const uint8_t* image, size_t size, float x, float y, float z,
                             const MaterialSource& source)
{
    Loader loader{scene, byte_reader(image, size), {}};
    ByteReader& r = loader.r;
    const uint16_t object_count = r.u16();
    // Two header words are read and dropped to reach the material count; one test after all four
    // reads covers them together.
    r.u16();
    r.u16();
    const uint16_t material_count = r.u16();
    if (!r.ok()) {
        loader.fail(OBJECT_BAD_FILE);
        return loader.result;
    }
    if (!loader.load_materials(material_count, source))
        return loader.result;
    const uint32_t first_object = scene.object_count;
    for (uint32_t k = 0; k < object_count; ++k) {
        // Tested before the slot is touched, since object_count is the index of the next one.
        if (scene.object_count >= kMaxObjects) {
            loader.fail(OBJECT_TOO_MANY_OBJECTS);
            return loader.result;
        }
        if (!loader.load_one_object(scene.objects[scene.object_count], x, y, z))
            return loader.result;
    }
    // The returned flag can be ignored: a failure is already recorded in the result.
    loader.load_entities(first_object);
    return loader.result;
}

const char* lit_memory_message(ObjectArray array)
{
    switch (array) {
    case ObjectArray::Vertices: return "No hay memoria (cargando vertices)";
    case ObjectArray::Flags: return "No hay memoria (cargando flags)";
    case ObjectArray::Screen: return "No hay memoria (cargando proyecciones)";
    case ObjectArray::View: return "No hay memoria (cargando rot_vertices)";
    case ObjectArray::Faces: return "No hay memoria (cargando caras)";
    case ObjectArray::Planes: return "No hay memoria (cargando ecuaciones)";
    case ObjectArray::Normals: return "No hay memoria (cargando normales)";
    case ObjectArray::Shade: return "No hay memoria (cargando intensidades)";
    case ObjectArray::Materials: return "No hay memoria (cargando materiales)";
    case ObjectArray::Mapping: return "No hay memoria (cargando mappings)";
    case ObjectArray::FaceBuffer: return "No hay memoria (goods)";
    case ObjectArray::DrawPool: return "No hay memoria (Tri_ready)";
    case ObjectArray::Entities: return "No hay memoria (cargando entidades)";
    case ObjectArray::Children: return "No hay memoria (Cargando hijo)";
    case ObjectArray::MaterialTable: return "No hay memoria (cargando texturas)";
    case ObjectArray::None: break;
    }
    return "No hay memoria";
}

void object_scene_free(ObjectScene& scene)
{
    // Goes through all slots, not just object_count of them: an object whose loading failed has
    // arrays but was not counted yet. Unused slots hold null pointers, which free accepts.
    for (int k = 0; k < kMaxObjects; ++k) {
        Object3D& o = scene.objects[k];
        std::free(o.vertices);
        std::free(o.flags);
        std::free(o.view);
        std::free(o.screen);
        std::free(o.faces);
        std::free(o.planes);
        std::free(o.normals);
        std::free(o.environment);
        std::free(o.intensity);
        std::free(o.mapping);
        std::free(o.materials);
        // Clearing the slot removes the freed pointers, so a second call finds nothing to free
        // twice.
        o = Object3D{};
    }
    // The bump variant counts materials without building a table, so the count alone does not show
    // that there is something to free.
    if (scene.materials) {
        for (uint32_t k = 0; k < scene.material_count; ++k) {
            if (scene.materials[k]) {
                std::free(scene.materials[k]->texture);
                std::free(scene.materials[k]);
            }
        }
    }
    std::free(scene.materials);
    scene.materials = nullptr;
    // The child lists hang from the entities and must go before the table that holds their
    // pointers.
    for (uint32_t k = 0; k < scene.entity_count; ++k)
        std::free(scene.entities[k].children);
    std::free(scene.entities);
    scene.entities = nullptr;
    scene.entity_count = 0;
    std::free(scene.face_visible);
    scene.face_visible = nullptr;
    scene.face_visible_size = 0;
    std::free(scene.pool);
    scene.pool = nullptr;
    scene.pool_size = 0;
    scene.object_count = 0;
    scene.face_total = 0;
    scene.material_count = 0;
    scene.head = nullptr;
    scene.queued = 0;
}
