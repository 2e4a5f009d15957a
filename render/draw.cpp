// SPDX-License-Identifier: GPL-2.0-or-later
#include "render/draw.h"

#include <cstring>

#include "app/catalogue.h"
#include "app/media.h"

void blit_surface(SDL_Surface* src, int sx, int sy, int w, int h, int x, int y)
{
    if (!src || !screen || w <= 0 || h <= 0) return;
    SDL_Rect from = {static_cast<Sint16>(sx), static_cast<Sint16>(sy), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_Rect to = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    // SDL 1.2 keeps rectangles in 16 bits; anything that far off screen is invisible anyway.
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return;
    SDL_BlitSurface(src, &from, screen, &to);
}

void draw_image(int image, int x, int y)
{
    SDL_Surface* s = images[image];
    if (!s) return;
    blit_surface(s, 0, 0, s->w, s->h, x, y);
}

// Plain colour-keyed twins of the tall run-length-encoded pictures. SDL
// finds the first row of a part of an encoded picture by walking the runs of
// every row above it, so rows deep down a tall picture (the title reveal's,
// a warping boss's) cost their depth; from the twin, SDL copies them pixel by
// pixel through its colour-key loop instead, which is dearer for the small
// parts near the top that particles, stars and lasers take (measured), so
// those stay with the encoded picture. A twin serves only the surface it was
// made from, so a replaced picture falls back to itself.
static const int TWIN_FROM_ROW = 64;

struct PartSource {
    SDL_Surface* of;
    SDL_Surface* plain;
};
static PartSource part_sources[IMAGE_COUNT];

void prepare_part_source(int image)
{
    PartSource& p = part_sources[image];
    if (p.plain) SDL_FreeSurface(p.plain);
    p = {nullptr, nullptr};
    SDL_Surface* s = images[image];
    if (!s || s->h <= TWIN_FROM_ROW || !(s->flags & SDL_SRCCOLORKEY) || !(s->flags & (SDL_RLEACCEL | SDL_RLEACCELOK)))
        return;
    SDL_Surface* plain = nullptr;
    const SDL_PixelFormat* f = s->format;
    // Pixels the picture was made from (the loader's own block) stay in
    // place when SDL encodes it, so the twin reads the very same ones:
    // nothing to copy or fault in at start-up.
    if ((s->flags & SDL_PREALLOC) && s->pixels && !f->palette && f->Amask == 0)
        plain = SDL_CreateRGBSurfaceFrom(s->pixels, s->w, s->h, f->BitsPerPixel, s->pitch, f->Rmask, f->Gmask,
                                         f->Bmask, 0);
    if (!plain && !(s->flags & SDL_RLEACCEL) && !SDL_MUSTLOCK(s) && !f->palette && f->Amask == 0) {
        // Not encoded yet (that happens at its first blit): a copy of the rows.
        plain = SDL_CreateRGBSurface(SDL_SWSURFACE, s->w, s->h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, 0);
        for (int y = 0; plain && y < s->h; ++y)
            std::memcpy(static_cast<Uint8*>(plain->pixels) + y * plain->pitch,
                        static_cast<const Uint8*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * f->BytesPerPixel);
    }
    if (!plain) plain = SDL_ConvertSurface(s, s->format, SDL_SWSURFACE);
    if (!plain) return;   // the encoded picture serves alone
    if (SDL_SetColorKey(plain, SDL_SRCCOLORKEY, s->format->colorkey) < 0) {
        SDL_FreeSurface(plain);
        return;
    }
    p = {s, plain};
}

void draw_image_part(int image, int sx, int sy, int w, int h, int x, int y)
{
    SDL_Surface* s = images[image];
    const PartSource& p = part_sources[image];
    if (s && p.of == s && sy >= TWIN_FROM_ROW) s = p.plain;
    blit_surface(s, sx, sy, w, h, x, y);
}

void fill_screen_rect(int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b)
{
    if (!screen || w <= 0 || h <= 0) return;
    // Clip before narrowing to SDL's 16-bit rectangle: a far-off or huge
    // rectangle would otherwise wrap around onto the screen.
    const SDL_Rect& clip = screen->clip_rect;
    long long x0 = x, y0 = y, x1 = x0 + w, y1 = y0 + h;
    if (x0 < clip.x) x0 = clip.x;
    if (y0 < clip.y) y0 = clip.y;
    if (x1 > clip.x + clip.w) x1 = clip.x + clip.w;
    if (y1 > clip.y + clip.h) y1 = clip.y + clip.h;
    if (x1 <= x0 || y1 <= y0) return;
    SDL_Rect rect = {static_cast<Sint16>(x0), static_cast<Sint16>(y0), static_cast<Uint16>(x1 - x0),
                     static_cast<Uint16>(y1 - y0)};
    SDL_FillRect(screen, &rect, SDL_MapRGB(screen->format, r, g, b));
}

int image_width(int image) { return images[image] ? images[image]->w : 0; }
int image_height(int image) { return images[image] ? images[image]->h : 0; }
