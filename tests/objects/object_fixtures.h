// Small object scenes built in code for the object engine's tests.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/object_write.h"
#include "objects/object_scene.h"

// A square of two triangles in the plane z = 0, seen from -z (the camera's
// side), side 2 x half, with mapping corners (0, 0)..(1, -1) and material m.
inline TkmObject square_object(float half = 10.0f, uint8_t material = 0)
{
    TkmObject o;
    o.vertices = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    o.faces = {{{0, 1, 2}}, {{0, 2, 3}}};
    // Seen from z < 0: a x + b y + c z + d <= 0 there, so the plane normal is +z.
    o.planes = {{0, 0, 1, 0}, {0, 0, 1, 0}};
    o.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    o.materials = {material, material};
    o.mapping = {{0, 0}, {1, 0}, {1, -1}, {0, -1}};
    return o;
}

// Root (no object) with two children: entity 1 places object 0 (a square),
// entity 2 places object 1 (a small square, the light carrier).
inline TkmScene two_child_scene()
{
    TkmScene s;
    s.objects = {square_object(10.0f), square_object(1.0f)};
    TkmEntity root, first, second;
    root.children = {1, 2};
    first.object = 0;
    second.object = 1;
    second.frame = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, -6, 7};
    s.entities = {root, first, second};
    return s;
}

// A material source over named buffers held by the test.
struct FakeMaterials {
    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<std::string> asked;

    static uint8_t* fetch(const char* name, size_t* size, void* context)
    {
        FakeMaterials& self = *static_cast<FakeMaterials*>(context);
        self.asked.push_back(name);
        auto it = self.files.find(name);
        if (it == self.files.end())
            return nullptr;
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(it->second.size() + 1));
        std::memcpy(copy, it->second.data(), it->second.size());
        *size = it->second.size();
        return copy;
    }
    MaterialSource source() { return {fetch, this}; }
};

// A scene that frees itself.
struct LoadedScene {
    ObjectScene* scene = new ObjectScene;
    ObjectLoadResult result;
    LoadedScene(ObjectVariant variant, const std::vector<uint8_t>& file, MaterialSource source = archive_material_source())
    {
        object_scene_reset(*scene, variant);
        result = load_object(*scene, file.data(), file.size(), 0.0f, 0.0f, 0.0f, source);
    }
    ~LoadedScene()
    {
        object_scene_free(*scene);
        delete scene;
    }
    LoadedScene(const LoadedScene&) = delete;
    LoadedScene& operator=(const LoadedScene&) = delete;
};
