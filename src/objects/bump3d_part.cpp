// The bump- and environment-mapped vase: it turns over the title logo and
// then over black, lit from a point that circles it, its environment colours
// fading between five tints, with a trail of half the previous frame.
#include "objects/bump3d_part.h"

#include <cstdlib>
#include <cstring>

#include "driver/frame_contract.h"
#include "objects/bump3d_maps.h"
#include "objects/object_failure.h"
#include "objects/object_render.h"
#include "objects/object_sequence.h"

namespace {

// All that the part keeps between init_bump3d and end_bump3d. The sequence image stays allocated
// as long as the sequence is in use, while the object and camera images are freed right after
// loading.
struct VaseState {
    uint8_t* buffer = nullptr;  // maps, work picture, spare (kBumpBufferFixedBytes + frame size)
    ObjectScene scene;
    Sequence sequence;
    uint8_t* sequence_image = nullptr;
    ObjectCamera camera;
    uint32_t tints[kTintCount][256] = {};
    PaletteFade fade = {};
    // All ones leaves pixels unchanged, for depths that are neither RGB565 nor RGB555.
    uint16_t mask = 0xFFFF;
};

VaseState vase;

constexpr float kKeyTurn = 0.05f;
constexpr float kKeyDistance = 10.0f;

// Two bytes per pixel with no row padding. It sizes the work picture at init and each copy into it
// later, so the screen size must not change in between.
uint32_t frame_bytes()
{
    return uint32_t(screen_params.screen_width) * uint32_t(screen_params.screen_height) * 2;
}

// These three views point into vase.buffer and hold only between its allocation in init_bump3d and
// its release in end_bump3d.
uint16_t* texture() { return reinterpret_cast<uint16_t*>(vase.buffer + kBumpTextureOffset); }
uint32_t* palette() { return reinterpret_cast<uint32_t*>(vase.buffer + kBumpPaletteOffset); }
uint16_t* work_picture() { return reinterpret_cast<uint16_t*>(vase.buffer + kBumpWorkPictureOffset); }

// The pixel-format code of the frame buffer: 16 (RGB565), 15 (RGB555) or its depth.
int pixel_format()
{
    if (screen_params.pixel_bits != 16)
        return screen_params.pixel_bits;
    return screen_params.green_bits == 6 ? 16 : 15;
}

// The vase's file must give the root two children (the vase, the light
// carrier) and a mapping for every vertex the first subtree draws.
bool drawable_subtree(const ObjectScene& scene, const Entity& entity)
{
    const Object3D& o = scene.objects[entity.object];
    if (o.mapping_count < o.vertex_count)
        return false;
    for (uint32_t c = 0; c < entity.child_count; ++c)
        if (!drawable_subtree(scene, *entity.children[c]))
            return false;
    return true;
}

void load_vase_object()
{
    uint8_t* image = archive_extract("jarron.tkm");
    if (!image)
        fatal_error("Can't load jarron tkm (init_bump3d)");
    const size_t size = archive_file_size("jarron.tkm");
    log_message(2, "load_object");
    const ObjectLoadResult result = load_object(vase.scene, image, size, 0.0f, 0.0f, 0.0f, archive_material_source());
    std::free(image);
    if (result.status != OBJECT_OK)
        fail_object_load(result, ObjectVariant::Bump, "Can't load jarron tkm (init_bump3d)",
                         "Too many objects in jarron tkm (init_bump3d)");
    const Entity& root = vase.scene.entities[0];
    // The child count is tested first, so children[0] exists when it is followed. Only that first
    // subtree needs full mappings; the second child just has to be present.
    if (root.child_count < 2 || !drawable_subtree(vase.scene, *root.children[0]))
        fatal_error("Can't load jarron tkm (init_bump3d)");
}

void load_vase_sequence()
{
    log_message(2, "load_seq");
    vase.sequence_image = archive_extract("jarron.seq");
    if (!vase.sequence_image)
        fatal_error("Can't load jarron seq (init_bump3d)");
    // The scene is passed in, so the object must already be loaded when the sequence is opened.
    if (!open_sequence(vase.sequence, vase.sequence_image, archive_file_size("jarron.seq"), SequenceLayout::Full,
                       vase.scene))
        fatal_error("Can't load jarron seq (init_bump3d)");
}

void load_object_camera(const char* name)
{
    uint8_t* image = archive_extract(name);
    if (!image)
        fatal_error("Can't load bump camera");
    bool out_of_memory = false;
    const bool ok = open_object_camera(vase.camera, image, archive_file_size(name), out_of_memory);
    std::free(image);
    // Tested before ok, so that a memory shortage gets its own message instead of being reported
    // as a bad camera file.
    if (out_of_memory)
        fatal_error("Not enough memory: loading %s", name);
    if (!ok)
        fatal_error("Can't load bump camera");
}

// The viewer keys of hidden mode 1: turn and lift the vase, fly the camera.
void poll_viewer_keys()
{
    Matrix4& object = vase.scene.objects[0].local;
    Matrix4& camera = vase.scene.camera;
    if (key_state(KEY_Z))
        matrix_turn_z(object, kKeyTurn);
    if (key_state(KEY_Y))
        matrix_turn_y(object, kKeyTurn);
    if (key_state(KEY_X))
        matrix_turn_x(object, kKeyTurn);
    if (key_state(KEY_SPACE))
        matrix_move(object, 0.0f, -kKeyDistance, 0.0f);
    struct CameraKey {
        Key key;
        void (*move)(Matrix4&, float);
        float amount;
    };
    static const CameraKey kCameraKeys[] = {
        {KEY_UP, [](Matrix4& m, float a) { matrix_translate(m, 0.0f, 0.0f, a); }, -kKeyDistance},
        {KEY_DOWN, [](Matrix4& m, float a) { matrix_translate(m, 0.0f, 0.0f, a); }, kKeyDistance},
        {KEY_PAGEUP, matrix_rotate_x, -kKeyTurn},
        {KEY_PAGEDOWN, matrix_rotate_x, kKeyTurn},
        {KEY_LEFT, matrix_rotate_y, -kKeyTurn},
        {KEY_RIGHT, matrix_rotate_y, kKeyTurn},
    };
    // Each key that is down adds its amount once per frame, so several can act together and the
    // speed follows the frame rate.
    for (const CameraKey& k : kCameraKeys) {
        if (key_state(k.key)) {
            k.move(camera, k.amount);
            // Moving the camera by hand switches follow off, and no viewer key switches it on
            // again.
            vase.camera.follow = false;
        }
    }
}

void bump3d_frame(const uint16_t* logo)
{
    if (hidden_mode_1)
        poll_viewer_keys();
    accumulate_sequence(vase.sequence, elapsed_seconds());
    // The draw can repeat the current tint; the colours then stay practically still for a whole
    // fade.
    if (vase.fade.steps == 0)
        start_palette_fade(vase.fade, vase.tints[demo_rand() % kTintCount]);
    // The fade reads the accumulator before apply_due_frames is handed the sequence, so both go by
    // the same due time. An accumulator of 2.7 moves the fade 2 steps.
    step_palette_fade(vase.fade, vase.sequence.accumulator, palette(), vase.mask);
    apply_due_frames(vase.sequence, vase.scene);
    // Must follow apply_due_frames, because the camera is placed for the sequence's frame number.
    set_object_camera(vase.camera, vase.sequence.frame, vase.scene);
    draw_bump_scene(vase.scene);

    // The work picture is refilled completely every frame, so no triangles from the last frame
    // remain in it. The logo must hold at least frame_bytes() bytes.
    uint16_t* work = work_picture();
    if (logo)
        std::memcpy(work, logo, frame_bytes());
    else
        std::memset(work, 0, frame_bytes());
    uint16_t* screen = frame_buffer;
    // The global frame buffer points at the work picture while the triangles are drawn. It has to
    // be restored before the blend, which would otherwise write its result into the work picture
    // and leave the screen buffer untouched.
    frame_buffer = work;
    draw_bump_triangles(vase.scene, vase.buffer, frame_buffer);
    frame_buffer = screen;
    // Half of the previous frame stays: a fading trail.
    blend_average_565(frame_buffer, work, previous_frame, frame_bytes());
}

void end_bump3d()
{
    std::free(vase.buffer);
    vase.buffer = nullptr;
    std::free(vase.sequence_image);
    vase.sequence_image = nullptr;
    // Reset along with the image it was opened on, so no state from the freed data is left behind.
    vase.sequence = Sequence{};
    free_object_camera(vase.camera);
    object_scene_free(vase.scene);
}

}  // namespace

