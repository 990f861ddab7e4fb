// fuzz_seeds ARCHIVE CORPUS_DIR: writes the fuzz targets' seed files into
// CORPUS_DIR/<target>/gen-*, made from the show's own files (taken out of ARCHIVE
// by the program's archive reader) and a few broken ones.
//
//   archive      small archives (in the fuzz targets' form: data area, then
//                directory) of slices of the show's files, and broken ones
//   lzari        streams of slices of the show's files, and broken ones
//   tga_picture  every true-colour picture of the show, crops of them at the
//                sizes the parts read in each depth and packing, broken ones
//   tga_map      every texture map of the show, maps made from crops of the
//                pictures, broken ones
// The same archive gives the same files every time.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/tga.h"
#include "base/program_state.h"
#include "formats/archive_write.h"
#include "formats/lzari_encode.h"
#include "formats/tga_write.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string corpus;
int written = 0;

void put(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const std::string dir = corpus + "/" + target;
    mkdir(dir.c_str(), 0777);
    const std::string path = dir + "/gen-" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    ++written;
}

Bytes slice(const Bytes& b, size_t from, size_t n)
{
    from = std::min(from, b.size());
    n = std::min(n, b.size() - from);
    return Bytes(b.begin() + long(from), b.begin() + long(from + n));
}

void set_u32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The archive as the archive target takes it: the zero gap before the
// directory left out.
Bytes squeeze(const ArchiveWriteResult& r, size_t count)
{
    size_t data_end = kArchiveHeaderSize;
    for (uint32_t p : r.packed)
        data_end += p;
    Bytes out(r.bytes.begin(), r.bytes.begin() + long(data_end));
    out.insert(out.end(), r.bytes.begin() + kArchiveDirectoryOffset,
               r.bytes.begin() + long(kArchiveDirectoryOffset + count * kArchiveEntrySize));
    return out;
}

struct ShowFile {
    std::string name;
    Bytes bytes;
};

// R, G, B bytes, top row first, of a true-colour picture of the show.
bool picture_rgb(const Bytes& file, int& width, int& height, Bytes& rgb)
{
    if (file.size() < 18 || (file[2] != 2 && file[2] != 10))
        return false;
    width = file[12] | file[13] << 8;
    height = file[14] | file[15] << 8;
    if (width <= 0 || height <= 0 || width > 640 || height > 480)
        return false;
    ScreenParams& s = screen_params;
    const ScreenParams standard = s;
    s.pixel_bits = 32;
    s.red_bits = s.green_bits = s.blue_bits = 8;
    s.red_shift = 16, s.green_shift = 8, s.blue_shift = 0;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    const bool ok = decode_tga_picture(file.data(), file.size(), pixels.data(), width, height) == 0;
    s = standard;
    if (!ok)
        return false;
    rgb.clear();
    for (uint32_t p : pixels) {
        rgb.push_back(uint8_t(p >> 16));
        rgb.push_back(uint8_t(p >> 8));
        rgb.push_back(uint8_t(p));
    }
    return true;
}

Bytes crop(const Bytes& rgb, int width, int x0, int y0, int w, int h)
{
    Bytes out;
    for (int y = y0; y < y0 + h; ++y)
        out.insert(out.end(), rgb.begin() + long((size_t(y) * size_t(width) + size_t(x0)) * 3),
                   rgb.begin() + long((size_t(y) * size_t(width) + size_t(x0 + w)) * 3));
    return out;
}

