// SPDX-License-Identifier: GPL-2.0-or-later
// Bomber, mine, pod, swarmer and baiter, one frame at a time.
#include <cstdlib>
#include <set>

#include "behaviour_fixture.h"

using namespace behaviour;

// The edges are tested after the move. 82 - 3 = 79 falls below 80 and comes out at 448, while 446
// + 3 = 449 passes 448 and comes out at 80. Exactly 80 or 448 still counts as inside, so the
// zero-speed cases stay where they are.
TEST(Bomber, WrapsVerticallyInTheSameFrame)
{
    struct Case { int y; int y_speed; int expect; };
    const Case cases[] = {
        {82, -3, 448}, {80, 0, 80}, {446, 3, 80}, {448, 0, 448}, {200, 5, 205},
    };
    for (const Case& c : cases) {
        clear_world(2);
        session.frame_counter = 3;  // no swing step this frame
        // With x speed 3 the bomber reaches 2241, past the 2240 px world width, so x comes out as
        // 1 in the same update that handles y.
        Enemy& e = put_enemy(0, ENEMY_BOMBER, ENEMY_ACTIVE, 2238, c.y);
        e.x_speed = 3;
        e.y_speed = c.y_speed;
        e.timer = 200;
        update_bomber(0);
        EXPECT_EQ(e.y, c.expect) << "from y " << c.y << " speed " << c.y_speed;
        EXPECT_EQ(e.x, 1);
    }
}

// The vertical speed changes by one on frames divisible by ten. From 0 it climbs to 5 at frame 50,
// turns, passes 0 at frame 100 and reaches -5 at frame 150, which makes a cycle of 200 frames.
TEST(Bomber, SwingsBetweenMinusFiveAndFiveEvery200Frames)
{
    clear_world(2);
    Enemy& e = put_enemy(0, ENEMY_BOMBER, ENEMY_MATERIALISING, 1000, 200);
    // A countdown far longer than the 600 frames keeps the mine cycle from restarting during the
    // run.
    e.timer = 100000;
    // Frames count from 1, so index 0 stays unset and must not be read. The last comparison
    // reaches index 400 + 200 = 600.
    int speed_at[601];
    for (int frame = 1; frame <= 600; ++frame) {
        session.frame_counter = frame;
        int before = e.y_speed;
        update_bomber(0);
        speed_at[frame] = e.y_speed;
        if (frame % 10 != 0) {
            ASSERT_EQ(e.y_speed, before) << "frame " << frame;
        }
        ASSERT_GE(e.y_speed, -5);
        ASSERT_LE(e.y_speed, 5);
    }
    EXPECT_EQ(speed_at[50], 5);
    EXPECT_EQ(speed_at[60], 4);
    EXPECT_EQ(speed_at[150], -5);
    EXPECT_EQ(speed_at[160], -4);
    for (int frame = 50; frame <= 400; ++frame) EXPECT_EQ(speed_at[frame + 200], speed_at[frame]);
}

// The timer drops by one per update and a mine is laid as it reaches 66, 33 and 0. Starting from
// 301, that is at frames 235, 268 and 301. A materialising bomber runs the same countdown but lays
// nothing.
TEST(Bomber, LaysThreeMinesPerCycleOnlyWhenActive)
{
    for (int state : {ENEMY_ACTIVE, ENEMY_MATERIALISING}) {
        clear_world(2);
        Enemy& e = put_enemy(0, ENEMY_BOMBER, state, 1000, 200);
        e.x_speed = 1;
        e.timer = 301;
        std::vector<int> laid_at;
        for (int frame = 1; frame <= 302; ++frame) {
            session.frame_counter = frame;
            int before = count_kind(ENEMY_MINE);
            update_bomber(0);
            if (count_kind(ENEMY_MINE) > before) {
                laid_at.push_back(e.timer);
                // The bomber holds slot 0 and earlier mines fill the slots behind it, so with no
                // mines yet the new one is in slot 1.
                const Enemy& mine = current_enemies()[before + 1];
                EXPECT_EQ(mine.kind, ENEMY_MINE);
                EXPECT_EQ(mine.state, ENEMY_ACTIVE);
                EXPECT_EQ(mine.timer, 200);
                // The bomber moves 1 px per frame, so matching its x after the update shows that
                // the mine is dropped at the position after the move.
                EXPECT_EQ(mine.x, e.x);
                EXPECT_EQ(mine.y, e.y);
            }
        }
        EXPECT_EQ(e.timer, 300);  // 0, then -1 restarts the cycle
        std::vector<int> expect;
        if (state == ENEMY_ACTIVE) expect = {66, 33, 0};
        EXPECT_EQ(laid_at, expect);
    }
}

