// SPDX-License-Identifier: GPL-2.0-or-later
// Points, extra ships and the smart bomb.
#include "app/catalogue.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "world/world.h"

static const int FLASH_START = 32;
static const int FLASH_CYCLES = 3;
// The band a smart bomb clears, in view x: the screen plus a margin either side.
static const int BOMB_REACH_RIGHT = 832;
static const int ENEMY_BAND_LEFT = -32;
static const int BULLET_BAND_LEFT = -64;

void add_score(int points)
{
    PlayerState& p = current_player_state();
    p.score += points;
    // Comparing remainders awards at most one ship per call.
    if (p.score % EXTRA_LIFE_SCORE < (p.score - points) % EXTRA_LIFE_SCORE) {
        ++p.lives;
        ++p.smart_bombs;
        session.extra_life_flash_timer = FLASH_START;
        session.extra_life_flashes = FLASH_CYCLES;
        play_sound(SND_ONEUP, 1, 1);
    }
    if (p.score > settings.high_score) settings.high_score = p.score;
}

void update_extra_life_flash()
{
    if (session.extra_life_flash_timer <= 0) return;
    session.extra_life_flash_timer -= 2;
    if (session.extra_life_flash_timer == 0) {
        --session.extra_life_flashes;
        if (session.extra_life_flashes > 0) session.extra_life_flash_timer = FLASH_START;
    }
}

// The view x of world x, brought into [band_left, band_left + WORLD_WIDTH).
static int bomb_view_x(int x, int band_left)
{
    const PlayerState& p = current_player_state();
    int v = x + p.screen_x - p.ship_x - band_left;
    v %= WORLD_WIDTH;
    if (v < 0) v += WORLD_WIDTH;
    return v + band_left;
}

void detonate_smart_bomb()
{
    PlayerState& p = current_player_state();
    if (p.smart_bombs <= 0) return;
    --p.smart_bombs;

    Enemy* e = current_enemies();
    for (int i = 0; i < MAX_ENEMIES; ++i)
        if (e[i].alive == 1 && bomb_view_x(e[i].x, ENEMY_BAND_LEFT) <= BOMB_REACH_RIGHT) destroy_enemy(i);

    for (int i = 0; i < MAX_BULLETS; ++i)
        if (bullets[i].alive == 1 && bomb_view_x(bullets[i].x, BULLET_BAND_LEFT) <= BOMB_REACH_RIGHT)
            bullets[i].alive = 0;

    play_sound(SND_SMARTBOMB, 1, 1);
    session.flash_frames = 2;
}
