// SPDX-License-Identifier: GPL-2.0-or-later
// The enemy pass: every live enemy of the current player, in slot order,
// runs its kind's behaviour, its warp-in step, the laser and contact tests.
#include "world/world.h"

static void run_behaviour(int slot, int kind)
{
    switch (kind) {
    case ENEMY_UFO: update_ufo(slot); break;
    case ENEMY_MUTANT: update_mutant(slot); break;
    case ENEMY_BOMBER: update_bomber(slot); break;
    case ENEMY_MINE: update_mine(slot); break;
    case ENEMY_POD: update_pod(slot); break;
    case ENEMY_SWARMER: update_swarmer(slot); break;
    case ENEMY_BAITER: update_baiter(slot); break;
    case ENEMY_BOSS: update_boss(slot); break;
    default: break;
    }
}

void update_enemies()
{
    Enemy* pool = current_enemies();
    session.live_enemies = 0;
    for (int slot = 0; slot < MAX_ENEMIES; ++slot) {
        Enemy& e = pool[slot];
        if (!e.alive) continue;
        session.live_enemies += 1;

        run_behaviour(slot, e.kind);
        if (e.alive) materialise_step(slot);
        if (!e.alive) continue;

        if (e.kind != ENEMY_MINE) {
            // A pod shot here may hand its freed slot straight to one of its
            // swarmers; that newcomer is not the enemy that was tested.
            const int kind = e.kind;
            laser_test(slot);
            if (!e.alive || e.kind != kind) continue;
        }
        contact_test(slot);
    }
}
