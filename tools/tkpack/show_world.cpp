// tkpack show ARCHIVE WORLD.wrl TEXTURE OUT.png: one texture of a world as
// the program sees it, read by the program's world loader and drawn through
// each level's converted palette: mip level 0 on the left, levels 1 to 3
// stacked beside it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/archive.h"
#include "engine3d/world.h"
#include "formats/tga_view.h"
#include "tkpack/commands.h"

// Loads one world from the archive, picks a texture by its decimal number and paints its four mip
// levels into a single RGB565 picture saved as PNG. The caller must have opened the archive first,
// since the file is fetched by name alone. Each failure prints a message and returns 1.
int tkpack_show_world_texture(const char* name, const char* number, const char* out)
{
    const uint32_t size = archive_file_size(name);
    uint8_t* data = archive_extract(name);
    if (!data) {
        std::fprintf(stderr, "tkpack: %s cannot be read\n", name);
        return 1;
    }
    World world;
    const WorldStatus status = parse_world(data, size, world);
    std::free(data);
    if (status != WorldStatus::Ok) {
        std::fprintf(stderr, "tkpack: %s: the world loader refuses it (status %d)\n", name, int(status));
        return 1;
    }
    char* end = nullptr;
    const long index = std::strtol(number, &end, 10);
    // An empty word, trailing characters as in 3x, a negative number and one past the last texture
    // are all turned down here, before the index is used.
    if (!*number || *end || index < 0 || size_t(index) >= world.textures.size()) {
        std::fprintf(stderr, "tkpack: %s has textures 0 to %d, not %s\n", name, int(world.textures.size()) - 1,
                     number);
        return 1;
    }
    convert_texture_pal(world);
    const WorldTexture& t = world.textures[size_t(index)];
    const int w = int(t.width), h = int(t.height);
    View565 view;
    // A 256x256 texture gives a 384x256 picture: level 1 lands at (256,0), level 2 at (256,128)
    // and level 3 at (256,192), leaving 32 black rows below it.
    view.width = w + w / 2;
    view.height = h;
    view.pixels.assign(size_t(view.width) * size_t(view.height), 0);
    int top = 0;
    for (int m = 0; m < 4; ++m) {
        const int wm = w >> m, hm = h >> m, left = m == 0 ? 0 : w;
        const uint8_t* bitmap = world.texels.data() + t.mip_offsets[m];
        for (int y = 0; y < hm; ++y)
            for (int x = 0; x < wm; ++x)
                view.pixels[size_t(top + y) * size_t(view.width) + size_t(left + x)] =
                    uint16_t(t.palettes[m][bitmap[y * wm + x]]);
        // Level 0 has the left column to itself, so only the smaller levels move the stack down.
        if (m > 0)
            top += hm;
    }
    if (!write_view_png(out, view)) {
        std::fprintf(stderr, "tkpack: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %s texture %ld of %d, %dx%d with its mip levels\n", out, name, index,
                int(world.textures.size()), w, h);
    return 0;
}
