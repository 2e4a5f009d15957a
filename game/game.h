// SPDX-License-Identifier: GPL-2.0-or-later
// One game in progress: the session, the two players, the controls and the
// lasers. Every phase works on players[session.current_player].
#pragma once
#include <cstdint>

const int WORLD_WIDTH = 2240;
const int SCREEN_WIDTH = 800;
const int SCREEN_HEIGHT = 480;
const int PLAYFIELD_TOP = 80;
const int FRAME_MS = 33;
// The game-over wait asks the mixer every JINGLE_POLL_MS whether the jingle
// still plays, and ends after JINGLE_WAIT_MAX_MS however it answers: the
// longest jingle is shorter, and neither a mixer that never reports the
// channel idle nor a replay file that says so for ever may hold a player.
const int JINGLE_POLL_MS = 100;
const int JINGLE_WAIT_MAX_MS = 4000;
const int BOSS_LEVEL = 20;

const int MAX_LASERS = 16;

struct ControlState {
    int32_t left;
    int32_t right;
    int32_t up;
    int32_t down;
    int32_t thrust;
};

struct PlayerState {
    int32_t ship_x;           // world x, 0..2239
    int32_t ship_y;           // screen y of the ship's top edge
    int32_t x_speed;          // -17..17
    int32_t facing;           // 0 left, 1 right
    int32_t screen_x;         // camera lead, 128..608
    int32_t shield;           // frames of spawn protection left
    int32_t dying;            // 0 flying, else frames since hit
    int32_t victory;          // 0, else frames since the boss died (to 1000)
    int32_t lives;            // spare ships; -1 game over
    int32_t smart_bombs;
    int32_t score;            // also SCORE_LAST_1 / SCORE_LAST_2
    int32_t level;            // also LEVEL_LAST_1 / LEVEL_LAST_2
    int32_t planet_destroyed;
    int32_t wave_timer;
    int32_t bonus_timer;
};

struct GameSession {
    int32_t num_players;
    int32_t current_player;
    int32_t frame_counter;
    ControlState controls;
    int32_t flash_frames;
    int32_t flash_colours;
    int32_t extra_life_flash_timer;
    int32_t extra_life_flashes;
    int32_t live_enemies;
    int32_t live_penguinoids;
    int32_t abort_requested;
    int32_t quit_requested;
    uint32_t frame_start;
};

struct Laser {
    int32_t alive;
    int32_t tail_x;           // screen x of the trailing end
    int32_t edge_x;           // 800 running right, 0 running left
    int32_t y;
};

extern GameSession session;
extern PlayerState players[2];
extern Laser lasers[MAX_LASERS];

inline PlayerState& current_player_state() { return players[session.current_player]; }

// --- frame loop (frame_loop.cpp) ---
// Plays one game; choice 0 one player, else two. Returns 1 if the window
// was closed, else 0.
int run_game(int choice);
void setup_game(int choice);   // set-up steps 1..7
void update_game();            // phases 1..15: everything but drawing
void run_game_frame();         // phases 1..17 (no pacing, no music)
void pace_frame();             // phase 18
void update_game_music();      // phase 19
void end_game();               // the game-over sound and its wait

// --- controls (controls.cpp) ---
int ship_blocked();            // dying or victory above 0
void handle_input();           // phase 2
void handle_game_event(const struct InputEvent& event);

// --- ship, lasers, camera (ship.cpp) ---
void update_ship_motion();     // phase 6
void fire_laser(int x, int y, int facing);
void update_lasers();          // phase 8
void update_camera_lead();     // phase 15

// --- loss, respawn, victory (loss.cpp) ---
void place_ship(int player);
void lose_ship();
void start_victory();         // the boss's killing hit
void update_loss_and_victory(); // phase 7: victory sink, loss, victory
void update_shield();           // phase 14

// --- score, extra ships, smart bombs (score.cpp) ---
const int EXTRA_LIFE_SCORE = 10000;
void add_score(int points);
void update_extra_life_flash(); // phase 5
void detonate_smart_bomb();
