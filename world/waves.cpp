// SPDX-License-Identifier: GPL-2.0-or-later
// Creating enemies, the wave clock's schedule, the end of a level and the
// level bonus that is counted out before the next one.
#include "app/catalogue.h"
#include "app/flags.h"
#include "app/random.h"
#include "app/sound.h"
#include "render/render.h"
#include "world/world.h"

// From render/draw.h, which world code may not include (it brings SDL in).
int image_height(int image);

// Runs a level for the current player from its first enemies to the bonus, driven by two counters
// in the player state. Set values of wave_timer trigger spawns, and new enemies count down in
// materialise_step before they become active. Once no enemies are left, update_level_progress
// raises the level and starts bonus_timer, whose end zeroes wave_timer so the schedule can run
// again.
const int BONUS_POINTS = 100;

void spawn_enemy(int x, int y, int kind, int state, int timer)
{
    const PlayerState& p = current_player_state();
    Enemy* pool = current_enemies();
    int slot = 0;
    while (slot < MAX_ENEMIES && pool[slot].alive) ++slot;

    // Random positions are drawn even when the pool turns out to be full,
    // so a short wave consumes the same random numbers as a complete one.
    if (x == -1) x = random_below(WORLD_WIDTH);
    if (y == -1) y = PLAYFIELD_TOP + random_below(240);
    if (slot == MAX_ENEMIES) return;

    Enemy& e = pool[slot];
    e.alive = 1;
    // Once the planet is gone, ufos, bombers and pods arrive as mutants but keep the state and
    // timer they were given.
    if (p.planet_destroyed && kind != ENEMY_MINE && kind != ENEMY_BAITER && kind != ENEMY_BOSS)
        e.kind = ENEMY_MUTANT;
    else
        e.kind = kind;
    e.state = state;
    e.timer = timer;
    e.hit_points = 20;
    e.x = x;
    e.y = y;
    e.x_speed = 1 + random_below(4);
    if (random_below(2)) e.x_speed = -e.x_speed;
    e.y_speed = 0;
    e.y_accel = 1;
}

static void spawn_several(int count, int kind, int timer)
{
    for (int i = 0; i < count; ++i) spawn_enemy(-1, -1, kind, ENEMY_MATERIALISING, timer);
}

void update_wave_schedule()
{
    const PlayerState& p = current_player_state();

    if (p.wave_timer == 2) {
        if (p.level == BOSS_LEVEL) {
            int x = p.facing ? p.ship_x + 256 : p.ship_x - 256;
            // -1 would ask spawn_enemy for a random x; 2239 is the same place.
            if (x == -1) x = WORLD_WIDTH - 1;
            spawn_enemy(x, -1, ENEMY_BOSS, ENEMY_MATERIALISING, 128);
            play_sound(SND_BOSS_INTRO, 3, 1);
        } else {
            int bombers = 2 * (p.level - 1);
            if (bombers > 8) bombers = 8;
            // Level 4 asks for 25 ufos, 6 bombers and 2 pods, 33 in all, so even an empty pool of
            // 32 drops the last pod.
            spawn_several((p.level % 5 + 1) * 5, ENEMY_UFO, 64);
            spawn_several(bombers, ENEMY_BOMBER, 64);
            spawn_several(p.level / 2, ENEMY_POD, 32);
            play_sound(SND_MATERIALIZE, 3, 1);
        }
        show_message(IMG_MSG_GET_READY);
    }

    if (p.level != BOSS_LEVEL) {
        if (p.wave_timer == 1000) {
            spawn_several(10, ENEMY_UFO, 64);
            play_sound(SND_MATERIALIZE, 3, 1);
        }
        if (p.wave_timer > 1499 && p.wave_timer % 500 == 0) {
            spawn_several(1, ENEMY_BAITER, 16);
            play_sound(SND_BAITER, 3, 1);
        }
    }
}

void update_level_progress()
{
    PlayerState& p = current_player_state();

    // Clearing the first wave early skips the wait, leaving the timer just short of the
    // reinforcements at 1000.
    if (session.live_enemies == 0 && p.wave_timer > 100 && p.wave_timer <= 999)
        p.wave_timer = 999;

    // The bonus_timer test stops the level rising again on each call while the bonus runs.
    if (session.live_enemies == 0 && p.wave_timer > 1000 && p.bonus_timer == 0 &&
        p.level != BOSS_LEVEL) {
        p.bonus_timer = 1;
        p.level += 1;
        if (p.planet_destroyed == 1 && p.level % 5 == 0) {
            p.planet_destroyed = 0;
            build_surface(session.current_player);
            place_penguinoids(session.current_player, MAX_PENGUINOIDS);
        }
        if (p.level == BOSS_LEVEL && sound_enabled) stop_music();
    }

    if (p.bonus_timer > 0) {
        p.bonus_timer += 1;
        const int n = session.live_penguinoids;
        // One penguinoid is paid per call from 154 to 169, which is 16 steps, matching
        // MAX_PENGUINOIDS. Raising that limit means moving the end at 169 too.
        const int k = p.bonus_timer - 154;
        if (k >= 0 && k < n) {
            // Centres the row on screen x 400: three penguinoids give 368, 400 and 432.
            int screen_x = (25 - n) * 16 + 32 * k + 16;
            int y = image_height(IMG_LEVEL_BONUS) + 112;
            spawn_points_popup(screen_x + p.ship_x - p.screen_x, y, IMG_POINTS_100);
            play_sound(SND_SAVE, 1, 0);
            add_score(BONUS_POINTS);
        }
        if (p.bonus_timer == 85 && n == 0) play_sound(SND_SPLAT, 1, 0);
        if (p.bonus_timer > 169) {
            p.wave_timer = 0;
            p.bonus_timer = 0;
        }
    }
}

void materialise_step(int slot)
{
    Enemy& e = current_enemies()[slot];
    if (e.state != ENEMY_MATERIALISING) return;
    e.timer -= 1;
    if (e.timer < 1) {
        e.state = ENEMY_ACTIVE;
        e.timer = 20 + random_below(20);
    }
}

int firing_divisor(int n)
{
    // The divisor shrinks as levels rise: n = 100 gives 101 at level 1 and 34 at level 4. The
    // final + 1 keeps it above zero for any n from 0 up.
    return n / (current_player_state().level / 2 + 1) + 1;
}

int ship_near(int enemy_x)
{
    int d = current_player_state().ship_x - enemy_x;
    return d >= -400 && d <= 400;
}
