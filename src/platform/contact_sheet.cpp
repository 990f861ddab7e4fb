/*
 * Builds a grid of shrunken, labelled pictures in one RGB buffer and saves it as a PNG.
 * contact_sheet_start fixes the tile size and empties the buffer, so it must come before the first
 * contact_sheet_add. Each add makes room for its tile, averages the picture into the cell and
 * draws the label below. Buffer size and pixel offsets are worked out from the sheet's fields each
 * time, so columns and tile sizes must stay unchanged between adds.
 */
#include "platform/contact_sheet.h"

#include <cstdio>

#include "platform/png_file.h"

#include "cp437_font.inc"

namespace {

constexpr int kGap = 4;  // dark border between tiles
constexpr uint8_t kPaper = 16;

int cell_w(const ContactSheet& s) { return s.tile_w + kGap; }
int cell_h(const ContactSheet& s) { return s.tile_h + s.label_h + kGap; }

// Clips at the sheet's right edge only; the rows fit because a 16-pixel glyph starts one pixel
// into the default 18-pixel strip.
void draw_label(ContactSheet& s, int x0, int y0, const char* text)
{
    const int width = contact_sheet_width(s);
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c, x0 += 8) {
        for (int row = 0; row < 16; ++row) {
            const unsigned bits = cp437_font[*c][row];
            for (int col = 0; col < 8; ++col) {
                const int x = x0 + col, y = y0 + row;
                if (!(bits & (0x80u >> col)) || x >= width)
                    continue;
                uint8_t* p = &s.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                p[0] = 230;
                p[1] = 230;
                p[2] = 200;
            }
        }
    }
}

}  // namespace

void contact_sheet_start(ContactSheet& sheet, int width, int height, int columns, int shrink)
{
    sheet.columns = columns;
    sheet.shrink = shrink;
    sheet.tile_w = width / shrink;
    sheet.tile_h = height / shrink;
    sheet.tiles = 0;
    sheet.rgb.clear();
}

int contact_sheet_width(const ContactSheet& sheet) { return sheet.columns * cell_w(sheet) + kGap; }

int contact_sheet_height(const ContactSheet& sheet)
{
    // Rounds up so that a part-filled row counts: 7 tiles in 6 columns give (7 + 5) / 6 = 2 rows.
    const int rows = (sheet.tiles + sheet.columns - 1) / sheet.columns;
    return rows * cell_h(sheet) + kGap;
}

void contact_sheet_add(ContactSheet& sheet, const uint32_t* picture, int width, int height, const char* part,
                       double seconds)
{
    const int index = sheet.tiles++;
    const int sheet_w = contact_sheet_width(sheet);
    // The tile is already counted, so the height covers it; the width stays the same, so growing
    // only appends rows and earlier tiles keep their place.
    sheet.rgb.resize(size_t(sheet_w) * size_t(contact_sheet_height(sheet)) * 3, kPaper);
    const int x0 = kGap + (index % sheet.columns) * cell_w(sheet);
    const int y0 = kGap + (index / sheet.columns) * cell_h(sheet);
    const int n = sheet.shrink;
    // Each tile pixel is the mean of an n x n block.
    for (int ty = 0; ty < sheet.tile_h && ty * n + n <= height; ++ty)
        for (int tx = 0; tx < sheet.tile_w && tx * n + n <= width; ++tx) {
            unsigned r = 0, g = 0, b = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const uint32_t p = picture[size_t(ty * n + y) * size_t(width) + size_t(tx * n + x)];
                    r += (p >> 16) & 255;
                    g += (p >> 8) & 255;
                    b += p & 255;
                }
            uint8_t* out = &sheet.rgb[(size_t(y0 + ty) * size_t(sheet_w) + size_t(x0 + tx)) * 3];
            out[0] = uint8_t(r / unsigned(n * n));
            out[1] = uint8_t(g / unsigned(n * n));
            out[2] = uint8_t(b / unsigned(n * n));
        }
    char label[64];
    std::snprintf(label, sizeof label, "%s %.1f s", part && *part ? part : "-", seconds);
    // Cuts the label to whole 8-pixel glyphs within the tile, 10 characters for an 80-pixel tile,
    // and never past the array's last byte.
    label[sheet.tile_w / 8 < int(sizeof label) ? sheet.tile_w / 8 : int(sizeof label) - 1] = 0;
    draw_label(sheet, x0, y0 + sheet.tile_h + 1, label);
}

bool contact_sheet_write(const ContactSheet& sheet, const char* path, std::string& error)
{
    // With no tiles the buffer is empty but the computed height is still kGap, so the writer would
    // read rows that don't exist.
    if (sheet.tiles == 0) {
        error = "no frames for the contact sheet";
        return false;
    }
    if (!write_png_rgb(path, sheet.rgb.data(), contact_sheet_width(sheet), contact_sheet_height(sheet))) {
        error = std::string("cannot write ") + path;
        return false;
    }
    return true;
}
