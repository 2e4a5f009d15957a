// SPDX-License-Identifier: GPL-2.0-or-later
// The pause screen's state and steps, exposed so that tests can drive it
// one frame at a time.
#pragma once
#include <SDL.h>

#include "app/platform.h"

enum PauseEffect {
    PAUSE_RIPPLE = 0,
    PAUSE_ROTATE = 1,
    PAUSE_SWIRL = 2,
    PAUSE_SPOTLIGHT = 3
};

const int PAUSE_FRAME_MS = 60;

struct PauseScreen {
    SDL_Surface* frozen_picture;   // copy of the screen at entry (owned by the pause code); null if it failed
    int effect;                    // PauseEffect
    int t;
    int spot_x, spot_y, spot_dx, spot_dy;
    bool done;
};

// Makes the pause screen's copy of the screen ahead of play (set-up has it
// done once the first press-a-key picture is up), so no pause allocates or
// faults it in.
void prepare_pause_copy();
// Copies the screen, blanks it, pauses the music and draws the effect.
void pause_enter(PauseScreen& p);
void pause_handle_event(PauseScreen& p, const InputEvent& e);
// Frame steps 3 and 4: t += 1 and the effect.
void pause_draw(PauseScreen& p);
// One whole frame: clock, events, draw, flip, pacing.
void pause_run_frame(PauseScreen& p);
// Frees the copy and resumes the music.
void pause_leave(PauseScreen& p);
