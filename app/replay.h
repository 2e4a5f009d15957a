// SPDX-License-Identifier: GPL-2.0-or-later
// Replays: --record FILE keeps every game of a run, --replay FILE plays
// them back in the window, --replay FILE --verify re-runs them headless and
// checks each game's end against the file.
//
// A replay file holds, per game, everything the game reads from outside
// itself: the generator state and the process-wide values at its start
// (settings in the settings file's own line form, the sound flag, the
// joystick count, the sound player's overrides, a status message still
// showing), then every answer the platform and audio seams gave it, in
// order: the events of each drain of the queue and the mixer's replies.
// Played back through the same seams, the game cannot tell the difference.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/mode_loop.h"
#include "app/platform.h"

const int REPLAY_FORMAT_VERSION = 1;

struct ReplayOptions {
    const char* record_path;  // --record FILE
    const char* replay_path;  // --replay FILE
    int verify;               // --verify
};
extern ReplayOptions replay_options;

// Looks at argv[*i]: 1 when it is a replay option (*i then indexes its last
// word), 0 when it is not one, -1 when the option's FILE is missing.
int scan_replay_option(int argc, char** argv, int* i);

// True while a replayed game runs. Nothing such a game does may reach the
// player's scores, high score or high-score table.
bool replay_playing();

// The player's own settings, also while a replayed game runs with the
// recorded ones in `settings`: the window and full screen stay the
// player's (F11 during a replay opens the player's window, not the
// recording's).
struct Settings;
const Settings& player_settings();

// Zeroes the pools, the effects and the screen, as before every recorded or
// replayed game, so both start from the same memory.
void clear_game_memory();

// The recorded end of a game, and what a replay reached.
struct ReplayEnd {
    int32_t frames;
    int32_t score[2];
    int32_t level[2];
    uint64_t state_hash;
    bool operator==(const ReplayEnd&) const = default;
};

struct ReplayGame {
    int32_t players;          // 1 or 2
    uint64_t seed;            // the generator's state as the game began
    int32_t sound;            // sound_enabled
    int32_t joysticks;        // joystick_count
    int32_t overrides[4];     // channel_override
    int32_t message_image;    // a status message left from the game before
    int32_t message_timer;
    std::string settings;     // settings-file lines
    std::vector<uint8_t> input;
    ReplayEnd end;
};

struct ReplayFile {
    std::string game_version;
    std::vector<ReplayGame> games;
};

const size_t REPLAY_FILE_MAX = 64u << 20;

// Parses a whole file held in memory. `name` only labels the messages. On
// failure returns false with a one-line message (no newline) in *error.
bool parse_replay(const std::string& bytes, const char* name, ReplayFile* out, std::string* error);
bool load_replay(const char* path, ReplayFile* out, std::string* error);

// A hash of everything a game's future depends on: session, players, every
// pool, the status message, the generator and the sound overrides.
uint64_t game_state_hash();

// --- recording ---
// Opens FILE and writes its header; prints a message and returns false on
// failure. Later write failures print a warning once and stop the recording.
bool start_recording(const char* path);
// run_game, with every game input written to the recording.
int record_game(int choice);
void finish_recording();
extern const ModeScreens RECORDING_SCREENS;

// --- playback ---
enum ReplayOutcome {
    REPLAY_FINISHED,      // the game ended on its own
    REPLAY_STOPPED,       // Escape on the replaying machine
    REPLAY_WINDOW_CLOSED, // the replaying window was closed
    REPLAY_OUT_OF_STEP    // the game asked for something the file does not hold
};

struct ReplayRun {
    int outcome;          // ReplayOutcome
    int32_t out_of_step_frame;
    ReplayEnd end;        // what the replayed game reached
};

// Plays one recorded game through run_game. `machine` supplies the clock,
// sleeping and the display (and, with watch_keys, Escape and window close);
// `speakers`, when not null, hears every sound cue. The player's own
// settings, scores, flags and generator are restored afterwards.
ReplayRun play_replay_game(const ReplayGame& game, const PlatformApi* machine, const AudioBackend* speakers,
                           bool watch_keys);

// A machine with no clock, no sleep, no display and no events.
extern const PlatformApi HEADLESS_PLATFORM;

// --- the program's entry points ---
// After the command line: checks the options, loads a replay file (a bad
// one ends the program with status 1 before any window opens), runs
// --verify, opens the recording. Returns an exit status, or -1 to go on.
int start_replay_mode();
// After media set-up: plays the loaded replay, if any, in the window.
// Returns 1 if the window was closed.
int run_window_replay();
