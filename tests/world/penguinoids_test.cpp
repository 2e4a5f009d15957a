// SPDX-License-Identifier: GPL-2.0-or-later
// Penguinoids: placement, walking, falling, catching, setting down, being
// shot, the planet's end, and level 20.
#include "world_fixture.h"

#include <algorithm>

#include "app/catalogue.h"

namespace {

// The counter rises before the update, so a test that wants frame N sets it to N - 1. This matters
// because falling speed grows on even frames. The planet and enemy phases are not run here; tests
// that need them call them afterwards.
void penguinoid_frame()
{
    session.frame_counter += 1;
    update_penguinoids();
}

} // namespace

TEST_F(WorldTest, PlacedPenguinoidsStandOnTheBottomRow)
{
    put_penguinoid(0, PENGUINOID_FALLING, 5, 5);
    place_penguinoids(1, 16);
    EXPECT_EQ(penguinoid_tables[0][0].mode, PENGUINOID_FALLING); // other player untouched
    place_penguinoids(0, 5);
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        const Penguinoid& pg = penguinoid_tables[0][i];
        // Five placed penguinoids take slots 0 to 4, and the remaining slots must be dead.
        ASSERT_EQ(pg.alive, i < 5 ? 1 : 0);
        const Penguinoid& q = penguinoid_tables[1][i];
        ASSERT_EQ(q.alive, 1);
        EXPECT_EQ(q.mode, PENGUINOID_WALKING);
        EXPECT_EQ(q.targeted, 0);
        EXPECT_EQ(q.y, 448);
        EXPECT_GE(q.x, 0);
        EXPECT_LE(q.x, 2239);
        // Either direction will do, but zero would leave a penguinoid standing still.
        EXPECT_EQ(std::abs(q.dx), 1);
        EXPECT_EQ(std::abs(q.y_speed), 1);
    }
}

// Land rows are 32 px high, so surface row 10 starts at y 320 and row 14 at 448. A walker climbs
// to the surface, turns and goes back down to 448. It may pass the surface by a pixel or two
// before turning, hence the limits 319 and 446.
TEST_F(WorldTest, WalkersBobThroughTheLandBelowTheSurface)
{
    // surface row, highest and lowest y seen after a frame
    const int table[][3] = {{10, 319, 448}, {14, 446, 448}};
    for (auto& row : table) {
        reset_world();
        flat_land(row[0]);
        Penguinoid& pg = put_penguinoid(0, PENGUINOID_WALKING, 2230, 448, -1);
        int top = 448, bottom = 0, returns = 0, previous = 448;
        for (int f = 0; f < 600; ++f) {
            penguinoid_frame();
            top = std::min(top, pg.y);
            bottom = std::max(bottom, pg.y);
            // This counts arrivals at 448, not frames spent there. With the surface at 320 a round
            // trip is 128 px each way, about 256 frames at 1 px per frame, so 600 frames have room
            // for two.
            returns += pg.y == 448 && previous != 448;
            previous = pg.y;
        }
        EXPECT_LE(top, row[0] == 10 ? 320 : 448) << row[0];
        EXPECT_GE(top, row[1]) << row[0];
        EXPECT_EQ(bottom, row[2]) << row[0];
        EXPECT_GE(returns, 2) << row[0];
        EXPECT_EQ(pg.x, (2230 + 600) % 2240); // walks on, across the seam
        EXPECT_EQ(pg.dx, 1);
    }
}

