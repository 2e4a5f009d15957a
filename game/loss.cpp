// SPDX-License-Identifier: GPL-2.0-or-later
// Losing a ship, respawning, passing the turn, and the victory sequence.
#include "app/catalogue.h"
#include "app/random.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/render.h"
#include "world/world.h"

static const int BURST_FRAME = 20;
static const int LOSS_END_FRAME = 100;
static const int VICTORY_END_FRAME = 1000;
static const int SINK_FLOOR = 400;  // the penguinoids gather round a ship at exactly this y
static const int SHIELD_FRAMES = 50;

void place_ship(int player)
{
    PlayerState& p = players[player];
    p.dying = 0;
    p.ship_x = random_below(WORLD_WIDTH);
    p.ship_y = 240;
    p.x_speed = 0;
    p.facing = 1;
    p.screen_x = 128;
    p.shield = SHIELD_FRAMES;
}

void lose_ship()
{
    PlayerState& p = current_player_state();
    p.dying = 1;
    session.flash_frames = 1;
    if (p.level == BOSS_LEVEL) play_sound(SND_BOSS_SUCCESS1 + random_below(3), 1, 1);
    else play_sound(SND_DIE1 + random_below(2), 3, 1);

    Penguinoid* peng = current_penguinoids();
    for (int i = 0; i < MAX_PENGUINOIDS; ++i)
        if (peng[i].alive && peng[i].mode == PENGUINOID_CARRIED) peng[i].alive = 0;
}

// The win takes precedence over a loss in progress (a laser fired before
// the hit may land the killing blow, even in the frame of the hit): no ship
// is lost and the ship flies on where it is, so the victory sequence and its
// turn rules run as for a flying ship.
void start_victory()
{
    PlayerState& p = current_player_state();
    p.victory = 1;
    p.dying = 0;
}

static void burst_ship(const PlayerState& p)
{
    for (int i = 0; i < 64; i += 4)
        for (int j = 0; j < 32; j += 4) {
            // Drawn in this order: x speed first.
            int xm = random_below(8) - 4;
            int ym = random_below(8) - 4;
            spawn_particle(p.ship_x + p.x_speed + i, p.ship_y + j, xm, ym, IMG_LASERS);
        }
}

static void finish_loss()
{
    int loser = session.current_player;
    --players[loser].lives;
    if (session.num_players == 2) {
        int other = 1 - loser;
        // A player who is out or has already won is skipped.
        const PlayerState& o = players[other];
        session.current_player = (o.lives < 0 || o.victory == VICTORY_END_FRAME) ? loser : other;
    }
    if (current_player_state().lives >= 0) place_ship(session.current_player);
}

static void finish_victory()
{
    if (session.num_players == 1) {
        session.abort_requested = 1;
        return;
    }
    int other = 1 - session.current_player;
    const PlayerState& o = players[other];
    // Unlike after a lost ship, a player on the last ship does not get the turn.
    if (o.victory > VICTORY_END_FRAME - 1 || o.lives <= 0) {
        session.abort_requested = 1;
        return;
    }
    session.current_player = other;
    place_ship(other);
}

void update_loss_and_victory()
{
    // Each step reads the current player afresh: the loss may pass the turn.
    PlayerState* p = &current_player_state();
    if (p->victory != 0 && p->ship_y < SINK_FLOOR) ++p->ship_y;

    if (p->dying > 0) {
        ++p->dying;
        if (p->dying == BURST_FRAME) burst_ship(*p);
        if (p->dying == LOSS_END_FRAME) finish_loss();
    }

    p = &current_player_state();
    if (p->victory > 0) {
        ++p->victory;
        if (p->victory == VICTORY_END_FRAME) finish_victory();
    }
}

void update_shield()
{
    PlayerState& p = current_player_state();
    if (p.shield > 0) --p.shield;
}
