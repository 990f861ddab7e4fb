// A contact sheet: small copies of pictures taken every few seconds, laid out
// in a grid, each labelled with its part and show time, written as one PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ContactSheet {
    int columns = 6;
    int shrink = 4;          // a tile is the picture shrunk this many times
    int tile_w = 0, tile_h = 0;
    int label_h = 18;        // a strip under each tile for its label
    std::vector<uint8_t> rgb;  // the sheet so far, R, G, B bytes, grown a row of tiles at a time
    int tiles = 0;
};

// Prepares a sheet for pictures of width x height.
void contact_sheet_start(ContactSheet& sheet, int width, int height, int columns = 6, int shrink = 4);
// Adds one picture (0x00RRGGBB pixels) labelled "part  12.5 s".
void contact_sheet_add(ContactSheet& sheet, const uint32_t* picture, int width, int height, const char* part,
                       double seconds);
// Writes the sheet; false with the reason in error.
bool contact_sheet_write(const ContactSheet& sheet, const char* path, std::string& error);
// Height of the sheet in pixels for its tiles so far.
int contact_sheet_height(const ContactSheet& sheet);
// Width of the sheet in pixels.
int contact_sheet_width(const ContactSheet& sheet);
