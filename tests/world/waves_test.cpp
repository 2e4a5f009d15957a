// SPDX-License-Identifier: GPL-2.0-or-later
// Creating enemies, the wave schedule, the level end and the level bonus.
#include "world_fixture.h"

#include "app/catalogue.h"
#include "render/draw.h"

namespace {

// The phases of a frame that the schedule depends on; the enemy pass is
// reduced to its count, since these enemies are left standing.
void wave_frame()
{
    // The order matters: the schedule spawns first, then the count is taken, then progress reads
    // it. At clock 1000 the reinforcement is therefore already counted, and a pool that was empty
    // when the frame began does not complete the level.
    session.frame_counter += 1;
    // The clock is held while a bonus runs, so no scheduled wave can fall due before the bonus
    // ends.
    if (current_player_state().bonus_timer == 0) current_player_state().wave_timer += 1;
    update_wave_schedule();
    session.live_enemies = alive_enemies();
    update_level_progress();
}

// Only the alive flags are cleared. session.live_enemies keeps its old count until the next
// wave_frame recounts the pool.
void clear_pool()
{
    for (int i = 0; i < MAX_ENEMIES; ++i) current_enemies()[i].alive = 0;
}

} // namespace

TEST_F(WorldTest, SpawnEnemyFillsTheLowestFreeSlot)
{
    put_enemy(0, ENEMY_UFO, ENEMY_ACTIVE, 0, 100);
    // Slot 0 is occupied, so this is the slot the spawn must pick. The marks put in target and
    // beam beforehand show which fields the spawn leaves alone.
    Enemy& e = current_enemies()[1];
    e.target = 7;
    e.beam = 12;
    spawn_enemy(-32, 400, ENEMY_SWARMER, ENEMY_ACTIVE, 1);
    EXPECT_TRUE(e.alive);
    EXPECT_EQ(e.kind, ENEMY_SWARMER);
    EXPECT_EQ(e.state, ENEMY_ACTIVE);
    EXPECT_EQ(e.timer, 1);
    EXPECT_EQ(e.hit_points, 20);
    EXPECT_EQ(e.x, -32); // stored unwrapped
    EXPECT_EQ(e.y, 400);
    EXPECT_EQ(e.y_speed, 0);
    EXPECT_EQ(e.y_accel, 1);
    EXPECT_EQ(e.target, 7); // left for the ufo to set
    EXPECT_EQ(e.beam, 12);

    // Random positions and speeds over many spawns stay in their ranges and
    // both directions occur.
    int left = 0, right = 0;
    for (int i = 0; i < 400; ++i) {
        // Slots 0 and 1 stay alive, so freeing slot 2 makes it the lowest free slot again and
        // every round reuses it.
        current_enemies()[2].alive = 0;
        spawn_enemy(-1, -1, ENEMY_UFO, ENEMY_MATERIALISING, 64);
        const Enemy& r = current_enemies()[2];
        ASSERT_GE(r.x, 0);
        ASSERT_LE(r.x, 2239);
        ASSERT_GE(r.y, 80);
        // The height is 80 plus a draw from 0..239, hence 319 as the highest value.
        ASSERT_LE(r.y, 319);
        ASSERT_GE(std::abs(r.x_speed), 1);
        ASSERT_LE(std::abs(r.x_speed), 4);
        (r.x_speed < 0 ? left : right) += 1;
    }
    // An even split would give about 200 each way; 100 is a loose bound that still catches a
    // lopsided sign.
    EXPECT_GT(left, 100);
    EXPECT_GT(right, 100);
}

