// SPDX-License-Identifier: GPL-2.0-or-later
// The game's styled lettering at run time: the 8 x 8 font's glyphs blown up
// to whole-pixel blocks, shaded top to bottom and cast on a dark shadow, as
// the menu words and messages are drawn, for text only known while playing
// (initials, scores).
#include "screens/styled_text.h"

#include <cstring>

#include "app/catalogue.h"
#include "app/media.h"
#include "render/draw.h"
#include "screens/pixels.h"

namespace {

const int GLYPH = 8;
const int GLYPHS = 64;

// Which pixels of each glyph are ink, read once from the font strip (and
// again if the strip is replaced).
Uint8 ink[GLYPHS][GLYPH];
const SDL_Surface* ink_source = nullptr;

int glyph_index(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    if (c == '#') return 62;
    if (c == '=') return 63;
    return -1;
}

bool read_ink()
{
    SDL_Surface* font = images[IMG_OPTION_TEXT];
    if (font == ink_source) return font != nullptr;
    std::memset(ink, 0, sizeof ink);
    ink_source = nullptr;
    if (!font || font->w < GLYPH * GLYPHS || font->h < GLYPH) return false;
    SurfaceLock lock(font);
    if (!lock.ok) return false;
    const Uint32 paper = SDL_MapRGB(font->format, 0, 0, 0);
    const Uint32 key = SDL_MapRGB(font->format, 255, 255, 255);
    for (int g = 0; g < GLYPHS; ++g)
        for (int y = 0; y < GLYPH; ++y)
            for (int x = 0; x < GLYPH; ++x) {
                const Uint32 v = read_pixel(font, GLYPH * g + x, y);
                if (v != paper && v != key) ink[g][y] = static_cast<Uint8>(ink[g][y] | (1u << x));
            }
    ink_source = font;
    return true;
}

Uint8 blend(Uint8 a, Uint8 b, int step, int steps)
{
    return static_cast<Uint8>(a + (static_cast<int>(b) - a) * step / steps);
}

// One glyph's rows of ink at (x, y), each run of ink one rectangle.
void draw_rows(const Uint8 rows[GLYPH], int x, int y, int scale, const TextLook& look, bool shadow)
{
    for (int r = 0; r < GLYPH; ++r) {
        Uint8 red = shadow ? look.shadow.r : blend(look.top.r, look.bottom.r, r, GLYPH - 1);
        Uint8 green = shadow ? look.shadow.g : blend(look.top.g, look.bottom.g, r, GLYPH - 1);
        Uint8 blue = shadow ? look.shadow.b : blend(look.top.b, look.bottom.b, r, GLYPH - 1);
        for (int c = 0; c < GLYPH;) {
            if (!(rows[r] & (1u << c))) { ++c; continue; }
            int end = c;
            while (end < GLYPH && (rows[r] & (1u << end))) ++end;
            fill_screen_rect(x + c * scale, y + r * scale, (end - c) * scale, scale, red, green, blue);
            c = end;
        }
    }
}

void draw_pass(int x, int y, const char* text, const TextLook& look, bool shadow)
{
    const int step = GLYPH * look.scale;
    for (int i = 0; text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        Uint8 rows[GLYPH] = {0, 0, 0, 0, 0, 0, 0, 0};
        const int g = glyph_index(c);
        if (g >= 0) std::memcpy(rows, ink[g], GLYPH);
        else if (c == '-') rows[3] = 0x7e;
        else if (c == '_') rows[7] = 0xff;
        else continue;
        draw_rows(rows, x + i * step, y, look.scale, look, shadow);
    }
}

} // namespace

const TextLook LOOK_HEADING = {{255, 244, 164}, {240, 120, 36}, {60, 26, 96}, 4};
const TextLook LOOK_LINE = {{170, 228, 255}, {48, 92, 190}, {18, 16, 30}, 2};
const TextLook LOOK_NEW_LINE = {{255, 244, 164}, {240, 120, 36}, {60, 26, 96}, 2};
const TextLook LOOK_LABEL = {{200, 206, 220}, {92, 96, 120}, {18, 16, 30}, 2};
const TextLook LOOK_INITIAL = {{255, 244, 164}, {240, 120, 36}, {60, 26, 96}, 6};
const TextLook LOOK_HELP = {{200, 206, 220}, {150, 156, 178}, {18, 16, 30}, 1};

int styled_text_width(const char* text, const TextLook& look)
{
    return static_cast<int>(std::strlen(text)) * GLYPH * look.scale;
}

void draw_styled_text(int x, int y, const char* text, const TextLook& look)
{
    if (!read_ink()) return;
    // The shadow falls a block's half to the lower right, never less than a pixel.
    const int off = look.scale / 2 > 0 ? look.scale / 2 : 1;
    draw_pass(x + off, y + off, text, look, true);
    draw_pass(x, y, text, look, false);
}

void draw_styled_centred(int y, const char* text, const TextLook& look)
{
    draw_styled_text((800 - styled_text_width(text, look)) / 2, y, text, look);
}
