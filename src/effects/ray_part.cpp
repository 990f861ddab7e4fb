// The fifth part of the show: the ray-traced spheres. Loads the floor, the
// light's pictures and the four paths into one block, computes the tables,
// runs the frame loop until its end mark and frees the block.
#include "effects/ray_part.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data/byte_reader.h"
#include "driver/frame_contract.h"
#include "effects/ray_scene.h"

// The order must match RayPicture, because ray_scene_place and init_ray use the enum value as the
// index. The sizes fix both the space each picture gets in the block and the size asked of the
// reader. Together they make 32522 pixels, a sum built into the constant in ray_block_bytes, so a
// changed size has to be carried over there.
const RayPictureInfo kRayPictures[PIC_COUNT] = {
    {"far1.tga", 15, 14},  {"far3.tga", 29, 28},  {"mainligt.tga", 150, 156},
    {"near1.tga", 18, 17}, {"near2.tga", 35, 33}, {"near3.tga", 11, 11},
    {"near4.tga", 14, 14}, {"near5.tga", 61, 61}, {"near6.tga", 51, 51},
};

namespace {

RayScene the_scene;

const char* const kPathNames[kPathCount] = {"light.pth", "sphere1.pth", "sphere3.pth", "sphere4.pth"};

void set_sphere(RayObject& s, float x, float y, float z, float radius, uint32_t colour)
{
    // Clearing the whole object also clears its links and screen box, so the list has to be linked
    // after this call, as ray_scene_reset does.
    s = RayObject{};
    s.x = x;
    s.y = y;
    s.z = z;
    s.radius = radius;
    s.ambient_factor = 1.0f;
    s.diffuse_factor = 1.0f;
    s.specular_factor = 1.0f;
    s.fourth_factor = 0.8f;
    s.colour = colour;
}

void LoadPath(RayScene& scene, int which, const char* name)
{
    uint8_t* data = archive_extract(name);
    if (!data)
        fatal_error("Can't load path");
    const int result = decode_path(data, archive_file_size(name), scene.paths[which], &scene.path_samples[which]);
    // The samples have been copied into the block by now, so the extracted file is released before
    // the result is checked.
    std::free(data);
    if (result != 0)
        fatal_error("Can't load path");
}

RayControls read_controls()
{
    RayControls c;
    // The hold key works in every mode; the movement keys below are read only in hidden mode 1 and
    // otherwise stay false.
    c.hold = key_state(KEY_K) != 0;
    if (hidden_mode_1) {
        c.up = key_state(KEY_UP) != 0;
        c.down = key_state(KEY_DOWN) != 0;
        c.right = key_state(KEY_RIGHT) != 0;
        c.left = key_state(KEY_LEFT) != 0;
        c.nearer = key_state(KEY_KP_PLUS) != 0;
        c.farther = key_state(KEY_KP_MINUS) != 0;
        c.light_up = key_state(KEY_W) != 0;
        c.light_down = key_state(KEY_S) != 0;
        c.light_right = key_state(KEY_D) != 0;
        c.light_left = key_state(KEY_A) != 0;
        c.light_farther = key_state(KEY_R) != 0;
        c.light_nearer = key_state(KEY_F) != 0;
    }
    return c;
}

}  // namespace

size_t ray_block_bytes(int width, int height)
{
    // 37751 is everything but the rays, counted in 12-byte units: 307200 bytes of floor, 65044 of
    // pictures, 32768 of roots and 48000 of paths make 453012, which is 37751 * 12. The rays add
    // one 12-byte vector per pixel. Any change to the layout in ray_scene_place must change this
    // number too.
    return (size_t(width) * size_t(height) + 37751) * 12;
}

void ray_scene_reset(RayScene& scene)
{
    scene.light.position = {0.0f, 20.0f, 300.0f};
    scene.light.intensity = 2.0f;
    scene.head = RayObject{};
    scene.tail = RayObject{};
    // The end nodes bracket the list in z. The frame compares the light's z with the z of the next
    // node, so behind the farthest sphere the glow is drawn only while the light is nearer than
    // the tail's 5000.
    scene.head.z = -9000.0f;
    scene.tail.z = 5000.0f;
    set_sphere(scene.spheres[0], -1.0f, 39.0f, 270.0f, 35.0f, 0x10001500u);
    set_sphere(scene.spheres[1], 80.0f, 39.0f, 500.0f, 29.0f, 0x20200000u);
    set_sphere(scene.spheres[2], -80.0f, 39.0f, 370.0f, 23.0f, 0x23001000u);
    // The starting order is 270, 500, 370 in z, which is not sorted yet; sort_objects puts it
    // right in each frame before the list is walked.
    RayObject* order[kRaySpheres + 2] = {&scene.head, &scene.spheres[0], &scene.spheres[1], &scene.spheres[2],
                                         &scene.tail};
    for (int i = 0; i < kRaySpheres + 2; ++i) {
        order[i]->prev = i > 0 ? order[i - 1] : nullptr;
        order[i]->next = i + 1 < kRaySpheres + 2 ? order[i + 1] : nullptr;
    }
    scene.parity = 0;
    scene.flash = 0;
    scene.colour = 0;
    scene.brightness = 0;
    scene.hit_flag = 0;
}