TEST_F(WorldTest, SpawnEnemyDrawsInOrderAndStillDrawsThePositionWhenFull)
{
    // x, y, then the speed's size and sign.
    seed_random(77);
    // Declarators in one statement are evaluated left to right, so x is drawn before y, and below
    // the size before the sign. Reordering them would break the match with spawn_enemy.
    const int x = random_below(2240), y = 80 + random_below(240);
    const int size = 1 + random_below(4), sign = random_below(2);
    // The draw that follows the four above. Getting the same value after the spawn shows that it
    // consumed no more and no fewer.
    const int after = random_int();

    seed_random(77);
    spawn_enemy(-1, -1, ENEMY_UFO, ENEMY_MATERIALISING, 64);
    const Enemy& e = current_enemies()[0];
    EXPECT_EQ(e.x, x);
    EXPECT_EQ(e.y, y);
    EXPECT_EQ(e.x_speed, sign ? -size : size);
    EXPECT_EQ(random_int(), after);

    // A full pool: the requested random position is drawn, nothing else.
    for (int i = 0; i < MAX_ENEMIES; ++i) put_enemy(i, ENEMY_MINE, ENEMY_ACTIVE, i, 100);
    seed_random(5);
    // These two draws stand for the x and y that are still taken when no slot is free; the third
    // must then be the next one out.
    random_int();
    random_int();
    const int third = random_int();
    seed_random(5);
    spawn_enemy(-1, -1, ENEMY_POD, ENEMY_MATERIALISING, 32);
    EXPECT_EQ(random_int(), third);
    EXPECT_EQ(count_kind(ENEMY_POD), 0);
}

TEST_F(WorldTest, OpeningWavesFitWhatTheyCanIntoThePool)
{
    // level, ufos, bombers, pods that fit in 32 slots
    const int table[][4] = {
        {1, 10, 0, 0},  {2, 15, 2, 1},  {3, 20, 4, 1},  {4, 25, 6, 1},  {5, 5, 8, 2},
        {6, 10, 8, 3},  {7, 15, 8, 3},  {8, 20, 8, 4},  {9, 25, 7, 0},  {10, 5, 8, 5},
        {11, 10, 8, 5}, {12, 15, 8, 6}, {13, 20, 8, 4}, {14, 25, 7, 0}, {15, 5, 8, 7},
        {16, 10, 8, 8}, {17, 15, 8, 8}, {18, 20, 8, 4}, {19, 25, 7, 0},
    };
    // Slots are handed out in creation order, so a shortage hits the pods first. Level 9 has 25
    // ufos and 7 bombers, which fill all 32 slots and leave no pod; level 8 has 20 + 8, leaving
    // room for 4.
    for (auto& row : table) {
        reset_world(row[0]);
        SCOPED_TRACE(row[0]);
        ship().wave_timer = 2;
        update_wave_schedule();
        EXPECT_EQ(count_kind(ENEMY_UFO), row[1]);
        EXPECT_EQ(count_kind(ENEMY_BOMBER), row[2]);
        EXPECT_EQ(count_kind(ENEMY_POD), row[3]);
        // Creation order ufos, bombers, pods, each warping in with its timer.
        for (int i = 0; i < alive_enemies(); ++i) {
            const Enemy& e = current_enemies()[i];
            // At level 2, for example, slots 0..14 are ufos, 15 and 16 bombers, and 17 the pod.
            const int kind = i < row[1] ? ENEMY_UFO : i < row[1] + row[2] ? ENEMY_BOMBER : ENEMY_POD;
            ASSERT_EQ(e.kind, kind) << "slot " << i;
            ASSERT_EQ(e.state, ENEMY_MATERIALISING);
            ASSERT_EQ(e.timer, kind == ENEMY_POD ? 32 : 64);
        }
        // The whole wave shares one cue, however many enemies it creates.
        EXPECT_EQ(count_plays(SND_MATERIALIZE, 3), 1);
        EXPECT_EQ(channel_override[3], 1);
        EXPECT_EQ(message_image, IMG_MSG_GET_READY);
    }
}

