// Renders the 256 characters of code page 437 from a TrueType font into
// 8x16 one-bit cells and writes them as a C array for the log window:
//   fontgen FONT.ttf OUTPUT.inc [PREVIEW.pgm]
// Characters missing from the font are taken from DejaVuSans.ttf beside it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int CELL_W = 8;
constexpr int CELL_H = 16;
constexpr int PIXEL_SIZE = 13;  // DejaVu Sans Mono's advance is 0.6 em: 8 pixels at 13
constexpr int BASELINE = 12;    // rows 0-11 above the baseline, 3 rows of descent below

// Unicode for each code page 437 byte; 0 draws nothing.
const uint16_t cp437_unicode[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0000,
};

using Cell = uint8_t[CELL_H];  // one byte per row, bit 7 is the leftmost pixel

// Covers the Unicode box-drawing and block-element ranges. The black square U+25A0 lies just
// outside, so it is not stretched to the cell's edges.
bool is_box_or_block(uint16_t code) { return code >= 0x2500 && code <= 0x259F; }

void set_pixel(Cell& cell, int x, int y)
{
    // Positions outside the cell are ignored. Column 0 maps to 0x80 and column 7 to 0x01.
    if (x >= 0 && x < CELL_W && y >= 0 && y < CELL_H)
        cell[y] |= uint8_t(0x80 >> x);
}

// Has no bounds check, unlike set_pixel, so callers must pass a position inside the cell.
bool pixel(const Cell& cell, int x, int y) { return (cell[y] >> (7 - x)) & 1; }

// Box-drawing lines and blocks reach the edges of the font's line, which is
// a little shorter than the cell: strokes that end within two rows of the
// top or bottom, or one column of a side, are carried on to the edge, so
// that neighbouring cells join (double lines sit two columns from a side).
void extend_to_edges(Cell& cell, int top, int bottom, int left, int right)
{
    // Works outwards from the ink so that each row copies one already filled: with top at 2, row 1
    // copies row 2, then row 0 copies row 1.
    if (top <= 2)
        for (int y = top - 1; y >= 0; --y)
            cell[y] = cell[y + 1];
    if (bottom >= CELL_H - 3)
        for (int y = bottom + 1; y < CELL_H; ++y)
            cell[y] = cell[y - 1];
    // Runs after the vertical pass, so rows added there are widened too. Each row is judged by
    // itself: a line starting at column 1 in row 8 gains column 0 in that row only.
    for (int y = 0; y < CELL_H; ++y) {
        if (left <= 1 && pixel(cell, left, y))
            for (int x = 0; x < left; ++x)
                set_pixel(cell, x, y);
        if (right >= CELL_W - 2 && pixel(cell, right, y))
            for (int x = right + 1; x < CELL_W; ++x)
                set_pixel(cell, x, y);
    }
}

// Renders one character; false when neither font has it.
bool render(FT_Face mono, FT_Face fallback, uint16_t code, Cell& cell)
{
    // cell is a reference to the array, so sizeof gives all 16 bytes and not the size of a
    // pointer.
    std::memset(cell, 0, sizeof cell);
    // Blank by intent, so these succeed without a glyph and cause no missing-glyph message.
    if (code == 0 || code == 0x20)
        return true;
    // FreeType returns glyph index 0 for a character the font lacks. The fallback may itself be
    // null when its file could not be opened.
    FT_Face face = FT_Get_Char_Index(mono, code) ? mono : fallback;
    if (!face || !FT_Get_Char_Index(face, code))
        return false;
    // A glyph that fails to load is reported like a missing one, and the cell is still blank.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return false;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& b = g->bitmap;
    int x0 = g->bitmap_left;
    // Fallback glyphs are always centred, as their placement does not follow the mono font's grid.
    // A 5-pixel glyph starts at column 1; a 10-pixel one starts at -1 and loses its outermost
    // column on each side.
    if (face != mono || x0 < 0 || x0 + int(b.width) > CELL_W)
        x0 = (CELL_W - int(b.width)) / 2;  // centre what does not fit the mono grid
    // bitmap_top is the height of the bitmap's first row above the baseline, so a value of 10 puts
    // that row at cell row 2.
    int y0 = BASELINE - g->bitmap_top;
    // Inverted start values, so the first pixel drawn sets all four limits. They track only pixels
    // that landed inside the cell.
    int top = CELL_H, bottom = -1, left = CELL_W, right = -1;
    for (unsigned y = 0; y < b.rows; ++y)
        for (unsigned x = 0; x < b.width; ++x) {
            // The row offset is computed signed because FreeType's pitch can be negative.
            const uint8_t* row = b.buffer + int(y) * b.pitch;
            // Mono bitmaps pack eight pixels to a byte, leftmost in the high bit. Other bitmaps
            // are read as one byte per pixel and cut at half intensity.
            bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= 128;
            int cx = x0 + int(x), cy = y0 + int(y);
            if (!on || cx < 0 || cx >= CELL_W || cy < 0 || cy >= CELL_H)
                continue;
            set_pixel(cell, cx, cy);
            top = cy < top ? cy : top;
            bottom = cy > bottom ? cy : bottom;
            left = cx < left ? cx : left;
            right = cx > right ? cx : right;
        }
    // bottom is still -1 when nothing was drawn, and then the other limits lie outside the cell
    // and must not be used.
    if (is_box_or_block(code) && bottom >= 0)
        extend_to_edges(cell, top, bottom, left, right);
    return true;
}

