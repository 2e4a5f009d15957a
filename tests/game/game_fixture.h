// SPDX-License-Identifier: GPL-2.0-or-later
// A clean game for unit tests: start values, empty pools, fakes installed,
// the default joystick mapping, sound on and no joystick attached.
#pragma once
#include <gtest/gtest.h>

#include "app/flags.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/render.h"
#include "support/fakes.h"
#include "world/world.h"

// Puts the shared game state back to a known start and gives the game tests a fixture built on it.
// SetUp runs the reset before each test, and table-driven tests call it again between rows so that
// one row cannot leak into the next. The counting helpers then read the laser pool and the
// recorded audio.
inline void reset_game_state()
{
    install_fakes();
    seed_random(1234);
    sound_enabled = 1;
    joystick_count = 0;
    for (int& o : channel_override) o = 0;

    set_default_settings();

    session = GameSession{};
    session.num_players = 1;
    for (PlayerState& p : players) {
        p = PlayerState{};
        p.ship_y = 240;
        p.facing = 1;
        p.screen_x = 128;
        p.lives = 3;
        p.smart_bombs = 3;
        p.level = 1;
    }
    for (Laser& l : lasers) l = Laser{};
    for (auto& pool : enemy_pools)
        for (Enemy& e : pool) e = Enemy{};
    for (auto& table : penguinoid_tables)
        for (Penguinoid& p : table) p = Penguinoid{};
    for (Bullet& b : bullets) b = Bullet{};
    clear_effects();
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { reset_game_state(); }
    PlayerState& ship() { return current_player_state(); }
    ControlState& controls() { return session.controls; }
};

// Sums the flags instead of testing them, so the result is a count only while alive is 0 or 1.
inline int live_lasers()
{
    int n = 0;
    for (const Laser& l : lasers) n += l.alive;
    return n;
}

inline int count_plays(int sound, int channel)
{
    int n = 0;
    for (auto& p : fake_audio.plays()) n += p.first == sound && p.second == channel;
    return n;
}