TEST_F(WorldTest, BossLevelOpensWithTheBossAloneAheadOfTheShip)
{
    // facing, ship_x, boss x
    const int cases[][3] = {{1, 1000, 1256}, {0, 1000, 744}, {1, 2100, 2356}, {0, 100, -156},
                            {0, 255, 2239}}; // -1 would read as a random x
    // The boss appears 256 pixels from the ship on the side it faces: 1000 + 256 = 1256, or 1000 -
    // 256 = 744. Results outside the world are kept unwrapped, as with 2356 and -156, except that
    // 255 - 256 = -1 becomes 2239.
    for (auto& c : cases) {
        reset_world(BOSS_LEVEL);
        SCOPED_TRACE(c[1]);
        ship().facing = c[0];
        ship().ship_x = c[1];
        ship().wave_timer = 2;
        update_wave_schedule();
        ASSERT_EQ(alive_enemies(), 1);
        const Enemy& boss = current_enemies()[0];
        EXPECT_EQ(boss.kind, ENEMY_BOSS);
        EXPECT_EQ(boss.state, ENEMY_MATERIALISING);
        EXPECT_EQ(boss.timer, 128);
        EXPECT_EQ(boss.x, c[2]);
        EXPECT_EQ(count_plays(SND_BOSS_INTRO, 3), 1);
        EXPECT_EQ(count_plays(SND_MATERIALIZE, 3), 0);
        EXPECT_EQ(message_image, IMG_MSG_GET_READY);
    }

    // No reinforcements and no baiters at level 20.
    reset_world(BOSS_LEVEL);
    // These are the clock times at which an ordinary level gets its reinforcement and its three
    // baiters.
    for (int t : {1000, 1500, 2000, 2500}) {
        ship().wave_timer = t;
        update_wave_schedule();
    }
    EXPECT_EQ(alive_enemies(), 0);
    EXPECT_TRUE(fake_audio.plays().empty());
}

TEST_F(WorldTest, DestroyedPlanetTurnsTheOpeningWaveIntoMutants)
{
    reset_world(3);
    ship().planet_destroyed = 1;
    ship().wave_timer = 2;
    update_wave_schedule();
    // The level 3 opening of 20 ufos, 4 bombers and 1 pod, all converted. The baiter below keeps
    // its kind.
    EXPECT_EQ(count_kind(ENEMY_MUTANT), 20 + 4 + 1);
    ship().wave_timer = 1500;
    update_wave_schedule();
    EXPECT_EQ(count_kind(ENEMY_BAITER), 1);
}

TEST_F(WorldTest, ReinforcementsComeAtTheirClockTimesWhateverIsAlive)
{
    // Starting past clock 2 skips the opening wave, so the ufo placed below is the only enemy
    // until 1000. The 1600 frames then run the clock from 999 to 2598.
    ship().wave_timer = 998;
    put_enemy(0, ENEMY_UFO, ENEMY_ACTIVE, 0, 100); // keeps the level open
    std::vector<int> baiter_frames;
    int ufos_at_1000 = 0;
    for (int i = 0; i < 1600; ++i) {
        // Cleared each frame so that a cue found below belongs to this clock time.
        fake_audio.calls.clear();
        wave_frame();
        const int t = ship().wave_timer;
        if (t == 1000) {
            ufos_at_1000 = count_kind(ENEMY_UFO);
            EXPECT_EQ(count_plays(SND_MATERIALIZE, 3), 1);
        }
        if (count_plays(SND_BAITER, 3)) baiter_frames.push_back(t);
    }
    EXPECT_EQ(ufos_at_1000, 11);
    EXPECT_EQ(baiter_frames, (std::vector<int>{1500, 2000, 2500}));
    EXPECT_EQ(count_kind(ENEMY_BAITER), 3);
    // The placed ufo and the ten reinforcements hold slots 0..10, so the first baiter lands in 11.
    const Enemy& first_baiter = current_enemies()[11];
    EXPECT_EQ(first_baiter.kind, ENEMY_BAITER);
    EXPECT_EQ(first_baiter.timer, 16);
    EXPECT_EQ(first_baiter.state, ENEMY_MATERIALISING);
    EXPECT_EQ(ship().level, 1);
}

TEST_F(WorldTest, ClearedPoolJumpsTheClockOnlyAfterFrame100)
{
    for (int i = 0; i < 10; ++i) wave_frame();
    EXPECT_EQ(alive_enemies(), 10);
    clear_pool();
    while (ship().wave_timer < 100) wave_frame();
    EXPECT_EQ(ship().wave_timer, 100);
    wave_frame(); // frame 101
    // The frame ticks the clock to 101, then the progress step, finding the pool empty, moves it
    // to 999. The next tick lands exactly on the reinforcement time instead of passing it.
    EXPECT_EQ(ship().wave_timer, 999);
    wave_frame(); // 1000: the reinforcement at once
    EXPECT_EQ(ship().wave_timer, 1000);
    EXPECT_EQ(count_kind(ENEMY_UFO), 10);
    EXPECT_EQ(ship().bonus_timer, 0);

    clear_pool();
    wave_frame(); // 1001 with nothing left: the level is complete
    EXPECT_EQ(ship().level, 2);
    EXPECT_EQ(ship().bonus_timer, 2);
    const int clock = ship().wave_timer;
    wave_frame();
    EXPECT_EQ(ship().wave_timer, clock); // stands still during the bonus
    EXPECT_EQ(ship().bonus_timer, 3);
}

