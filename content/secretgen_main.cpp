// secretgen OUT.h: paints the secret part's picture and writes it, as the
// complete TGA file, into a header the program is built with.
#include <cstdio>
#include <exception>

#include "art/secret_picture.h"

// Holds the whole file in memory before the output is opened, so a generator that throws leaves an
// existing header as it was. The exit code is 2 for a wrong argument count and 1 for a failure.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: secretgen OUT.h\n");
        return 2;
    }
    std::vector<uint8_t> file;
    try {
        file = make_secret_picture_tga();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "secretgen: %s\n", e.what());
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "secretgen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Made by secretgen from content/art/secret_picture.cpp at build time.\n"
                 "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n"
                 "inline constexpr size_t kSecretPictureFileSize = %zu;\n"
                 "alignas(4) inline constexpr uint8_t kSecretPictureFile[kSecretPictureFileSize] = {\n",
                 file.size());
    // A line ends after indexes 23, 47 and so on; the comma after the last byte is legal in an
    // initializer.
    for (size_t i = 0; i < file.size(); ++i)
        std::fprintf(out, "%u,%s", unsigned(file[i]), (i % 24 == 23) ? "\n" : "");
    std::fprintf(out, "\n};\n");
    // Closing flushes buffered text, so a failed flush still fails the build.
    return std::fclose(out) == 0 ? 0 : 1;
}
