// SPDX-License-Identifier: GPL-2.0-or-later
// Process-wide values that game and world code read without needing the
// media library's headers.
#pragma once

extern int sound_enabled;        // cleared by --nosound or a failed audio device
extern int fullscreen;           // set by --fullscreen, cleared when refused, switched by F11
extern int scale_option;         // --scale N (1..8), or 0 to follow the settings
extern int joystick_count;       // joysticks the system reports (0 if none or failed)
extern float wave_table[32];     // entry i = cos(i x 11 degrees)

void fill_wave_table();