TEST_F(WorldTest, FullBonusCountsEveryPenguinoidOnePerFrame)
{
    session.live_penguinoids = 16;
    ship().wave_timer = 1000;
    ship().score = 0;
    std::vector<int> paid_frames;
    int bonus_frame = 0;
    // bonus_timer is still 0 before the first pass, so the test must come last. That first frame
    // takes the clock to 1001 with an empty pool, which completes the level and starts the bonus.
    do {
        wave_frame();
        bonus_frame += 1;
        // The score is compared with what the frames recorded so far account for, so a frame is
        // noted when a new payment appears. Payments in frames 153..168 give 16 entries of 100
        // points.
        if (ship().score != 100 * static_cast<int>(paid_frames.size())) paid_frames.push_back(bonus_frame);
    } while (ship().bonus_timer != 0);

    EXPECT_EQ(bonus_frame, 169);
    EXPECT_EQ(ship().score, 1600);
    ASSERT_EQ(paid_frames.size(), 16u);
    EXPECT_EQ(paid_frames.front(), 153);
    EXPECT_EQ(paid_frames.back(), 168);
    EXPECT_EQ(count_plays(SND_SAVE, 1), 16);
    EXPECT_EQ(count_plays(SND_SPLAT, 1), 0);
    // The labels stand over the icons, left to right.
    for (int k = 0; k < 16; ++k) {
        // The first label is at 144 + 16 = 160 and the last at 160 + 15 * 32 = 640.
        EXPECT_EQ(points_popups[k].x, 9 * 16 + 32 * k + 16) << k;
        EXPECT_EQ(points_popups[k].y, image_height(IMG_LEVEL_BONUS) + 112);
        EXPECT_EQ(points_popups[k].image, IMG_POINTS_100);
    }
    EXPECT_EQ(ship().wave_timer, 0);

    // The next level's opening wave comes two frames later.
    wave_frame();
    // The clock restarted from 0, so this frame only reaches 1; the opening wave is due at 2.
    EXPECT_EQ(alive_enemies(), 0);
    wave_frame();
    EXPECT_EQ(count_kind(ENEMY_UFO), 15);
}

TEST_F(WorldTest, EmptyBonusSplatsOnceAndPaysNothing)
{
    session.live_penguinoids = 0;
    ship().wave_timer = 1000;
    ship().score = 0;
    int splat_frame = 0;
    for (int f = 1; f <= 169; ++f) {
        fake_audio.calls.clear();
        wave_frame();
        if (count_plays(SND_SPLAT, 1)) {
            // A second splat in a later frame would find the first one's frame number here and
            // fail.
            EXPECT_EQ(splat_frame, 0);
            splat_frame = f;
        }
    }
    EXPECT_EQ(splat_frame, 84);
    EXPECT_EQ(ship().score, 0);
    EXPECT_EQ(ship().bonus_timer, 0);
}

TEST_F(WorldTest, CompletionRestoresADestroyedPlanetOnFifthLevels)
{
    // level completed, planet destroyed before, destroyed after
    const int table[][3] = {{4, 1, 0}, {9, 1, 0}, {14, 1, 0}, {19, 1, 0}, {6, 1, 1}, {9, 0, 0}};
    for (auto& row : table) {
        reset_world(row[0]);
        SCOPED_TRACE(row[0] * 10 + row[1]);
        ship().planet_destroyed = row[1];
        // One survivor tells the outcomes apart: a restored planet has all 16 penguinoids again,
        // otherwise just this one remains.
        put_penguinoid(3, PENGUINOID_WALKING, 500, 448);
        ship().wave_timer = 1001;
        session.live_enemies = 0;
        update_level_progress();
        EXPECT_EQ(ship().level, row[0] + 1);
        EXPECT_EQ(ship().planet_destroyed, row[2]);
        int alive = 0;
        for (int i = 0; i < MAX_PENGUINOIDS; ++i) alive += current_penguinoids()[i].alive;
        // Only a planet that was destroyed is refilled. Completing level 9 with the planet intact
        // adds neither penguinoids nor land.
        const bool restored = row[1] == 1 && row[2] == 0;
        EXPECT_EQ(alive, restored ? 16 : 1);
        EXPECT_EQ(surface_is_land(1000, 479), restored);
        // The music is halted only on the step from level 19 into the boss level.
        EXPECT_EQ(fake_audio.count("halt_music"), row[0] == 19 ? 1 : 0);
    }

    // Level 20 never completes by the clock.
    reset_world(BOSS_LEVEL);
    ship().wave_timer = 5000;
    update_level_progress();
    EXPECT_EQ(ship().level, BOSS_LEVEL);
    EXPECT_EQ(ship().bonus_timer, 0);
}

