// SPDX-License-Identifier: GPL-2.0-or-later
// The display behind the picture: the video mode (a window at a whole-number
// scale, or a full screen at the desktop's own resolution), the scaled copy
// of the picture onto it, the F11 switch and the pointer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/flags.h"
#include "app/media.h"
#include "app/replay.h"
#include "platform/sdl/platform_sdl.h"
#include "app/scale.h"
#include "app/settings.h"
#include "game/game.h"
#include "platform/sdl/monitors.h"

DisplayState display;

// The monitors as last read, and the one the picture was last shown on: a
// window coming back from full screen opens on the monitor that showed it.
static MonitorSet monitors;
static ScreenRect shown_on;
// The window manager's full-screen state of the window as last seen.
static int wm_full_seen = -1;

// Written by the asset tool from the desktop icon's art.
static const char WINDOW_ICON_PATH[] = "data/images/window-icon.bmp";

// The game's icon for taskbars and window lists. SDL 1.2 takes it only
// before the first video mode; white is transparent, as in all the art.
static bool icon_set;
static void set_window_icon()
{
    if (icon_set) return;
    icon_set = true;
    SDL_Surface* icon = SDL_LoadBMP(WINDOW_ICON_PATH);
    if (!icon) return;  // no icon is no reason not to play
    SDL_SetColorKey(icon, SDL_SRCCOLORKEY, SDL_MapRGB(icon->format, 255, 255, 255));
    SDL_WM_SetIcon(icon, nullptr);
    publish_window_icon(icon);
    SDL_FreeSurface(icon);
}

// A Wayland compositor places every window itself, and one that goes from
// full screen to a window and back keeps the other mode's frame: the window
// lands under the panel and the full screen shows the picture off centre.
// A window made afresh for each switch is placed as the first one was.
static bool fresh_window_per_switch()
{
    char name[32];
    return SDL_VideoDriverName(name, sizeof name) && strcmp(name, "wayland") == 0;
}

static void restart_video()
{
    char* title = nullptr;
    char* icon_title = nullptr;
    SDL_WM_GetCaption(&title, &icon_title);
    char kept_title[128] = "", kept_icon_title[128] = "";
    if (title) snprintf(kept_title, sizeof kept_title, "%s", title);
    if (icon_title) snprintf(kept_icon_title, sizeof kept_icon_title, "%s", icon_title);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    display.surface = nullptr;
    // A failure here shows as the mode's own failure just after.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return;
    if (kept_title[0]) SDL_WM_SetCaption(kept_title, kept_icon_title);
    icon_set = false;
    set_window_icon();
}

// A player who placed the window through the library's own variables
// keeps that place.
static bool window_place_chosen_by_player()
{
    return getenv("SDL_VIDEO_WINDOW_POS") || getenv("SDL_VIDEO_CENTERED");
}

// Where the picture is now, to choose the monitor of the next mode: the
// window itself, or the monitor a full screen showed it on.
static ScreenRect current_place()
{
    ScreenRect r = {0, 0, 0, 0};
    if (!display.surface) return r;
    if (fullscreen || !game_window_rect(&r)) return shown_on;
    return r;
}

void note_desktop_size()
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    display.desktop_w = info ? info->current_w : 0;
    display.desktop_h = info ? info->current_h : 0;
}

// sdl12-compat, which calls itself 1.2.50 and up (classic SDL 1.2 ended at
// 1.2.15), shows every surface through SDL 2's renderer and reads its
// window scale and scaling method from the environment at each
// SDL_SetVideoMode. A player who set either keeps the game's own scaling.
static bool library_scaling_allowed = true;

void allow_library_scaling(bool allowed) { library_scaling_allowed = allowed; }

bool library_can_scale()
{
    static const bool able = [] {
        const SDL_version* v = SDL_Linked_Version();
        return v && v->major == 1 && v->minor == 2 && v->patch >= 50 && !getenv("SDL12COMPAT_WINDOW_SCALING") &&
               !getenv("SDL12COMPAT_SCALE_METHOD");
    }();
    return able;
}

// The scale the library is to apply to the next mode: `scale` for a window
// it can enlarge, else 1 (also set, so no earlier window's scale lingers).
static int set_library_scale(int full, int scale)
{
    if (!library_can_scale()) return 1;
    const int library = !full && scale > 1 && library_scaling_allowed ? scale : 1;
    char text[4] = {static_cast<char>('0' + library), '\0'};
    setenv("SDL12COMPAT_WINDOW_SCALING", text, 1);
    return library;
}

// The library takes its scaling method when SDL starts, which media set-up
// does; it is asked for here, as the program starts.
[[maybe_unused]] static const bool nearest_neighbour_asked = [] {
    if (library_can_scale()) setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 1);
    return true;
}();

