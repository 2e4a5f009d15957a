// SPDX-License-Identifier: GPL-2.0-or-later
// Shared helpers for the front-end screen tests.
#pragma once
#include <SDL.h>

#include <cstring>
#include <vector>

#include "app/catalogue.h"
#include "app/media.h"
#include "support/fakes.h"

// A font strip whose glyph g is filled with glyph_rgb(g) except for its
// top-left pixel, which is white (the colour key), so a test can tell
// which glyph landed in a cell and that the key was honoured.
inline Rgb glyph_rgb(int g) { return {4 * g, 100 + g, 200 - g}; }

inline void install_indexed_font()
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 512, 8, 32, screen->format->Rmask,
                                          screen->format->Gmask, screen->format->Bmask, 0);
    for (int g = 0; g < 64; ++g) {
        Rgb c = glyph_rgb(g);
        SDL_Rect r = {static_cast<Sint16>(8 * g), 0, 8, 8};
        SDL_FillRect(s, &r, SDL_MapRGB(s->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g),
                                       static_cast<Uint8>(c.b)));
        SDL_Rect key = {static_cast<Sint16>(8 * g), 0, 1, 1};
        SDL_FillRect(s, &key, SDL_MapRGB(s->format, 255, 255, 255));
    }
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, 255, 255, 255));
    if (images[IMG_OPTION_TEXT]) SDL_FreeSurface(images[IMG_OPTION_TEXT]);
    images[IMG_OPTION_TEXT] = s;
}

inline void fill_screen_rgb(Rgb c)
{
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g),
                                             static_cast<Uint8>(c.b)));
}

// What a text cell (col, row) holds, judged from a pixel inside it.
inline Rgb cell_pixel(int col, int row, int dx = 4, int dy = 4) { return screen_pixel(8 * col + dx, 10 * row + dy); }

inline bool cell_has_glyph(int col, int row, int g) { return cell_pixel(col, row) == glyph_rgb(g); }
inline bool cell_is_black(int col, int row)
{
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx)
            if (!(cell_pixel(col, row, dx, dy) == Rgb{0, 0, 0})) return false;
    return true;
}

// Whole-screen snapshot, for comparing a fast path with a reference. Row
// copies and a whole-buffer compare first: tests take hundreds of these,
// and pixel loops are slow in the unoptimised sanitizer build.
inline std::vector<Uint32> snapshot_screen()
{
    const size_t w = static_cast<size_t>(screen->w);
    std::vector<Uint32> out(w * screen->h);
    SDL_LockSurface(screen);
    for (int y = 0; y < screen->h; ++y)
        memcpy(&out[y * w], static_cast<Uint8*>(screen->pixels) + y * screen->pitch, w * sizeof(Uint32));
    SDL_UnlockSurface(screen);
    return out;
}

inline int count_differences(const std::vector<Uint32>& a, const std::vector<Uint32>& b)
{
    if (a.size() == b.size() && !memcmp(a.data(), b.data(), a.size() * sizeof(Uint32))) return 0;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}