bool open_face(FT_Library library, const std::string& path, FT_Face& face)
{
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        // Null marks the face as unavailable, which render and the cleanup in main test for.
        face = nullptr;
        return false;
    }
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE);
    return true;
}

void write_preview(const char* path, const Cell* cells)
{
    // The preview is optional: if it cannot be opened, the function returns quietly and the exit
    // status is unaffected.
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return;
    const int scale = 2;
    // Binary greyscale PGM, 16 by 16 characters at double size: 256 by 512 pixels.
    std::fprintf(f, "P5\n%d %d\n255\n", 16 * CELL_W * scale, 16 * CELL_H * scale);
    for (int y = 0; y < 16 * CELL_H * scale; ++y)
        for (int x = 0; x < 16 * CELL_W * scale; ++x) {
            int cx = x / scale, cy = y / scale;
            // Output pixel (37, 70) is font pixel (18, 35): row 2, column 2 of the sheet, so
            // character 34, at (2, 3) in its cell. Set pixels come out black.
            int c = (cy / CELL_H) * 16 + cx / CELL_W;
            std::fputc(pixel(cells[c], cx % CELL_W, cy % CELL_H) ? 0 : 255, f);
        }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontgen FONT.ttf OUTPUT.inc [PREVIEW.pgm]\n");
        return 2;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: cannot start FreeType\n");
        return 1;
    }
    FT_Face mono = nullptr, fallback = nullptr;
    if (!open_face(library, argv[1], mono)) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", argv[1]);
        return 1;
    }
    std::string dir = argv[1];
    // Keeps the slash in the directory: "fonts/Mono.ttf" gives "fonts/". A bare file name gives an
    // empty string, so the fallback is looked for in the current directory.
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
    // The result is ignored on purpose of control flow: without the fallback, characters missing
    // from the main font are reported and left blank.
    open_face(library, dir + "DejaVuSans.ttf", fallback);

    static Cell cells[256];
    // A missing glyph is only a warning; its cell stays blank and the table keeps all 256 entries,
    // so a byte value still indexes its own character.
    for (int c = 0; c < 256; ++c)
        if (!render(mono, fallback, cp437_unicode[c], cells[c]))
            std::fprintf(stderr, "fontgen: no glyph for 0x%02X (U+%04X); left blank\n", c, cp437_unicode[c]);

    // Opened only after rendering, so a font that cannot be opened leaves an existing output file
    // untouched.
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Made by fontgen from %s: the 256 code page 437 characters in 8x16 cells,\n"
                      "// one byte per row, bit 7 the leftmost pixel.\n"
                      "static const unsigned char cp437_font[256][16] = {\n", argv[1] + (slash == std::string::npos ? 0 : slash + 1));
    for (int c = 0; c < 256; ++c) {
        std::fprintf(out, "    {");
        for (int y = 0; y < CELL_H; ++y)
            std::fprintf(out, "0x%02X%s", cells[c][y], y + 1 < CELL_H ? "," : "");
        std::fprintf(out, "},  // 0x%02X U+%04X\n", c, cp437_unicode[c]);
    }
    std::fprintf(out, "};\n");
    // Closing flushes the remaining text, so a failure here makes the exit status 1, although the
    // preview is still attempted.
    bool ok = std::fclose(out) == 0;
    if (argc > 3)
        write_preview(argv[3], cells);
    // The faces go before the library, since FT_Done_FreeType releases the faces it still owns and
    // they could not be used after it.
    FT_Done_Face(mono);
    if (fallback)
        FT_Done_Face(fallback);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
