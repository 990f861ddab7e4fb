#include "imaging/export.h"

#include "formats/tga_write.h"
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
