// The demon picture, then the karate figure in its dojo: the room through the
// world engine and the lit figure through the object engine, both following
// karate.cam at 29.2 frames per second from the same moment, each frame
// averaged with the one presented before (a trail).
#include "objects/karateka_part.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver/frame_contract.h"
#include "engine3d/world_filler.h"
#include "engine3d/world_render.h"
#include "objects/object_failure.h"
#include "objects/object_render.h"
#include "objects/object_sequence.h"

namespace {

// 640 x 480 pixels of two bytes each, 614400 bytes: demon.tga is read at this size whatever the
// screen's size.
constexpr uint32_t kPictureBytes = 640 * 480 * 2;
constexpr float kFightRate = 29.2f;

// Lives on the heap from init_karateka to end_karateka. sequence_image stays allocated as long as
// the sequence does, while the object and camera files' images are freed as soon as they have been
// read.
struct KaratekaState {
    ObjectScene scene;
    Sequence sequence;
    uint8_t* sequence_image = nullptr;
    ObjectCamera camera;
    float start_time = 0.0f;
};

KaratekaState* karate = nullptr;

uint32_t frame_bytes()
{
    return uint32_t(screen_params.screen_width) * uint32_t(screen_params.screen_height) * 2;
}

// The renderer walks every entity below the root and reads a mapping for
// every vertex of a textured face: a file that gives less is refused here.
bool drawable_subtree(const ObjectScene& scene, const Entity& entity, bool root)
{
    // The root may carry no object, since drawing starts at its children; an entity below it
    // without one is refused.
    if (!root) {
        if (entity.object < 0)
            return false;
        const Object3D& o = scene.objects[entity.object];
        // Mappings are looked up by vertex number, so one textured face makes the whole object
        // need a mapping per vertex: 8 vertices with 6 mappings pass if each face has material 0
        // and fail otherwise.
        for (uint32_t f = 0; f < o.face_count; ++f)
            if (o.materials[f] != 0 && o.mapping_count < o.vertex_count)
                return false;
    }
    for (uint32_t c = 0; c < entity.child_count; ++c)
        if (!drawable_subtree(scene, *entity.children[c], false))
            return false;
    return true;
}

void load_object_camera(const char* name)
{
    log_message(2, "load_object_camera('%s')", name);
    uint8_t* image = archive_extract(name);
    if (!image)
        fatal_error("Can't load bump camera");
    bool out_of_memory = false;
    // Running out of memory comes back apart from the plain failure, and is tested first so that
    // it gets its own message.
    const bool ok = open_object_camera(karate->camera, image, archive_file_size(name), out_of_memory);
    std::free(image);
    if (out_of_memory)
        fatal_error("Not enough memory: loading %s", name);
    if (!ok)
        fatal_error("Can't load bump camera");
}

// The picture for the first half of the part, at the screen's size.
uint16_t* load_demon_picture()
{
    const uint32_t bytes = frame_bytes();
    // At 640 x 480 the file is read straight into the block that is returned. At other sizes it is
    // read into a second, full-size block and scaled down or up from there, both blocks being
    // alive during the scaling. The caller frees the result.
    if (screen_params.screen_width == 640 && screen_params.screen_height == 480) {
        auto* picture = static_cast<uint16_t*>(std::malloc(kPictureBytes));
        if (!picture)
            fatal_error("Can't load Demon Tga");
        if (read_tga_picture("demon.tga", picture, 640, 480) != 0)
            fatal_error("Can't open Background");
        return picture;
    }
    auto* picture = static_cast<uint16_t*>(std::malloc(bytes));
    if (!picture)
        fatal_error("Can't load Demon Tga");
    auto* full = static_cast<uint16_t*>(std::malloc(kPictureBytes));
    if (!full)
        fatal_error("Can't load Demon.tga");
    if (read_tga_picture("demon.tga", full, 640, 480) != 0)
        fatal_error("Can't open Demon Tga");
    scale_bitmap(full, picture);
    std::free(full);
    return picture;
}

void init_karateka()
{
    log_message(1, "init_karateka()");
    karate = new KaratekaState;
    object_scene_reset(karate->scene, ObjectVariant::Lit);
    // Any value but 0 makes the faces carry a depth key and get sorted, and turns the light into
    // each object's own space; since it is not 1, the per-face shade is not stored.
    karate->scene.sort_flag = 5;
    karate->scene.light = {0.0f, 0.0f, 1.0f};

    uint8_t* image = archive_extract("karate.tkm");
    if (!image)
        fatal_error("Can't load karate tkm (init_karateka)");
    log_message(2, "load_object");
    const ObjectLoadResult result = load_object(karate->scene, image, archive_file_size("karate.tkm"), 0.0f, 0.0f,
                                                0.0f, archive_material_source());
    // load_object has copied what it keeps into arrays of the scene, so the file's image can go
    // whether the load worked or not.
    std::free(image);
    if (result.status != OBJECT_OK)
        fail_object_load(result, ObjectVariant::Lit, "Can't load karate tkm (init_karateka)",
                         "Can't load karate tkm (init_karateka)");
    // Entity 0 exists here, because a successful load refuses a file without entities.
    if (!drawable_subtree(karate->scene, karate->scene.entities[0], true))
        fatal_error("Can't load karate tkm (init_karateka)");

    log_message(2, "load_seq");
    karate->sequence_image = archive_extract("karate.seq");
    if (!karate->sequence_image)
        fatal_error("Can't load karate seq (init_karateka)");
    if (!open_sequence(karate->sequence, karate->sequence_image, archive_file_size("karate.seq"),
                       SequenceLayout::Compact, karate->scene))
        fatal_error("Can't load karate seq (init_karateka)");

    load_object_camera("karate.cam");
    set_object_camera(karate->camera, 0, karate->scene);
}

void init_karateka_view()
{
    log_message(1, "init_karateka_view()");
    // tan 30 degrees is about 0.577, which gives a horizontal field of 60 degrees. At 640 x 480
    // both scales come to about 554.3; at 320 x 200 they are about 277.1 and 230.9, so the picture
    // keeps its proportions on a 4:3 display with pixels that are not square.
    const double t = std::tan(3.14159265358979323846 / 6.0);
    screen_params.projection_scale_x = float(screen_params.screen_width / (2.0 * t));
    screen_params.projection_scale_y = float((screen_params.screen_height * 640) / (960.0 * t));
    start_sequence_clock(karate->sequence, elapsed_seconds());
}

void karateka_frame()
{
    // The order matters: the pose and camera must be current before draw_lit_scene composes the
    // matrices, and that pass must fill the draw list before draw_shaded_triangles walks it.
    advance_sequence(karate->sequence, karate->scene, karate->camera, elapsed_seconds());
    draw_lit_scene(karate->scene);
    draw_shaded_triangles(karate->scene, frame_buffer);
}

void end_karateka()
{
    log_message(1, "end_karateka()");
    std::free(karate->sequence_image);
    free_object_camera(karate->camera);
    object_scene_free(karate->scene);
    delete karate;
    karate = nullptr;
}

}  // namespace

