// SPDX-License-Identifier: GPL-2.0-or-later
// The mixer objects behind the SDL audio backend, filled by setup_media,
// and the stop signals behind the event queue.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <csignal>

#include "app/catalogue.h"

extern Mix_Chunk* sound_chunks[SOUND_COUNT];
extern Mix_Music* music_tracks[MUSIC_COUNT];

// The window or full screen that shows the game's 800 x 480 picture
// (`screen`, which is a surface of its own): scaled by a whole number,
// nearest neighbour, centred on black.
struct DisplayState {
    SDL_Surface* surface;      // SDL's video surface
    int scale;                 // 1..8
    int x, y;                  // top-left corner of the picture on it
    int desktop_w, desktop_h;  // 0 when unknown
    int in_game;               // a game is being played (hides the pointer)
};
extern DisplayState display;

// SDL with its video started (0), or -1 with SDL's error set. Ends the
// program with one "no display: ..." line when the library finds no real
// display and would fall back to drawing into a terminal or into nothing,
// unless the player chose that driver with SDL_VIDEODRIVER.
int init_video();

// SDL 1.2 reports the desktop's size only before the first video mode.
void note_desktop_size();
// Opens a window at the scale the command line or the settings ask for,
// or a full screen at the desktop's own size. Returns 0 when refused, with
// SDL's error text set and the size asked for in *w, *h.
int open_display(int full, int* w, int* h);
// Shows a rectangle of the picture, or all of it, on the display.
void present_rect(int x, int y, int w, int h);
void present_all();
// F11: a full screen becomes a window and a window a full screen; when the
// new mode is refused the old one is set again.
void toggle_full_screen();
void set_in_game(int playing);

// Set by the handler of SIGTERM, SIGINT and SIGHUP (signals.cpp); the event
// queue then hands out INPUT_STOP.
extern volatile std::sig_atomic_t stop_requested;

// Catches the three signals into stop_requested. setup_media calls it after
// SDL's initialisation, whose own handlers would turn two of them into a
// window close, which the press-a-key and pause screens ignore.
void install_stop_signals();
