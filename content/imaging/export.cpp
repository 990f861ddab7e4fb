/*
 * Chains the quantizers with the PNG and TGA writers to turn a canvas into a PNG file or TGA bytes
 * in memory. The 565 exports pack to 16 bits and widen again, so the dither is baked into the
 * 24-bit output.
 */
#include "imaging/export.h"

#include "formats/tga_view.h"
#include "formats/tga_write.h"
#include "imaging/quantize.h"
#include "platform/png_file.h"

bool write_canvas_png(const char* path, const Canvas& canvas)
{
    const std::vector<uint8_t> rgb = canvas_to_rgb8(canvas);
    return write_png_rgb(path, rgb.data(), canvas.width, canvas.height);
}

bool write_canvas_png_565(const char* path, const Canvas& canvas, Dither dither)
{
    const std::vector<uint8_t> rgb = rgb565_to_rgb8(canvas_to_565(canvas, dither));
    return write_png_rgb(path, rgb.data(), canvas.width, canvas.height);
}

std::vector<uint8_t> canvas_to_tga_565(const Canvas& canvas, Dither dither)
{
    const std::vector<uint8_t> rgb = rgb565_to_rgb8(canvas_to_565(canvas, dither));
    return tga_write_truecolor(rgb.data(), canvas.width, canvas.height, 24, true);
}

std::vector<uint8_t> canvas_to_tga_mapped(const Canvas& canvas, Dither dither)
{
    // The palette is built from the rounded 8-bit picture, but mapping is given the float canvas
    // itself.
    const std::vector<Rgb8> palette = quantize_palette(canvas_to_rgb8(canvas), 256, 4);
    const std::vector<uint8_t> indices = map_to_palette(canvas, palette, dither);
    // The readers want a full 256-entry map; unused entries are black.
    std::vector<uint8_t> map(256 * 3, 0);
    // map has room for 256 entries, so the palette must not be longer than the 256 requested
    // above.
    for (size_t i = 0; i < palette.size(); ++i) {
        map[i * 3 + 0] = palette[i].r;
        map[i * 3 + 1] = palette[i].g;
        map[i * 3 + 2] = palette[i].b;
    }
    return tga_write_mapped(indices.data(), canvas.width, canvas.height, map.data(), 256, 24, true);
}
