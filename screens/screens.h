// The front-end screens and their bitmap text.
#pragma once

enum MenuChoice {
    MENU_ONE_PLAYER = 0,
    MENU_TWO_PLAYERS = 1,
    MENU_OPTIONS = 2,
    MENU_QUIT = 3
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
