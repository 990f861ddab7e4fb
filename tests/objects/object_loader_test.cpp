/*
 * Builds small scenes in memory, turns each into file bytes with tkm_write and loads them through
 * LoadedScene, whose constructor resets the scene for a variant and runs load_object, and whose
 * destructor frees it. The tests then check the status and, after a successful load, what the
 * ObjectScene holds. The Bump variant only counts material names, while the Lit variant also
 * fetches a shaded texture for each, which the tests supply from FakeMaterials. The refusal tests
 * start from a valid scene and break one thing, so the expected status can be traced to that
 * change.
 */
#include <gtest/gtest.h>

#include <functional>

#include "object_fixtures.h"

namespace {

TEST(ObjectLoader, ReadsObjectsEntitiesAndMappings)
{
    TkmScene s = two_child_scene();
    // Fractions that tell truncation from rounding down: 0.25 gives -63.75, stored as -63 and not
    // -64, and -0.5 gives -127.5, stored as -127.
    s.objects[0].mapping = {{0.5f, 0.25f}, {1, 0}, {-0.5f, -1}, {0, 0}};
    s.objects[1].mapping.clear();
    s.materials = {"a.tga", "b.tga"};
    s.entities[1].frame = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    LoadedScene l(ObjectVariant::Bump, tkm_write(s));
    ASSERT_EQ(l.result.status, OBJECT_OK);
    const ObjectScene& scene = *l.scene;
    EXPECT_EQ(scene.object_count, 2);
    EXPECT_EQ(scene.face_total, 4u);
    EXPECT_EQ(scene.material_count, 2);  // counted only
    EXPECT_EQ(scene.materials, nullptr);
    EXPECT_EQ(scene.pool_size, 4u + kDrawListSpare);
    // Two, not the four of face_total: this size follows the faces of a single object.
    EXPECT_EQ(scene.face_visible_size, 2u);

    const Object3D& o = scene.objects[0];
    EXPECT_EQ(o.vertex_count, 4);
    EXPECT_EQ(o.face_count, 2);
    EXPECT_EQ(o.mapping_count, 4);
    // u x 255 and -v x 255, truncated toward zero.
    EXPECT_EQ(o.mapping[0], 127);
    EXPECT_EQ(o.mapping[1], -63);
    EXPECT_EQ(o.mapping[4], -127);
    EXPECT_EQ(o.mapping[5], 255);
    EXPECT_NE(o.environment, nullptr);
    EXPECT_EQ(o.intensity, nullptr);
    EXPECT_EQ(scene.objects[1].mapping_count, 0);
    EXPECT_EQ(scene.objects[1].mapping, nullptr);

    // The twelve frame floats fill four rows of three, and the fourth column is 0, 0, 0, 1, which
    // leaves the translation in elements 12 to 14.
    const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(o.local.m[i], expected[i]) << i;
    // The frame lands in the object its entity places: entity 2 places object 1, and its
    // translation starts with 5.
    EXPECT_EQ(scene.objects[1].local.m[12], 5.0f);

    ASSERT_EQ(scene.entity_count, 3u);
    EXPECT_EQ(scene.entities[0].object, -1);
    ASSERT_EQ(scene.entities[0].child_count, 2u);
    // Children are pointers into the scene's own entity array, so they hold only while that array
    // stays where it is.
    EXPECT_EQ(scene.entities[0].children[0], &scene.entities[1]);
    EXPECT_EQ(scene.entities[0].children[1], &scene.entities[2]);
    EXPECT_EQ(scene.entities[1].child_count, 0u);
    EXPECT_EQ(scene.entities[1].children, nullptr);
}

TEST(ObjectLoader, ChildrenMayComeBeforeOrAfterTheirParentAndEmptyEntitiesKeepTheirFrame)
{
    TkmScene s = two_child_scene();
    // Root -> entity 2 (no object? no: every child places one) -> entity 1.
    s.entities[0].children = {2};
    // Entity 1 now hangs under entity 2, so a parent has a higher index than its child and the
    // loader can't rely on parents coming first.
    s.entities[2].children = {1};
    s.entities.push_back(TkmEntity{});  // entity 3: no object, nobody's child, 48 frame bytes all the same
    s.entities[3].frame = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    LoadedScene l(ObjectVariant::Bump, tkm_write(s));
    ASSERT_EQ(l.result.status, OBJECT_OK);
    EXPECT_EQ(l.scene->entities[2].children[0], &l.scene->entities[1]);
    EXPECT_EQ(l.scene->entity_count, 4u);
    EXPECT_EQ(l.scene->objects[0].local.m[0], 1.0f);  // untouched by entity 3
}

// Bytes 3 to 5 are palette entry 1, the only one that may differ from black, so a test can
// recognise a texture by that entry alone.
std::vector<uint8_t> gou_with_palette(uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> palette(768, 0);
    palette[3] = red;
    palette[4] = green;
    palette[5] = blue;
    return gou_write(std::vector<uint8_t>(65536, 1), std::vector<uint8_t>(65536, 1), palette);
}

TEST(ObjectLoader, LitVariantLoadsOneShadedTexturePerMaterial)
{
    TkmScene s = two_child_scene();
    s.materials = {"skin.tga", "belt"};
    // Face materials count from 1, with 0 for none: 1 is "skin.tga" and 2 is "belt".
    s.objects[0].materials = {1, 2};
    FakeMaterials m;
    m.files["skin.gou"] = gou_with_palette(255, 0, 0);
    m.files["belt.gou"] = gou_with_palette(0, 0, 255);
    LoadedScene l(ObjectVariant::Lit, tkm_write(s), m.source());
    ASSERT_EQ(l.result.status, OBJECT_OK);
    // An extension is replaced and a missing one is added. The textures are asked for in the order
    // of the names, once each.
    EXPECT_EQ(m.asked, (std::vector<std::string>{"skin.gou", "belt.gou"}));
    ASSERT_EQ(l.scene->material_count, 2);
    EXPECT_STREQ(l.scene->materials[0]->name, "skin.tga");
    const uint32_t* palette =
        reinterpret_cast<const uint32_t*>(l.scene->materials[0]->texture + kShadedTexturePaletteOffset);
    EXPECT_EQ(palette[1] & 0xFFFF, 0xF800u);  // converted to RGB565 in place
    palette = reinterpret_cast<const uint32_t*>(l.scene->materials[1]->texture + kShadedTexturePaletteOffset);
    EXPECT_EQ(palette[1] & 0xFFFF, 0x001Fu);
    EXPECT_NE(l.scene->objects[0].intensity, nullptr);
    EXPECT_EQ(l.scene->objects[0].environment, nullptr);
}

TEST(ObjectLoader, LitMaterialProblems)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int status;
        const char* reported;
    };
    // In order: no file at all, a file one byte short, a 15-character stem that passes the length
    // check but isn't found, and a 16-character stem refused for its length.
    const Case cases[] = {
        {"hand.tga", {}, OBJECT_NO_MATERIAL, "hand.gou"},
        {"hand.tga", std::vector<uint8_t>(kShadedTextureBytes - 1), OBJECT_NO_MATERIAL, "hand.gou"},
        {"fifteen_chars_x.tga", gou_with_palette(1, 2, 3), OBJECT_NO_MATERIAL, "fifteen_chars_x.gou"},
        {"sixteen_chars_xy.tga", gou_with_palette(1, 2, 3), OBJECT_BAD_MATERIAL_NAME, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TkmScene s = two_child_scene();
        s.materials = {c.name};
        FakeMaterials m;
        // Stored as hand.gou whatever the case's name, so the 15-character name finds nothing
        // although its texture is well formed.
        if (!c.file.empty())
            m.files["hand.gou"] = c.file;
        LoadedScene l(ObjectVariant::Lit, tkm_write(s), m.source());
        EXPECT_EQ(l.result.status, c.status);
        if (c.status == OBJECT_NO_MATERIAL) {
            EXPECT_STREQ(l.result.name, c.reported);
        }
    }
}