// The mine dies when its timer goes below zero, not when it reaches zero: update 200 brings it to
// 0 and update 201 removes it.
TEST(Mine, ExpiresAfter201Frames)
{
    clear_world(2);
    Enemy& mine = put_enemy(3, ENEMY_MINE, ENEMY_ACTIVE, 2250, 300);  // a boss mine past the seam
    mine.timer = 200;
    for (int frame = 1; frame <= 200; ++frame) {
        update_mine(3);
        ASSERT_EQ(mine.alive, 1) << "frame " << frame;
    }
    update_mine(3);
    EXPECT_EQ(mine.alive, 0);
    // The mine is neither moved nor wrapped, although 2250 lies beyond the last column, 2239.
    EXPECT_EQ(mine.x, 2250);
    EXPECT_EQ(mine.y, 300);
}

// A pod is held at the edge instead of wrapping vertically, and draws a speed that points back
// inside. 82 - 4 = 78 becomes 80 with a speed of 1 to 4; 446 + 4 = 450 becomes 448 with -1 to -4.
TEST(Pod, BouncesOffTheFieldEdgesAtARandomSpeed)
{
    struct Case { int y; int y_speed; int expect_y; int sign; };
    const Case cases[] = {{82, -4, 80, 1}, {446, 4, 448, -1}};
    for (const Case& c : cases) {
        std::set<int> speeds;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            clear_world(2);
            seed_random(seed);
            Enemy& e = put_enemy(0, ENEMY_POD, ENEMY_ACTIVE, 5, c.y);
            e.x_speed = -6;
            e.y_speed = c.y_speed;
            // The timer must not run out here, or the new y speed could come from a change of
            // heading instead of the bounce.
            e.timer = 50;
            update_pod(0);
            ASSERT_EQ(e.y, c.expect_y);
            ASSERT_EQ(e.x, 2239);
            // The sign makes speeds that leave the edge positive in both cases. A speed into the
            // edge would enter the set as a negative number and fail the comparison.
            speeds.insert(e.y_speed * c.sign);
        }
        EXPECT_EQ(speeds, (std::set<int>{1, 2, 3, 4})) << "bounce at y " << c.expect_y;
    }
}

// The first update takes the timer from 1 to 0 without redrawing it. The second finds it run out
// and draws both a new heading and a new timer.
TEST(Pod, PicksANewHeadingWhenItsTimerRunsOut)
{
    std::set<int> x_speeds, y_speeds;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        clear_world(2);
        seed_random(seed);
        Enemy& e = put_enemy(0, ENEMY_POD, ENEMY_MATERIALISING, 1000, 200);
        e.timer = 1;
        update_pod(0);
        ASSERT_EQ(e.timer, 0);
        update_pod(0);
        ASSERT_GE(e.timer, 100);
        ASSERT_LE(e.timer, 299);
        x_speeds.insert(e.x_speed);
        y_speeds.insert(e.y_speed);
    }
    // Zero is absent because a pod draws no zero speed on either axis.
    const std::set<int> all = {-4, -3, -2, -1, 1, 2, 3, 4};
    EXPECT_EQ(x_speeds, all);
    EXPECT_EQ(y_speeds, all);
}

TEST(Swarmer, DriftsWhenFarOrOnEveryTenthFrameElseAttacks)
{
    struct Case { int frame; int ship_dx; int expect_x; };
    const Case cases[] = {
        {11, 100, 1008},   // attack: 8 px towards the ship
        {11, 0, 1000},     // level with the ship: no x move
        {11, -100, 992},
        {10, 100, 1003},   // every tenth frame it drifts on its own heading
        {11, 600, 1008},   // 600 away is still in reach
        {11, 601, 1003},
        {11, -600, 992},
        {11, -601, 1003},
    };
    for (const Case& c : cases) {
        clear_world(2);
        session.frame_counter = c.frame;
        players[0].ship_x = 1000 + c.ship_dx;
        players[0].ship_y = 200;
        Enemy& e = put_enemy(0, ENEMY_SWARMER, ENEMY_ACTIVE, 1000, 200);
        e.x_speed = 3;
        e.timer = 10;
        update_swarmer(0);
        // Drift speed 3 keeps the two behaviours apart: drifting ends at 1003, attacking at 992,
        // 1000 or 1008. The timer counts down in a drift and stands still in an attack.
        bool drifted = c.expect_x == 1003;
        EXPECT_EQ(e.x, c.expect_x) << "frame " << c.frame << " ship dx " << c.ship_dx;
        EXPECT_EQ(e.timer, drifted ? 9 : 10);
    }
}

