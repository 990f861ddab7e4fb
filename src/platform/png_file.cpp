/*
 * Writes a packed RGB picture as an 8-bit PNG through libpng and returns whether it succeeded.
 * libpng reports errors by longjmp, so control either runs down to the final close or jumps back
 * to the setjmp branch, which frees the structs and closes the file.
 */
#include "platform/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

bool write_png_rgb(const char* path, const uint8_t* rgb, int width, int height)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // Fast compression: frame dumps are written during long headless runs.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so a write error may first show up here.
    return std::fclose(f) == 0;
}
