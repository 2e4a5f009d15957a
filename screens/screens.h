// SPDX-License-Identifier: GPL-2.0-or-later
// The front-end screens and their bitmap text.
#pragma once
#include <cstdint>

enum MenuChoice {
    MENU_ONE_PLAYER = 0,
    MENU_TWO_PLAYERS = 1,
    MENU_OPTIONS = 2,
    MENU_QUIT = 3,
    MENU_HIGH_SCORES = 4   // the H key: no menu item of its own
};

// --- bitmap text (text.cpp) ---
void draw_text(int col, int row, const char* text);
void draw_text_framed(int col, int row, const char* text);
void draw_text_centered(int row, const char* text);
void draw_number(int col, int row, int value);
// Whether draw_text pushes its strip to the display (on by default); off
// only around drawing that a full flip follows.
void set_text_pushes(bool on);

// --- screens ---
int run_title_screen();      // title.cpp, returns a MenuChoice
int run_options_screen();    // options.cpp, 1 if the window was closed
int option_value(int line);  // options.cpp
void run_pause_screen();     // pause.cpp

// Empties the event queue before a screen that follows a wait in which the
// player could type ahead (the game-over jingle), so that no key meant for
// the game answers it. A window close or a stop among the discarded events
// is not lost: returns 1 then.
int discard_typed_ahead();

// --- high scores (initials.cpp, score_table.cpp); each returns 1 if the
// window was closed ---
int run_initials_screen(int player, int32_t score, int32_t level, char out[4]);
int run_score_table(int marked);  // bit i of marked: place i is new
int show_high_scores();           // the table from the title screen
// After a game: initials for each player whose score enters the table,
// player one first, then the table; nothing while entries are disabled.
int run_high_score_entry();
