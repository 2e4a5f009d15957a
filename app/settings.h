// SPDX-License-Identifier: GPL-2.0-or-later
// Volumes, joystick mapping and the high score, process-wide, and the
// settings and score file that keeps them between runs.
#pragma once
#include <cstdint>
#include <cstdio>

struct Settings {
    int32_t effects_volume; // CONFIG_EFFECTS_VOLUME, 0..5 (mixer volume x 25)
    int32_t music_volume;   // CONFIG_MUSIC_VOLUME, 0..5
    int32_t joy_fire;       // CONFIG_JOY_FIRE
    int32_t joy_bomb;       // CONFIG_JOY_BOMB
    int32_t joy_x_axis;     // CONFIG_JOY_X, -1 none
    int32_t joy_y_axis;     // CONFIG_JOY_Y
    int32_t joy_thrust;     // CONFIG_JOY_THRUST, -1 none
    int32_t joy_reverse;    // CONFIG_JOY_REVERSE, -1 none
    int32_t hat_no_x;       // CONFIG_HAT_NO_X
    int32_t scale;          // CONFIG_SCALE: window scale 1..8, anything else automatic
    int32_t high_score;     // SCORE_HIGH
    int32_t joy_pause;      // CONFIG_JOY_PAUSE: the button that pauses a game, -1 none
    int32_t reduce_flashing; // CONFIG_REDUCE_FLASHING: 1 turns the big full-screen flashes into a slow fade
};

extern Settings settings;

// The keyboard controls of a game, as SDL 1.2 key numbers (CONFIG_KEY_LEFT
// and on). Some actions have several keys (the six modifiers bomb, P and Tab
// pause): while a binding holds its default, every key of that group works;
// any other number is the action's only key. A number no key has (-1)
// leaves the action without a key.
struct KeyBindings {
    int32_t left;
    int32_t right;
    int32_t up;
    int32_t down;
    int32_t fire;
    int32_t bomb;
    int32_t thrust;
    int32_t reverse;
    int32_t pause;
};

extern KeyBindings key_bindings;
extern const KeyBindings DEFAULT_KEY_BINDINGS;

const int SETTINGS_LINE_MAX = 127;
// A settings file is a few hundred bytes; anything longer than this is not
// one of ours and is refused like an unreadable file, so that an endless
// stream can never stall start-up.
const int SETTINGS_FILE_MAX = 1 << 20;
const int DEFAULT_HIGH_SCORE = 12000;

// The built-in defaults of the entry point (all but the volumes, which
// load_settings sets), including the last scores and levels of both players.
void set_default_settings();

// Returns a newly allocated path the caller frees with free().
char* settings_path();
void load_settings();
void save_settings();

// The file's lines as save_settings writes them, and one line as
// load_settings reads it (no clamping); replay files reuse both.
bool write_settings_lines(FILE* f);
void read_settings_line(const char* line);
