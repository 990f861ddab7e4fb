// Running the archive tool on archives made in the test, in a scratch folder.
#pragma once


#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/run_tool.h"
#include "common/scratch_dir.h"
#include "formats/archive_write.h"
#include "formats/tga_write.h"

// Runs tkpack with the words given (plain words: no quoting is done).
inline ToolRun run_tkpack(const std::string& words) { return run_tool(TKPACK_BIN, words); }

// A small true-colour picture: a colour ramp, R, G, B bytes top row first.
inline std::vector<uint8_t> ramp_rgb(int width, int height)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgb.push_back(uint8_t(x * 255 / (width - 1)));
            rgb.push_back(uint8_t(y * 255 / (height - 1)));
            rgb.push_back(uint8_t((x + y) & 255));
        }
    return rgb;
}

inline std::vector<uint8_t> text_bytes(const std::string& s, int repeat)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < repeat; ++i)
        out.insert(out.end(), s.begin(), s.end());
    return out;
}

// The fixture archive's files: compressed text, a stored blob, a world
// (stored whatever is asked), a true-colour picture and a texture map.
inline std::vector<ArchiveFile> fixture_files()
{
    std::vector<ArchiveFile> files;
    files.push_back({"notes.txt", text_bytes("the quick brown fox jumps over the lazy dog. ", 200), true});
    std::vector<uint8_t> blob;
    for (int i = 0; i < 3000; ++i)
        blob.push_back(uint8_t((i * 7919) >> 3));
    files.push_back({"blob.bin", blob, false});
    files.push_back({"room.wrl", text_bytes("wrl", 50), true});
    const std::vector<uint8_t> rgb = ramp_rgb(40, 30);
    files.push_back({"pic.tga", tga_write_truecolor(rgb.data(), 40, 30, 24, true), true});
    std::vector<uint8_t> indices(256 * 256), palette(256 * 3);
    for (int i = 0; i < 256 * 256; ++i)
        indices[size_t(i)] = uint8_t((i % 256) ^ (i / 256));
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t(255 - i);
        palette[size_t(i) * 3 + 2] = uint8_t(i / 2);
    }
    files.push_back({"map.tga", tga_write_mapped(indices.data(), 256, 256, palette.data(), 256, 24, true), true});
    return files;
}

// Writes the fixture archive as name; its writer result for the sizes.
inline ArchiveWriteResult write_fixture(const std::string& name, const std::vector<ArchiveFile>& files)
{
    ArchiveWriteResult r = archive_write(files);
    if (r.ok)
        write_file(name, r.bytes);
    return r;
}

// Width and height from a PNG's header; false if it is not a PNG.
inline bool png_size(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height)
{
    static const uint8_t kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24 || !std::equal(kMagic, kMagic + 8, png.begin()))
        return false;
    auto be32 = [&](size_t o) { return uint32_t(png[o]) << 24 | uint32_t(png[o + 1]) << 16 | uint32_t(png[o + 2]) << 8 | png[o + 3]; };
    width = be32(16);
    height = be32(20);
    return true;
}
