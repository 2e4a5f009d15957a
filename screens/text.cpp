// SPDX-License-Identifier: GPL-2.0-or-later
// The 8 x 8 bitmap font of the front-end screens, on a 100 x 48 cell grid.
#include <cstdio>
#include <cstring>

#include "app/catalogue.h"
#include "app/media.h"
#include "app/platform.h"
#include "render/draw.h"
#include "screens/screens.h"

static const int CELL_W = 8;
static const int CELL_H = 10;
static const int GLYPH = 8;

// Glyph of a character in the font strip, or -1 if it has none.
static int glyph_index(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - 48;
    if (c >= 'A' && c <= 'Z') return c - 55;
    if (c >= 'a' && c <= 'z') return c - 61;
    if (c == '#') return 62;
    if (c == '=') return 63;
    return -1;
}

// Off while a screen draws a whole picture that a full flip then shows:
// pushing each strip first would only send the same pixels twice.
static bool text_pushes = true;

void set_text_pushes(bool on) { text_pushes = on; }

static int screen_w() { return screen ? screen->w : 800; }
static int screen_h() { return screen ? screen->h : 480; }

void draw_text(int col, int row, const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    const int y = CELL_H * row;
    for (int i = 0; i < length; ++i) {
        const int x = CELL_W * (col + i);
        // A cell wholly off the screen draws nothing anyway; skipping it
        // keeps far-off coordinates away from SDL's 16-bit rectangles.
        if (x <= -GLYPH || x >= screen_w() || y <= -GLYPH || y >= screen_h()) continue;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int g = glyph_index(c);
        if (g >= 0)
            draw_image_part(IMG_OPTION_TEXT, GLYPH * g, 0, GLYPH, GLYPH, x, y);
        else if (c == '_')
            fill_screen_rect(x, y + 7, GLYPH, 1, 204, 204, 204);
        else if (c == '-')
            fill_screen_rect(x, y + 3, GLYPH, 1, 204, 204, 204);
        else
            fill_screen_rect(x, y, GLYPH, GLYPH, 0, 0, 0);
    }

    // Push the strip, clipped to the screen: a strip hanging over an edge
    // would otherwise be refused by the display update as a whole.
    int x0 = CELL_W * col, x1 = CELL_W * (col + length);
    int y0 = y, y1 = y + GLYPH;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > screen_w()) x1 = screen_w();
    if (y1 > screen_h()) y1 = screen_h();
    if (text_pushes && x1 > x0 && y1 > y0) platform->update_rect(x0, y0, x1 - x0, y1 - y0);
}

void draw_text_framed(int col, int row, const char* text)
{
    draw_text(col, row, text);
    const int length = static_cast<int>(std::strlen(text));
    // Not pushed here: the frame appears with the caller's next flip.
    fill_screen_rect(CELL_W * col, CELL_H * row - 1, CELL_W * length, 1, 128, 128, 128);
    fill_screen_rect(CELL_W * col, CELL_H * row + GLYPH, CELL_W * length, 1, 128, 128, 128);
}

void draw_text_centered(int row, const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    draw_text(40 - length / 2, row, text);
}

void draw_number(int col, int row, int value)
{
    // The trailing blank erases a stale digit left by a longer number.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d ", value);
    draw_text(col, row, buffer);
}
