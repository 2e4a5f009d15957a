// SPDX-License-Identifier: GPL-2.0-or-later
// The boss of the last level: its step in the enemy pass, a hit, and what
// its final destruction does to the rest of the world. The pass runs the
// materialisation step right after update_boss.
#include "app/catalogue.h"
#include "app/random.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/render.h"
#include "world/baiter_motion.h"
#include "world/world.h"

namespace {

const int BOSS_BOTTOM_EXIT = 479;    // the final destruction once it is past this row
const int BOSS_MUZZLE = 64;
const int BOSS_MINE_HATCH = 48;
const int BOSS_SMOKE_BELOW = 8;      // hit points under which it trails smoke
const int BOSS_HURT_FRAMES = 10;
const int BOSS_HURT_MOVES_BELOW = 5; // the last 4 hurt frames move
const int BOSS_HURT_FIRES_BELOW = 2; // and the very last may fire
const int BOSS_FIRED_FRAMES = 5;
const int BOSS_LOW_HIGH = 10;        // 10, 9 and 8 left sound the low warning
const int BOSS_LOW_LOW = 8;
const int MINE_LIFE = 200;

void fall(int slot)
{
    Enemy& e = current_enemies()[slot];
    e.y += e.y_speed;
    if (session.frame_counter % 4 != 0) e.y_speed += 1;
    if (e.y > BOSS_BOTTOM_EXIT) {
        destroy_enemy(slot);
        session.flash_frames = 50;
        session.flash_colours = 1;
    }
    int ex = e.x + random_below(128);
    int ey = e.y + random_below(128);
    spawn_explosion(ex, ey, IMG_LASERS);
}

} // namespace

void update_boss(int slot)
{
    Enemy& e = current_enemies()[slot];
    bool hurt_recovering = e.state == BOSS_HURT && e.timer < BOSS_HURT_MOVES_BELOW;
    if (e.state == ENEMY_ACTIVE || hurt_recovering) {
        baiter_motion(e);
    } else if (e.state == BOSS_DYING) {
        fall(slot);
    }

    bool may_fire = e.state == ENEMY_ACTIVE || (e.state == BOSS_HURT && e.timer < BOSS_HURT_FIRES_BELOW);
    if (may_fire && random_below(20) == 0 && ship_near(e.x)) {
        fire_bullet(e.x + BOSS_MUZZLE, e.y + BOSS_MUZZLE, slot);
        e.state = BOSS_FIRED;
        e.timer = BOSS_FIRED_FRAMES;
        play_sound(SND_BOSS_SHOOT, 1, 0);
    }

    if (e.state == ENEMY_ACTIVE && random_below(100) == 0) {
        spawn_enemy(e.x + BOSS_MINE_HATCH, e.y + BOSS_MINE_HATCH, ENEMY_MINE, ENEMY_ACTIVE, MINE_LIFE);
        play_sound(SND_BOSS_MINE, 1, 0);
    }

    if (e.hit_points < BOSS_SMOKE_BELOW && random_below(5) == 0) {
        int fx = e.x + random_below(160) - 16;
        int fy = e.y + random_below(160) - 16;
        spawn_flame(fx, fy);
    }

    if (e.timer > 0) {
        e.timer -= 1;
        if (e.timer == 0 && e.state != BOSS_DYING) e.state = ENEMY_ACTIVE;
    }
}

void hit_boss(int slot)
{
    Enemy& e = current_enemies()[slot];
    // The killing hit is the last: a falling boss takes no more.
    if (e.state == BOSS_DYING) return;

    e.state = BOSS_HURT;
    e.timer = BOSS_HURT_FRAMES;
    e.hit_points -= 1;

    if (e.hit_points < 1) {
        e.state = BOSS_DYING;
        e.y_speed = -5;
        play_sound(SND_BOSS_DIE, 1, 1);
        start_victory();
        add_score(50000);
    } else if (e.hit_points < BOSS_LOW_LOW || e.hit_points > BOSS_LOW_HIGH) {
        play_sound(SND_BOSS_HURT, 1, 0);
        add_score(100);
    } else {
        play_sound(SND_BOSS_LOW, 1, 0);
        add_score(100);
    }
}

void finish_boss(int slot)
{
    (void)slot;
    // The debris of the fall flies back towards where the boss went down.
    for (Particle& part : particles) {
        if (!part.alive) continue;
        part.xm = -part.xm;
        part.ym = -part.ym;
    }
    stop_music();
    Enemy* pool = current_enemies();
    for (int i = 0; i < MAX_ENEMIES; ++i) pool[i].alive = 0;
}