// The speed that decides is the one after this frame's gain. On even frame 2, 9 becomes 10 and
// survives while 10 becomes 11 and is fatal; on odd frame 1 there is no gain. Even speed 9 carries
// y from 440 to 449, past the surface at 448, so each case lands within one frame.
TEST_F(WorldTest, FallingPenguinoidLandsSoftlyBelowSpeed11)
{
    // y_speed before the frame, frame counter, survives
    const int table[][3] = {{10, 1, 1}, {11, 1, 0}, {9, 2, 1}, {10, 2, 0}};
    for (auto& row : table) {
        reset_world();
        SCOPED_TRACE(row[0] * 10 + row[1]);
        flat_land(14);
        ship().score = 0;
        Penguinoid& pg = put_penguinoid(0, PENGUINOID_FALLING, 300, 440, row[0]);
        session.frame_counter = row[1] - 1;
        penguinoid_frame();
        EXPECT_EQ(session.live_penguinoids, 1); // counted in its last frame too
        if (row[2]) {
            EXPECT_EQ(pg.alive, 1);
            EXPECT_EQ(pg.mode, PENGUINOID_WALKING);
            EXPECT_EQ(ship().score, 100);
            EXPECT_EQ(points_popups[0].image, IMG_POINTS_100);
            EXPECT_EQ(message_image, IMG_MSG_SAVED);
            EXPECT_EQ(session.flash_frames, 0);
        } else {
            EXPECT_EQ(pg.alive, 0);
            EXPECT_EQ(ship().score, 0);
            EXPECT_EQ(session.flash_frames, 1);
            EXPECT_EQ(count_plays(SND_SPLAT, 2), 1);
            EXPECT_EQ(fragments(IMG_TUX_FALL0), 8);
            EXPECT_EQ(message_image, IMG_MSG_DROPPED);
        }
    }
}

// The move uses the speed from before the gain: 100 + 31 = 131, and then 31 becomes 32. Frames 3
// and 4 add 32 px each, and even frame 4 does not push the speed past 32.
TEST_F(WorldTest, FallingPenguinoidSpeedsUpOnEvenFramesToAtMost32)
{
    Penguinoid& pg = put_penguinoid(0, PENGUINOID_FALLING, 300, 100, 1);
    pg.y_speed = 31;
    session.frame_counter = 1; // the next frame is even
    penguinoid_frame();
    EXPECT_EQ(pg.y, 131);
    EXPECT_EQ(pg.y_speed, 32);
    penguinoid_frame();
    penguinoid_frame();
    EXPECT_EQ(pg.y_speed, 32);
    EXPECT_EQ(pg.y, 131 + 64);
}

// The window includes its ends: 32 px left to 64 px right of the body, and 32 px above or below
// ship_y. It follows the body, not ship_x, so with the body at 1016 a penguinoid at 984 is caught
// and one at 983 is not.
TEST_F(WorldTest, ShipCatchesAFallingPenguinoidInsideItsWindow)
{
    // offset from the ship's body x, offset from ship_y, caught
    const int table[][3] = {{-32, 0, 1}, {-33, 0, 0}, {64, 0, 1}, {65, 0, 0},
                            {0, -32, 1}, {0, -33, 0}, {0, 32, 1},  {0, 33, 0}};
    for (auto& row : table) {
        reset_world();
        SCOPED_TRACE(row[0] * 1000 + row[1]);
        ship().x_speed = 2; // body at 1016
        ship().score = 0;
        Penguinoid& pg = put_penguinoid(0, PENGUINOID_FALLING, 1016 + row[0], 240 + row[1]);
        pg.targeted = 1;
        session.frame_counter = 0; // odd next frame: it does not move
        penguinoid_frame();
        EXPECT_EQ(pg.mode, row[2] ? PENGUINOID_CARRIED : PENGUINOID_FALLING);
        EXPECT_EQ(ship().score, row[2] ? 100 : 0);
        // The caught column doubles as the expected number of sounds, 1 or 0.
        EXPECT_EQ(count_plays(SND_SAVE, 2), row[2]);
        if (row[2]) {
            EXPECT_EQ(pg.targeted, 0);
            EXPECT_EQ(message_image, IMG_MSG_SAVED);
        }
    }

    // A ship being lost or winning catches nothing.
    for (int which = 0; which < 2; ++which) {
        reset_world();
        (which ? ship().victory : ship().dying) = 5;
        // This spot is within catching range, so it is the dying counter in the first pass, or the
        // victory counter in the second, that keeps the penguinoid falling.
        Penguinoid& pg = put_penguinoid(0, PENGUINOID_FALLING, 1000, 240);
        penguinoid_frame();
        EXPECT_EQ(pg.mode, PENGUINOID_FALLING);
    }
}