// The speed is steered towards the ship and held within 4 either way, so 3 becomes 4 and 6 is cut
// back to 4. Level with the ship the limit is not applied either, so -5 stays -5.
TEST(Swarmer, AttackSteersItsVerticalSpeedWithinFour)
{
    struct Case { int y_speed; int ship_dy; int expect; };
    const Case cases[] = {
        {3, 100, 4}, {4, 100, 4}, {6, 100, 4},      // ship below
        {-3, -100, -4}, {-4, -100, -4}, {-6, -100, -4}, // ship above
        {2, 0, 2}, {-5, 0, -5},                      // level: unchanged
    };
    for (const Case& c : cases) {
        clear_world(2);
        session.frame_counter = 11;
        players[0].ship_x = 1100;
        players[0].ship_y = 250 + c.ship_dy;
        Enemy& e = put_enemy(0, ENEMY_SWARMER, ENEMY_ACTIVE, 1000, 250);
        e.y_speed = c.y_speed;
        update_swarmer(0);
        EXPECT_EQ(e.y_speed, c.expect) << "speed " << c.y_speed << " ship dy " << c.ship_dy;
        // The move uses the speed after steering: starting with 3, the swarmer goes from 250 to
        // 254, not 253.
        EXPECT_EQ(e.y, 250 + c.expect);
    }
}

// Frame 20 forces a drift wherever the ship is. The swarmer picks its new heading in the update
// that takes the timer from 1 to 0, one update sooner than a pod does.
TEST(Swarmer, DriftReheadsAndStaysInTheField)
{
    std::set<int> speeds;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        clear_world(2);
        seed_random(seed);
        session.frame_counter = 20;
        Enemy& e = put_enemy(0, ENEMY_SWARMER, ENEMY_ACTIVE, 2238, 81);
        e.x_speed = 4;
        e.y_speed = -5;
        e.timer = 1;
        update_swarmer(0);
        ASSERT_EQ(e.x, 2);      // drifted by the old heading, then wrapped
        ASSERT_GE(e.timer, 50);
        ASSERT_LE(e.timer, 99);
        // The old heading would carry y to 81 - 5 = 76, above the field, so it has to be brought
        // back inside.
        ASSERT_GE(e.y, 80);
        ASSERT_LE(e.y, 448);
        ASSERT_NE(e.x_speed, 0);
        ASSERT_LE(std::abs(e.x_speed), 6);
        ASSERT_NE(e.y_speed, 0);
        ASSERT_LE(std::abs(e.y_speed), 6);
        speeds.insert(e.x_speed);
    }
    // The asserts above leave -6 to 6 without 0, so a size of 12 means that each of those speeds
    // came up.
    EXPECT_EQ(speeds.size(), 12u);
}

// The baiter moves by its old speeds first, then shifts them by one towards the ship for the next
// frame. In the last case it moves to (1103, 198) with the ship to the left and below, so 3
// becomes 2 and -2 becomes -1.
TEST(Baiter, SteersWithinItsSpeedLimits)
{
    // ship_dx, ship_dy: where the ship is relative to the baiter after its move.
    struct Case { int x_speed; int y_speed; int ship_dx; int ship_dy; int expect_x; int expect_y; };
    const Case cases[] = {
        {15, 31, 1000, 200, 16, 32},
        {16, 32, 1000, 200, 16, 32},     // dives at up to 32
        {-15, -7, -1000, -100, -16, -8},
        {-16, -8, -1000, -100, -16, -8}, // climbs at no more than 8
        {0, 0, 0, 0, 0, 0},              // level with the ship: no steering
        {3, -2, -1000, 100, 2, -1},
    };
    for (const Case& c : cases) {
        clear_world(3);
        Enemy& e = put_enemy(0, ENEMY_BAITER, ENEMY_ACTIVE, 1100, 200);
        e.x_speed = c.x_speed;
        e.y_speed = c.y_speed;
        players[0].ship_x = 1100 + c.x_speed + c.ship_dx;
        players[0].ship_y = 200 + c.y_speed + c.ship_dy;
        update_baiter(0);
        SCOPED_TRACE(testing::Message() << "speeds " << c.x_speed << ", " << c.y_speed);
        EXPECT_EQ(e.x, 1100 + c.x_speed);
        EXPECT_EQ(e.y, 200 + c.y_speed);
        EXPECT_EQ(e.x_speed, c.expect_x);
        EXPECT_EQ(e.y_speed, c.expect_y);
    }
}