void karateka()
{
    log_message(1, "read_tga_picture('demon.tga')");
    uint16_t* picture = load_demon_picture();
    const uint32_t bytes = frame_bytes();
    std::memcpy(frame_buffer, picture, bytes);
    present_frame(frame_buffer);
    // The waiting loop presents frame_buffer without drawing into it, so the picture is put there
    // once more before its block is freed.
    std::memcpy(frame_buffer, picture, bytes);
    std::free(picture);

    auto* work = static_cast<uint16_t*>(std::malloc(bytes));
    if (!work)
        fatal_error("Not enough memory (karateka)");

    // Loaded behind the picture, so the wait hides the loading time.
    init_karateka();
    log_message(1, "open_world('tatami.wrl')");
    open_world("tatami.wrl", "karate.cam", 133120);

    while (song_position() < kMarkFight) {
        if (quit_requested)
            demo_exit();
        if (key_state(KEY_F1))
            take_screenshot();
        present_frame(frame_buffer);
    }

    // The three clocks are started together and after the wait, so the time spent on the picture
    // does not count as time in the fight.
    init_karateka_view();
    reset_world_timers();
    karate->start_time = elapsed_seconds();

    const uint32_t end = part_end_mark(DemoPart::Karateka);
    while (song_position() < end) {
        if (quit_requested)
            demo_exit();
        // Both engines draw into whatever frame_buffer points to, so it is turned to the work
        // block for the drawing and put back before the blend writes the screen's frame.
        uint16_t* screen = frame_buffer;
        frame_buffer = work;
        // A slow frame moves the room's camera on by several path frames; the
        // figure's sequence catches up by the same clock.
        const auto n = uint32_t((elapsed_seconds() - karate->start_time) * kFightRate);
        // n is counted from the start time, not from the last frame: 2 seconds in, 58.4 is cut to
        // 58. The room goes first because the figure is painted over it in the same buffer.
        draw_world_frame(n);
        karateka_frame();
        frame_buffer = screen;
        // Half of the previous frame stays: a fading trail.
        blend_average_565(frame_buffer, work, previous_frame, bytes);
        if (key_state(KEY_F1))
            take_screenshot();
        present_frame(frame_buffer);
    }

    std::memset(frame_buffer, 0, bytes);
    present_frame(frame_buffer);
    log_message(1, "shut_down_world()");
    shut_down_world();
    end_karateka();
    std::free(work);
}