// Landing is settled before the catch is tried. The soft fall reaches 449, scores 100 for landing
// and, still within 32 px of ship_y 420, another 100 for the catch. The hard fall starts just 20
// px from ship_y, so a catch tried first would have rescued it.
TEST_F(WorldTest, SoftLandingNextToTheShipIsCaughtAtOnceButASplatIsNot)
{
    flat_land(14);
    ship().ship_y = 420;
    ship().score = 0;
    Penguinoid& soft = put_penguinoid(0, PENGUINOID_FALLING, 1000, 440, 9);
    session.frame_counter = 0;
    penguinoid_frame();
    EXPECT_EQ(soft.mode, PENGUINOID_CARRIED);
    EXPECT_EQ(ship().score, 200);

    reset_world();
    flat_land(14);
    ship().ship_y = 420;
    Penguinoid& hard = put_penguinoid(0, PENGUINOID_FALLING, 1000, 440, 20);
    penguinoid_frame();
    EXPECT_EQ(hard.alive, 0);
    EXPECT_EQ(ship().score, 0);
}

// A carried penguinoid hangs 16 px right of the body and 32 px below ship_y, here at x 1024, and
// is set down once that point is on land. ship_y 287 puts it at 319, in row 9, and 288 puts it at
// 320, in row 10. The score is 100 for the catch plus 250.
TEST_F(WorldTest, CaughtPenguinoidIsSetDownOverLandFor250More)
{
    flat_land(10); // land from y 320
    ship().score = 0;
    ship().x_speed = 1; // body at 1008
    Penguinoid& pg = put_penguinoid(0, PENGUINOID_FALLING, 1010, 250);
    session.frame_counter = 0;
    penguinoid_frame();
    ASSERT_EQ(pg.mode, PENGUINOID_CARRIED);

    penguinoid_frame(); // carried under the ship, over sky
    EXPECT_EQ(pg.mode, PENGUINOID_CARRIED);
    EXPECT_EQ(pg.x, 1024);
    EXPECT_EQ(pg.y, 272);

    // Forgetting the catch sound here lets the single play checked below belong to the setting
    // down.
    fake_audio.calls.clear();
    ship().ship_y = 287; // the point below the ship is still sky (y 319)
    penguinoid_frame();
    EXPECT_EQ(pg.mode, PENGUINOID_CARRIED);
    ship().ship_y = 288; // y 320: land
    penguinoid_frame();
    EXPECT_EQ(pg.mode, PENGUINOID_WALKING);
    EXPECT_EQ(pg.targeted, 0);
    EXPECT_EQ(ship().score, 350);
    const auto plays = fake_audio.plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_GE(plays[0].first, SND_DROP0);
    EXPECT_LE(plays[0].first, SND_DROP2);
    EXPECT_EQ(plays[0].second, 2);
    EXPECT_EQ(channel_override[2], 1);
    // The popup of the catch took slot 0, so this one goes to slot 1.
    EXPECT_EQ(points_popups[1].image, IMG_POINTS_250);
    EXPECT_EQ(message_image, IMG_MSG_SAVED);
}

// The point below the ship is not wrapped for the land test. ship_x 2200 gives 2216, but 2224
// gives 2240, the first x past the world, where no land is found. Height is not the cause: 300 +
// 32 = 332 is below the surface at 320.
TEST_F(WorldTest, CarriedPastTheSeamCannotBeSetDown)
{
    // ship_x, set down
    const int table[][2] = {{2200, 1}, {2224, 0}, {2230, 0}};
    for (auto& row : table) {
        reset_world();
        flat_land(10);
        ship().ship_x = row[0];
        ship().ship_y = 300;
        Penguinoid& pg = put_penguinoid(0, PENGUINOID_CARRIED, 0, 0);
        penguinoid_frame();
        EXPECT_EQ(pg.mode, row[1] ? PENGUINOID_WALKING : PENGUINOID_CARRIED) << row[0];
    }
}

