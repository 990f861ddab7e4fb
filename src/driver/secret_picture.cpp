#include "driver/secret_picture.h"

// Written into the build tree by secretgen (see content/CMakeLists.txt).
#include "secret_picture_file.h"

const uint8_t* secret_picture_file() { return kSecretPictureFile; }
size_t secret_picture_file_size() { return kSecretPictureFileSize; }
