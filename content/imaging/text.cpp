/*
 * Turns strings into outlines and measurements by walking FreeType glyphs in font units and
 * scaling them to pixels itself. The public functions all end in layout, which finds the face in a
 * process-wide cache, advances a pen letter by letter and, when given a path, has FreeType feed
 * each outline through the sink callbacks into it. Measuring and drawing share that one walk, so
 * the advance used for centring agrees with the glyphs drawn. Small capitals are built on top, as
 * a chain of separately set runs.
 */
#include "imaging/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

struct FontCache {
    // Guards the faces as well as the map: a loaded glyph lives in a slot inside the shared
    // FT_Face, so two layouts at once would overwrite each other's outline.
    std::mutex lock;
    FT_Library library = nullptr;
    std::map<std::string, FT_Face> faces;
};

FontCache& font_cache()
{
    static FontCache cache;
    return cache;
}

// The face of a font file, loaded once; the caller holds the cache's lock.
FT_Face face_of(FontCache& cache, const char* font_file)
{
    if (!cache.library && FT_Init_FreeType(&cache.library) != 0)
        throw std::runtime_error("cannot start FreeType");
    auto it = cache.faces.find(font_file);
    if (it != cache.faces.end())
        return it->second;
    const std::string path = std::string(TARVOK_FONT_DIR) + "/" + font_file;
    FT_Face face = nullptr;
    if (FT_New_Face(cache.library, path.c_str(), 0, &face) != 0)
        throw std::runtime_error("cannot load font " + path);
    // Stored only after a successful load, so a font that failed leaves no entry and the next call
    // tries it again.
    cache.faces[font_file] = face;
    return face;
}

struct OutlineSink {
    Path* path;
    float scale;
    float x, y;  // pen position in pixels (baseline)
    // Font units count upwards from the baseline while pixels count downwards, hence the minus.
    // With 2048 units per em at 32 pixels, scale is 1/64, and the point (640, 1280) from a pen at
    // (100, 50) lands on (110, 30).
    Point at(const FT_Vector* v) const { return {x + float(v->x) * scale, y - float(v->y) * scale}; }
};

int sink_move(const FT_Vector* to, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    path_move(*s->path, s->at(to));
    return 0;
}

int sink_line(const FT_Vector* to, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    path_line(*s->path, s->at(to));
    return 0;
}

int sink_conic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    path_quad(*s->path, s->at(control), s->at(to));
    return 0;
}

int sink_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* s = static_cast<OutlineSink*>(user);
    path_cubic(*s->path, s->at(c1), s->at(c2), s->at(to));
    return 0;
}

// Lays the text out; with path set, also collects the outlines.
TextMetrics layout(const char* font_file, const char* text, float size_px, Point origin, float tracking, Path* path)
{
    FontCache& cache = font_cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    FT_Face face = face_of(cache, font_file);
    const float scale = size_px / float(face->units_per_EM);
    // Zeroed shift and delta make FreeType pass the sinks plain font units.
    FT_Outline_Funcs funcs{};
    funcs.move_to = sink_move;
    funcs.line_to = sink_line;
    funcs.conic_to = sink_conic;
    funcs.cubic_to = sink_cubic;
    TextMetrics m;
    m.ascent = float(face->ascender) * scale;
    m.descent = -float(face->descender) * scale;
    float pen = 0;
    FT_UInt previous = 0;
    // Read as unsigned so that Latin-1 bytes above 127 give their character code, not a negative
    // number.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const FT_UInt glyph = FT_Get_Char_Index(face, *p);
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &k) == 0)
                pen += float(k.x) * scale;
        }
        // A glyph that fails to load adds no advance and leaves previous as it was.
        // FT_LOAD_NO_SCALE keeps outline and advance in font units, which is why scale is applied
        // by hand.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        if (path && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            OutlineSink sink{path, scale, origin.x + pen, origin.y};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
        }
        pen += float(face->glyph->advance.x) * scale + tracking;
        previous = glyph;
    }
    // Each letter added its tracking, so the last one's comes off: three letters at tracking 2
    // keep 4 pixels. Empty text stays at advance 0.
    if (*text)
        pen -= tracking;
    m.advance = pen;
    // This replaces the glyph in the face's slot, so it must not come between loading a letter and
    // using it. A font without H leaves cap_height at 0.
    const FT_UInt h = FT_Get_Char_Index(face, 'H');
    if (h && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
        m.cap_height = float(face->glyph->metrics.horiBearingY) * scale;
    return m;
}

}  // namespace

Path text_path(const char* font_file, const char* text, float size_px, Point origin, float tracking,
               TextMetrics* metrics)
{
    Path path;
    const TextMetrics m = layout(font_file, text, size_px, origin, tracking, &path);
    if (metrics)
        *metrics = m;
    return path;
}

TextMetrics text_metrics(const char* font_file, const char* text, float size_px, float tracking)
{
    return layout(font_file, text, size_px, {}, tracking, nullptr);
}

namespace {

// Splits text into runs of capitals (and other characters) and of lower-case
// letters, each run set at its own size; with path set, collects outlines.
TextMetrics small_caps_layout(const char* font_file, const char* text, float size_px, float small_px, Point origin,
                              float tracking, Path* path)
{
    // Ascent, descent and cap height are those of the full size; the advance alone is summed over
    // the runs. The cache lock must not be held here, since text_metrics and text_path each take
    // it and it is not recursive.
    TextMetrics total = text_metrics(font_file, "H", size_px);
    total.advance = 0;
    const std::string s = text;
    size_t i = 0;
    while (i < s.size()) {
        const bool lower = s[i] >= 'a' && s[i] <= 'z';
        size_t j = i;
        std::string run;
        while (j < s.size() && (s[j] >= 'a' && s[j] <= 'z') == lower) {
            run += lower ? char(s[j] - 'a' + 'A') : s[j];
            ++j;
        }
        const float size = lower ? small_px : size_px;
        // Every run drops its trailing tracking, so the gap between two runs is put back here.
        // Kerning does not reach across runs.
        if (total.advance > 0)
            total.advance += tracking;
        const Point at{origin.x + total.advance, origin.y};
        TextMetrics m;
        if (path)
            path_append(*path, text_path(font_file, run.c_str(), size, at, tracking, &m));
        else
            m = text_metrics(font_file, run.c_str(), size, tracking);
        total.advance += m.advance;
        i = j;
    }
    return total;
}

}  // namespace

Path small_caps_path(const char* font_file, const char* text, float size_px, float small_px, Point origin,
                     float tracking)
{
    Path p;
    small_caps_layout(font_file, text, size_px, small_px, origin, tracking, &p);
    return p;
}

TextMetrics small_caps_metrics(const char* font_file, const char* text, float size_px, float small_px, float tracking)
{
    return small_caps_layout(font_file, text, size_px, small_px, {}, tracking, nullptr);
}

Mask text_mask_centred(int width, int height, const char* font_file, const char* text, float size_px,
                       float centre_x, float baseline_y, float tracking)
{
    // Centring goes by pen travel, not by ink: an advance of 60 around centre_x 100 starts the pen
    // at 70. Both calls need the same size and tracking.
    const TextMetrics m = text_metrics(font_file, text, size_px, tracking);
    return rasterize(text_path(font_file, text, size_px, {centre_x - 0.5f * m.advance, baseline_y}, tracking),
                     width, height);
}