// A hit needs the view x between tail and edge, ends included, whichever side the edge is on. The
// laser row must also lie from the penguinoid's y to 32 px below it: 168 + 32 = 200 is hit, 167 +
// 32 = 199 falls short, and 201 starts under the beam.
TEST_F(WorldTest, LaserWindowForPenguinoids)
{
    // view x, y, laser tail, edge, hit (laser row 200; ship 1000 at screen 128)
    const int table[][5] = {
        {300, 200, 300, 800, 1}, {299, 200, 300, 800, 0}, {800, 200, 300, 800, 1},
        {300, 200, 300, 0, 1},   {301, 200, 300, 0, 0},   {0, 200, 300, 0, 1},
        {-1, 200, 300, 0, 0},    {150, 168, 100, 800, 1}, {150, 167, 100, 800, 0},
        {150, 201, 100, 800, 0},
    };
    for (auto& row : table) {
        reset_world();
        SCOPED_TRACE(row[0] * 1000 + row[1] + row[3]);
        // This turns the view x into a world x: 300 becomes 1000 + 300 - 128 = 1172.
        Penguinoid& pg = put_penguinoid(0, PENGUINOID_BEAMED, 1000 + row[0] - 128, row[1]);
        put_laser(3, 200, row[2], row[3]);
        penguinoid_frame();
        EXPECT_EQ(pg.alive, row[4] ? 0 : 1);
        EXPECT_EQ(lasers[3].alive, 1); // never used up
    }
}

TEST_F(WorldTest, PenguinoidsAreShotInAnyMode)
{
    flat_land(0); // walkers keep their height
    const int modes[] = {PENGUINOID_WALKING, PENGUINOID_BEAMED, PENGUINOID_ABDUCTED,
                         PENGUINOID_FALLING, PENGUINOID_CARRIED};
    for (int i = 0; i < 5; ++i) put_penguinoid(i, modes[i], 1100 + 40 * i, 200);
    session.frame_counter = 0;
    put_laser(0, 210, 130, 800); // carried: under the ship at (1016, 272)
    // The carried penguinoid is moved to y 272 before the lasers are tested, out of reach of row
    // 210, so it needs its own beam. Its view x is 1016 - 1000 + 128 = 144, just past the tail at
    // 130.
    put_laser(1, 290, 130, 800);
    penguinoid_frame();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(current_penguinoids()[i].alive, 0) << modes[i];
    EXPECT_EQ(count_plays(SND_KILL, 2), 5);
    // The flash is set rather than added up, so five deaths still give 1, while the fragments do
    // add up, 8 for each penguinoid.
    EXPECT_EQ(session.flash_frames, 1);
    EXPECT_EQ(message_image, IMG_MSG_SHOT);
    EXPECT_EQ(fragments(IMG_TUX_FALL0), 40);
    EXPECT_EQ(session.live_penguinoids, 5);
}

// The live count is taken before the shot kills, so the planet phase still sees 1 in the frame of
// the death. The next frame counts 0, and then the planet goes.
TEST_F(WorldTest, PlanetGoesTheFrameAfterTheLastPenguinoid)
{
    flat_land(14);
    put_penguinoid(0, PENGUINOID_BEAMED, 1000, 200);
    put_laser(0, 200, 0, 800);
    penguinoid_frame();
    update_planet_destruction();
    EXPECT_EQ(ship().planet_destroyed, 0);
    penguinoid_frame();
    EXPECT_EQ(session.live_penguinoids, 0);
    update_planet_destruction();
    EXPECT_EQ(ship().planet_destroyed, 1);
}

TEST_F(WorldTest, ShootingAUfoStillHomingLetsItsPenguinoidLandNextFrame)
{
    flat_land(14);
    ship().score = 0;
    Penguinoid& pg = put_penguinoid(0, PENGUINOID_WALKING, 1200, 448);
    // The pairing is set up from both sides: this flag marks the penguinoid as claimed, and the
    // ufo's target holds its slot number.
    pg.targeted = 1;
    Enemy& ufo = put_enemy(0, ENEMY_UFO, UFO_DESCENDING, 1260, 300);
    ufo.target = 0;
    put_laser(0, 310, 100, 800);

    session.frame_counter = 1;
    update_penguinoids();
    update_enemies(); // the ufo comes down to y 304, onto the beam's row
    lasers[0].alive = 0;
    ASSERT_FALSE(ufo.alive);
    // The ufo is shot in the enemy phase, after this frame's penguinoid phase has run, so the
    // landing has to wait for the next frame.
    EXPECT_EQ(pg.mode, PENGUINOID_FALLING);
    EXPECT_EQ(pg.targeted, 0);
    EXPECT_EQ(message_image, IMG_MSG_CATCH);
    EXPECT_EQ(ship().score, 150);

    penguinoid_frame(); // already in the land: down safely at once
    EXPECT_EQ(pg.alive, 1);
    EXPECT_EQ(pg.mode, PENGUINOID_WALKING);
    EXPECT_EQ(ship().score, 250);
    EXPECT_EQ(message_image, IMG_MSG_SAVED);
    EXPECT_EQ(points_popups[1].image, IMG_POINTS_100);
}

