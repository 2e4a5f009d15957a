// SPDX-License-Identifier: GPL-2.0-or-later
// Video for the game on a real display only. With no display to reach, the
// classic SDL 1.2 library goes on to a text-mode driver that draws the game
// as coloured characters into the terminal, and sdl12-compat to one that
// draws into nothing; neither is a way to play, so unless the player named
// a driver the game says so and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/media_platform.h"
#include "platform/sdl/platform_sdl.h"

namespace {

bool named(const char* name, const char* const* list)
{
    for (; *list; ++list)
        if (strcmp(name, *list) == 0) return true;
    return false;
}

// sdl12-compat reports 1.2.50 and later; the classic library ended at 1.2.15.
bool over_sdl2() { return SDL_Linked_Version()->patch >= 50; }

[[noreturn]] void refuse()
{
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wayland && *wayland))
        fprintf(stderr, "no display: %s '%s' cannot be opened (SDL_VIDEODRIVER names a video driver to use instead)\n",
                x && *x ? "the X display" : "the Wayland display", x && *x ? x : wayland);
    else
        fprintf(stderr, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (SDL_VIDEODRIVER names a video "
                        "driver to use instead)\n");
    exit(1);
}

}  // namespace

int init_video()
{
    const char* chosen = getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return SDL_Init(SDL_INIT_VIDEO);
    if (over_sdl2()) {
        // SDL 2 tries every real display first and says which it took.
        static const char* const STAND_INS[] = {"offscreen", "dummy", nullptr};
        if (SDL_Init(SDL_INIT_VIDEO) < 0) return -1;
        char name[32] = "";
        if (SDL_VideoDriverName(name, sizeof name) && named(name, STAND_INS)) {
            SDL_Quit();
            refuse();
        }
        return 0;
    }
    // The classic library's text-mode drivers start drawing as soon as
    // they are chosen, so its graphical drivers are tried by name instead,
    // in its own order; names a build lacks are refused at once.
    static const char* const GRAPHICAL[] = {"x11", "dga", "nanox", "fbcon", "directfb", "ggi", "svgalib", nullptr};
    if (SDL_Init(0) < 0) return -1;
    for (const char* const* d = GRAPHICAL; *d; ++d) {
        setenv("SDL_VIDEODRIVER", *d, 1);
        int ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        unsetenv("SDL_VIDEODRIVER");
        if (ok) return 0;
    }
    SDL_Quit();
    refuse();
}
