// SPDX-License-Identifier: GPL-2.0-or-later
// The options screen's state and steps, exposed so that tests can drive it
// one frame at a time.
#pragma once
#include "app/platform.h"

const int OPTION_FIRST_LINE = 3;
const int OPTION_LAST_LINE = 11;
const int OPTIONS_FRAME_MS = 33;

// Joystick hat positions (bits: 1 up, 2 right, 4 down, 8 left) by name.
extern const char* const HAT_DIRECTION_NAMES[16];

struct OptionsScreen {
    int option_line;     // 3..11, the option's line in the settings file
    int blink_counter;
    bool done;
    bool quit;
};

// Darkens the picture and draws the whole editor window; starts the music.
void options_enter(OptionsScreen& o);
void options_handle_event(OptionsScreen& o, const InputEvent& e);
// One whole frame: clock, events, redraws, flips, music, pacing.
void options_run_frame(OptionsScreen& o);
// Left (-1) or right (+1) on an option line, with the volume side effects.
void options_adjust(int line, int direction);
