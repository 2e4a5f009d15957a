// SPDX-License-Identifier: GPL-2.0-or-later
// The page's entry point: the desktop's, with the settings and the scores
// stored after every screen that may change them, since a tab is closed
// rather than quit and a page has no chance to save on its way out.
#include <emscripten.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cmdline.h"
#include "app/flags.h"
#include "app/highscores.h"
#include "app/media.h"
#include "app/mode_loop.h"
#include "app/replay.h"
#include "app/settings.h"
#include "bench/replay_frames.h"
#include "platform/web/web.h"

static void store()
{
    save_settings();
    web_sync_storage();
}

static int game_then_store(int choice)
{
    int done = GAME_SCREENS.game(choice);
    store();
    return done;
}

static int options_then_store()
{
    int done = GAME_SCREENS.options();
    store();
    return done;
}

static int after_game_then_store()
{
    int done = GAME_SCREENS.after_game();
    store();
    return done;
}

static double page_ms() { return emscripten_get_now(); }

// The page's ?bench=NAME.rep: the benchmark's web mode (bench/web_bench.py).
static int bench_replay_frames(const char* path)
{
    sound_enabled = 0;
    setup_media_headless();
    return report_replay_frames(time_replay_frames(path, *platform, page_ms));
}

static const ModeScreens WEB_SCREENS = {GAME_SCREENS.title, game_then_store, options_then_store,
                                        after_game_then_store, GAME_SCREENS.high_scores};

int main(int argc, char** argv)
{
    // The runtime starts with a umask of 0777, which would make every file
    // the game creates (the settings and scores) unreadable on the next
    // visit; a login shell's usual mask instead.
    umask(022);
    // SDL draws into memory only; the page shows what it drew.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    fullscreen = 0;
    scale_option = 0;
    sound_enabled = 1;
    set_default_settings();
    if (argc == 3 && !strcmp(argv[1], "--bench-frames")) return bench_replay_frames(argv[2]);
    load_settings();
    int status = scan_options(argc, argv);
    if (status >= 0) return status;
    status = start_replay_mode();
    if (status >= 0) return status;
    load_highscores();
    setup_media();
    if (!run_window_replay()) run_mode_loop(WEB_SCREENS);
    store();
    finish_recording();
    shutdown_media();
    web_ended();
    return 0;
}
