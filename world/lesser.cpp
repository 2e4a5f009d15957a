// SPDX-License-Identifier: GPL-2.0-or-later
// The lesser enemy kinds: bomber, mine, pod, swarmer and baiter. Each moves
// whatever its state, materialising included; the pass runs the
// materialisation step itself right after these.
#include "app/random.h"
#include "game/game.h"
#include "world/baiter_motion.h"
#include "world/world.h"

namespace {

const int FIELD_BOTTOM = 448;

const int BOMBER_SWING_LIMIT = 4;   // y_speed turns back once past +-4
const int BOMBER_CYCLE = 300;       // mine cycle restarts at this timer value
// Strictly below this, which keeps out 99, itself a multiple of 33, so a cycle lays three mines
// and not four.
const int BOMBER_LAYING_WINDOW = 99;
const int BOMBER_LAYING_STEP = 33;  // mines at timer 66, 33 and 0
const int MINE_LIFE = 200;

const int SWARMER_REACH = 600;      // beyond this world-x distance it only drifts
const int SWARMER_ATTACK_SPEED = 8;
const int SWARMER_Y_LIMIT = 4;

const int BAITER_X_LIMIT = 16;
const int BAITER_CLIMB_LIMIT = -8;
const int BAITER_DIVE_LIMIT = 32;

// A random 1..max px per frame, either way.
int random_heading(int max)
{
    // The 1 keeps the result off zero, so an enemy given a new heading keeps moving.
    int v = 1 + random_below(max);
    if (random_below(2)) v = -v;
    return v;
}

// Clamps the position only; the caller's y_speed still points at the edge, so a swarmer hugs it
// until its speed turns.
int clamp_field_y(int y)
{
    if (y < PLAYFIELD_TOP) return PLAYFIELD_TOP;
    if (y > FIELD_BOTTOM) return FIELD_BOTTOM;
    return y;
}

} // namespace

// Steering comes after the move, so a new speed first counts in the next frame. Speed changes by 1
// a frame, which makes the flight overshoot: at 16 px per frame it needs 16 frames to stop after
// passing the ship.
void baiter_motion(Enemy& e)
{
    const PlayerState& p = current_player_state();

    e.x += e.x_speed;
    e.y += e.y_speed;
    e.x = wrap_world_x(e.x);

    if (e.y < PLAYFIELD_TOP) {
        e.y = PLAYFIELD_TOP;
        // The steering below still runs in this frame, so with the ship further down the speed
        // leaves here as 1.
        e.y_speed = 0;
    } else if (e.y > FIELD_BOTTOM) {
        e.y = FIELD_BOTTOM;
        e.y_speed = 0;
    }

    // Compares raw world x, so the chase never takes the short way over the seam: from 2200
    // towards a ship at 100 it flies left across the world.
    if (p.ship_x < e.x) {
        if (--e.x_speed < -BAITER_X_LIMIT) e.x_speed = -BAITER_X_LIMIT;
    } else if (e.x < p.ship_x) {
        if (++e.x_speed > BAITER_X_LIMIT) e.x_speed = BAITER_X_LIMIT;
    }

    if (p.ship_y < e.y) {
        if (--e.y_speed < BAITER_CLIMB_LIMIT) e.y_speed = BAITER_CLIMB_LIMIT;
    } else if (e.y < p.ship_y) {
        if (++e.y_speed > BAITER_DIVE_LIMIT) e.y_speed = BAITER_DIVE_LIMIT;
    }
}

