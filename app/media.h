// SPDX-License-Identifier: GPL-2.0-or-later
// The media layer's process-wide state: the screen, the loaded pictures,
// the joystick count, the wave table and the process-wide flags.
#pragma once
#include <SDL.h>

#include "app/catalogue.h"
#include "app/flags.h"

extern SDL_Surface* screen;
extern SDL_Surface* images[IMAGE_COUNT];

// Pixel memory that lives as long as the process, from the block the
// pictures are loaded into (zeroed, touched only where used), or null
// where there is no such block or it is full.
Uint8* lasting_pixels(size_t bytes);

// Brings up video, audio and joystick, loads every asset behind the loading
// screen and waits for a key. Exits the process with status 1 on failure.
void setup_media();
void shutdown_media();
// For --verify: the pictures, drawn into a screen no one sees (drawing
// takes random numbers too), with no audio, joystick or loading screen.
// SIGINT, SIGTERM and SIGHUP are caught here too, so that a long check can
// be stopped: stop_signal_pending() then says so.
void setup_media_headless();
bool stop_signal_pending();