// The stop comes before the steering. 446 + 5 = 451 is held at 448 with the speed at 0, then the
// ship at 470 adds one, giving 1. In the other order the speed would end at 0.
TEST(Baiter, StopsAtTheFieldEdgesThenSteersAgain)
{
    struct Case { int y; int y_speed; int ship_y; int expect_y; int expect_speed; };
    const Case cases[] = {{446, 5, 470, 448, 1}, {82, -5, 40, 80, -1}};
    for (const Case& c : cases) {
        clear_world(3);
        players[0].ship_x = 3000;
        players[0].ship_y = c.ship_y;
        Enemy& e = put_enemy(0, ENEMY_BAITER, ENEMY_ACTIVE, 2236, c.y);
        e.x_speed = 4;
        e.y_speed = c.y_speed;
        update_baiter(0);
        EXPECT_EQ(e.x, 0);
        EXPECT_EQ(e.y, c.expect_y);
        EXPECT_EQ(e.y_speed, c.expect_speed);
    }
}

// The divisions are integer ones. For the swarmer n is 100: level 1 gives 100 / 1 + 1 = 101 and
// level 18 gives 100 / 10 + 1 = 11. For the baiter n is 50, giving 51 and 6.
TEST(LesserFiring, ChanceFollowsLevelWhateverTheState)
{
    // d(n) = n / (level / 2 + 1) + 1; the deciding draw is the frame's last.
    struct Case { int kind; int state; int level; int divisor; };
    const Case cases[] = {
        {ENEMY_SWARMER, ENEMY_ACTIVE, 1, 101},
        {ENEMY_SWARMER, ENEMY_ACTIVE, 18, 11},
        {ENEMY_BAITER, ENEMY_MATERIALISING, 1, 51},
        {ENEMY_BAITER, ENEMY_ACTIVE, 19, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level);
        clear_world(c.level);
        players[0].ship_x = 1200;
        players[0].ship_y = 200;
        session.frame_counter = 11;  // swarmer attacks
        RandomTape tape(5);
        int fired = 0;
        for (int frame = 0; frame < 5000; ++frame) {
            // Placing the enemy afresh undoes the previous frame's move, which keeps it within
            // firing range for the whole run.
            Enemy& e = put_enemy(0, c.kind, c.state, 1000, 200);
            e.timer = 10;
            // Old bullets are wiped so that the live count speaks for this frame alone and a new
            // shot lands in slot 0.
            std::memset(bullets, 0, sizeof bullets);
            if (c.kind == ENEMY_SWARMER) {
                update_swarmer(0);
            } else {
                update_baiter(0);
            }
            std::vector<int> drawn = tape.consumed();
            ASSERT_EQ(drawn.size(), 1u);
            bool expect = drawn[0] % c.divisor == 0;
            ASSERT_EQ(live_bullets() == 1, expect) << "frame " << frame;
            if (expect) {
                EXPECT_EQ(bullets[0].x, e.x);
                EXPECT_EQ(bullets[0].y, e.y);
            }
            fired += expect;
        }
        // Without this, a run in which no draw was a multiple of the divisor would pass without
        // testing a single shot.
        EXPECT_GT(fired, 0);
    }
}

// At level 999 the divisor is 50 / 500 + 1 = 1, so the draw cannot prevent a shot and distance
// alone decides. Exactly 400 px on either side is still near.
TEST(LesserFiring, OnlyWithin400PixelsOfTheShip)
{
    struct Case { int ship_dx; bool near; };
    const Case cases[] = {{400, true}, {-400, true}, {401, false}, {-401, false}};
    for (const Case& c : cases) {
        clear_world(999);  // d(50) is 1 here: every near frame fires
        players[0].ship_x = 1000 + c.ship_dx;
        put_enemy(0, ENEMY_BAITER, ENEMY_ACTIVE, 1000, 200);
        update_baiter(0);
        EXPECT_EQ(live_bullets(), c.near ? 1 : 0) << "ship dx " << c.ship_dx;
    }
}
