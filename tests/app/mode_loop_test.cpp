// SPDX-License-Identifier: GPL-2.0-or-later
// The mode loop with scripted screens: which screen follows which choice,
// and when the loop ends.
#include <gtest/gtest.h>

#include <string>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/mode_loop.h"
#include "app/settings.h"
#include "screens/screens.h"
#include "support/fakes.h"

namespace {

std::vector<int> title_script;
size_t title_next;
int screen_result;  // what games and the options screen return
std::string trail;

int scripted_title()
{
    // Past the script the player quits, so a wrong loop cannot run away.
    int choice = title_next < title_script.size() ? title_script[title_next] : MENU_QUIT;
    if (title_next++ >= title_script.size()) trail += "!";
    trail += "T";
    return choice;
}
int scripted_game(int choice)
{
    trail += "G" + std::to_string(choice);
    return screen_result;
}
int scripted_options()
{
    trail += "O";
    return screen_result;
}

int after_game_result;
int scripted_after_game()
{
    trail += "A";
    return after_game_result;
}
int scripted_high_scores()
{
    trail += "H";
    return screen_result;
}

const ModeScreens SCRIPTED = {scripted_title, scripted_game, scripted_options, scripted_after_game,
                              scripted_high_scores};

TEST(ModeLoop, ChoicesLeadToScreens)
{
    struct LoopCase {
        const char* name;
        std::vector<int> choices;
        int result;
        const char* trail;
        int title_restarts;  // title track starts after the options screen
        int after_game_result = 0;
    };
    const LoopCase cases[] = {
        {"quit at once", {MENU_QUIT}, 0, "T", 0},
        // After a game come the high-score entry and table, then the title.
        {"one game, then quit", {MENU_ONE_PLAYER, MENU_QUIT}, 0, "TG0AT", 0},
        {"two players, then quit", {MENU_TWO_PLAYERS, MENU_QUIT}, 0, "TG1AT", 0},
        {"window closed in a game", {MENU_TWO_PLAYERS}, 1, "TG1", 0},
        {"window closed on the high-score screens", {MENU_ONE_PLAYER}, 0, "TG0A", 0, 1},
        {"H shows the table, then the title", {MENU_HIGH_SCORES, MENU_QUIT}, 0, "THT", 0},
        {"window closed on the table", {MENU_HIGH_SCORES}, 1, "TH", 0},
        {"options, then quit", {MENU_OPTIONS, MENU_QUIT}, 0, "TOT", 1},
        {"window closed on the options screen", {MENU_OPTIONS}, 1, "TO", 1},
        {"unknown choice shows the title again", {7, -1, MENU_QUIT}, 0, "TTT", 0},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        install_fakes();
        sound_enabled = 1;
        settings.music_volume = 2;
        fake_audio.music_is_playing = true;  // restarted even while it plays
        title_script = c.choices;
        title_next = 0;
        screen_result = c.result;
        after_game_result = c.after_game_result;
        trail.clear();

        run_mode_loop(SCRIPTED);

        EXPECT_EQ(trail, c.trail);
        std::vector<AudioCall> expected;
        for (int i = 0; i < c.title_restarts; ++i) {
            expected.push_back({"music", -1, MUSIC_TITLE, -1});
            expected.push_back({"music_volume", -1, 50, -1});
        }
        ASSERT_EQ(fake_audio.calls.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(fake_audio.calls[i].op, expected[i].op);
            EXPECT_EQ(fake_audio.calls[i].value, expected[i].value);
        }
    }
    settings.music_volume = 5;
}

} // namespace
