// SPDX-License-Identifier: GPL-2.0-or-later
// The world of each player: its enemies, penguinoids and surface, plus the
// game-wide enemy bullets. All code works on the current player's tables.
#pragma once
#include <cstdint>

#include "game/game.h"

const int MAX_ENEMIES = 32;
const int MAX_PENGUINOIDS = 16;
const int MAX_BULLETS = 64;

const int SURFACE_COLUMNS = 70;
const int SURFACE_ROWS = 15;
const int CELL_SIZE = 32;
const int CELL_EMPTY = -1;

enum EnemyKind {
    ENEMY_UFO = 0,
    ENEMY_MUTANT = 1,
    ENEMY_BOMBER = 2,
    ENEMY_MINE = 3,
    ENEMY_POD = 4,
    ENEMY_SWARMER = 5,
    ENEMY_BAITER = 6,
    ENEMY_BOSS = 7
};

enum EnemyState {
    ENEMY_MATERIALISING = 0,
    ENEMY_ACTIVE = 1,
    UFO_DESCENDING = 2,
    UFO_BEAMING = 3,
    UFO_RISING = 4,
    UFO_MUTATED = 5,
    BOSS_FIRED = 6,
    BOSS_HURT = 7,
    BOSS_DYING = 8
};

enum PenguinoidMode {
    PENGUINOID_WALKING = 0,
    PENGUINOID_BEAMED = 1,
    PENGUINOID_ABDUCTED = 2,
    PENGUINOID_FALLING = 3,
    PENGUINOID_CARRIED = 4
};

struct Enemy {
    int32_t alive;
    int32_t kind;       // EnemyKind
    int32_t state;      // EnemyState
    int32_t timer;
    int32_t hit_points;
    int32_t x;          // world x (may lie briefly outside 0..2239, see spawn_enemy)
    int32_t y;
    int32_t x_speed;
    int32_t y_speed;
    int32_t y_accel;
    int32_t target;     // ufo's penguinoid slot, -1 none
    int32_t beam;       // ufo's beam length 0..32
};

struct Penguinoid {
    int32_t alive;
    int32_t mode;       // PenguinoidMode
    int32_t targeted;
    int32_t x;
    int32_t y;
    int32_t dx;         // +1 right, -1 left
    int32_t y_speed;
};

struct SurfaceGrid {
    int32_t cells[SURFACE_COLUMNS][SURFACE_ROWS]; // [column][row]: CELL_EMPTY or a land image index
};

struct Bullet {
    int32_t alive;
    int32_t life;
    int32_t shooter;
    int32_t x;
    int32_t y;
    int32_t x_speed;
    int32_t y_speed;
};

extern Enemy enemy_pools[2][MAX_ENEMIES];
extern Penguinoid penguinoid_tables[2][MAX_PENGUINOIDS];
extern SurfaceGrid surfaces[2];
extern Bullet bullets[MAX_BULLETS];

inline Enemy* current_enemies() { return enemy_pools[session.current_player]; }
inline Penguinoid* current_penguinoids() { return penguinoid_tables[session.current_player]; }
inline SurfaceGrid& current_surface() { return surfaces[session.current_player]; }

// --- surface and coordinates (surface.cpp) ---
int wrap_world_x(int x);
int view_x(int x);
int surface_is_land(int x, int y);
void build_surface(int player);
void destroy_planet();
void update_planet_destruction(); // phase 11, after the penguinoid pass

// --- roster and waves (waves.cpp) ---
void spawn_enemy(int x, int y, int kind, int state, int timer);
void update_wave_schedule();     // phase 3
void update_level_progress();    // phase 13: level end and the bonus
void materialise_step(int slot);
int firing_divisor(int n);       // d(n)
int ship_near(int enemy_x);      // -400 <= ship_x - x <= 400

// --- the enemy pass (enemies.cpp) ---
void update_enemies();           // phase 12

// --- behaviours (ufo.cpp, lesser.cpp, boss.cpp) ---
void update_ufo(int slot);
void update_mutant(int slot);
void update_bomber(int slot);
void update_mine(int slot);
void update_pod(int slot);
void update_swarmer(int slot);
void update_baiter(int slot);
void update_boss(int slot);
void hit_boss(int slot);               // destroy_enemy on a boss above y 480
void finish_boss(int slot);            // final destruction, after the slot is freed

// --- penguinoids (penguinoids.cpp) ---
void place_penguinoids(int player, int count);
void update_penguinoids();       // phase 11

// --- combat (combat.cpp) ---
void fire_bullet(int x, int y, int shooter);
void update_bullets();           // phase 9
void destroy_enemy(int slot);
void laser_test(int slot);
void contact_test(int slot);
