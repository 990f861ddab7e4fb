// tkpack show ARCHIVE NAME OUT.png: a picture of the archive as the program
// sees it. The file is taken out by archive_extract and decoded by the same
// decoders read_tga_picture and read_tga_map run: true-colour pictures at the
// size of their own header, colour-mapped texture maps through their palette
// converted by convert_pal. The RGB565 result is widened to 8 bits per
// channel for the PNG.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/program_state.h"
#include "data/archive.h"
#include "formats/tga_view.h"
#include "tkpack/commands.h"
#include "tkpack/tkpack_util.h"

namespace {

const char kUsage[] =
    "usage: tkpack show ARCHIVE NAME OUT.png\n"
    "       tkpack show ARCHIVE WORLD.wrl TEXTURE_NUMBER OUT.png\n"
    "Decodes the picture NAME with the program's own TGA readers into RGB565 and\n"
    "writes it as PNG (true-colour pictures at their own size, texture maps as\n"
    "256x256 through their palette), or one texture of a world with its mip levels.\n";

}  // namespace

int tkpack_show(int argc, char** argv)
{
    const bool texture = argc == 4;
    if (int code = tk_check_words(texture ? 3 : argc, argv, kUsage, 3); code >= 0)
        return code;
    const char* archive_path = argv[0];
    const char* name = argv[1];
    const char* out = argv[texture ? 3 : 2];
    TkArchive archive;
    if (!tk_load_archive_or_say(archive_path, archive))
        return 1;
    if (archive_open(archive_path) != ARCHIVE_OK) {
        std::fprintf(stderr, "tkpack: %s: the archive reader cannot open it\n", archive_path);
        return 1;
    }
    if (archive_find(name) < 0) {
        std::fprintf(stderr, "tkpack: %s is not in %s\n", name, archive_path);
        return 1;
    }
    if (texture)
        return tkpack_show_world_texture(name, argv[2], out);
    // Taken out by the program's archive reader, decoded by its TGA readers.
    const uint32_t size = archive_file_size(name);
    uint8_t* data = archive_extract(name);
    if (!data) {
        std::fprintf(stderr, "tkpack: %s cannot be read\n", name);
        return 1;
    }
    const std::vector<uint8_t> file(data, data + size);
    std::free(data);
    screen_params.pixel_bits = 16;  // the show's layout: RGB565
    View565 view;
    std::string error;
    if (!tga_view_565(file, view, error)) {
        std::fprintf(stderr, "tkpack: %s: %s\n", name, error.c_str());
        return 1;
    }
    if (!write_view_png(out, view)) {
        std::fprintf(stderr, "tkpack: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %s, %dx%d\n", out, name, view.width, view.height);
    return 0;
}
