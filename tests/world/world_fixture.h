// SPDX-License-Identifier: GPL-2.0-or-later
// A fresh one-player game at a chosen level for world tests: fakes
// installed, generator seeded, every pool and grid empty, nothing drawn.
// Every played sound is recorded (no channel ever reads as busy).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "app/flags.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/render.h"
#include "support/fakes.h"
#include "world/world.h"

// Puts the game's global state into a known start position and offers helpers that plant objects
// in it or count what it holds. WorldTest runs the reset before each test body, so placement comes
// after it: a later reset wipes whatever was planted. The put helpers overwrite one slot of the
// current pools, and the counters scan those same pools or the record of the fake audio.
inline void reset_world(int level = 1, uint32_t seed = 1234)
{
    install_fakes();
    fake_audio.play_marks_busy = false;
    seed_random(seed);
    sound_enabled = 1;
    for (int& o : channel_override) o = 0;
    settings.high_score = DEFAULT_HIGH_SCORE;

    session = GameSession{};
    session.num_players = 1;
    for (PlayerState& p : players) {
        p = PlayerState{};
        p.ship_x = 1000;
        p.ship_y = 240;
        p.facing = 1;
        p.screen_x = 128;
        p.lives = 3;
        p.smart_bombs = 3;
        // The level is stored per player; the session receives only the player count.
        p.level = level;
    }
    for (Laser& l : lasers) l = Laser{};
    // All the pools are emptied, not just the one current_enemies() reaches, so a test that moves
    // to another level starts clean there too.
    for (auto& pool : enemy_pools)
        for (Enemy& e : pool) e = Enemy{};
    for (auto& table : penguinoid_tables)
        for (Penguinoid& pg : table) pg = Penguinoid{};
    for (SurfaceGrid& g : surfaces)
        for (auto& column : g.cells)
            for (int32_t& cell : column) cell = CELL_EMPTY;
    for (Bullet& b : bullets) b = Bullet{};
    clear_effects();
    message_image = 0;
    message_timer = 0;
}

// The live particles showing `image`: the fragments an explosion left.
inline int fragments(int image)
{
    int n = 0;
    for (const Particle& p : particles) n += p.alive && p.image == image;
    return n;
}

// Land from `row` down to the bottom in every column of the current grid.
inline void flat_land(int row)
{
    // Row 0 fills a column completely; a row of SURFACE_ROWS or more leaves it empty.
    for (auto& column : current_surface().cells)
        for (int r = 0; r < SURFACE_ROWS; ++r) column[r] = r >= row ? 111 : CELL_EMPTY;
}

// Replaces the whole slot, so nothing of an earlier occupant survives. The returned reference lets
// a test change the defaults set here. The slot is not checked and must be below MAX_ENEMIES.
inline Enemy& put_enemy(int slot, int kind, int state, int x, int y)
{
    Enemy& e = current_enemies()[slot];
    e = Enemy{};
    e.alive = 1;
    e.kind = kind;
    e.state = state;
    e.timer = 30;
    e.hit_points = 20;
    e.x = x;
    e.y = y;
    e.y_accel = 1;
    e.target = -1;
    return e;
}

inline Penguinoid& put_penguinoid(int slot, int mode, int x, int y, int y_speed = 0)
{
    Penguinoid& pg = current_penguinoids()[slot];
    pg = Penguinoid{};
    pg.alive = 1;
    pg.mode = mode;
    pg.x = x;
    pg.y = y;
    pg.dx = 1;
    pg.y_speed = y_speed;
    return pg;
}

inline void put_laser(int slot, int y, int tail_x, int edge_x)
{
    // The values go in by the field order of Laser, which differs from the parameter order: y
    // comes last. Reordering those fields would mix them up silently.
    lasers[slot] = Laser{1, tail_x, edge_x, y};
}

inline int alive_enemies()
{
    int n = 0;
    // Adds up the flags themselves, so alive has to be exactly 0 or 1.
    for (int i = 0; i < MAX_ENEMIES; ++i) n += current_enemies()[i].alive;
    return n;
}

inline int count_kind(int kind)
{
    int n = 0;
    for (int i = 0; i < MAX_ENEMIES; ++i)
        n += current_enemies()[i].alive && current_enemies()[i].kind == kind;
    return n;
}

inline int count_plays(int sound, int channel)
{
    int n = 0;
    for (auto& p : fake_audio.plays()) n += p.first == sound && p.second == channel;
    return n;
}

inline int live_popups()
{
    int n = 0;
    for (const PointsPopup& pp : points_popups) n += pp.alive;
    return n;
}

class WorldTest : public ::testing::Test {
protected:
    // Uses the default level and seed; a test for another level calls reset_world again before
    // placing anything.
    void SetUp() override { reset_world(); }
    PlayerState& ship() { return current_player_state(); }
};
