// SPDX-License-Identifier: GPL-2.0-or-later
// Entry point: defaults, the settings file, the command line, the high-score
// table, media, the mode loop, and the settings file again on the way out.
#include "app/cmdline.h"
#include "app/flags.h"
#include "app/highscores.h"
#include "app/media.h"
#include "app/mode_loop.h"
#include "app/replay.h"
#include "app/settings.h"

int main(int argc, char** argv)
{
    fullscreen = 0;
    scale_option = 0;
    sound_enabled = 1;
    set_default_settings();
    load_settings();
    int status = scan_options(argc, argv);
    if (status >= 0) return status;
    status = start_replay_mode();
    if (status >= 0) return status;
    load_highscores();
    setup_media();
    if (!run_window_replay()) run_mode_loop(replay_options.record_path ? RECORDING_SCREENS : GAME_SCREENS);
    save_settings();
    finish_recording();
    shutdown_media();
    return 0;
}
