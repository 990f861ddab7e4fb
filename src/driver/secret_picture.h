// The secret part's picture, built into the program: a complete TGA file.
#pragma once

#include <cstddef>
#include <cstdint>

const uint8_t* secret_picture_file();
size_t secret_picture_file_size();
