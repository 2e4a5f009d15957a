// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/mode_loop.h"

#include "app/catalogue.h"
#include "app/sound.h"
#include "game/game.h"
#include "screens/screens.h"

const ModeScreens GAME_SCREENS = {run_title_screen, run_game, run_options_screen, run_high_score_entry,
                                  show_high_scores};

void run_mode_loop(const ModeScreens& screens)
{
    int done = 0;
    do {
        int choice = screens.title();
        switch (choice) {
        case MENU_ONE_PLAYER:
        case MENU_TWO_PLAYERS:
            done = screens.game(choice);
            // A game left by closing the window ends the program at once.
            if (!done) done = screens.after_game();
            break;
        case MENU_OPTIONS:
            done = screens.options();
            // From the start, so a changed music volume is heard at once.
            start_music(MUSIC_TITLE);
            break;
        case MENU_QUIT:
            done = 1;
            break;
        case MENU_HIGH_SCORES:
            done = screens.high_scores();
            break;
        default:
            break;
        }
    } while (!done);
}