void archive_seeds(const std::vector<ShowFile>& show)
{
    // Slices of every file of the show, compressed and stored, in one small archive.
    std::vector<ArchiveFile> files;
    for (const ShowFile& f : show) {
        files.push_back({f.name, slice(f.bytes, 0, 1500), true});
        files.push_back({"s_" + f.name, slice(f.bytes, 4000, 300), false});
    }
    const ArchiveWriteResult all = archive_write(files);
    if (!all.ok) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", all.error.c_str());
        std::exit(1);
    }
    const Bytes good = squeeze(all, files.size());
    put("archive", "show-slices", good);

    // One entry of each kind, and none.
    for (size_t i = 0; i < 2 && i < files.size(); ++i) {
        const ArchiveWriteResult one = archive_write({files[i]});
        put("archive", "one-" + std::string(files[i].compress ? "compressed" : "stored"), squeeze(one, 1));
    }
    put("archive", "empty", squeeze(archive_write({}), 0));

    // Broken: each of the first entry's fields changed, the data cut short,
    // the directory cut short.
    const size_t dir = good.size() - files.size() * kArchiveEntrySize;
    Bytes b = good;
    set_u32(b, dir + 24, 0xFFFFFFFF);
    put("archive", "broken-size", b);
    b = good;
    set_u32(b, dir + 32, 0x7FFFFFF0);
    put("archive", "broken-offset", b);
    b = good;
    set_u32(b, dir + 28, 0);
    put("archive", "broken-storage", b);
    b = good;
    std::memset(b.data() + dir, 'A', 24);
    put("archive", "broken-name", b);
    b = good;
    b.erase(b.begin() + 60, b.begin() + 400);
    put("archive", "broken-cut-data", b);
    put("archive", "broken-cut-directory", slice(good, 0, good.size() - 20));
}

void lzari_seeds(const std::vector<ShowFile>& show)
{
    for (const ShowFile& f : show) {
        put("lzari", "show-" + f.name, lzari_encode(f.bytes.data(), std::min<size_t>(f.bytes.size(), 3000)));
        const Bytes rest = slice(f.bytes, 20000, 2000);
        put("lzari", "show-" + f.name + "-middle", lzari_encode(rest.data(), rest.size()));
    }
    const Bytes blanks(5000, ' ');
    put("lzari", "blanks", lzari_encode(blanks.data(), blanks.size()));
    const Bytes text = lzari_encode(reinterpret_cast<const uint8_t*>("tarvok"), 6);
    put("lzari", "short", text);
    Bytes b = lzari_encode(show[0].bytes.data(), std::min<size_t>(show[0].bytes.size(), 3000));
    put("lzari", "broken-cut", slice(b, 0, b.size() / 2));
    set_u32(b, 0, 0xFFFFFFFF);
    put("lzari", "broken-size", b);
    put("lzari", "broken-all-ones", Bytes{0x00, 0x00, 0x00, 0x01, 0xFF});
    put("lzari", "broken-size-zero", Bytes{0, 0, 0, 0, 0x12, 0x34});
}

// The sizes the parts read true-colour pictures at, below the full screen.
struct Size {
    int w, h;
};
const Size kSmallSizes[] = {{15, 14}, {29, 28}, {150, 156}, {18, 17}, {61, 61}, {11, 11}};