// Builds everything in order of dependence: the buffer that holds the maps, the texture, the
// palettes and environment map, the bump map, then the scene with its sequence and camera. Each
// failure tested here ends in fatal_error, and the later steps rely on it not returning.
void init_bump3d()
{
    vase.sequence.frame = 0;
    vase.buffer = static_cast<uint8_t*>(std::calloc(1, kBumpBufferFixedBytes + frame_bytes()));
    if (!vase.buffer)
        fatal_error("Not enough memory (init_bump3d)");

    log_message(2, "read_tga_picture('bump.tga')");
    if (read_tga_picture("bump.tga", texture(), 256, 256) != 0)
        fatal_error("Reading Tga file (init_bump3d)");

    log_message(2, "filter_texture()");
    const int format = pixel_format();
    vase.mask = (format == 16 || format == 15) ? halving_mask(format) : 0xFFFF;
    // Done before make_bump_map, so the bump offsets come from the masked texels that are also
    // drawn.
    filter_texture(texture(), vase.mask);

    // The current colours start at zero, so the first fade rises from black and not from the tint
    // copied into the palette below.
    vase.fade = PaletteFade{};
    log_message(2, "make_env()");
    uint8_t table[256];
    make_intensity_table(table);
    make_tint_palettes(table, vase.tints);
    make_environment_map(table, vase.buffer + kBumpEnvironmentOffset);
    std::memcpy(palette(), vase.tints[0], sizeof vase.tints[0]);

    log_message(2, "convert_pal");
    convert_pal(palette());
    log_message(2, "filter_pal");
    // The mask applies to converted pixels, so this has to come after convert_pal.
    filter_palette(palette(), vase.mask);

    log_message(2, "make_bump");
    make_bump_map(texture(), format, reinterpret_cast<int8_t*>(vase.buffer + kBumpMapOffset));

    object_scene_reset(vase.scene, ObjectVariant::Bump);
    vase.scene.sort_flag = 6;
    load_vase_object();
    load_vase_sequence();

    log_message(2, "load_camera");
    load_object_camera("bump.cam");
    set_object_camera(vase.camera, 0, vase.scene);
}

void bump3d(uint16_t* logo)
{
    log_message(1, "init_bump3d_2()");
    // The clock starts here and not in init_bump3d, so time spent between loading and showing the
    // part does not count as animation time.
    start_sequence_clock(vase.sequence, elapsed_seconds());
    std::memset(frame_buffer, 0, frame_bytes());

    const uint32_t end = part_end_mark(DemoPart::Bump3d);
    // The song position ends the part, not a frame count, so a slow machine shows fewer frames but
    // finishes at the same point in the music.
    while (song_position() < end) {
        // The logo stays behind the vase until its mark, then black.
        bump3d_frame(song_position() < kMarkLogoOff ? logo : nullptr);
        present_frame(frame_buffer);
        if (quit_requested)
            demo_exit();
        if (key_state(KEY_F1))
            take_screenshot();
    }
    log_message(1, "end_bump3d()");
    end_bump3d();
}
