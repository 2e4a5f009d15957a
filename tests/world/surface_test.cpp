// SPDX-License-Identifier: GPL-2.0-or-later
// The planet's grid, the world's coordinates and the planet's destruction.
#include "world_fixture.h"

#include <cstdlib>

#include "app/catalogue.h"

namespace {

// The surface row of a column: its topmost cell that is not the cap of a
// fall (land/right.bmp sits one row above the surface).
int surface_row(const SurfaceGrid& g, int column)
{
    for (int r = 0; r < SURFACE_ROWS; ++r)
        if (g.cells[column][r] != CELL_EMPTY && g.cells[column][r] != IMG_LAND_RIGHT) return r;
    return -1;
}

} // namespace

TEST_F(WorldTest, BuiltSurfacesKeepTheirShapeForManySeeds)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        seed_random(seed);
        build_surface(0);
        const SurfaceGrid& g = surfaces[0];
        SCOPED_TRACE(seed);
        for (int k = 0; k < SURFACE_COLUMNS; ++k) {
            const int h = surface_row(g, k);
            const int prev = surface_row(g, (k + SURFACE_COLUMNS - 1) % SURFACE_COLUMNS);
            ASSERT_GE(h, 9) << "column " << k;
            ASSERT_LE(h, 14) << "column " << k;
            ASSERT_LE(std::abs(h - prev), 1) << "column " << k;
            for (int r = 0; r <= 8; ++r) ASSERT_EQ(g.cells[k][r], CELL_EMPTY) << k << "," << r;
            for (int r = h + 1; r < SURFACE_ROWS; ++r) ASSERT_EQ(g.cells[k][r], IMG_LAND_CENTER);
            for (int r = 0; r < h - 1; ++r) ASSERT_EQ(g.cells[k][r], CELL_EMPTY);
            // The tile at the surface says whether the land rises or falls
            // from the left neighbour (column 0 continues column 69).
            if (h < prev) {
                ASSERT_EQ(g.cells[k][h], IMG_LAND_LEFT) << "rise at " << k;
                ASSERT_EQ(g.cells[k][h - 1], CELL_EMPTY);
            } else if (h == prev) {
                ASSERT_EQ(g.cells[k][h], IMG_LAND_CENTER) << "level at " << k;
                ASSERT_EQ(g.cells[k][h - 1], CELL_EMPTY);
            } else {
                ASSERT_EQ(g.cells[k][h], IMG_LAND_CENTER) << "fall at " << k;
                ASSERT_EQ(g.cells[k][h - 1], IMG_LAND_RIGHT);
            }
        }
        // The seam is always a fall of one row into column 0, whose surface
        // lies in 10..14.
        EXPECT_EQ(surface_row(g, 0), surface_row(g, 69) + 1);
        EXPECT_GE(surface_row(g, 0), 10);
    }
}

TEST_F(WorldTest, WorldXWrapsAtTheSeam)
{
    const int cases[][2] = {{-5, 2235}, {-1, 2239}, {0, 0}, {2239, 2239}, {2240, 0}, {2250, 10}};
    for (auto& c : cases) EXPECT_EQ(wrap_world_x(c[0]), c[1]) << c[0];
}

TEST_F(WorldTest, ViewXFollowsTheCamera)
{
    ship().ship_x = 1000;
    ship().screen_x = 128;
    EXPECT_EQ(view_x(1000), 128);

    ship().screen_x = 400;
    EXPECT_EQ(view_x(wrap_world_x(1000 + 2000)), 160);

    // The lower bound is -31: one pixel further left comes round the world.
    EXPECT_EQ(view_x(1000 - 431), -31);
    EXPECT_EQ(view_x(1000 - 432), 2208);

    // Across the seam and for x stored unwrapped (a boss spawn point).
    ship().ship_x = 2200;
    ship().screen_x = 128;
    EXPECT_EQ(view_x(10), 178);
    EXPECT_EQ(view_x(2200 - 256), 2112);
    EXPECT_EQ(view_x(2200 + 256), 384);
    ship().ship_x = 100;
    EXPECT_EQ(view_x(-32), -4); // a burst swarmer left of the seam
    EXPECT_EQ(view_x(2208), 2236); // only values below -31 are folded
    EXPECT_EQ(view_x(2239 + 48), view_x(47));
}

