// SPDX-License-Identifier: GPL-2.0-or-later
// Combat: enemy bullets, the player's lasers against enemies, the ship
// running into them, and what destroying an enemy brings.
#include "app/catalogue.h"
#include "app/sound.h"
#include "render/render.h"
#include "world/world.h"

static int open_to_hits(const PlayerState& p)
{
    return p.shield == 0 && p.dying == 0 && p.victory == 0;
}

static int ship_body_x(const PlayerState& p)
{
    return p.ship_x + 8 * p.x_speed;
}

void fire_bullet(int x, int y, int shooter)
{
    int slot = 0;
    while (slot < MAX_BULLETS && bullets[slot].alive) ++slot;
    if (slot == MAX_BULLETS) return;

    const PlayerState& p = current_player_state();
    Bullet& b = bullets[slot];
    b.alive = 1;
    b.life = 50;
    b.shooter = shooter;
    b.x = x;
    b.y = y;
    // Aimed to arrive in about 40 frames; the division truncates, so a
    // shooter closer than 40 px on an axis does not move along it.
    b.x_speed = (p.ship_x - x) / 40;
    b.y_speed = (p.ship_y - y) / 40;
    play_sound(SND_BULLET, 1, 0);
}

void update_bullets()
{
    const PlayerState& p = current_player_state();
    for (int i = 0; i < MAX_BULLETS; ++i) {
        Bullet& b = bullets[i];
        if (!b.alive) continue;
        b.x = wrap_world_x(b.x + b.x_speed);
        b.y += b.y_speed;
        b.life -= 1;
        if (b.y < PLAYFIELD_TOP || b.y > SCREEN_HEIGHT - 1 || b.life < 1) b.alive = 0;

        // Even a bullet that has just expired still hits in its last frame.
        const int body_x = ship_body_x(p);
        if (open_to_hits(p) && body_x <= b.x && b.x <= body_x + 64 && p.ship_y - 16 <= b.y &&
            b.y <= p.ship_y + 16) {
            b.alive = 0;
            lose_ship();
        }
    }
}

static int fragment_image(int kind)
{
    switch (kind) {
    case ENEMY_UFO: return IMG_UFO_CTR05;
    case ENEMY_POD: return IMG_POD0;
    case ENEMY_SWARMER: return IMG_SWARMER;
    case ENEMY_BOMBER: return IMG_BOMBER;
    default: return IMG_LASERS;
    }
}

static void award(const Enemy& e)
{
    int points = 0;
    int popup = 0;
    switch (e.kind) {
    case ENEMY_UFO:
    case ENEMY_MUTANT:
    case ENEMY_SWARMER: points = 150; popup = IMG_POINTS_150; break;
    case ENEMY_BOMBER: points = 250; popup = IMG_POINTS_250; break;
    case ENEMY_BAITER: points = 200; popup = IMG_POINTS_200; break;
    case ENEMY_POD: points = 1000; popup = IMG_POINTS_1000; break;
    default: return; // mines and the boss bring nothing here
    }
    add_score(points);
    spawn_points_popup(e.x, e.y, popup);
}

void destroy_enemy(int slot)
{
    Enemy& e = current_enemies()[slot];
    if (!e.alive) return;
    if (e.kind == ENEMY_BOSS && e.y < SCREEN_HEIGHT) {
        hit_boss(slot);
        return;
    }

    e.alive = 0;
    spawn_explosion(e.x + 16, e.y + 16, fragment_image(e.kind));
    play_sound(SND_EXPLODE, 3, 0);
    award(e);

    // Only a ufo really holds a captive in these states: a ufo turned mutant
    // by the planet's destruction keeps its old state but lost its target
    // with the planet, and that slot may hold a new penguinoid by now.
    const bool holding = e.state == UFO_DESCENDING || e.state == UFO_BEAMING || e.state == UFO_RISING;
    if (holding && e.kind == ENEMY_UFO && e.target >= 0 && e.target < MAX_PENGUINOIDS) {
        Penguinoid& pg = current_penguinoids()[e.target];
        if (pg.alive) {
            pg.mode = PENGUINOID_FALLING;
            pg.targeted = 0;
            pg.y_speed = 1;
            show_message(IMG_MSG_CATCH);
        }
    }

    if (e.kind == ENEMY_BOSS) finish_boss(slot);
}

// Burst swarmers may land left of the seam; -1 would read as "random", so
// that one spot goes in as the identical world x 2239.
static void spawn_swarmer(int x, int y)
{
    spawn_enemy(x == -1 ? WORLD_WIDTH - 1 : x, y, ENEMY_SWARMER, ENEMY_ACTIVE, 1);
}

void laser_test(int slot)
{
    Enemy& e = current_enemies()[slot];
    if (!e.alive || e.kind == ENEMY_MINE) return;

    const int v = view_x(e.x);
    for (int i = 0; i < MAX_LASERS && e.alive; ++i) {
        const Laser& l = lasers[i];
        if (!l.alive) continue;
        const int h = e.kind == ENEMY_BOSS ? 96 : 0;
        if (l.y - 32 > e.y + h || e.y > l.y) continue;
        const bool right = l.edge_x == SCREEN_WIDTH && l.tail_x <= v && v <= SCREEN_WIDTH;
        const bool left = l.edge_x == 0 && 0 <= v && v <= l.tail_x - 32;
        if (!right && !left) continue;
        if (e.state == BOSS_HURT || e.state == BOSS_DYING) continue;
        if (e.kind == ENEMY_BOSS && e.state == ENEMY_MATERIALISING) continue;

        const int kind = e.kind;
        const int x = e.x;
        const int y = e.y;
        destroy_enemy(slot);
        if (kind == ENEMY_POD) {
            spawn_swarmer(x - 32, y - 64);
            spawn_swarmer(x + 32, y - 64);
            spawn_swarmer(x - 32, y + 64);
            spawn_swarmer(x + 32, y + 64);
            play_sound(SND_SWARMERS, 1, 0);
            // The pod is gone; a swarmer now in its slot is not the enemy
            // the remaining beams were testing.
            return;
        }
    }
}

void contact_test(int slot)
{
    const PlayerState& p = current_player_state();
    Enemy& e = current_enemies()[slot];
    if (!e.alive || !open_to_hits(p)) return;
    if (e.state == ENEMY_MATERIALISING || e.state == BOSS_HURT || e.state == BOSS_DYING) return;

    const int w = e.kind == ENEMY_BOSS ? 96 : 0;
    const int h = w;
    const int body_x = ship_body_x(p);
    // Raw world x: nothing touches the ship across the seam.
    if (body_x - 16 <= e.x + w && e.x <= body_x + 80 && p.ship_y - 16 <= e.y + h &&
        e.y <= p.ship_y + 16) {
        destroy_enemy(slot);
        // Ramming the boss for its last hit wins the game: a winning ship is
        // never lost, so the victory sequence is not cut short by a loss.
        if (p.victory == 0) lose_ship();
    }
}