// Every fault the loader must catch, for both variants.
TEST(ObjectLoader, InconsistentFilesAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(TkmScene&)> change;
        int status;
    };
    // The scene has 4 vertices per object, 3 entities, 2 objects and no material names, so 4, 3, 2
    // and 1 are the first values out of range. The root already lists entities 1 and 2, so any
    // further mention of either gives it a second parent.
    const Case cases[] = {
        {"face index past the vertices", [](TkmScene& s) { s.objects[0].faces[1][2] = 4; }, OBJECT_BAD_FILE},
        {"negative face index", [](TkmScene& s) { s.objects[0].faces[0][0] = -1; }, OBJECT_BAD_FILE},
        {"child index past the entities", [](TkmScene& s) { s.entities[0].children = {1, 3}; }, OBJECT_BAD_FILE},
        {"the root as a child", [](TkmScene& s) { s.entities[1].children = {0}; }, OBJECT_BAD_FILE},
        {"an entity with two parents", [](TkmScene& s) { s.entities[1].children = {2}; }, OBJECT_BAD_FILE},
        {"an entity its own child", [](TkmScene& s) { s.entities[1].children = {1}; }, OBJECT_BAD_FILE},
        {"object index past the objects", [](TkmScene& s) { s.entities[2].object = 2; }, OBJECT_BAD_FILE},
        {"object index below -1", [](TkmScene& s) { s.entities[2].object = -2; }, OBJECT_BAD_FILE},
        {"an object placed twice", [](TkmScene& s) { s.entities[2].object = 0; }, OBJECT_BAD_FILE},
        {"a child without an object", [](TkmScene& s) { s.entities[2].object = -1; }, OBJECT_BAD_FILE},
        {"no entities", [](TkmScene& s) { s.entities.clear(); }, OBJECT_BAD_FILE},
        {"material past the names", [](TkmScene& s) { s.objects[0].materials = {0, 1}; }, OBJECT_BAD_FILE},
        {"201 objects",
         [](TkmScene& s) {
             s.objects.assign(201, square_object(1.0f));
         },
         OBJECT_TOO_MANY_OBJECTS},
    };
    for (ObjectVariant variant : {ObjectVariant::Bump, ObjectVariant::Lit}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // A fresh scene for each case, since the change edits it in place.
            TkmScene s = two_child_scene();
            c.change(s);
            LoadedScene l(variant, tkm_write(s));
            EXPECT_EQ(l.result.status, c.status);
        }
    }
    // 200 objects are fine.
    TkmScene s = two_child_scene();
    // The 198 added objects are placed by no entity, which is allowed.
    s.objects.resize(200, square_object(1.0f));
    LoadedScene l(ObjectVariant::Bump, tkm_write(s));
    EXPECT_EQ(l.result.status, OBJECT_OK);
    EXPECT_EQ(l.scene->object_count, 200);
}

