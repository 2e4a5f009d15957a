// SPDX-License-Identifier: GPL-2.0-or-later
// The cost of a real game frame (simulation, drawing and the present to the
// display) on any platform: a recorded game played through the platform's
// own display, on a clock that never sleeps, timed frame by frame by the
// wall clock. The native benchmark and the web page both use it, so their
// figures compare.
#pragma once
#include <string>

#include "app/platform.h"

struct ReplayFrameTimes {
    int frames;
    double median_ms;
    double p90_ms;
    bool as_recorded;   // the game ended as its file says
    std::string error;  // set when the file could not be played
};

// Plays every game of the replay file with `display`'s flip and
// update_rect; media must be set up (the pictures loaded, a screen open).
ReplayFrameTimes time_replay_frames(const char* path, const PlatformApi& display, double (*wall_ms)());

// Prints the figures in one line (or the error on standard error), in the
// form bench/web_bench.py reads from both; 0 when the game ended as recorded.
int report_replay_frames(const ReplayFrameTimes& t);