void update_bomber(int slot)
{
    Enemy& e = current_enemies()[slot];

    e.x = wrap_world_x(e.x + e.x_speed);
    e.y += e.y_speed;

    // Leaving by one edge brings the bomber in at the other, with its speed kept.
    if (e.y < PLAYFIELD_TOP) {
        e.y = FIELD_BOTTOM;
    } else if (e.y > FIELD_BOTTOM) {
        e.y = PLAYFIELD_TOP;
    }

    if (session.frame_counter % 10 == 0) {
        e.y_speed += e.y_accel;
        // The turn comes one step past the limit: y_speed reaches 5, y_accel becomes -1, and ten
        // frames later it is back at 4.
        if (e.y_speed < -BOMBER_SWING_LIMIT) {
            e.y_accel = 1;
        } else if (e.y_speed > BOMBER_SWING_LIMIT) {
            e.y_accel = -1;
        }
    }

    e.timer -= 1;
    // Zero has to survive this test, as the last mine of the cycle is laid at timer 0.
    if (e.timer < 0) e.timer = BOMBER_CYCLE;

    if (e.state == ENEMY_ACTIVE && e.timer < BOMBER_LAYING_WINDOW && e.timer % BOMBER_LAYING_STEP == 0) {
        spawn_enemy(e.x, e.y, ENEMY_MINE, ENEMY_ACTIVE, MINE_LIFE);
    }
}

void update_mine(int slot)
{
    Enemy& e = current_enemies()[slot];
    e.timer -= 1;
    // Expiry skips destroy_enemy, so there is no explosion, and the pass drops the mine before its
    // contact test.
    if (e.timer < 0) e.alive = 0;
}

void update_pod(int slot)
{
    Enemy& e = current_enemies()[slot];

    e.x = wrap_world_x(e.x + e.x_speed);
    e.y += e.y_speed;

    if (e.y < PLAYFIELD_TOP) {
        e.y = PLAYFIELD_TOP;
        e.y_speed = 1 + random_below(4);
    } else if (e.y > FIELD_BOTTOM) {
        e.y = FIELD_BOTTOM;
        e.y_speed = -(1 + random_below(4));
    }

    // Runs after the bounce and may replace its heading with one back towards the edge; the next
    // frame's clamp catches that.
    e.timer -= 1;
    if (e.timer < 0) {
        e.timer = 100 + random_below(200);
        e.x_speed = random_heading(4);
        e.y_speed = random_heading(4);
    }
}

void update_swarmer(int slot)
{
    Enemy& e = current_enemies()[slot];
    const PlayerState& p = current_player_state();

    // Unwrapped distance: a swarmer just across the seam from the ship counts as far and drifts.
    bool far = e.x < p.ship_x - SWARMER_REACH || e.x > p.ship_x + SWARMER_REACH;
    if (session.frame_counter % 10 == 0 || far) {
        e.x += e.x_speed;
        // Counts drift steps only, so near the ship a heading lasts ten times as many frames.
        e.timer -= 1;
        if (e.timer < 1) {
            e.timer = 50 + random_below(50);
            e.x_speed = random_heading(6);
            e.y_speed = random_heading(6);
        }
    } else {
        // Fixed steps of 8 can hop over the ship: with it at 103, x goes from 100 to 108 and back.
        if (e.x < p.ship_x) {
            e.x += SWARMER_ATTACK_SPEED;
        } else if (e.x > p.ship_x) {
            e.x -= SWARMER_ATTACK_SPEED;
        }
        // A drifting heading may be faster than the attack limit; the
        // first attack step brings it back inside it.
        if (e.y < p.ship_y) {
            e.y_speed += 1;
            if (e.y_speed > SWARMER_Y_LIMIT) e.y_speed = SWARMER_Y_LIMIT;
        } else if (e.y > p.ship_y) {
            e.y_speed -= 1;
            if (e.y_speed < -SWARMER_Y_LIMIT) e.y_speed = -SWARMER_Y_LIMIT;
        }
    }

    e.y += e.y_speed;
    e.x = wrap_world_x(e.x);
    e.y = clamp_field_y(e.y);

    if (ship_near(e.x) && random_below(firing_divisor(100)) == 0) {
        fire_bullet(e.x, e.y, slot);
    }
}

void update_baiter(int slot)
{
    Enemy& e = current_enemies()[slot];

    baiter_motion(e);

    if (ship_near(e.x) && random_below(firing_divisor(50)) == 0) {
        fire_bullet(e.x, e.y, slot);
    }
}
