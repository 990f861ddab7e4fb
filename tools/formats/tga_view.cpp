/*
 * Decodes a TGA file in memory into 16-bit pixels and can save the result as a PNG. tga_view_565
 * reads the type and size from the header and picks one of two decoders, for direct-colour
 * pictures or for palette maps. It depends on the global screen_params being set to a 16-bit
 * layout beforehand. write_view_png widens the pixels to 8 bits a channel first.
 */
#include "formats/tga_view.h"

#include "base/program_state.h"
#include "data/tga.h"
#include "platform/png_file.h"

namespace {

// The full screen: the largest picture any part reads.
constexpr int kLargestWidth = 640;
constexpr int kLargestHeight = 480;

}  // namespace

bool tga_view_565(const std::vector<uint8_t>& file, View565& view, std::string& error)
{
    // Guards the header reads below, the last of which is byte 15.
    if (file.size() < 18) {
        error = "shorter than a TGA header";
        return false;
    }
    if (screen_params.pixel_bits != 16) {
        error = "the pixel layout is not 16-bit";
        return false;
    }
    const int type = file[2];
    // Low byte first: 0x80, 0x02 gives 128 + 512 = 640.
    const int width = file[12] | (file[13] << 8);
    const int height = file[14] | (file[15] << 8);
    // Types 2 and 10 are true-colour pictures, raw and run-length coded.
    if (type == 2 || type == 10) {
        if (width <= 0 || height <= 0) {
            error = "the header gives no size";
            return false;
        }
        // Checked before the picture is allocated: the header's size is the
        // file's word, and no picture of the show is larger than the screen.
        if (width > kLargestWidth || height > kLargestHeight) {
            error = "the header says " + std::to_string(width) + "x" + std::to_string(height) +
                    ", larger than any picture the show reads (" + std::to_string(kLargestWidth) + "x" +
                    std::to_string(kLargestHeight) + ")";
            return false;
        }
        view.width = width;
        view.height = height;
        view.pixels.assign(size_t(width) * size_t(height), 0);
        // By now view already has its size and zeroed pixels, so after a failure callers must go
        // by the return value, not by view.
        if (decode_tga_picture(file.data(), file.size(), view.pixels.data(), width, height) != 0) {
            error = "the picture reader refuses it";
            return false;
        }
        return true;
    }
    // Types 1 and 9 are the colour-mapped counterparts, raw and run-length coded.
    if (type == 1 || type == 9) {
        std::vector<uint8_t> indices(256 * 256);
        uint32_t palette[256];
        if (decode_tga_map(file.data(), file.size(), indices.data(), palette) != 0) {
            error = "the texture map reader refuses it (maps are 256x256 with 256 colours)";
            return false;
        }
        // Must run before the lookup below, which takes the low 16 bits of each entry as the
        // finished pixel.
        convert_pal(palette);
        view.width = 256;
        view.height = 256;
        view.pixels.resize(indices.size());
        for (size_t i = 0; i < indices.size(); ++i)
            view.pixels[i] = uint16_t(palette[indices[i]] & 0xFFFF);
        return true;
    }
    error = "TGA image type " + std::to_string(type) + " is not read by the program";
    return false;
}

std::vector<uint8_t> rgb565_to_rgb8(const std::vector<uint16_t>& pixels)
{
    std::vector<uint8_t> out(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Splits 5 bits of red, 6 of green and 5 of blue. Repeating the top bits in the freed low
        // ones maps full scale to 255: red 31 gives 248 | 7, while red 16 gives 128 | 4 = 132.
        const int r = pixels[i] >> 11, g = (pixels[i] >> 5) & 63, b = pixels[i] & 31;
        out[i * 3 + 0] = uint8_t((r << 3) | (r >> 2));
        out[i * 3 + 1] = uint8_t((g << 2) | (g >> 4));
        out[i * 3 + 2] = uint8_t((b << 3) | (b >> 2));
    }
    return out;
}

bool write_view_png(const char* path, const View565& view)
{
    const std::vector<uint8_t> rgb = rgb565_to_rgb8(view.pixels);
    return write_png_rgb(path, rgb.data(), view.width, view.height);
}
