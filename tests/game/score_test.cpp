// SPDX-License-Identifier: GPL-2.0-or-later
#include "game_fixture.h"

#include "app/catalogue.h"

// Tests scoring and the smart bomb by setting globals such as the current ship, the enemy pool and
// the bullets directly, calling add_score or detonate_smart_bomb once or more, then reading the
// same globals back. Sounds are checked through the recording audio fake. Because this state is
// shared, a test that runs several scenarios in one body resets it between them. The bomb tests
// lean on the score tests' subject, since kills are expected to show up in the ship's score.
class ScoreTest : public GameTest {};

TEST_F(ScoreTest, ExtraShipWhenTheScorePassesAMultipleOfTenThousand)
{
    struct Case {
        int score, points;
        bool award;
    };
    // The expected awards follow the score's remainder modulo 10000, with a ship due when it
    // falls. 9950 + 100 takes it from 9950 to 50, an award; 5000 + 50000 leaves it at 5000, none,
    // although five multiples were passed.
    const Case cases[] = {
        {9950, 100, true},
        {19900, 250, true},
        {9999, 1, true},
        {9900, 100, true},
        {0, 50000, false},     // the boss: no remainder changes
        {5000, 50000, false},
        {100, 9800, false},
        {10000, 150, false},
        {9950, 20100, true},   // two multiples passed, one ship
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.score << " + " << c.points);
        // Lives, bombs, flash and sound count are all compared with fresh-game values, so an award
        // from the previous case must not carry over.
        reset_game_state();
        ship().score = c.score;
        add_score(c.points);
        EXPECT_EQ(c.score + c.points, ship().score);
        EXPECT_EQ(c.award ? 4 : 3, ship().lives);
        EXPECT_EQ(c.award ? 4 : 3, ship().smart_bombs);
        EXPECT_EQ(c.award ? 32 : 0, session.extra_life_flash_timer);
        EXPECT_EQ(c.award ? 3 : 0, session.extra_life_flashes);
        EXPECT_EQ(c.award ? 1 : 0, count_plays(SND_ONEUP, 1));
    }
}

TEST_F(ScoreTest, HighScoreFollowsTheScoreOfEitherPlayer)
{
    settings.high_score = 12000;
    ship().score = 11900;
    add_score(150);
    EXPECT_EQ(12050, settings.high_score);
    add_score(100);
    EXPECT_EQ(12150, settings.high_score);

    // The second player starts from 0, so 500 points stay far below the shared high score and must
    // not lower it.
    session.current_player = 1;
    add_score(500);
    EXPECT_EQ(12150, settings.high_score);
    EXPECT_EQ(500, players[1].score);
}

TEST_F(ScoreTest, ExtraShipFlashRunsThreeCyclesOfSixteenFrames)
{
    ship().score = 9900;
    add_score(100);
    std::vector<int> drawn;
    drawn.push_back(session.extra_life_flash_timer);  // awarded after phase 5 of its frame
    for (int frame = 0; frame < 60; ++frame) {
        update_extra_life_flash();
        // Zero is filtered out, so the list holds only visible flash steps. The 60 updates run
        // past the expected end, which would expose a fourth cycle.
        if (session.extra_life_flash_timer > 0) drawn.push_back(session.extra_life_flash_timer);
    }
    // Must stop the test on failure, because the next loop indexes 48 entries.
    ASSERT_EQ(48u, drawn.size());
    // Each cycle counts 32, 30, ... 2: k = 15 gives 2 and k = 16 starts again at 32.
    for (int k = 0; k < 48; ++k) EXPECT_EQ(32 - 2 * (k % 16), drawn[k]) << k;
    EXPECT_EQ(0, session.extra_life_flashes);
}

class SmartBombTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ship().ship_x = 1000;
        ship().screen_x = 128;  // view x = world x - 872
    }
    void put_enemy(int slot, int world_x)
    {
        Enemy& e = current_enemies()[slot];
        e = Enemy{};
        e.alive = 1;
        e.kind = ENEMY_UFO;
        e.state = ENEMY_ACTIVE;
        e.x = world_x;
        e.y = 200;
        // -1 means no target; 0 would name the first penguinoid slot.
        e.target = -1;
    }
    void put_bullet(int slot, int world_x)
    {
        bullets[slot] = Bullet{1, 30, 0, world_x, 200, 0, 0};
    }
};

TEST_F(SmartBombTest, WithoutBombsNothingHappens)
{
    ship().smart_bombs = 0;
    put_enemy(0, 1000);
    put_bullet(0, 1000);
    detonate_smart_bomb();
    EXPECT_EQ(1, current_enemies()[0].alive);
    EXPECT_EQ(1, bullets[0].alive);
    EXPECT_EQ(0, session.flash_frames);
    EXPECT_TRUE(fake_audio.calls.empty());
    EXPECT_EQ(0, ship().smart_bombs);
}

TEST_F(SmartBombTest, EmptySkyStillSpendsSoundsAndFlashes)
{
    detonate_smart_bomb();
    EXPECT_EQ(2, ship().smart_bombs);
    EXPECT_EQ(2, session.flash_frames);
    EXPECT_EQ(1, count_plays(SND_SMARTBOMB, 1));

    // The next frame's bomb restarts the sound over the first and the flash.
    session.flash_frames = 1;
    detonate_smart_bomb();
    EXPECT_EQ(1, ship().smart_bombs);
    // The flash is set to 2, not added to the 1 still left.
    EXPECT_EQ(2, session.flash_frames);
    EXPECT_EQ(2, count_plays(SND_SMARTBOMB, 1));
}

