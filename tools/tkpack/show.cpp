// tkpack show ARCHIVE NAME OUT.png: a picture of the archive as the program
// sees it. True-colour pictures are read by read_tga_picture at the size of
// their own header; colour-mapped texture maps by read_tga_map, their palette
// converted by convert_pal and the 256x256 indices drawn through it. The
// RGB565 result is widened to 8 bits per channel for the PNG.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/archive.h"
#include "data/tga.h"
#include "driver/globals.h"
#include "platform/png_file.h"
#include "tkpack/commands.h"
#include "tkpack/tkpack_util.h"

namespace {

const char kUsage[] =
    "usage: tkpack show ARCHIVE NAME OUT.png\n"
    "Decodes the picture NAME with the program's own TGA readers into RGB565 and\n"
    "writes it as PNG (true-colour pictures at their own size, texture maps as\n"
    "256x256 through their palette).\n";

bool write_png_565(const char* path, const std::vector<uint16_t>& pixels, int width, int height)
{
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int r = pixels[i] >> 11, g = (pixels[i] >> 5) & 63, b = pixels[i] & 31;
        rgb[i * 3 + 0] = uint8_t((r << 3) | (r >> 2));
        rgb[i * 3 + 1] = uint8_t((g << 2) | (g >> 4));
        rgb[i * 3 + 2] = uint8_t((b << 3) | (b >> 2));
    }
    return write_png_rgb(path, rgb.data(), width, height);
}

}  // namespace

int tkpack_show(int argc, char** argv)
{
    if (tk_wants_help(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* archive_path = argv[0];
    const char* name = argv[1];
    const char* out = argv[2];
    TkArchive archive;
    std::string error;
    if (!tk_load_archive(archive_path, archive, error)) {
        std::fprintf(stderr, "tkpack: %s: %s\n", archive_path, error.c_str());
        return 1;
    }
    if (archive_open(archive_path) != ARCHIVE_OK) {
        std::fprintf(stderr, "tkpack: %s: the archive reader cannot open it\n", archive_path);
        return 1;
    }
    if (archive_find(name) < 0) {
        std::fprintf(stderr, "tkpack: %s is not in %s\n", name, archive_path);
        return 1;
    }
    // The header first, for the picture's type and size.
    const uint32_t size = archive_file_size(name);
    uint8_t* file = archive_extract(name);
    if (!file || size < 18) {
        std::free(file);
        std::fprintf(stderr, "tkpack: %s cannot be read, or is shorter than a TGA header\n", name);
        return 1;
    }
    const int type = file[2];
    const int width = file[12] | (file[13] << 8), height = file[14] | (file[15] << 8);
    std::free(file);
    screen_params.pixel_bits = 16;  // the show's layout: RGB565
    std::vector<uint16_t> pixels;
    int w = 0, h = 0;
    if (type == 2 || type == 10) {
        if (width <= 0 || height <= 0) {
            std::fprintf(stderr, "tkpack: %s: the TGA header gives no size\n", name);
            return 1;
        }
        w = width;
        h = height;
        pixels.assign(size_t(w) * size_t(h), 0);
        if (read_tga_picture(name, pixels.data(), w, h) != 0) {
            std::fprintf(stderr, "tkpack: %s: the picture reader refuses it\n", name);
            return 1;
        }
    } else if (type == 1 || type == 9) {
        std::vector<uint8_t> indices(256 * 256);
        uint32_t palette[256];
        if (read_tga_map(name, indices.data(), palette) != 0) {
            std::fprintf(stderr, "tkpack: %s: the texture map reader refuses it (256x256, 256 colours)\n", name);
            return 1;
        }
        convert_pal(palette);
        w = h = 256;
        pixels.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i)
            pixels[i] = uint16_t(palette[indices[i]] & 0xFFFF);
    } else {
        std::fprintf(stderr, "tkpack: %s: TGA image type %d is not read by the program\n", name, type);
        return 1;
    }
    if (!write_png_565(out, pixels, w, h)) {
        std::fprintf(stderr, "tkpack: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %s, %dx%d\n", out, name, w, h);
    return 0;
}
