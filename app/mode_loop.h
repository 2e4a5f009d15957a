// SPDX-License-Identifier: GPL-2.0-or-later
// The mode loop between the title screen, the games and the options screen.
#pragma once

// The screens the loop hands over to; tests substitute scripted ones.
struct ModeScreens {
    int (*title)();          // returns a MenuChoice
    int (*game)(int choice); // 1 if the window was closed
    int (*options)();        // 1 if the window was closed
    int (*after_game)();     // high-score entry and table; 1 if the window was closed
    int (*high_scores)();    // the table; 1 if the window was closed
};

extern const ModeScreens GAME_SCREENS;

// Runs until quit is chosen or a window close comes back from a screen.
void run_mode_loop(const ModeScreens& screens);
