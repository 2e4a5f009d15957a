// SPDX-License-Identifier: GPL-2.0-or-later
// Ship flight, the laser pool and the camera lead.
#include "app/catalogue.h"
#include "app/flags.h"
#include "app/platform.h"
#include "app/sound.h"
#include "game/game.h"

static const int MAX_SPEED_BEFORE_PUSH = 15;  // a push from 15 gives the odd top speed 17
static const int LOWEST_CLIMB_START = 447;    // a 32-px ship at 448 touches the bottom row
static const int LASER_STEP = 128;
static const int CAMERA_STEP = 16;
static const int CAMERA_LEAD_RIGHT = 128;     // screen x of the ship when facing right
static const int CAMERA_LEAD_LEFT = 608;

static void thrust_sound()
{
    if (session.frame_counter % 4 == 0) play_sound(SND_THRUST, 0, 0);
}

void update_ship_motion()
{
    PlayerState& p = current_player_state();
    const ControlState& c = session.controls;
    int blocked = ship_blocked();

    if ((c.left || (c.thrust && p.facing == 0)) && !blocked) {
        // The limit is tested before the push, so 14 goes to 16 and stops there, while 15 goes to
        // 17.
        if (p.x_speed >= -MAX_SPEED_BEFORE_PUSH) p.x_speed -= 2;
        thrust_sound();
    } else if ((c.right || (c.thrust && p.facing == 1)) && !blocked) {
        if (p.x_speed <= MAX_SPEED_BEFORE_PUSH) p.x_speed += 2;
        thrust_sound();
    } else {
        // A blocked ship lands here too, so a hit ship coasts to rest, losing 1 a frame, instead
        // of stopping dead.
        if (p.x_speed < 0) ++p.x_speed;
        else if (p.x_speed > 0) --p.x_speed;
        if (sound_enabled && audio->channel_playing(0)) audio->halt_channel(0);
    }

    p.ship_x += p.x_speed;
    // One correction is enough because a step is at most 17: 2235 + 17 = 2252 wraps to 12.
    if (p.ship_x < 0) p.ship_x += WORLD_WIDTH;
    else if (p.ship_x > WORLD_WIDTH - 1) p.ship_x -= WORLD_WIDTH;

    if (blocked) return;
    // From 240 in steps of 16 the ship stops at exactly 80 and 448; up wins if both are held.
    if (c.up && p.ship_y > PLAYFIELD_TOP) p.ship_y -= 16;
    else if (c.down && p.ship_y <= LOWEST_CLIMB_START) p.ship_y += 16;
}

// With all slots alive the shot is silently dropped.
void fire_laser(int x, int y, int facing)
{
    for (int i = 0; i < MAX_LASERS; ++i) {
        Laser& l = lasers[i];
        if (l.alive) continue;
        l.alive = 1;
        if (facing == 1) {
            // Both start offsets allow for the first 128-pixel step of update_lasers, which brings
            // either tail to x + 32.
            l.tail_x = x - 96;
            l.edge_x = SCREEN_WIDTH;
        } else {
            l.tail_x = x + 160;
            l.edge_x = 0;
        }
        l.y = y;
        return;
    }
}

void update_lasers()
{
    for (int i = 0; i < MAX_LASERS; ++i) {
        Laser& l = lasers[i];
        if (!l.alive) continue;
        // edge_x doubles as the direction of travel. Fired right from x 128, the tail starts at 32
        // and the sixth step reaches 800, freeing the slot.
        if (l.edge_x == SCREEN_WIDTH) {
            l.tail_x += LASER_STEP;
            if (l.tail_x > SCREEN_WIDTH - 1) l.alive = 0;
        } else {
            l.tail_x -= LASER_STEP;
            if (l.tail_x < 1) l.alive = 0;
        }
    }
}

void update_camera_lead()
{
    PlayerState& p = current_player_state();
    // A full turn pans 480 pixels in 30 frames and leaves ship_x alone.
    if (p.screen_x > CAMERA_LEAD_RIGHT && p.facing == 1) p.screen_x -= CAMERA_STEP;
    else if (p.screen_x <= CAMERA_LEAD_LEFT - 1 && p.facing == 0) p.screen_x += CAMERA_STEP;
}