void desktop_size(int* w, int* h)
{
    *w = display.desktop_w;
    *h = display.desktop_h;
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

// A full screen over a desktop of several monitors: the picture whole on
// one of them, black on the rest.
static void place_on_monitor(SDL_Surface* surface, const ScreenRect& near)
{
    ScreenRect at = {0, 0, surface->w, surface->h};
    ScreenRect found;
    if (game_window_rect(&found)) {
        at.x = found.x;
        at.y = found.y;
    }
    // Without a window manager one library leaves a full-screen window
    // where the window was; the whole desktop belongs at the corner.
    if ((at.x != 0 || at.y != 0) && surface->w == display.desktop_w && surface->h == display.desktop_h) {
        move_game_window(0, 0);
        at.x = at.y = 0;
    }
    const Placement p = full_screen_placement(monitors, at, near);
    if (p.monitor < 0) return;
    display.scale = p.scale;
    display.x = p.x;
    display.y = p.y;
    shown_on = monitors.rect[p.monitor];
}

int open_display(int full, int* w, int* h)
{
    // A window made for the first time is black already (its background,
    // on both libraries), and the loading picture is pushed whole just
    // after: pushing the black picture too would only cost the X server a
    // copy of the whole window before anything is there to see. A full
    // screen, or a window after a switch, shows what it is pushed.
    const bool first_window = !screen && !full;
    set_window_icon();
    const ScreenRect near = current_place();
    read_monitors(&monitors);
    Placement window_at = {-1, 1, 0, 0};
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
        window_at = window_placement(monitors, near, scale_option, player_settings().scale, display.desktop_w,
                                     display.desktop_h);
        scale = window_at.scale;
        *w = SCREEN_WIDTH * scale;
        *h = SCREEN_HEIGHT * scale;
    }
    // Where the library enlarges a window, the mode is the picture's size.
    const int library_scale = set_library_scale(full, scale);
    const int mode_w = library_scale > 1 ? SCREEN_WIDTH : *w, mode_h = library_scale > 1 ? SCREEN_HEIGHT : *h;
    if (library_scale > 1) scale = 1;
    int depth = SDL_VideoModeOK(mode_w, mode_h, 32, flags);
    // sdl12-compat measures a window against the full-screen modes and so
    // calls one larger than the desktop impossible, yet opens it; for a
    // window only SDL_SetVideoMode's answer counts.
    if (!depth && !full) depth = 32;
    if (!depth) return 0;
    // A picture that is itself the current video surface goes away with the
    // mode it belongs to; a copy keeps what it shows for the new mode.
    const bool switching = display.surface && full != ((display.surface->flags & SDL_FULLSCREEN) != 0);
    if (screen && screen == SDL_GetVideoSurface()) {
        screen = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
        display.surface = nullptr;
    }
    if (switching && fresh_window_per_switch()) restart_video();
    SDL_Surface* surface = SDL_SetVideoMode(mode_w, mode_h, depth, flags);
    if (!surface) return 0;
    display.library_scale = library_scale;
    // The first mode, the picture's own size: the mode's surface is the
    // picture, black as a fresh picture would have made it.
    if (!screen && scale == 1 && surface->w == SCREEN_WIDTH && surface->h == SCREEN_HEIGHT && !SDL_MUSTLOCK(surface)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        screen = surface;
    }
    if (!match_picture_to(surface)) return 0;
    if (window_at.monitor >= 0) {
        if (!window_place_chosen_by_player()) move_game_window(window_at.x, window_at.y);
        shown_on = monitors.rect[window_at.monitor];
    }
    wm_full_seen = window_manager_full_screen();
    // A mode the picture's own size is drawn into directly, as the game
    // always did: scaling by 1 would only copy every frame once more.
    if (scale == 1 && surface->w == SCREEN_WIDTH && surface->h == SCREEN_HEIGHT && !SDL_MUSTLOCK(surface)) {
        if (screen != surface) {
            SDL_BlitSurface(screen, nullptr, surface, nullptr);
            SDL_FreeSurface(screen);
        }
        screen = surface;
        display.surface = surface;
        display.scale = 1;
        display.x = display.y = 0;
        if (!first_window) SDL_UpdateRect(surface, 0, 0, 0, 0);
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
    if (full && monitors.count >= 2) place_on_monitor(surface, near);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (!first_window) SDL_UpdateRect(surface, 0, 0, 0, 0);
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
    const SDL_Rect to = copy_to_display(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    // On a full screen larger than the picture the black border never
    // changes: only the picture's rectangle goes to the screen (on 1920 x
    // 1080 at scale 2, 1600 x 960 of its pixels rather than all of them).
    if (to.x > 0 || to.y > 0 || to.w < display.surface->w || to.h < display.surface->h) {
        if (to.w > 0 && to.h > 0) SDL_UpdateRect(display.surface, to.x, to.y, to.w, to.h);
    } else {
        SDL_Flip(display.surface);
    }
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
            settle_audio();
            SDL_Quit();   // the audio thread ends before the program does
            exit(1);
        }
    }
    show_pointer();
    present_all();
}

void follow_window_manager()
{
    // A property read is a round trip to the X server (and a few bytes
    // Xlib hands out and takes back): a few a second are quick enough for
    // a request made by hand. The window's size is no cheaper sign of one:
    // a window manager may change the state without resizing the window
    // the library gave it.
    static Uint32 last;
    const Uint32 now = SDL_GetTicks();
    if (display.surface == nullptr || now - last < 200) return;
    last = now;
    const int wm = window_manager_full_screen();
    if (wm < 0 || wm == wm_full_seen) return;
    wm_full_seen = wm;
    // Only a change that disagrees with the game's own mode is a request;
    // the others are the window manager catching up with a switch.
    if (wm != fullscreen) toggle_full_screen();
}

void set_in_game(int playing)
{
    display.in_game = playing;
    show_pointer();
}
