// SPDX-License-Identifier: GPL-2.0-or-later
// The wrapping world's coordinates and the planet's grid of land cells:
// building it, asking it, and blowing it up when the last penguinoid is gone.
#include "app/catalogue.h"
#include "app/random.h"
#include "app/sound.h"
#include "render/render.h"
#include "world/world.h"

int wrap_world_x(int x)
{
    if (x < 0) return x + WORLD_WIDTH;
    if (x > WORLD_WIDTH - 1) return x - WORLD_WIDTH;
    return x;
}

int view_x(int x)
{
    const PlayerState& p = current_player_state();
    int v = x + p.screen_x - p.ship_x;
    // A loop on both sides so that the result stays in -31..2239 even for
    // the few positions stored unwrapped (spawn points, burst swarmers).
    while (v < -31) v += WORLD_WIDTH;
    while (v > WORLD_WIDTH - 1) v -= WORLD_WIDTH;
    return v;
}

int surface_is_land(int x, int y)
{
    int column = x / CELL_SIZE;
    int row = y / CELL_SIZE;
    if (column < 0 || column >= SURFACE_COLUMNS) return 0;
    if (row < 0 || row >= SURFACE_ROWS) return 0;
    return current_surface().cells[column][row] != CELL_EMPTY;
}

// One column with its surface at row h; prev is the left neighbour's surface.
static void fill_column(SurfaceGrid& grid, int column, int h, int prev)
{
    int32_t* cells = grid.cells[column];
    for (int row = 0; row < SURFACE_ROWS; ++row) {
        if (row < h) {
            cells[row] = CELL_EMPTY;
        } else if (row > h) {
            cells[row] = IMG_LAND_CENTER;
        } else if (h < prev) {
            cells[row] = IMG_LAND_LEFT;
        } else {
            cells[row] = IMG_LAND_CENTER;
            if (h > prev) cells[h - 1] = IMG_LAND_RIGHT;
        }
    }
}

void build_surface(int player)
{
    SurfaceGrid& grid = surfaces[player];
    const int start = 10 + random_below(5);
    int h = start;
    int prev = 0;

    for (int column = 0; column < 63; ++column) {
        fill_column(grid, column, h, prev);
        prev = h;
        if (random_below(3) != 0) {
            if (random_below(2) == 0) h += 1;
            else h -= 1;
        }
        if (h <= 9) h += 2;
        else if (h > 14) h -= 2;
    }

    // The last seven columns steer the surface to one row above the first
    // column's, so the land joins up across the seam.
    for (int column = 63; column < SURFACE_COLUMNS; ++column) {
        fill_column(grid, column, h, prev);
        prev = h;
        if (h > start - 1) h -= 1;
        else if (h < start - 1) h += 1;
    }
}

void destroy_planet()
{
    PlayerState& p = current_player_state();
    play_sound(SND_PLANET_DEATH, 3, 1);
    show_message(IMG_MSG_PLANET_DESTROYED);

    SurfaceGrid& grid = current_surface();
    for (int column = 0; column < SURFACE_COLUMNS; ++column) {
        for (int row = 0; row < SURFACE_ROWS; ++row) {
            if (grid.cells[column][row] == CELL_EMPTY) continue;
            spawn_explosion(CELL_SIZE * column + 16, CELL_SIZE * row + 16, IMG_LASERS);
            grid.cells[column][row] = CELL_EMPTY;
        }
    }

    p.planet_destroyed = 1;
    session.flash_frames = 20;

    Enemy* pool = current_enemies();
    for (int slot = 0; slot < MAX_ENEMIES; ++slot) {
        Enemy& e = pool[slot];
        if (!e.alive) continue;
        if (e.kind == ENEMY_MINE) e.alive = 0;
        else if (e.kind != ENEMY_BOSS) e.kind = ENEMY_MUTANT;
    }
}

void update_planet_destruction()
{
    if (session.live_penguinoids == 0 && !current_player_state().planet_destroyed)
        destroy_planet();
}
