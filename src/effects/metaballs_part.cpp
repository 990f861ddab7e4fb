// The metaballs part: three balls on recorded paths melt into one chrome
// surface over the back picture, which turns to blue lines for the last bars.
#include "effects/metaballs_part.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "driver/frame_contract.h"
#include "effects/meta_fill.h"
#include "effects/metaballs.h"

namespace {

// Filled by init_meta, drawn and moved on by meta_frame, emptied by end_meta. It holds raw
// pointers, so assigning over it frees nothing.
MetaScene scene;

const char* const kPathNames[3] = {"ruta0.dat", "ruta1.dat", "ruta2.dat"};

// Takes a size in bytes, not elements, and leaves the memory uninitialised.
template <typename T>
T* allocate(size_t bytes)
{
    void* p = std::malloc(bytes);
    if (!p)
        fatal_error("Not enough memory");
    return static_cast<T*>(p);
}

void init_meta(uint16_t* back)
{
    scene = MetaScene{};
    // Read before the files are loaded, so loading counts as path time: 0.25 seconds gives 0.25 x
    // 50 = 12.5, and the first move goes to sample 12.
    scene.start_time = elapsed_seconds();
    scene.texture = allocate<uint8_t>(kTextureBlockBytes);
    scene.colours = allocate<uint16_t>(sizeof(uint16_t) * kColourTextureEntries);
    scene.grid = allocate<float>(sizeof(float) * kGridPoints);
    // The constructor has to run: it zeroes vertex_of_edge, where meta_polygonise takes any
    // nonzero entry for a vertex already made.
    scene.mesh = new (allocate<MetaMesh>(sizeof(MetaMesh))) MetaMesh();

    scene.table = archive_extract("iso.dat");
    if (!scene.table || check_iso_table(scene.table, archive_file_size("iso.dat")) != META_DATA_OK)
        fatal_error("Can't open iso.dat");
    for (int n = 0; n < 3; ++n) {
        log_message(2, "read_path %d", n);
        scene.paths[n] = archive_extract(kPathNames[n]);
        if (!scene.paths[n] ||
            check_meta_path(scene.paths[n], archive_file_size(kPathNames[n]), scene.path_samples[n]) != META_DATA_OK)
            fatal_error("Can't open %s", kPathNames[n]);
    }

    log_message(2, "read_tga_map('metal7.tga')");
    // The palette shares the texture's block, right behind the texels, and is freed with it.
    uint32_t* palette = reinterpret_cast<uint32_t*>(scene.texture + kTextureTexelBytes);
    if (read_tga_map("metal7.tga", scene.texture, palette) != 0)
        fatal_error("Can't load texture");

    // meta_render draws before it moves the balls, so the first picture needs centres already.
    for (int n = 0; n < 3; ++n)
        scene.centres[n] = meta_path_sample(scene.paths[n], scene.path_samples[n], 0);

    log_message(2, "convert_pal");
    // Must precede make_colour_texture, which looks the texels up through this palette.
    convert_pal(palette);
    make_colour_texture(scene.texture, scene.colours);
    // The scene owns the picture from here; end_meta releases it with std::free.
    scene.back = back;
}

void meta_frame()
{
    const bool line_key = hidden_mode_1 && key_state(KEY_L) != 0;
    meta_render(scene, elapsed_seconds(), meta_lines_at(song_position(), line_key), previous_frame);
}

// The list and scratch picture stay null in this part, so neither is freed here.
void end_meta()
{
    std::free(scene.texture);
    std::free(scene.colours);
    std::free(scene.grid);
    static_assert(std::is_trivially_destructible_v<MetaMesh>, "freed without a destructor");
    std::free(scene.mesh);
    std::free(scene.table);
    for (uint8_t* path : scene.paths)
        std::free(path);
    std::free(scene.back);
    scene = MetaScene{};
}

}  // namespace

void metaballs(uint16_t* back)
{
    for (int n = 0; n < 2; ++n) {
        // Bytes of 0xFF make each 16-bit pixel 0xFFFF, white.
        std::memset(frame_buffer, 0xFF, kFrameBytes);
        present_frame(frame_buffer);
    }
    // Presented alone so the first surface picture is averaged with it and not with white.
    std::memcpy(frame_buffer, back, kFrameBytes);
    present_frame(frame_buffer);

    log_message(1, "init_meta(pic)");
    init_meta(back);
    while (song_position() < part_end_mark(DemoPart::Metaballs)) {
        if (quit_requested)
            demo_exit();
        meta_frame();
        if (key_state(KEY_F1))
            take_screenshot();
        present_frame(frame_buffer);
    }
    log_message(1, "end_meta()");
    end_meta();
}
