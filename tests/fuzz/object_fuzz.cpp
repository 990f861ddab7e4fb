// Fuzz target: the object file loader in both variants, as the vase and the
// figure call it, with every material name answered by a valid shaded
// texture except names beginning with 'x' (missing) or 'y' (one byte short).
// The first input byte picks the variant; the rest is the .tkm image.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/object_scene.h"

namespace {

uint8_t* fetch_material(const char* name, size_t* size, void*)
{
    if (name[0] == 'x')
        return nullptr;
    const size_t bytes = name[0] == 'y' ? kShadedTextureBytes - 1 : kShadedTextureBytes;
    auto* texture = static_cast<uint8_t*>(std::calloc(1, bytes));
    if (!texture)
        std::abort();
    *size = bytes;
    return texture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const ObjectVariant variant = data[0] & 1 ? ObjectVariant::Lit : ObjectVariant::Bump;
    // The image in a block of exactly its size, as the archive hands it over.
    std::vector<uint8_t> image(data + 1, data + size);
    static ObjectScene scene;
    object_scene_reset(scene, variant);
    const ObjectLoadResult result =
        load_object(scene, image.data(), image.size(), 0.0f, 0.0f, 0.0f, MaterialSource{fetch_material, nullptr});
    if (result.status == OBJECT_OK) {
        // What the renderers rely on: every child below the root places an
        // object of the table, every face index is a vertex.
        for (uint32_t e = 0; e < scene.entity_count; ++e)
            for (uint32_t c = 0; c < scene.entities[e].child_count; ++c)
                if (scene.entities[e].children[c]->object < 0 ||
                    scene.entities[e].children[c]->object >= scene.object_count)
                    std::abort();
        for (uint32_t o = 0; o < scene.object_count; ++o)
            for (uint32_t i = 0; i < 3u * scene.objects[o].face_count; ++i)
                if (scene.objects[o].faces[i] >= scene.objects[o].vertex_count)
                    std::abort();
    }
    object_scene_free(scene);
    return 0;
}