// The ram happens in the enemy phase, after the count and the planet check, so the planet outlives
// the ship's loss by one frame. Running the enemies first would bring its end forward.
TEST_F(WorldTest, ShipLostCarryingTheLastPenguinoidTakesThePlanetNextFrame)
{
    // No land under the ship, so it cannot set the penguinoid down.
    flat_land(15);
    // One land cell far from the ship, at x 1920 and y 448, gives the closing check something that
    // must disappear.
    current_surface().cells[60][14] = IMG_LAND_CENTER;
    Penguinoid& pg = put_penguinoid(0, PENGUINOID_CARRIED, 1016, 272);
    put_enemy(0, ENEMY_BOMBER, ENEMY_ACTIVE, 1000, 240).timer = 200;

    // The frame's phases in their order: penguinoids, the planet, enemies.
    penguinoid_frame();
    update_planet_destruction();
    update_enemies(); // the bomber rams the ship
    EXPECT_EQ(ship().dying, 1);
    EXPECT_EQ(pg.alive, 0);
    EXPECT_EQ(ship().planet_destroyed, 0);

    penguinoid_frame();
    EXPECT_EQ(session.live_penguinoids, 0);
    update_planet_destruction();
    EXPECT_EQ(ship().planet_destroyed, 1);
    EXPECT_FALSE(surface_is_land(60 * 32, 14 * 32));
}

TEST_F(WorldTest, BossLevelPenguinoidsHopWhenTheSkyIsClearAndGatherAfterVictory)
{
    reset_world(BOSS_LEVEL);
    flat_land(14);
    Penguinoid& still = put_penguinoid(0, PENGUINOID_WALKING, 500, 448, 0);
    // The enemy phase is not run in this test, so the count keeps the value set by hand.
    session.live_enemies = 1;
    for (int f = 0; f < 10; ++f) penguinoid_frame();
    EXPECT_EQ(still.x, 500); // no walking at level 20
    EXPECT_EQ(still.y, 448);

    session.live_enemies = 0;
    std::vector<int> ys;
    for (int f = 0; f < 10; ++f) {
        penguinoid_frame();
        ys.push_back(still.y);
    }
    // The step grows by one per frame: 0, 1, 2, 3 take y from 448 to 454. The next step would give
    // 458, and y returns to 448 instead, so the hop repeats after five frames.
    EXPECT_EQ(ys, (std::vector<int>{448, 449, 451, 454, 448, 448, 449, 451, 454, 448}));
    EXPECT_EQ(still.x, 500);

    // After the victory, with the ship down at y 400, penguinoid i walks to
    // 42 + 14i px beside it.
    ship().victory = 30;
    ship().ship_x = 1000;
    ship().ship_y = 399;
    Penguinoid& left = put_penguinoid(2, PENGUINOID_WALKING, 900, 448);
    Penguinoid& right = put_penguinoid(3, PENGUINOID_WALKING, 1100, 448);
    // At ship_y 399 the ship is not down yet, so nobody walks towards it.
    penguinoid_frame();
    EXPECT_EQ(left.x, 900);
    ship().ship_y = 400;
    for (int f = 0; f < 40; ++f) penguinoid_frame();
    EXPECT_EQ(left.x, 932);
    EXPECT_EQ(left.dx, 1);
    // Penguinoid 3 stops at 1000 + 42 + 14 * 3 = 1084. Its walk is 16 px and the left one's 32 px,
    // so 40 frames leave time to spare at 1 px per frame. After stopping, dx still points towards
    // the ship.
    EXPECT_EQ(right.x, 1084);
    EXPECT_EQ(right.dx, -1);
}