TEST(ObjectLoader, LitTexturedFacesNeedAMappingForEveryVertex)
{
    TkmScene s = two_child_scene();
    s.materials = {"m"};
    s.objects[0].materials = {0, 1};
    // Three pairs for four vertices: the second face has material 1 and uses vertex 3, which is
    // left without a mapping.
    s.objects[0].mapping.resize(3);
    FakeMaterials m;
    m.files["m.gou"] = gou_with_palette(0, 0, 0);
    LoadedScene l(ObjectVariant::Lit, tkm_write(s), m.source());
    EXPECT_EQ(l.result.status, OBJECT_BAD_FILE);
    // Without a material the object needs no mapping.
    s.objects[0].materials = {0, 0};
    s.objects[0].mapping.clear();
    LoadedScene untextured(ObjectVariant::Lit, tkm_write(s), m.source());
    EXPECT_EQ(untextured.result.status, OBJECT_OK);
}

TEST(ObjectLoader, EveryShortenedFileFailsCleanly)
{
    TkmScene s = two_child_scene();
    s.materials = {"m.tga"};
    const std::vector<uint8_t> file = tkm_write(s);
    FakeMaterials m;
    m.files["m.gou"] = gou_with_palette(0, 0, 0);
    for (ObjectVariant variant : {ObjectVariant::Bump, ObjectVariant::Lit}) {
        // Size 0 is included: an empty vector's data() may be null, so the size must be checked
        // before the first read.
        for (size_t size = 0; size < file.size(); ++size) {
            // A copy of exactly size bytes, so that a read past it is a
            // read past the allocation (the sanitizer build catches it).
            const std::vector<uint8_t> shortened(file.begin(), file.begin() + long(size));
            // The texture is supplied so that the Lit variant can't fail for lack of a material
            // instead of for the shortened file.
            LoadedScene l(variant, shortened, m.source());
            EXPECT_EQ(l.result.status, OBJECT_BAD_FILE) << size;
        }
        // The whole file must load, or the refusals above would prove nothing about the missing
        // bytes.
        LoadedScene whole(variant, file, m.source());
        EXPECT_EQ(whole.result.status, OBJECT_OK);
    }
}

TEST(ObjectLoader, LitMemoryMessagesNameTheirArray)
{
    // The texts are compared exactly, including capitals: "cargando" for the vertices but
    // "Cargando" for the children.
    EXPECT_STREQ(lit_memory_message(ObjectArray::Vertices), "No hay memoria (cargando vertices)");
    EXPECT_STREQ(lit_memory_message(ObjectArray::DrawPool), "No hay memoria (Tri_ready)");
    EXPECT_STREQ(lit_memory_message(ObjectArray::Children), "No hay memoria (Cargando hijo)");
}

}  // namespace
