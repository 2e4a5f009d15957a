// SPDX-License-Identifier: GPL-2.0-or-later
// The mixer objects behind the SDL audio backend, filled by setup_media,
// and the stop signals behind the event queue.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <csignal>

#include "app/catalogue.h"
#include "app/media_platform.h"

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
    int library_scale;         // >1: the SDL library enlarges the surface by this itself
};
extern DisplayState display;

// Whether a window's enlargement may be left to the SDL library where it
// can do it pixel-exact and cheaper than the game (sdl12-compat: its
// renderer then uploads 800 x 480 pixels rather than 4 to 9 times as many).
// On by default; the benchmark turns it off to compare.
void allow_library_scaling(bool allowed);
// Whether the linked SDL library can enlarge a window itself.
bool library_can_scale();

// A sound effect's chunk for the open audio device, its samples exactly as
// the mixer's own loader gives them, or null.
Mix_Chunk* load_effect(const char* path);
// A music track for the open audio device as Mix_LoadMUS loads it (and
// with its error text on failure), or null.
Mix_Music* load_music(const char* path);

// The music's plays, and the volume, pause and resume commands behind them,
// run on a worker thread of the audio backend, off the game's frames (see
// platform.cpp). A program that drives the game from inside the mixer's own
// hooks turns that off, so a tune starts in the very chunk it was asked in.
void defer_music_commands(bool deferred);
// Waits until the music worker has run every command given so far, opened
// the spare streams of the tracks played and freed the ones they replaced.
void wait_for_music_worker();

// Follows the window manager's own requests to go full screen and back
// (its shortcut, or a taskbar's), as F11 does.
void follow_window_manager();

// Set by the handler of SIGTERM, SIGINT and SIGHUP (signals.cpp); the event
// queue then hands out INPUT_STOP.
extern volatile std::sig_atomic_t stop_requested;
// Readable once a stop signal has come (signals.cpp), whichever thread took
// it; -1 before install_stop_signals, or if no pipe could be made.
int stop_wake_fd();
