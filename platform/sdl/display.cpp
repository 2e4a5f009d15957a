// SPDX-License-Identifier: GPL-2.0-or-later
// The display behind the picture: the video mode (a window at a whole-number
// scale, or a full screen at the desktop's own resolution), the scaled copy
// of the picture onto it, the F11 switch and the pointer.
#include <cstdio>
#include <cstdlib>

#include "app/flags.h"
#include "app/media.h"
#include "app/replay.h"
#include "platform/sdl/platform_sdl.h"
#include "app/scale.h"
#include "app/settings.h"
#include "game/game.h"

DisplayState display;

void note_desktop_size()
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    display.desktop_w = info ? info->current_w : 0;
    display.desktop_h = info ? info->current_h : 0;
}

static void show_pointer()
{
    SDL_ShowCursor(fullscreen || display.in_game ? SDL_DISABLE : SDL_ENABLE);
}

// The picture lives in a surface of its own, in the display's format so that
// the scaled copy is a plain copy of pixels. A new mode of another format
// (not expected, but SDL may choose) gets a new picture with the old pixels.
static int match_picture_to(SDL_Surface* surface)
{
    const SDL_PixelFormat* f = surface->format;
    if (screen && screen->format->BitsPerPixel == f->BitsPerPixel && screen->format->Rmask == f->Rmask &&
        screen->format->Gmask == f->Gmask && screen->format->Bmask == f->Bmask)
        return 1;
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, f->BitsPerPixel,
                                                f->Rmask, f->Gmask, f->Bmask, 0);
    if (!picture) return 0;
    if (f->palette) SDL_SetColors(picture, f->palette->colors, 0, f->palette->ncolors);
    if (screen) {
        SDL_BlitSurface(screen, nullptr, picture, nullptr);
        SDL_FreeSurface(screen);
    }
    screen = picture;
    return 1;
}

int open_display(int full, int* w, int* h)
{
    int scale;
    Uint32 flags = 0;
    if (full) {
        flags = SDL_FULLSCREEN;
        scale = full_screen_scale(display.desktop_w, display.desktop_h);
        if (display.desktop_w <= 0 || display.desktop_h <= 0) {
            // Unknown desktop: the picture's own size, as a mode of its own.
            scale = 1;
            *w = SCREEN_WIDTH;
            *h = SCREEN_HEIGHT;
        } else {
            *w = display.desktop_w;
            *h = display.desktop_h;
            if (scale == 0) {
                SDL_SetError("The %dx%d screen is smaller than the %dx%d picture", *w, *h, SCREEN_WIDTH,
                             SCREEN_HEIGHT);
                return 0;
            }
        }
    } else {
        scale = window_scale(scale_option, player_settings().scale, display.desktop_w, display.desktop_h);
        *w = SCREEN_WIDTH * scale;
        *h = SCREEN_HEIGHT * scale;
    }
    int depth = SDL_VideoModeOK(*w, *h, 32, flags);
    // sdl12-compat measures a window against the full-screen modes and so
    // calls one larger than the desktop impossible, yet opens it; for a
    // window only SDL_SetVideoMode's answer counts.
    if (!depth && !full) depth = 32;
    if (!depth) return 0;
    // A picture that is itself the current video surface goes away with the
    // mode it belongs to; a copy keeps what it shows for the new mode.
    if (screen && screen == SDL_GetVideoSurface()) {
        screen = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
        display.surface = nullptr;
    }
    SDL_Surface* surface = SDL_SetVideoMode(*w, *h, depth, flags);
    if (!surface) return 0;
    if (!match_picture_to(surface)) return 0;
    // A mode the picture's own size is drawn into directly, as the game
    // always did: scaling by 1 would only copy every frame once more.
    if (scale == 1 && surface->w == SCREEN_WIDTH && surface->h == SCREEN_HEIGHT && !SDL_MUSTLOCK(surface)) {
        SDL_BlitSurface(screen, nullptr, surface, nullptr);
        SDL_FreeSurface(screen);
        screen = surface;
        display.surface = surface;
        display.scale = 1;
        display.x = display.y = 0;
        SDL_UpdateRect(surface, 0, 0, 0, 0);
        show_pointer();
        return 1;
    }

    // A mode that came out smaller than asked still shows the picture whole
    // if it can; at scale 1 the copy clips what does not fit.
    if (SCREEN_WIDTH * scale > surface->w || SCREEN_HEIGHT * scale > surface->h) {
        scale = full_screen_scale(surface->w, surface->h);
        if (scale == 0) scale = 1;
    }
    display.surface = surface;
    display.scale = scale;
    display.x = centred_offset(surface->w, SCREEN_WIDTH, scale);
    display.y = centred_offset(surface->h, SCREEN_HEIGHT, scale);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateRect(surface, 0, 0, 0, 0);
    show_pointer();
    return 1;
}

// Copies the rectangle (already inside the picture) onto the display and
// returns where it landed.
static SDL_Rect copy_to_display(int x, int y, int w, int h)
{
    const int s = display.scale;
    SDL_Rect to = {static_cast<Sint16>(display.x + x * s), static_cast<Sint16>(display.y + y * s),
                   static_cast<Uint16>(w * s), static_cast<Uint16>(h * s)};
    if (screen == display.surface) return to;
    if (s == 1) {
        SDL_Rect from = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                         static_cast<Uint16>(h)};
        SDL_BlitSurface(screen, &from, display.surface, &to);  // clips and sets `to`
        return to;
    }
    SDL_Surface* d = display.surface;
    if (SDL_MUSTLOCK(d) && SDL_LockSurface(d) < 0) return SDL_Rect{0, 0, 0, 0};
    if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
    const int bpp = screen->format->BytesPerPixel;
    const Uint8* src = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch + x * bpp;
    Uint8* dst = static_cast<Uint8*>(d->pixels) + to.y * d->pitch + to.x * bpp;
    scale_pixels(src, screen->pitch, w, h, bpp, dst, d->pitch, s);
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    if (SDL_MUSTLOCK(d)) SDL_UnlockSurface(d);
    return to;
}

void present_rect(int x, int y, int w, int h)
{
    if (!display.surface || !screen || w <= 0 || h <= 0) return;
    SDL_Rect to = copy_to_display(x, y, w, h);
    if (to.w > 0 && to.h > 0) SDL_UpdateRect(display.surface, to.x, to.y, to.w, to.h);
}

void present_all()
{
    if (!display.surface || !screen) return;
    copy_to_display(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    SDL_Flip(display.surface);
}

void toggle_full_screen()
{
    const int was = fullscreen;
    int w, h;
    if (open_display(!was, &w, &h)) {
        fullscreen = !was;
    } else {
        fprintf(stderr,
                "\nWarning: I could not switch to %s video for %dx%d mode.\n"
                "The Simple DirectMedia error that occured was:\n%s\n\n",
                was ? "windowed" : "fullscreen", w, h, SDL_GetError());
        if (!open_display(was, &w, &h)) {
            fprintf(stderr,
                    "\nError: I could not set up video for %dx%d mode.\n"
                    "The Simple DirectMedia error that occured was:\n%s\n\n",
                    w, h, SDL_GetError());
            exit(1);
        }
    }
    show_pointer();
    present_all();
}

void set_in_game(int playing)
{
    display.in_game = playing;
    show_pointer();
}
