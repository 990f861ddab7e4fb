// Text as outlines: glyphs of the DejaVu fonts (from TARVOK_FONT_DIR) turned
// into paths at any size, with the fonts' kerning, so that text can be
// rasterised, filled with gradients, outlined and shadowed like any shape.
#pragma once

#include "imaging/path.h"

struct TextMetrics {
    float advance = 0;   // pen travel of the whole text, pixels
    float ascent = 0;    // font's ascent above the baseline at this size
    float descent = 0;   // below the baseline, positive
    float cap_height = 0;  // height of "H"
};

// The outline of text set in font_file (a file name inside TARVOK_FONT_DIR,
// e.g. "DejaVuSans-Bold.ttf"), size_px pixels per em, the baseline starting at
// origin; tracking adds pixels between letters. Throws std::runtime_error when
// the font cannot be loaded. Text is ASCII/Latin-1 bytes.
Path text_path(const char* font_file, const char* text, float size_px, Point origin, float tracking = 0.0f,
               TextMetrics* metrics = nullptr);
TextMetrics text_metrics(const char* font_file, const char* text, float size_px, float tracking = 0.0f);

// Small capitals: capital letters at size_px, lower-case ones as capitals at
// small_px, on one baseline.
Path small_caps_path(const char* font_file, const char* text, float size_px, float small_px, Point origin,
                     float tracking = 0.0f);
TextMetrics small_caps_metrics(const char* font_file, const char* text, float size_px, float small_px,
                               float tracking = 0.0f);

// Coverage of a line of text centred horizontally on centre_x.
Mask text_mask_centred(int width, int height, const char* font_file, const char* text, float size_px,
                       float centre_x, float baseline_y, float tracking = 0.0f);
