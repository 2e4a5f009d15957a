// SPDX-License-Identifier: GPL-2.0-or-later
// Ufo and mutant behaviour: one step of the enemy pass for one live enemy.
// The pass runs the materialisation step itself right after these.
#include "app/catalogue.h"
#include "app/flags.h"
#include "app/random.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/render.h"
#include "world/world.h"

namespace {

const int UFO_TURN_BASE = 20;      // frames to the next downward turn: 20..39
const int UFO_TURN_SPREAD = 20;
const int UFO_SINK_SPEED = 2;
const int UFO_HOMING_SPEED = 4;
const int UFO_LOCK_SLACK = 2;      // within this many px the ufo locks onto the target's x
const int UFO_HOVER_GAP = 32;      // the ufo settles this far above its penguinoid
const int UFO_BEAM_REACH = 34;
const int UFO_BEAM_LENGTH = 32;
const int UFO_SCAN_RANGE = 200;
const int UFO_WANDER_SPEED = 4;

const int FIELD_BOTTOM = 448;

// Fresh heading after losing a target: 4 px per frame, either way.
void send_wandering(Enemy& e)
{
    e.state = ENEMY_ACTIVE;
    e.x_speed = UFO_WANDER_SPEED;
    if (random_below(2)) e.x_speed = -e.x_speed;
}

void turn_down_later(Enemy& e)
{
    e.timer = UFO_TURN_BASE + random_below(UFO_TURN_SPREAD);
}

// The captive of a homing, beaming or rising ufo, or null if the slot is
// not a penguinoid slot (the pass never leaves one like that, but an index
// into the table must never be trusted blindly).
Penguinoid* captive_of(const Enemy& e)
{
    if (e.target < 0 || e.target >= MAX_PENGUINOIDS) return nullptr;
    return &current_penguinoids()[e.target];
}

void choose_target(Enemy& e)
{
    const PlayerState& p = current_player_state();
    int odds = 1000 / (p.level + 1);
    if (odds < 1) odds = 1;  // only a level far beyond the last could get here
    if (random_below(odds) != 0) return;

    e.target = -1;
    Penguinoid* pens = current_penguinoids();
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        Penguinoid& pen = pens[i];
        int dx = pen.x - e.x;
        if (!pen.alive || pen.targeted || dx <= -UFO_SCAN_RANGE || dx >= UFO_SCAN_RANGE) continue;
        e.state = UFO_DESCENDING;
        e.target = i;
        e.beam = 0;
        pen.targeted = 1;
        return;
    }
}

void wander(Enemy& e)
{
    e.x = wrap_world_x(e.x + e.x_speed);
    e.y += e.y_speed;

    if (surface_is_land(e.x, e.y + CELL_SIZE)) {
        e.y -= UFO_SINK_SPEED;
        e.y_speed = -UFO_SINK_SPEED;
        turn_down_later(e);
    }
    if (e.y < PLAYFIELD_TOP) {
        e.y = PLAYFIELD_TOP;
        e.y_speed = UFO_SINK_SPEED;
        turn_down_later(e);
    }
    e.timer -= 1;
    if (e.timer < 1) {
        e.y_speed = UFO_SINK_SPEED;
        turn_down_later(e);
    }
    choose_target(e);
}

void home_and_beam(Enemy& e)
{
    Penguinoid* pen = captive_of(e);
    if (!pen) {
        send_wandering(e);
        return;
    }

    e.x = wrap_world_x(e.x + e.x_speed);

    if (pen->x + UFO_LOCK_SLACK < e.x) {
        e.x_speed = -UFO_HOMING_SPEED;
    } else if (e.x < pen->x - UFO_LOCK_SLACK) {
        e.x_speed = UFO_HOMING_SPEED;
    } else {
        e.x_speed = 0;
        e.x = pen->x;
        // A penguinoid that died this frame is not captured: no cue for it.
        if (pen->alive && pen->y - UFO_BEAM_REACH <= e.y && e.state != UFO_BEAMING) {
            e.state = UFO_BEAMING;
            pen->mode = PENGUINOID_BEAMED;
            play_sound(SND_CAPTURE, 2, 1);
            show_message(IMG_MSG_IN_TROUBLE);
        }
    }

    e.y += UFO_HOMING_SPEED;
    if (e.y > pen->y - UFO_HOVER_GAP) e.y = pen->y - UFO_HOVER_GAP;

    if (e.state == UFO_BEAMING && session.frame_counter % 2 == 0) {
        e.beam += 1;
        if (e.beam >= UFO_BEAM_LENGTH) {
            e.state = UFO_RISING;
            pen->mode = PENGUINOID_ABDUCTED;
        }
    }

    if (!pen->alive) send_wandering(e);
}

void rise(Enemy& e)
{
    Penguinoid* pen = captive_of(e);
    if (!pen) {
        send_wandering(e);
        return;
    }

    e.y -= UFO_HOMING_SPEED;
    if (e.y < PLAYFIELD_TOP) {
        e.y = PLAYFIELD_TOP;
        // Only a ufo that still holds its captive turns into a mutant; one
        // whose captive was shot on the way up stays a ufo, inside the field.
        if (pen->alive) {
            e.kind = ENEMY_MUTANT;
            e.state = UFO_MUTATED;
            pen->alive = 0;
            play_sound(SND_MUTATE, 2, 0);
            show_message(IMG_MSG_MUTATED);
            session.flash_frames = 1;
        }
    }
    pen->y = e.y + UFO_HOVER_GAP;

    if (!pen->alive) send_wandering(e);
}

} // namespace

void update_ufo(int slot)
{
    Enemy& e = current_enemies()[slot];

    switch (e.state) {
    case ENEMY_MATERIALISING:
        break;
    case ENEMY_ACTIVE:
        wander(e);
        break;
    case UFO_DESCENDING:
    case UFO_BEAMING:
        home_and_beam(e);
        break;
    case UFO_RISING:
        rise(e);
        break;
    default:
        break;
    }

    if (!ship_near(e.x)) return;
    if ((e.state == UFO_DESCENDING && random_below(firing_divisor(20)) == 0) ||
        (e.state == ENEMY_ACTIVE && random_below(firing_divisor(150)) == 0)) {
        fire_bullet(e.x + 4, e.y + 4, slot);
    }
}

void update_mutant(int slot)
{
    Enemy& e = current_enemies()[slot];
    const PlayerState& p = current_player_state();

    if (random_below(10) < 4) {
        e.x += random_below(16) - 8;
        e.y += random_below(5) - 2;
    } else {
        if (e.x < p.ship_x) {
            e.x += 16 - random_below(8);
        } else {
            e.x -= 16 - random_below(8);
        }
        unsigned phase = static_cast<unsigned>(session.frame_counter + slot) % 32u;
        float swing = 8.0f * wave_table[phase];
        e.y = static_cast<int>(static_cast<float>(e.y) + swing);
    }

    e.x = wrap_world_x(e.x);
    if (e.y < PLAYFIELD_TOP) e.y = PLAYFIELD_TOP;
    if (e.y > FIELD_BOTTOM) e.y = FIELD_BOTTOM;

    if (e.state == ENEMY_ACTIVE && ship_near(e.x) && random_below(firing_divisor(100)) == 0) {
        fire_bullet(e.x + 12, e.y + 8, slot);
    }
}
