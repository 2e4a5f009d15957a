// SPDX-License-Identifier: GPL-2.0-or-later
// Presenting a frame: the 800 x 480 picture copied onto a window at scale
// 1, 2 and 3 and flipped, against a bare fill and flip of the same window,
// measured side by side in one run. Goal: the present adds at most half of
// that floor at every scale.
#include "bench/present_bench.h"

#include <SDL.h>

#include <cstdio>
#include <ctime>

#include "app/flags.h"
#include "app/media.h"
#include "platform/sdl/platform_sdl.h"

static double thread_ms()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void bench_present(int frames)
{
    const int saved_scale = scale_option, saved_full = fullscreen;
    printf("\nPresenting a frame (CPU time, %d frames each)\n", frames);
    printf("%-10s %14s %14s %16s\n", "window", "fill + flip", "present", "added / floor");
    bool met = true;
    for (int scale = 1; scale <= 3; ++scale) {
        scale_option = scale;
        fullscreen = 0;
        int w, h;
        if (!open_display(0, &w, &h)) {
            printf("%dx%d: refused (%s)\n", w, h, SDL_GetError());
            met = false;
            continue;
        }
        SDL_Surface* d = display.surface;
        // Alternate colours so no frame is a no-op repeat of the last.
        const Uint32 colours[2] = {SDL_MapRGB(d->format, 10, 20, 30), SDL_MapRGB(d->format, 30, 20, 10)};
        double t0 = thread_ms();
        for (int i = 0; i < frames; ++i) {
            SDL_FillRect(d, nullptr, colours[i & 1]);
            SDL_Flip(d);
        }
        const double floor_ms = (thread_ms() - t0) / frames;

        t0 = thread_ms();
        for (int i = 0; i < frames; ++i) present_all();
        const double present_ms = (thread_ms() - t0) / frames;
        const double added = (present_ms - floor_ms) / floor_ms;
        met = met && added <= 0.5;
        char size[32];
        snprintf(size, sizeof size, "%dx%d", w, h);
        printf("%-10s %11.3f ms %11.3f ms %15.2f\n", size, floor_ms, present_ms, added);
    }
    printf("goal (present adds at most 0.5 x the floor): %s\n", met ? "met" : "NOT met");
    scale_option = saved_scale;
    fullscreen = saved_full;
    int w, h;
    open_display(fullscreen, &w, &h);
}
