// SPDX-License-Identifier: GPL-2.0-or-later
// The text sources of the pictures: one shared palette, pixel-art grids
// that use it, and the project's pixel font.
#pragma once
#include <map>
#include <string>

#include "assetgen.h"
#include "canvas.h"

struct Glyph {
    int w = 0;                    // columns
    std::string rows[8];          // rows 0..6 above the baseline, row 7 the descender
};

struct ArtSources {
    std::map<char, Colour> palette;
    std::map<std::string, Image> grids;   // by picture name
    std::map<char, Glyph> font;
};

// Reads assets/images/palette.txt, every grid file and font.txt. Reports
// what is wrong on stderr and returns false on a missing or malformed source.
bool load_art_sources(const AssetContext& ctx, ArtSources* art);

// Palette colour by its letter; the art never names an unknown letter
// (the loader rejects grids that do).
Colour pal(const ArtSources& art, char c);
// A grid by name (an empty 1 x 1 picture and a message if missing).
const Image& grid(const ArtSources& art, const std::string& name);

struct TextStyle {
    int scale = 2;               // font pixel size
    Colour top = 0xF0E060;       // fill gradient, top to bottom of the capitals
    Colour bottom = 0xE06020;
    Colour outline = 0x120E1E;
    Colour highlight = CLEAR;    // CLEAR: a lighter top colour is used
    bool shadow = true;          // a second, offset outline below right
    int spacing = 1;             // font pixels between letters
};

int text_width(const ArtSources& art, const std::string& text, int spacing = 1);
// The text on a transparent picture sized to fit (outline and shadow included).
Image render_text(const ArtSources& art, const std::string& text, const TextStyle& style);
// Plain one-colour glyphs at 1x, cell-free, for small labels.
void draw_small_text(Image& img, const ArtSources& art, int x, int y, const std::string& text, Colour c);
