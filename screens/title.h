// SPDX-License-Identifier: GPL-2.0-or-later
// The title screen's state and its frame steps, exposed so that tests can
// drive it one frame at a time.
#pragma once
#include <cstdint>

#include "app/platform.h"

const int TITLE_STAR_COUNT = 512;
const int TITLE_TRAIL = 30;        // points per star trail
const int TITLE_FRAME_MS = 33;
const int TITLE_EXIT_MS = 200;     // pause after the confirm sound

struct TitleStar {
    int life;       // frames left, 32 down to 1; first colour row of the trail
    float radius;   // distance from the screen centre
    int angle;      // degrees, 0..359
};

struct TitleScreen {
    TitleStar stars[TITLE_STAR_COUNT];
    int selection;
    int previous_selection;
    int frame;
    int spin_angle;
    int spin_speed;
    int spin_accel;
    int spin_timer;
    int visible_stars;
    int wave_amplitude;
    int last_axis_value;
    int impatience_timer;
    bool show_scores;   // H: the high-score table instead of the selection
    bool done;
    // Where the last frame's star trails went, packed as y << 16 | x, so the
    // next frame erases only those pixels instead of clearing the screen.
    // full_clear asks for a whole black screen instead: on entry, during the
    // title reveal and on the frame after it.
    int trail_count;
    uint32_t trail_pixels[TITLE_STAR_COUNT * TITLE_TRAIL];
    bool full_clear;
};

// Fresh stars and state; draws from the random stream.
void title_enter(TitleScreen& t);
// One input event (frame step 2).
void title_handle_event(TitleScreen& t, const InputEvent& e);
// One whole frame: clock, events, update, draw, flip, music, pacing.
void title_run_frame(TitleScreen& t);
// Frame steps 3..7: stars, spin, the star count.
void title_update(TitleScreen& t);
// Frame steps 8..15 (with frame += 1 at its place).
void title_draw(TitleScreen& t);
// Frame step 9 alone: the star trails, remembered for the next erase.
void title_draw_stars(TitleScreen& t);