void ray_scene_place(RayScene& scene, uint8_t* block, int width, int height)
{
    scene.block = block;
    scene.block_bytes = ray_block_bytes(width, height);
    scene.width = width;
    scene.height = height;
    // p walks through the block and nothing is allocated here. The pictures take 65044 bytes, a
    // multiple of 4, so the float tables after them stay aligned.
    uint8_t* p = block;
    scene.floor_texture = reinterpret_cast<uint32_t*>(p);
    p += size_t(kFloorWidth) * kFloorHeight * 4;
    for (int i = 0; i < PIC_COUNT; ++i) {
        scene.pictures[i] = reinterpret_cast<uint16_t*>(p);
        p += size_t(kRayPictures[i].width) * size_t(kRayPictures[i].height) * 2;
    }
    scene.roots = reinterpret_cast<float*>(p);
    p += size_t(kRootCount) * 4;
    scene.rays = reinterpret_cast<Vector3*>(p);
    p += size_t(width) * size_t(height) * sizeof(Vector3);
    for (int i = 0; i < kPathCount; ++i) {
        scene.paths[i] = reinterpret_cast<Vector3*>(p);
        // With a count of 0 ray_animate leaves the object's path position alone, so the starting
        // values hold until a path has been decoded.
        scene.path_samples[i] = 0;
        p += kPathMaxBytes;
    }
}

void CalculateRoots(RayScene& scene)
{
    for (int i = 0; i < kRootCount; ++i)
        scene.roots[i] = std::sqrt(float(i));
}

void CalculateRays(RayScene& scene)
{
    const float scale = screen_params.projection_scale_x;
    for (int r = 0; r < scene.height; ++r) {
        for (int c = 0; c < scene.width; ++c) {
            // The offsets are in pixels from the screen centre, with i growing upwards. At 320 x
            // 200, column 159 gives j = 0 and row 100 gives i = 0, so that row's rays are exactly
            // level and the floor tracer has to handle a y of zero.
            const float j = float(c + 1 - scene.width / 2);
            const float i = float(scene.height / 2 - r);
            const float s = 1.0f / std::sqrt(i * i + j * j + scale * scale);
            scene.rays[size_t(r) * size_t(scene.width) + size_t(c)] = {j * s, i * s, scale * s};
        }
    }
}

int decode_path(const uint8_t* file, size_t size, Vector3* destination, int* samples)
{
    *samples = 0;
    if (!file)
        return 1;
    // The cut comes before the whole-sample test: a file of 12005 bytes is cut to 12000 and gives
    // 1000 samples, while one of 11999 bytes is refused because 11 bytes are left over.
    const size_t used = size < kPathMaxBytes ? size : kPathMaxBytes;  // a longer file is cut
    // A path must give at least one sample and end on a whole one.
    if (used < 12 || used % 12 != 0)
        return 1;
    const int count = int(used / 12);
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = file + size_t(i) * 12;
        destination[i] = {read_f32le(p), read_f32le(p + 4), read_f32le(p + 8)};
    }
    *samples = count;
    return 0;
}

Vector3 path_sample(const Vector3* path, int samples, int index)
{
    // A path shorter than the part holds its last sample.
    return path[index < samples ? index : samples - 1];
}

RayScene& ray_scene() { return the_scene; }

void init_ray(int width, int height)
{
    RayScene& scene = the_scene;
    ray_scene_reset(scene);
    uint8_t* block = static_cast<uint8_t*>(std::calloc(ray_block_bytes(width, height), 1));
    if (!block)
        fatal_error("Not enough memory");
    ray_scene_place(scene, block, width, height);

    log_message(2, "CalculateRoots()");
    CalculateRoots(scene);

    // The floor is read as 32-bit colours, red << 24 | green << 16 | blue << 8.
    use_32bit_pixel_layout();
    log_message(2, "read_tga_picture('newdone.tga')");
    const int floor_result = read_tga_picture("newdone.tga", scene.floor_texture, kFloorWidth, kFloorHeight);
    // The layout is switched back before the result is looked at, since the light's pictures below
    // must be read as 16-bit pixels.
    use_frame_pixel_layout();
    if (floor_result != 0)
        fatal_error("Loading newdone.tga");

    for (int i = 0; i < PIC_COUNT; ++i) {
        const RayPictureInfo& info = kRayPictures[i];
        log_message(2, "read_tga_picture('%s')", info.name);
        if (read_tga_picture(info.name, scene.pictures[i], info.width, info.height) != 0) {
            // The glow's message has always spelt its name out in full.
            if (i == PIC_MAINLIGT)
                fatal_error("Loading mainlight.tga");
            fatal_error("Loading %s", info.name);
        }
    }

    log_message(2, "CalculateRays()");
    CalculateRays(scene);
    log_message(2, "CalculateNormals()");

    for (int i = 0; i < kPathCount; ++i) {
        log_message(2, "LoadPath('%s')", kPathNames[i]);
        LoadPath(scene, i, kPathNames[i]);
    }
}

void end_ray()
{
    std::free(the_scene.block);
    // With the pointer cleared, a second call frees nothing. The scene's other pointers keep their
    // old addresses until init_ray places them again.
    the_scene.block = nullptr;
}

void ray_frame(int index)
{
    ray_frame_draw(the_scene, index, read_controls(), frame_buffer, previous_frame, RayKernels::fast);
}

void ray(int avail_320x200)
{
    (void)avail_320x200;  // always the full screen size
    log_message(1, "init_ray");
    init_ray(screen_params.screen_width, screen_params.screen_height);
    // The clock starts after loading, so the time spent in init_ray does not skip the start of the
    // paths.
    const float t0 = elapsed_seconds();
    log_message(1, "ray loop");
    const uint32_t end_mark = part_end_mark(DemoPart::Ray);
    while (song_position() < end_mark) {
        if (quit_requested)
            demo_exit();
        // Tenths of a second match the paths' sample rate: 3.27 s gives index 32. Motion therefore
        // follows the clock and not the frame rate, while the end of the loop follows the song.
        ray_frame(truncate_to_int((elapsed_seconds() - t0) * 10.0f));
        if (key_state(KEY_F1))
            take_screenshot();
        present_frame(frame_buffer);
    }
    log_message(1, "end_ray");
    end_ray();
}
