// SPDX-License-Identifier: GPL-2.0-or-later
// The penguinoids: placing them, and the per-frame pass that walks, drops,
// catches, sets down and shoots them.
#include "app/catalogue.h"
#include "app/random.h"
#include "app/sound.h"
#include "render/render.h"
#include "world/world.h"

void place_penguinoids(int player, int count)
{
    if (count > MAX_PENGUINOIDS) count = MAX_PENGUINOIDS;
    Penguinoid* table = penguinoid_tables[player];
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        Penguinoid& pg = table[i];
        if (i >= count) {
            pg.alive = 0;
            continue;
        }
        pg.alive = 1;
        pg.mode = PENGUINOID_WALKING;
        pg.targeted = 0;
        pg.x = random_below(WORLD_WIDTH);
        pg.y = 448;
        pg.dx = 1;
        if (random_below(2)) pg.dx = -pg.dx;
        pg.y_speed = 1;
        if (random_below(2)) pg.y_speed = -pg.y_speed;
    }
}

static void saved(int points, const Penguinoid& pg)
{
    add_score(points);
    spawn_points_popup(pg.x, pg.y, points == 250 ? IMG_POINTS_250 : IMG_POINTS_100);
    show_message(IMG_MSG_SAVED);
}

static void update_falling(Penguinoid& pg, int body_x, int free_to_catch)
{
    const PlayerState& p = current_player_state();
    pg.y += pg.y_speed;
    if (session.frame_counter % 2 == 0) pg.y_speed += 1;
    if (pg.y_speed > 32) pg.y_speed = 32;

    // A penguinoid shaken off the ship just past the seam keeps the ship's
    // unwrapped x; ask the land at its real place, or it would fall for ever.
    if (surface_is_land(wrap_world_x(pg.x), pg.y)) {
        if (pg.y_speed < 11) {
            pg.y_speed = 0;
            pg.mode = PENGUINOID_WALKING;
            pg.targeted = 0;
            saved(100, pg);
        } else {
            pg.alive = 0;
            session.flash_frames = 1;
            play_sound(SND_SPLAT, 2, 0);
            spawn_explosion(pg.x + 16, pg.y + 16, IMG_TUX_FALL0);
            show_message(IMG_MSG_DROPPED);
        }
    }

    // Checked after the landing, so a soft landing can be picked up at once.
    if (pg.alive && free_to_catch && body_x - 32 <= pg.x && pg.x <= body_x + 64 &&
        p.ship_y - 32 <= pg.y && pg.y <= p.ship_y + 32) {
        pg.mode = PENGUINOID_CARRIED;
        pg.targeted = 0;
        play_sound(SND_SAVE, 2, 0);
        saved(100, pg);
    }
}

static void update_carried(Penguinoid& pg, int body_x)
{
    const PlayerState& p = current_player_state();
    pg.x = body_x + 16; // not wrapped: past the seam the column reads as empty
    pg.y = p.ship_y + 32;
    if (surface_is_land(pg.x, pg.y)) {
        pg.y_speed = 0;
        pg.mode = PENGUINOID_WALKING;
        pg.targeted = 0;
        play_sound(SND_DROP0 + random_below(3), 2, 1);
        saved(250, pg);
    }
}

static void update_walking(Penguinoid& pg)
{
    pg.x = wrap_world_x(pg.x + pg.dx);
    pg.y += pg.y_speed;
    if (pg.y <= 448 && !surface_is_land(pg.x, pg.y)) {
        pg.y += 1;
        pg.y_speed = 1 + random_below(2);
    }
    if (pg.y > 448) {
        pg.y = 448;
        pg.y_speed = -(1 + random_below(2));
    }
}

// Level 20: no walking; a hop in place once the boss and its mines are gone,
// and after a victory the walk to a place beside the landed ship.
static void update_boss_level(Penguinoid& pg, int slot)
{
    const PlayerState& p = current_player_state();
    if (session.live_enemies != 0) return;
    pg.y += pg.y_speed;
    pg.y_speed += 1;
    if (pg.y_speed > 4) {
        pg.y_speed = 0;
        pg.y -= 10;
    }
    if (p.victory != 0 && p.ship_y == 400) {
        if (pg.x < p.ship_x - 14 * slot - 42) {
            pg.x += 4;
            pg.dx = 1;
        } else if (pg.x > p.ship_x + 14 * slot + 42) {
            pg.x -= 4;
            pg.dx = -1;
        }
    }
}

static void laser_test_penguinoid(Penguinoid& pg)
{
    const int v = view_x(pg.x);
    for (int i = 0; i < MAX_LASERS && pg.alive; ++i) {
        const Laser& l = lasers[i];
        if (!l.alive) continue;
        if (pg.y < l.y - 32 || pg.y > l.y) continue;
        const bool right = l.edge_x == SCREEN_WIDTH && l.tail_x <= v && v <= SCREEN_WIDTH;
        const bool left = l.edge_x == 0 && 0 <= v && v <= l.tail_x;
        if (!right && !left) continue;
        pg.alive = 0;
        session.flash_frames = 1;
        play_sound(SND_KILL, 2, 0);
        show_message(IMG_MSG_SHOT);
        spawn_explosion(pg.x + 16, pg.y + 16, IMG_TUX_FALL0);
    }
}

void update_penguinoids()
{
    const PlayerState& p = current_player_state();
    const int body_x = p.ship_x + 8 * p.x_speed;
    const int free_to_catch = p.dying == 0 && p.victory == 0;
    Penguinoid* table = current_penguinoids();

    session.live_penguinoids = 0;
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        Penguinoid& pg = table[i];
        if (!pg.alive) continue;

        if (pg.mode == PENGUINOID_FALLING) update_falling(pg, body_x, free_to_catch);
        else if (pg.mode == PENGUINOID_CARRIED) update_carried(pg, body_x);

        if (p.level == BOSS_LEVEL) update_boss_level(pg, i);
        else if (pg.mode == PENGUINOID_WALKING) update_walking(pg);

        laser_test_penguinoid(pg);
        // One that died in this frame still counts, so the planet goes
        // only in the frame after the last loss.
        session.live_penguinoids += 1;
    }
}
