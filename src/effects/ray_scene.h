// The ray-traced spheres: three spheres over an endless textured floor under
// one moving point light, traced a quarter of the pixels per frame, with the
// light's glow and lens flare drawn into the same picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine3d/math3d.h"

// One sphere, or one of the two list ends (only their z and links are read).
struct RayObject {
    float x, y, z;
    float radius;
    float ambient_factor;
    float diffuse_factor;
    float specular_factor;
    float fourth_factor;  // 0.8; enters no result
    int32_t left, top, right, bottom;  // screen box of this frame (not clipped)
    uint32_t colour;  // red << 24 | green << 16 | blue << 8
    RayObject* next;  // larger z
    RayObject* prev;  // smaller z
};

struct RayLight {
    Vector3 position;
    float intensity;
};

// A path: 10 samples a second; the file gives up to kPathMaxSamples of them.
inline constexpr int kPathMaxSamples = 1000;
inline constexpr size_t kPathMaxBytes = size_t(kPathMaxSamples) * 12;
inline constexpr int kPathCount = 4;  // light, sphere 1, 2, 3
inline constexpr int kRaySpheres = 3;
inline constexpr int kRayFreezeIndex = 700;  // from 70 s on the scene stands still
inline constexpr int kRootCount = 8192;

inline constexpr int kFloorWidth = 320, kFloorHeight = 240;

// The light's pictures in the order they are read, with their sizes.
enum RayPicture : int {
    PIC_FAR1, PIC_FAR3, PIC_MAINLIGT, PIC_NEAR1, PIC_NEAR2, PIC_NEAR3, PIC_NEAR4, PIC_NEAR5, PIC_NEAR6,
    PIC_COUNT
};
struct RayPictureInfo {
    const char* name;
    int width, height;
};
extern const RayPictureInfo kRayPictures[PIC_COUNT];

struct RayScene {
    RayObject head, tail;  // z -9000 and 5000
    RayObject spheres[kRaySpheres];
    RayLight light;

    // Everything below lives in one block, in this order.
    uint8_t* block = nullptr;
    size_t block_bytes = 0;
    uint32_t* floor_texture = nullptr;   // 320 x 240, red << 24 | green << 16 | blue << 8
    uint16_t* pictures[PIC_COUNT] = {};  // RGB565
    float* roots = nullptr;              // kRootCount entries, sqrt(i)
    Vector3* rays = nullptr;             // width x height unit directions
    Vector3* paths[kPathCount] = {};     // kPathMaxSamples each
    int path_samples[kPathCount] = {};   // samples the files gave

    int width = 0, height = 0;
    uint8_t parity = 0;   // P, toggled at the start of every frame
    int flash = 0;        // set by the flare, added to the next frame's samples
    uint32_t colour = 0;  // of the sample being traced
    float brightness = 0;
    int hit_flag = 0;     // of the sphere pass; never reset
};

// What the keys ask of one frame.
struct RayControls {
    bool hold = false;  // K: the animation stands still
    // Hidden mode 1 only: moves of sphere 1 and of the light, one key step each.
    bool up = false, down = false, left = false, right = false, nearer = false, farther = false;
    bool light_up = false, light_down = false, light_right = false, light_left = false;
    bool light_farther = false, light_nearer = false;
};

// The two ways of drawing a frame: the plain tracer, and the same pictures
// from kernels restructured for speed.
enum class RayKernels { plain, fast };

// ---- The part's steps (the part itself, ray(), is in ray_part.h).
void init_ray(int width, int height);
void end_ray();
// The part's scene (valid between init_ray and end_ray).
RayScene& ray_scene();
// One picture into the frame buffer from the previous frame; index = tenths
// of a second since the part began. Reads the keys itself.
void ray_frame(int index);

// Sets up the light, floor, list and spheres with their starting values.
void ray_scene_reset(RayScene& scene);
// Points the scene's tables and pictures into block (ray_block_bytes(width, height) bytes).
void ray_scene_place(RayScene& scene, uint8_t* block, int width, int height);
size_t ray_block_bytes(int width, int height);
void CalculateRoots(RayScene& scene);
void CalculateRays(RayScene& scene);

// Whole 12-byte samples of a path file (at most kPathMaxSamples; bytes past
// kPathMaxBytes are ignored) into destination. 0 and the sample count on
// success; 1 for a file that holds no whole sample or ends inside one.
int decode_path(const uint8_t* file, size_t size, Vector3* destination, int* samples);
// Sample index of a path of that many samples; past the end, the last one.
Vector3 path_sample(const Vector3* path, int samples, int index);

// The whole frame with explicit keys and pictures.
void ray_frame_draw(RayScene& scene, int index, const RayControls& controls, uint16_t* frame,
                    const uint16_t* previous, RayKernels kernels);

// ---- The frame's steps.
void ray_animate(RayScene& scene, int index, const RayControls& controls, bool hidden_keys);
void sort_objects(RayScene& scene);
void object_screen_box(RayObject& sphere);
float camera_ray_sphere(const RayScene& scene, const RayObject& sphere, const Vector3& direction);
float ray_sphere_hit(const Vector3& origin, const Vector3& direction, const RayObject& sphere);
void floor_pass(RayScene& scene, uint16_t* frame, const uint16_t* previous);
void floor_pass_fast(RayScene& scene, uint16_t* frame, const uint16_t* previous);
void sphere_pass(RayScene& scene, const RayObject& sphere, uint16_t* frame, const uint16_t* previous);
void sphere_pass_fast(RayScene& scene, const RayObject& sphere, uint16_t* frame, const uint16_t* previous);

// ---- The light's glow and flare (frame-buffer pictures of the scene's size).
void draw_light_sprite(const RayScene& scene, uint16_t* frame);
void draw_light_sprite_fast(const RayScene& scene, uint16_t* frame);
bool light_visible(const RayScene& scene);
void draw_flare(RayScene& scene, uint16_t* frame);
void add_sprite(const uint16_t* picture, int width, int height, int x, int y, uint16_t* frame,
                int frame_width, int frame_height);

// ---- Pixel operations on 32-bit words (a 16-bit result is the low half).
inline uint32_t sat_add_565(uint32_t a, uint32_t b)
{
    uint32_t s = (a & 0xF7DF) + (b & 0xF7DF);
    if (s & 0x20)
        s |= 0x1F;
    if (s & 0x800)
        s |= 0x7E0;
    if (s & 0x10000)
        s |= 0xF800;
    return s;
}
inline uint32_t average_565(uint32_t a, uint32_t b) { return ((a & 0xF7DF) + (b & 0xF7DF)) >> 1; }
inline uint32_t rgb32_to_565(uint32_t w) { return ((w >> 11) & 0x1F) | ((w >> 13) & 0x7E0) | ((w >> 16) & 0xF800); }
inline uint32_t average_32(uint32_t a, uint32_t b) { return ((a & 0xFEFEFE00) + (b & 0xFEFEFE00)) >> 1; }

