// The media layer's process-wide state: the screen, the loaded pictures,
// the joystick count, the wave table and the process-wide flags.
#pragma once
#include <SDL.h>

#include "app/catalogue.h"

extern SDL_Surface* screen;
extern SDL_Surface* images[IMAGE_COUNT];
extern int joystick_count;
extern float wave_table[32];     // entry i = cos(i x 11 degrees)

extern int sound_enabled;        // cleared by --nosound or a failed audio device
extern int fullscreen;           // set by --fullscreen, cleared when refused

void fill_wave_table();

// Brings up video, audio and joystick, loads every asset behind the loading
// screen and waits for a key. Exits the process with status 1 on failure.
void setup_media();
void shutdown_media();