TEST_F(SmartBombTest, BossOnScreenTakesOneHitWhileTheOthersAreDestroyed)
{
    ship().level = BOSS_LEVEL;
    // A reference into the live pool, so the checks after the blast see the updated boss.
    Enemy& boss = current_enemies()[0];
    boss = Enemy{1, ENEMY_BOSS, ENEMY_ACTIVE, 0, 15, 1100, 150, 0, 0, 0, -1, 0};
    put_enemy(1, 1200);
    detonate_smart_bomb();
    EXPECT_EQ(1, boss.alive);
    EXPECT_EQ(14, boss.hit_points);
    EXPECT_EQ(0, current_enemies()[1].alive);
    EXPECT_EQ(0, ship().victory);
    // 100 for the boss hit plus 150 for the ufo.
    EXPECT_EQ(100 + 150, ship().score);
}

TEST_F(SmartBombTest, ClearsTheScreenBandForEnemiesAndBullets)
{
    struct Case {
        int view_x;
        bool enemy_destroyed, bullet_freed;
    };
    // Both edges are inclusive: enemies go from view -32 to 832, bullets from -64 to 832. The
    // values between -64 and -33 therefore free the bullet but spare the enemy.
    const Case cases[] = {
        {0, true, true},      {820, true, true},    {832, true, true},   {833, false, false},
        {-10, true, true},    {-32, true, true},    {-33, false, true},  {-40, false, true},
        {-64, false, true},   {-65, false, false},  {-70, false, false}, {1500, false, false},
    };
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        put_enemy(k, cases[k].view_x + 872);
        // Bullets are stored wrapped, while enemies may lie past the seam: view 1500 is world
        // 2372, stored as 132 for the bullet.
        put_bullet(k, (cases[k].view_x + 872) % WORLD_WIDTH);
    }
    detonate_smart_bomb();
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        SCOPED_TRACE(cases[k].view_x);
        EXPECT_EQ(cases[k].enemy_destroyed ? 0 : 1, current_enemies()[k].alive);
        EXPECT_EQ(cases[k].bullet_freed ? 0 : 1, bullets[k].alive);
    }
    // Each destroyed ufo scored through add_score.
    EXPECT_EQ(5 * 150, ship().score);
}

TEST_F(SmartBombTest, BandWorksAcrossTheWorldSeam)
{
    // Camera left edge at world x -118: the seam is on screen.
    ship().ship_x = 10;
    ship().screen_x = 128;
    // 2200 + 118 = 2318, less the world width of 2240, gives 78.
    put_enemy(0, 2200);   // view 78
    put_enemy(1, 50);     // view 168
    put_enemy(2, 2140);   // view 18
    put_enemy(3, 1500);   // view 1618: far off
    put_enemy(4, 2300);   // an unwrapped spawn position: view 178
    put_bullet(0, 2239);  // view 117
    put_bullet(1, 2060);  // view -62
    put_bullet(2, 2040);  // view -82
    detonate_smart_bomb();
    EXPECT_EQ(0, current_enemies()[0].alive);
    EXPECT_EQ(0, current_enemies()[1].alive);
    EXPECT_EQ(0, current_enemies()[2].alive);
    EXPECT_EQ(1, current_enemies()[3].alive);
    EXPECT_EQ(0, current_enemies()[4].alive);
    EXPECT_EQ(0, bullets[0].alive);
    EXPECT_EQ(0, bullets[1].alive);
    EXPECT_EQ(1, bullets[2].alive);

    // Ship just short of the seam: the screen's right part shows world x 0 on.
    reset_game_state();
    // The camera edge is 2230 - 608 = 1622, so world x 5 lies at 5 - 1622 + 2240 = 623.
    ship().ship_x = 2230;
    ship().screen_x = 608;  // camera left edge 1622, world x 0 at view 618
    put_enemy(0, 5);      // view 623
    put_enemy(1, 210);    // view 828
    put_enemy(2, 220);    // view 838: past the band
    put_enemy(3, 1600);   // view -22
    put_bullet(0, 200);   // view 818
    put_bullet(1, 1560);  // view -62
    put_bullet(2, 1550);  // view -72
    detonate_smart_bomb();
    EXPECT_EQ(0, current_enemies()[0].alive);
    EXPECT_EQ(0, current_enemies()[1].alive);
    EXPECT_EQ(1, current_enemies()[2].alive);
    EXPECT_EQ(0, current_enemies()[3].alive);
    EXPECT_EQ(0, bullets[0].alive);
    EXPECT_EQ(0, bullets[1].alive);
    EXPECT_EQ(1, bullets[2].alive);
}

TEST_F(SmartBombTest, OnlyTheCurrentPlayersEnemiesAreHit)
{
    // Placed at view 128, well inside the band, so only belonging to the other player can spare
    // it.
    enemy_pools[1][0] = Enemy{1, ENEMY_UFO, ENEMY_ACTIVE, 0, 20, 1000, 200, 0, 0, 1, -1, 0};
    detonate_smart_bomb();
    EXPECT_EQ(1, enemy_pools[1][0].alive);
}
