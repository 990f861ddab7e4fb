// The manifest: well-formed entries, deterministic generators, pictures the
// program's readers accept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "data/archive.h"
#include "data/tga.h"
#include "formats/archive_write.h"
#include "formats/tga_view.h"
#include "manifest.h"

namespace {

// Rebuilds the show's files from the manifest in memory and puts them through the same readers the
// program uses. One group of tests compares names, shares and storage flags across the entries;
// the other calls an entry's make() and decodes the bytes it returns. Pictures go through
// tga_view_565 into a View565, whose 16-bit pixels contrast() then measures. The tests share no
// state of their own, so they can run in any order.
bool ends_with(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

TEST(Manifest, EntriesAreWellFormed)
{
    std::set<std::string> names, shares;
    uint64_t budget = 0;
    for (const BudgetShare& s : budget_shares()) {
        shares.insert(s.name);
        budget += s.bytes;
    }
    // The shares together must fit in the space between the archive's header and its directory, so
    // raising one share may mean lowering another.
    EXPECT_LE(budget, kArchiveDirectoryOffset - kArchiveHeaderSize);
    ASSERT_FALSE(show_manifest().empty());
    for (const ManifestEntry& e : show_manifest()) {
        const std::string n = e.name;
        SCOPED_TRACE(n);
        EXPECT_LE(n.size(), 23u);
        for (char c : n)
            EXPECT_FALSE(c >= 'A' && c <= 'Z');
        EXPECT_TRUE(names.insert(n).second) << "twice";
        EXPECT_TRUE(shares.count(e.share)) << e.share;
        // Compares addresses, not contents: the lookup must return the very element the loop
        // refers to, so show_manifest() has to hand out the same storage on each call.
        EXPECT_EQ(find_manifest_entry(e.name), &e);
        // The program reads worlds and .nfo files in place: they must not be compressed.
        if (archive_name_must_be_stored(n)) {
            EXPECT_FALSE(e.compress);
        }
    }
    EXPECT_EQ(find_manifest_entry("nothing.tga"), nullptr);
}

TEST(Manifest, TheShowsFirstFilesArePresent)
{
    for (const char* name : {"title.tga", "back.tga", "fandor.xm", "fandor2.xm"})
        EXPECT_NE(find_manifest_entry(name), nullptr) << name;
}

TEST(Manifest, GeneratorsMakeTheSameBytesEveryTime)
{
    for (const ManifestEntry& e : show_manifest()) {
        const std::vector<uint8_t> a = e.make(), b = e.make();
        EXPECT_FALSE(a.empty()) << e.name;
        EXPECT_TRUE(a == b) << e.name;
    }
}

// Standard deviation of the luminance in a box of the picture.
double contrast(const View565& v, int x0, int y0, int x1, int y1)
{
    double s = 0, s2 = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint16_t p = v.pixels[size_t(y) * size_t(v.width) + size_t(x)];
            // Each channel is divided by its own maximum, 31 for red and blue and 63 for green, so
            // white (0xFFFF) gives 0.3 + 0.59 + 0.11 = 1.
            const double l = 0.3 * (p >> 11) / 31.0 + 0.59 * ((p >> 5) & 63) / 63.0 + 0.11 * (p & 31) / 31.0;
            s += l;
            s2 += l * l;
            n += 1;
        }
    // In a flat box rounding can push the variance slightly below zero; the clamp keeps the square
    // root from returning NaN.
    return std::sqrt(std::max(0.0, s2 / n - (s / n) * (s / n)));
}

TEST(Manifest, FullScreenPicturesDecodeAt640x480)
{
    for (const ManifestEntry& e : show_manifest()) {
        if (std::strcmp(e.share, "full-screen pictures") != 0)
            continue;
        SCOPED_TRACE(e.name);
        const std::vector<uint8_t> file = e.make();
        std::vector<uint16_t> pixels(640 * 480);
        ASSERT_EQ(decode_tga_picture(file.data(), file.size(), pixels.data(), 640, 480), 0);
        View565 view;
        std::string error;
        ASSERT_TRUE(tga_view_565(file, view, error)) << error;
        EXPECT_EQ(view.width, 640);
        EXPECT_EQ(view.height, 480);
        // The two readers decode the same bytes independently and must agree on each pixel.
        EXPECT_EQ(view.pixels, pixels);
        std::set<uint16_t> colours(pixels.begin(), pixels.end());
        EXPECT_GT(colours.size(), 200u) << "a real picture, not a fill";
    }
}

TEST(Manifest, EveryPictureDecodesWithTheProgramsReaders)
{
    for (const ManifestEntry& e : show_manifest()) {
        if (!ends_with(e.name, ".tga"))
            continue;
        View565 view;
        std::string error;
        EXPECT_TRUE(tga_view_565(e.make(), view, error)) << e.name << ": " << error;
    }
}

TEST(Manifest, TitleKeepsItsCentreCalmUnderTheVase)
{
    const ManifestEntry* title = find_manifest_entry("title.tga");
    ASSERT_NE(title, nullptr);
    View565 view;
    std::string error;
    ASSERT_TRUE(tga_view_565(title->make(), view, error)) << error;
    // The logo sits in the upper third; the vase turns around the centre.
    const double logo = contrast(view, 60, 40, 580, 170);
    const double centre = contrast(view, 220, 250, 420, 400);
    EXPECT_GT(logo, 3.0 * centre);
}

}  // namespace
