// SPDX-License-Identifier: GPL-2.0-or-later
// Records the golden replays of the test suite again: the scripted bot
// plays each planned game on the real pictures while record_game writes it.
// Run from the build directory after a deliberate change of the rules:
//   ./record_goldens ../tests/replays
// then check that `ctest -R GoldenReplays` passes and commit the files.
#include <cstdio>
#include <string>

#include "app/flags.h"
#include "app/random.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/render.h"
#include "support/bot.h"
#include "support/fakes.h"

static const BotPlan PLANS[] = {
    // name, choice, seed, escape_at, pause_at, pause_frames, bomb_every
    {"one-player.rep", 0, 20261221, 2400, 700, 25, 900},
    {"two-players.rep", 1, 4242, 3000, 0, 0, 1100},
};

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    if (!load_built_images()) {
        fprintf(stderr, "the pictures under %s/data could not be loaded\n", PLOX_BUILD_DIR);
        return 1;
    }
    int status = 0;
    for (const BotPlan& plan : PLANS) {
        recording_machine_state(plan.seed);
        install_bot(plan, 5, nullptr);

        std::string path = std::string(argv[1]) + "/" + plan.name;
        if (!start_recording(path.c_str())) return 1;
        record_game(plan.choice);
        finish_recording();

        const BotStats& s = bot_stats;
        printf("%s: %d frames; scores %d and %d, levels %d and %d; %d caught, %d set down, %d ships lost, "
               "%d levels done, %d turn changes, %d pauses\n",
               plan.name, session.frame_counter, players[0].score, players[1].score, players[0].level,
               players[1].level, s.catches, s.set_downs, s.ships_lost, s.levels_done, s.turns, s.pauses);
    }
    return status;
}
