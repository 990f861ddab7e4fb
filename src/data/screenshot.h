// Saves a screen picture as an uncompressed 24-bit TGA file.
#pragma once

void write_tga_screenshot(const void* picture, const char* file_name);