void tga_seeds(const std::vector<ShowFile>& show)
{
    Bytes source_rgb;
    int source_w = 0, source_h = 0;
    for (const ShowFile& f : show) {
        if (f.bytes.size() < 18)
            continue;
        const int type = f.bytes[2];
        if (type == 2 || type == 10) {
            put("tga_picture", "show-" + f.name, f.bytes);
            if (source_rgb.empty())
                picture_rgb(f.bytes, source_w, source_h, source_rgb);
        } else if (type == 1 || type == 9) {
            put("tga_map", "show-" + f.name, f.bytes);
        }
    }
    if (source_rgb.empty()) {
        std::fprintf(stderr, "fuzz_seeds: the archive holds no true-colour picture\n");
        std::exit(1);
    }
    // Crops of the show's first picture at the parts' sizes, in every depth and packing.
    int n = 0;
    for (const Size& s : kSmallSizes) {
        const Bytes rgb = crop(source_rgb, source_w, (source_w - s.w) / 2 + n * 7, (source_h - s.h) / 2, s.w, s.h);
        for (int depth : {16, 24, 32})
            for (bool rle : {false, true})
                put("tga_picture", "crop-" + std::to_string(s.w) + "x" + std::to_string(s.h) + "-" +
                                       std::to_string(depth) + (rle ? "-rle" : ""),
                    tga_write_truecolor(rgb.data(), s.w, s.h, depth, rle));
        ++n;
    }
    const Bytes small = crop(source_rgb, source_w, 300, 200, 29, 28);
    Bytes b = tga_write_truecolor(small.data(), 29, 28, 24, true);
    put("tga_picture", "broken-cut", slice(b, 0, b.size() - 40));
    b[12] = 30;  // the header says 30 wide: no size the show reads
    put("tga_picture", "broken-size", b);
    b = tga_write_truecolor(small.data(), 29, 28, 24, false);
    b[16] = 8;   // a depth the reader does not take
    put("tga_picture", "broken-depth", b);
    b = tga_write_truecolor(small.data(), 29, 28, 16, false);
    b[0] = 200;  // an ID field running into the pixels
    put("tga_picture", "broken-id", b);

    // Texture maps from a crop of the picture: a 3-3-2 colour cube.
    const Bytes map_rgb = crop(source_rgb, source_w, (source_w - 256) / 2, (source_h - 256) / 2, 256, 256);
    Bytes indices(256 * 256), palette(256 * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t((map_rgb[i * 3] & 0xE0) | (map_rgb[i * 3 + 1] & 0xE0) >> 3 | map_rgb[i * 3 + 2] >> 6);
    for (int c = 0; c < 256; ++c) {
        palette[size_t(c) * 3] = uint8_t((c >> 5) * 255 / 7);
        palette[size_t(c) * 3 + 1] = uint8_t(((c >> 2) & 7) * 255 / 7);
        palette[size_t(c) * 3 + 2] = uint8_t((c & 3) * 255 / 3);
    }
    for (int depth : {24, 32})
        for (bool rle : {false, true})
            put("tga_map", "crop-" + std::to_string(depth) + (rle ? "-rle" : ""),
                tga_write_mapped(indices.data(), 256, 256, palette.data(), 256, depth, rle));
    b = tga_write_mapped(indices.data(), 256, 256, palette.data(), 256, 24, true);
    put("tga_map", "broken-cut", slice(b, 0, b.size() / 2));
    Bytes c = b;
    c[5] = 255;  // 255 colours
    put("tga_map", "broken-colours", c);
    c = b;
    c[7] = 16;   // 16-bit colour map entries
    put("tga_map", "broken-entries", c);
    put("tga_map", "broken-header", slice(b, 0, 17));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds ARCHIVE CORPUS_DIR\n");
        return 2;
    }
    corpus = argv[2];
    mkdir(corpus.c_str(), 0777);
    if (archive_open(argv[1]) != ARCHIVE_OK) {
        std::fprintf(stderr, "fuzz_seeds: cannot open %s\n", argv[1]);
        return 1;
    }
    // The directory's names, read as the archive tool reads them.
    std::FILE* f = std::fopen(argv[1], "rb");
    uint8_t header[kArchiveHeaderSize];
    if (!f || std::fread(header, 1, sizeof header, f) != sizeof header ||
        std::fseek(f, long(kArchiveDirectoryOffset), SEEK_SET) != 0) {
        std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<ShowFile> show;
    for (int i = 0; i < header[37]; ++i) {
        uint8_t raw[kArchiveEntrySize];
        if (std::fread(raw, 1, sizeof raw, f) != sizeof raw)
            return 1;
        char name[sizeof(ArchiveEntry::name)];
        std::memcpy(name, raw, sizeof name);
        name[sizeof name - 1] = '\0';
        uint8_t* data = archive_extract(name);
        if (!data) {
            std::fprintf(stderr, "fuzz_seeds: cannot take %s out of the archive\n", name);
            return 1;
        }
        show.push_back({name, Bytes(data, data + archive_file_size(name))});
        std::free(data);
    }
    std::fclose(f);
    if (show.empty()) {
        std::fprintf(stderr, "fuzz_seeds: %s holds no files\n", argv[1]);
        return 1;
    }
    archive_seeds(show);
    lzari_seeds(show);
    tga_seeds(show);
    std::printf("fuzz_seeds: %d seed files in %s\n", written, corpus.c_str());
    return 0;
}