TEST_F(WorldTest, MaterialisingCountsDownThenActivates)
{
    Enemy& e = put_enemy(0, ENEMY_UFO, ENEMY_MATERIALISING, 0, 100);
    e.timer = 64;
    int frames = 0;
    // The cap of 100 ends the loop if the state never changes, so the test fails rather than
    // hangs.
    while (e.state == ENEMY_MATERIALISING && frames < 100) {
        materialise_step(0);
        ++frames;
    }
    EXPECT_EQ(frames, 64);
    EXPECT_GE(e.timer, 20);
    EXPECT_LE(e.timer, 39);
    const int timer = e.timer;
    materialise_step(0); // an active enemy's timer is its own business
    EXPECT_EQ(e.timer, timer);
}

TEST_F(WorldTest, EnemyPassWarpsEachKindInForItsOwnTime)
{
    // Bomber, pod and boss count their timer in their own step as well, so
    // they take half as long as the timer they were created with.
    struct Case { int kind; int timer; int frames; };
    const Case cases[] = {
        {ENEMY_UFO, 64, 64},    {ENEMY_BAITER, 16, 16}, {ENEMY_MUTANT, 64, 64}, {ENEMY_MUTANT, 32, 32},
        {ENEMY_BOMBER, 64, 32}, {ENEMY_POD, 32, 16},    {ENEMY_BOSS, 128, 64},
    };
    for (const Case& c : cases) {
        reset_world(c.kind == ENEMY_BOSS ? BOSS_LEVEL : 2);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " timer " << c.timer);
        ship().ship_y = 460; // out of every enemy's way
        Enemy& e = put_enemy(0, c.kind, ENEMY_MATERIALISING, 200, 200);
        e.timer = c.timer;
        int frames = 0;
        while (e.state == ENEMY_MATERIALISING && frames < 200) {
            session.frame_counter += 1;
            update_enemies();
            ++frames;
        }
        // A pod's 32 drops by two per frame and is spent after 16, while a ufo's 64 drops by one
        // and takes all 64.
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(e.state, ENEMY_ACTIVE);
        EXPECT_GE(e.timer, 20);
        EXPECT_LE(e.timer, 39);
        EXPECT_EQ(count_kind(ENEMY_MINE), 0); // a warping bomber or boss lays nothing
    }
}

TEST_F(WorldTest, FiringChanceAndNearness)
{
    // level, n, d(n)
    const int table[][3] = {{1, 100, 101}, {1, 50, 51}, {1, 150, 151}, {1, 20, 21},
                            {18, 100, 11}, {19, 100, 11}, {18, 50, 6}, {19, 150, 16}};
    // Both divisions are whole-number ones: at level 19, 19 / 2 + 1 = 10 and 100 / 10 + 1 = 11.
    // Level 18 gives the same result, so the chance changes only every second level.
    for (auto& row : table) {
        ship().level = row[0];
        EXPECT_EQ(firing_divisor(row[1]), row[2]) << row[0] << " " << row[1];
    }
    ship().ship_x = 1000;
    // The reach is 400 pixels either way, both ends included.
    EXPECT_TRUE(ship_near(600));
    EXPECT_TRUE(ship_near(1400));
    EXPECT_FALSE(ship_near(599));
    EXPECT_FALSE(ship_near(1401));
    ship().ship_x = 10;
    // Round the world the two are 20 pixels apart, but the raw difference is 2220.
    EXPECT_FALSE(ship_near(2230)); // raw values, no wrap
}
