// Scan-line triangle fillers of the object engine: one for the bump- and
// environment-mapped vase, one for the shaded textures of the lit figure.
// Both draw into a 640x480-style RGB565 picture with the screen parameters'
// width, height and pitch, clip against its edges, and step two 8.8 texture
// coordinates packed in one 32-bit word (v in the high half, u in the low
// half) with one addition per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

struct BumpVertex {
    int32_t x, y;    // screen position
    int32_t u, v;    // texture coordinates (0-255 per repeat)
    int32_t eu, ev;  // environment-map coordinates
};

struct ShadedVertex {
    int32_t x, y;
    int32_t u, v;
    int32_t i;  // intensity 0-255
};

// The maps at the start of the vase part's buffer, in this order and size.
inline constexpr size_t kBumpTextureOffset = 0;            // 256x256 RGB565, pre-masked
inline constexpr size_t kBumpEnvironmentOffset = 131072;   // 256x256 palette indices
inline constexpr size_t kBumpPaletteOffset = 196608;       // 256 x u32 pixel values, pre-masked
inline constexpr size_t kBumpMapOffset = 197632;           // 256x256 x (i8 horizontal, i8 vertical)
inline constexpr size_t kBumpMapsBytes = 328704;

// Fills one triangle with texel and environment colour averaged, the
// environment lookup displaced by the bump map. maps: the vase part's buffer.
void fill_bump_triangle(const BumpVertex vertices[3], const uint8_t* maps, uint16_t* frame);
// The same, pixel by pixel as the definition reads; kept to check the fast one.
void fill_bump_triangle_plain(const BumpVertex vertices[3], const uint8_t* maps, uint16_t* frame);

// Fills one triangle with palette[shade[intensity][texel]]. texture: a .gou
// image (palette converted).
void fill_shaded_triangle(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame);
void fill_shaded_triangle_plain(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame);
// The lit figure's draw list from head on, in its order: every triangle with
// a material of 1 to material_count filled by fill_shaded_triangle from its
// object's screen points, mapping and intensities; the plain form calls
// fill_shaded_triangle_plain, triangle by triangle.
struct TriItem;
struct Material;
void fill_shaded_list(const TriItem* head, Material* const* materials, uint32_t material_count, uint16_t* frame);
void fill_shaded_list_plain(const TriItem* head, Material* const* materials, uint32_t material_count,
                            uint16_t* frame);
// fill_shaded_list without the instructions it picks by processor.
void fill_shaded_list_baseline(const TriItem* head, Material* const* materials, uint32_t material_count,
                               uint16_t* frame);
// fill_shaded_triangle without the instructions it picks by processor at run
// time (what it runs on a processor without BMI2).
void fill_shaded_triangle_baseline(const ShadedVertex vertices[3], const uint8_t* texture, uint16_t* frame);
