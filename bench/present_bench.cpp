// SPDX-License-Identifier: GPL-2.0-or-later
// Presenting a frame: the 800 x 480 picture copied onto a window at scale
// 1, 2 and 3 and onto full screens of 1920 x 1080 and 3840 x 2160, against a
// bare fill and flip of the same display (the floor) and a bare flip, frame
// for frame in turn, paced as the game paces. Goal: the scaled copy (the
// present less a bare flip) costs at most half the floor. Where the SDL
// library can enlarge a window itself (sdl12-compat), its windows are
// measured both ways. The cost is the whole process's CPU time (such a
// library draws with helper threads) plus the X server's.
#include "bench/present_bench.h"

#include <SDL.h>

#include <cstdio>

#include "app/flags.h"
#include "app/media.h"
#include "app/scale.h"
#include "app/sound.h"
#include "bench/bench.h"
#include "game/game.h"
#include "platform/sdl/platform_sdl.h"

namespace {

struct Display {
    int scale;          // window scale; 0 for a full screen
    int full_w, full_h;
    bool library;       // the library's own enlargement
};

const Display DISPLAYS[] = {{1, 0, 0, false}, {2, 0, 0, false}, {3, 0, 0, false}, {2, 0, 0, true},
                            {3, 0, 0, true},  {0, 1920, 1080, false}, {0, 3840, 2160, false}};

// One paced frame: the sleep after it is part of its span, as for every
// frame the benchmark times.
double timed(void (*what)(SDL_Surface*, int), SDL_Surface* d, int i)
{
    const double t0 = process_cost_ms();
    what(d, i);
    between_frames(FRAME_MS);
    return process_cost_ms() - t0;
}

void fill_and_flip(SDL_Surface* d, int i)
{
    // Alternate colours so no frame is a no-op repeat of the last.
    SDL_FillRect(d, nullptr, i & 1 ? SDL_MapRGB(d->format, 10, 20, 30) : SDL_MapRGB(d->format, 30, 20, 10));
    SDL_Flip(d);
}

void flip_only(SDL_Surface* d, int) { SDL_Flip(d); }

void present(SDL_Surface*, int) { present_all(); }

}  // namespace

void bench_present(int frames)
{
    const int saved_scale = scale_option, saved_full = fullscreen;
    const int saved_dw = display.desktop_w, saved_dh = display.desktop_h;
    printf("\nPresenting a frame (CPU ms, %d frames each, paced; the copy is the present less a bare flip)\n\n",
           frames);
    printf("| %-28s | %8s | %8s | %8s | %8s | %8s |\n", "display", "floor", "flip", "present", "copy", "copy/fl");
    printf("|------------------------------|----------|----------|----------|----------|----------|\n");
    bool met = true;
    stop_music();   // the mixer thread's decoding is no part of a present
    for (const Display& m : DISPLAYS) {
        if (m.library && !library_can_scale()) continue;
        allow_library_scaling(m.library);
        scale_option = m.scale;
        fullscreen = m.scale == 0;
        if (fullscreen) {
            display.desktop_w = m.full_w;
            display.desktop_h = m.full_h;
        }
        int w, h;
        if (!open_display(fullscreen, &w, &h)) {
            printf("| %dx%d%s: refused (%s)\n", w, h, fullscreen ? " full screen" : "", SDL_GetError());
            continue;
        }
        SDL_Surface* d = display.surface;
        Samples floor_ms, flip_ms, present_ms;
        bench_paced = true;
        for (int i = 0; i < frames; ++i) {
            floor_ms.add(timed(fill_and_flip, d, i));
            flip_ms.add(timed(flip_only, d, i));
            present_ms.add(timed(present, d, i));
        }
        const double fl = floor_ms.median(), copy = present_ms.median() - flip_ms.median();
        if (display.scale > 1 && m.library == false) met = met && copy <= 0.5 * fl;
        char name[48];
        if (display.library_scale > 1)
            snprintf(name, sizeof name, "%dx%d window, library x%d", w, h, display.library_scale);
        else
            snprintf(name, sizeof name, "%dx%d %s, scale %d", d->w, d->h, fullscreen ? "full" : "window",
                     display.scale);
        printf("| %-28s | %8.3f | %8.3f | %8.3f | %8.3f | %8.2f |\n", name, fl, flip_ms.median(), present_ms.median(),
               copy, copy / fl);
        fflush(stdout);
    }
    printf("goal (a scaled copy at most 0.5 x the floor): %s\n", met ? "met" : "NOT met");
    allow_library_scaling(true);
    scale_option = saved_scale;
    fullscreen = saved_full;
    display.desktop_w = saved_dw;
    display.desktop_h = saved_dh;
    int w, h;
    open_display(fullscreen, &w, &h);
}
