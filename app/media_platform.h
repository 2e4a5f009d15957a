// SPDX-License-Identifier: GPL-2.0-or-later
// What media set-up asks of the platform beside the PlatformApi: the
// display, the mixer and its files, and the requests to end. Each platform
// (platform/sdl/, platform/web/) implements all of it.
#pragma once

// The platform's video started (0), or -1 with SDL's error set. On the
// desktop it ends the program with one "no display: ..." line when the
// library finds no real display and would fall back to drawing into a
// terminal or into nothing, unless the player chose that driver with
// SDL_VIDEODRIVER.
int init_video();
// Some platforms report the desktop's size only before the first video mode.
void note_desktop_size();
// The desktop's size as noted, 0 by 0 where the platform has none.
void desktop_size(int* w, int* h);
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

// 44100 Hz 16-bit stereo; 0 when refused, with SDL's error text set.
int open_audio();
// Loads a sound effect or a music track for the audio backend to play by
// its catalogue index; 0 on failure, with SDL's error text set.
int load_sound_file(int index, const char* path);
int load_music_file(int track, const char* path);
// Loads every sound and music file ahead, on set-up's helper thread (the
// audio device open), for load_sound_file and load_music_file to take once
// that thread has ended; they load whatever was not loaded ahead
// themselves, failing where and as they would have. Stops early when
// stopped() says so. Called only where set-up has such a thread.
void preload_audio(bool (*stopped)());
// Lets the platform's own audio work (the desktop's music worker) come to
// rest: a program that ends at once, after a failed set-up, must not end
// under a thread still in the middle of the media library.
void settle_audio();

// Turns the platform's requests to end (signals on the desktop) into
// INPUT_STOP. Called after SDL's initialisation, whose own handlers would
// turn two of them into a window close, which the press-a-key and pause
// screens ignore.
void install_stop_signals();
// A request to end has arrived (media.h's stop_signal_pending).
bool stop_requested_now();
