// Volumes, joystick mapping and the high score, process-wide, and the
// settings and score file that keeps them between runs.
#pragma once
#include <cstdint>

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
    int32_t high_score;     // SCORE_HIGH
};

extern Settings settings;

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