TEST_F(WorldTest, SurfaceQueriesOutsideTheGridAreEmpty)
{
    flat_land(0); // every cell is land
    EXPECT_TRUE(surface_is_land(0, 0));
    EXPECT_TRUE(surface_is_land(2239, 479));
    EXPECT_FALSE(surface_is_land(2240, 300)); // column 70
    EXPECT_FALSE(surface_is_land(-32, 300));  // column -1
    EXPECT_FALSE(surface_is_land(100, 480));  // row 15
    EXPECT_FALSE(surface_is_land(100, -32));  // row -1
    // Divisions truncate toward zero, so -31..-1 still read column 0.
    EXPECT_TRUE(surface_is_land(-5, 300));

    flat_land(14);
    EXPECT_FALSE(surface_is_land(500, 447));
    EXPECT_TRUE(surface_is_land(500, 448));
}

TEST_F(WorldTest, LastPenguinoidGoneDestroysThePlanet)
{
    build_surface(0);
    int land_cells = 0;
    for (auto& column : current_surface().cells)
        for (int32_t cell : column) land_cells += cell != CELL_EMPTY;

    put_enemy(0, ENEMY_MINE, ENEMY_ACTIVE, 100, 100);
    put_enemy(1, ENEMY_BAITER, ENEMY_ACTIVE, 200, 100);
    Enemy& ufo = put_enemy(2, ENEMY_UFO, UFO_DESCENDING, 300, 150);
    ufo.timer = 7;
    ufo.x_speed = 3;
    put_enemy(3, ENEMY_BOSS, ENEMY_ACTIVE, 400, 100);
    put_enemy(4, ENEMY_BOMBER, ENEMY_MATERIALISING, 500, 100);

    session.live_penguinoids = 1;
    update_planet_destruction();
    EXPECT_EQ(ship().planet_destroyed, 0);
    EXPECT_TRUE(fake_audio.plays().empty());

    session.live_penguinoids = 0;
    update_planet_destruction();
    EXPECT_EQ(ship().planet_destroyed, 1);
    EXPECT_EQ(session.flash_frames, 20);
    EXPECT_EQ(count_plays(SND_PLANET_DEATH, 3), 1);
    EXPECT_EQ(channel_override[3], 1);
    EXPECT_EQ(message_image, IMG_MSG_PLANET_DESTROYED);
    for (auto& column : current_surface().cells)
        for (int32_t cell : column) ASSERT_EQ(cell, CELL_EMPTY);
    int fragments = 0;
    for (const Particle& p : particles) fragments += p.alive && p.image == IMG_LASERS;
    EXPECT_EQ(fragments, std::min(8 * land_cells, MAX_PARTICLES));

    const Enemy* pool = current_enemies();
    EXPECT_FALSE(pool[0].alive);
    EXPECT_EQ(pool[1].kind, ENEMY_MUTANT);
    EXPECT_EQ(pool[2].kind, ENEMY_MUTANT);
    EXPECT_EQ(pool[2].state, UFO_DESCENDING); // kept in place
    EXPECT_EQ(pool[2].timer, 7);
    EXPECT_EQ(pool[2].x_speed, 3);
    EXPECT_EQ(pool[3].kind, ENEMY_BOSS);
    EXPECT_EQ(pool[4].kind, ENEMY_MUTANT);
    EXPECT_EQ(pool[4].state, ENEMY_MATERIALISING);

    // Only once.
    fake_audio.calls.clear();
    update_planet_destruction();
    EXPECT_TRUE(fake_audio.plays().empty());

    // Afterwards ufos arrive as mutants, baiters, mines and the boss as themselves.
    spawn_enemy(-1, -1, ENEMY_UFO, ENEMY_MATERIALISING, 64);
    spawn_enemy(-1, -1, ENEMY_BAITER, ENEMY_MATERIALISING, 16);
    spawn_enemy(10, 100, ENEMY_MINE, ENEMY_ACTIVE, 200);
    spawn_enemy(10, 100, ENEMY_SWARMER, ENEMY_ACTIVE, 1);
    EXPECT_EQ(pool[0].kind, ENEMY_MUTANT);
    EXPECT_EQ(pool[5].kind, ENEMY_BAITER);
    EXPECT_EQ(pool[6].kind, ENEMY_MINE);
    EXPECT_EQ(pool[7].kind, ENEMY_MUTANT);
}
