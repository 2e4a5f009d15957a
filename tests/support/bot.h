// SPDX-License-Identifier: GPL-2.0-or-later
// A scripted player on a machine of virtual time: it reads the game each
// frame and presses keys as a simple player would (chase the nearest enemy
// and shoot, catch a falling penguinoid and set it down, a smart bomb now
// and then, one pause). Deterministic, so the games it plays can be
// recorded again at will: the golden replays come from it.
#pragma once
#include <cstdint>
#include <vector>

#include "app/platform.h"

struct BotPlan {
    const char* name;     // file name of the golden replay
    int choice;           // 0 one player, 1 two players
    uint32_t seed;        // the generator's seed before the game
    int escape_at;        // frame at which Escape ends the game
    int pause_at;         // frame of a P press, 0 for none
    int pause_frames;     // pause-screen frames before a key resumes
    int bomb_every;       // frames between smart bombs, 0 for none
};

// Where the bot's machine sends what it would show and play.
struct BotMachineLog {
    std::vector<uint64_t> pictures;              // a hash of the screen at every flip
    std::vector<std::pair<int, int>> sounds;     // (sound, channel asked) of every play
};

// Installs the bot's platform and audio with a fresh clock; `tick_step` ms
// pass at every clock reading, standing in for the time a frame takes.
void install_bot(const BotPlan& plan, uint32_t tick_step, BotMachineLog* log);

// The machine of a recording run: default settings, sound on, no stick, no
// overrides or message left over, the generator seeded.
void recording_machine_state(uint32_t seed);

// The bot's machine with no player: a clock, sleep, flips into `log`,
// and a mixer that plays into `log`. For replaying what the bot recorded.
extern const PlatformApi BOT_MACHINE;
extern const AudioBackend BOT_SPEAKERS;

uint64_t screen_hash();

// What the bot saw happen in its last game, for choosing plans that reach
// the rules worth keeping.
struct BotStats {
    int catches;      // penguinoids caught in the air
    int set_downs;    // carried penguinoids set down
    int ships_lost;
    int levels_done;
    int turns;        // changes of the current player
    int pauses;
};
extern BotStats bot_stats;
