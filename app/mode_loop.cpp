#include "app/mode_loop.h"

#include "app/catalogue.h"
#include "app/sound.h"
#include "game/game.h"
#include "screens/screens.h"

const ModeScreens GAME_SCREENS = {run_title_screen, run_game, run_options_screen};

void run_mode_loop(const ModeScreens& screens)
{
    int done = 0;
    do {
        int choice = screens.title();
        switch (choice) {
        case MENU_ONE_PLAYER:
        case MENU_TWO_PLAYERS:
            done = screens.game(choice);
            break;
        case MENU_OPTIONS:
            done = screens.options();
            // From the start, so a changed music volume is heard at once.
            start_music(MUSIC_TITLE);
            break;
        case MENU_QUIT:
            done = 1;
            break;
        default:
            break;
        }
    } while (!done);
}
