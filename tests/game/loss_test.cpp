// SPDX-License-Identifier: GPL-2.0-or-later
#include "game_fixture.h"

#include "app/catalogue.h"

// Checks what follows a lost ship or a won game: sounds, fragments, respawning, the change of turn
// and the end of the session. The basic tests set player state by hand and step
// update_loss_and_victory directly, so each call advances the dying or victory count by one. The
// later fixture runs whole frames instead, to show that a win overrides a loss already under way.
// Expected random results are drawn first from the same seed, which ties those tests to the order
// of the draws.
class LossTest : public GameTest {
protected:
    // Runs the loss sequence from the hit to the frame in which dying reaches 100.
    void lose_and_finish()
    {
        lose_ship();
        // The hit leaves dying at 1, so 99 updates bring it to 100. That last update also settles
        // the outcome: a ship that can go on is placed again with dying back at 0, so callers see
        // 100 only when nobody can continue.
        for (int i = 0; i < 99; ++i) update_loss_and_victory();
    }
    int live_particles()
    {
        int n = 0;
        for (const Particle& p : particles) n += p.alive;
        return n;
    }
};

TEST_F(LossTest, HitSoundDependsOnTheLevel)
{
    struct Case {
        int level, first_sound, choices, channel;
    };
    // Levels 19 and 20 sit on either side of the switch to the other group of sounds and the other
    // channel.
    const Case cases[] = {{1, SND_DIE1, 2, 3}, {19, SND_DIE1, 2, 3}, {20, SND_BOSS_SUCCESS1, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        reset_game_state();
        ship().level = c.level;
        // Draws the expected sound first, then seeds again so that lose_ship gets the same number.
        // This holds only while the sound choice is the first draw lose_ship makes.
        seed_random(5);
        int expected = c.first_sound + random_below(c.choices);
        seed_random(5);
        lose_ship();
        EXPECT_EQ(1, ship().dying);
        EXPECT_EQ(1, session.flash_frames);
        ASSERT_EQ(1u, fake_audio.plays().size());
        EXPECT_EQ(expected, fake_audio.plays()[0].first);
        EXPECT_EQ(c.channel, fake_audio.plays()[0].second);
    }
}

// Three live penguinoids differ in mode, and only the one in the carried mode may disappear with
// the ship.
TEST_F(LossTest, OnlyTheCarriedPenguinoidIsLost)
{
    Penguinoid* peng = current_penguinoids();
    peng[2] = {1, PENGUINOID_CARRIED, 0, 100, 300, 1, 0};
    peng[3] = {1, PENGUINOID_FALLING, 0, 100, 300, 1, 2};
    peng[4] = {1, PENGUINOID_WALKING, 0, 100, 400, 1, 0};
    lose_ship();
    EXPECT_EQ(0, peng[2].alive);
    EXPECT_EQ(1, peng[3].alive);
    EXPECT_EQ(1, peng[4].alive);
}

TEST_F(LossTest, ShipBurstsAtTwentyAndRespawnsAtOneHundred)
{
    // The draws the sequence will make: the hit sound, then the x and y
    // speed of each fragment, then the respawn position.
    seed_random(99);
    // Discards one number to stand for the hit sound's draw; without it every later expectation
    // would be off by one draw.
    random_int();
    int xm[128], ym[128];
    for (int k = 0; k < 128; ++k) {
        // Speeds range from -4 to 3. x must be drawn before y for each fragment, or the pairs no
        // longer match.
        xm[k] = random_below(8) - 4;
        ym[k] = random_below(8) - 4;
    }
    int respawn_x = random_below(WORLD_WIDTH);

    ship().ship_x = 500;
    ship().ship_y = 200;
    ship().x_speed = 2;
    ship().shield = 0;
    seed_random(99);
    lose_ship();
    // Starts at 2 because lose_ship has already set dying to 1. The burst appears in the update
    // that reaches 20, and the life is not taken before 100.
    for (int dying = 2; dying < 100; ++dying) {
        update_loss_and_victory();
        ASSERT_EQ(dying, ship().dying);
        ASSERT_EQ(dying < 20 ? 0 : 128, live_particles()) << "dying " << dying;
        ASSERT_EQ(3, ship().lives);
    }

    // 16 columns by 8 rows from the reference x plus the residual speed.
    for (int k = 0; k < 128; ++k) {
        const Particle& p = particles[k];
        ASSERT_EQ(1, p.alive);
        // Fragments are numbered down each column: k = 9 is column 1, row 1, so x is 502 + 4 = 506
        // and y is 200 + 4 = 204. The loss updates do not move them, so the starting positions
        // still hold at dying 99.
        EXPECT_EQ(502 + (k / 8) * 4, p.x) << k;
        EXPECT_EQ(200 + (k % 8) * 4, p.y) << k;
        EXPECT_EQ(xm[k], p.xm) << k;
        EXPECT_EQ(ym[k], p.ym) << k;
        EXPECT_EQ(IMG_LASERS, p.image);
    }

    // Moves facing and screen_x away from their starting values, so the checks below prove that
    // the respawn restores them.
    ship().facing = 0;
    ship().screen_x = 400;
    update_loss_and_victory();
    EXPECT_EQ(2, ship().lives);
    EXPECT_EQ(0, ship().dying);
    EXPECT_EQ(respawn_x, ship().ship_x);
    EXPECT_EQ(240, ship().ship_y);
    EXPECT_EQ(0, ship().x_speed);
    EXPECT_EQ(1, ship().facing);
    EXPECT_EQ(128, ship().screen_x);
    EXPECT_EQ(50, ship().shield);
}

// Lives count the spare ships: starting from 3, the third loss leaves 0 and the ship still plays
// on. The fourth gives -1, there is no respawn, and dying runs past 100 without this function
// asking for an abort.
TEST_F(LossTest, FourthLossInAOnePlayerGameIsGameOver)
{
    for (int loss = 1; loss <= 3; ++loss) {
        lose_and_finish();
        EXPECT_EQ(3 - loss, ship().lives);
        EXPECT_EQ(0, ship().dying);
    }
    lose_and_finish();
    EXPECT_EQ(-1, ship().lives);
    EXPECT_EQ(100, ship().dying);
    update_loss_and_victory();
    EXPECT_EQ(101, ship().dying);
    EXPECT_EQ(0, session.abort_requested);
    EXPECT_EQ(0, session.current_player);
}

TEST_F(LossTest, TurnAfterALostShip)
{
    struct Case {
        const char* name;
        int my_lives, other_lives, other_victory;
        int next_player;
        bool placed;
    };
    // Lives are those before the loss. Another player with 0 lives still gets the turn; one at -1
    // or with a finished victory does not. In the last row player one drops from 0 to -1 and
    // nobody is placed.
    const Case cases[] = {
        {"other has ships", 3, 2, 0, 1, true},
        {"other on its last ship", 3, 0, 0, 1, true},
        {"other is out", 3, -1, 0, 0, true},
        {"other has won", 3, 2, 1000, 0, true},
        {"I am out, other plays", 0, 1, 0, 1, true},
        {"both out", 0, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_game_state();
        session.num_players = 2;
        players[0].lives = c.my_lives;
        players[1].lives = c.other_lives;
        players[1].victory = c.other_victory;
        players[1].ship_y = 320;
        // Both shields start at 0, so a value of 50 afterwards can only come from placing the
        // ship.
        players[1].shield = 0;
        players[0].shield = 0;
        lose_and_finish();
        EXPECT_EQ(c.my_lives - 1, players[0].lives);
        EXPECT_EQ(c.next_player, session.current_player);
        const PlayerState& next = players[c.next_player];
        EXPECT_EQ(c.placed ? 50 : 0, next.shield);
        EXPECT_EQ(c.placed ? 0 : 100, next.dying);
        EXPECT_EQ(c.other_victory, players[1].victory);
    }
}

TEST_F(LossTest, TurnAfterAVictory)
{
    struct Case {
        const char* name;
        int num_players, other_lives, other_victory;
        bool abort;
    };
    // The turn passes only to a player with more than 0 lives and no victory. This is stricter
    // than after a loss, where 0 lives is enough.
    const Case cases[] = {
        {"one player", 1, 3, 0, true},
        {"other has a spare ship", 2, 1, 0, false},
        {"other on its last ship", 2, 0, 0, true},
        {"other is out", 2, -1, 0, true},
        {"other has won too", 2, 2, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_game_state();
        session.num_players = c.num_players;
        players[0].victory = 1;
        players[1].lives = c.other_lives;
        players[1].victory = c.other_victory;
        players[1].shield = 0;
        // From 1, 998 updates give 999, the last frame before the decision; the next one reaches
        // 1000 and either aborts or passes the turn.
        for (int i = 0; i < 998; ++i) update_loss_and_victory();
        EXPECT_EQ(999, players[0].victory);
        EXPECT_EQ(0, session.abort_requested);

        update_loss_and_victory();
        EXPECT_EQ(1000, players[0].victory);
        EXPECT_EQ(c.abort ? 1 : 0, session.abort_requested);
        EXPECT_EQ(c.abort ? 0 : 1, session.current_player);
        EXPECT_EQ(c.abort ? 0 : 50, players[1].shield);

        if (!c.abort) {
            // The winner's count stops once the turn has passed.
            update_loss_and_victory();
            EXPECT_EQ(1000, players[0].victory);
        }
    }
}

// The ship sinks one row per update from its starting row 240, so 159 updates give 399 and the
// 160th reaches 400, where it stays.
TEST_F(LossTest, WinningShipSinksToFourHundred)
{
    ship().victory = 1;
    for (int i = 0; i < 159; ++i) update_loss_and_victory();
    EXPECT_EQ(399, ship().ship_y);
    update_loss_and_victory();
    EXPECT_EQ(400, ship().ship_y);
    update_loss_and_victory();
    EXPECT_EQ(400, ship().ship_y);
}

TEST_F(LossTest, AWonGameEndsWithoutTheGameOverSound)
{
    // A victory still in progress is enough to silence the ending; the count need not have reached
    // 1000.
    ship().victory = 500;
    end_game();
    EXPECT_TRUE(fake_audio.calls.empty());
    EXPECT_EQ(0u, fake_platform.slept);
}

// The boss's killing hit lands while the ship is already going down: the win
// takes precedence, through the real frame, with the victory's own turn rules.
class KilledWhileDyingTest : public LossTest {
protected:
    void SetUp() override
    {
        LossTest::SetUp();
        install_test_images();
    }
    // Player one at the boss level on the last ship; the boss, one hit from
    // its end, lies in the path of a laser that this frame's laser pass
    // moves onto it.
    void arrange(int choice)
    {
        setup_game(choice);
        PlayerState& p = players[0];
        p.level = BOSS_LEVEL;
        // With no spare ship, finishing the loss would take lives to -1, so a win that failed to
        // cancel it would show.
        p.lives = 0;
        p.shield = 0;
        p.ship_x = 1000;
        p.wave_timer = 300;
        Enemy& boss = enemy_pools[0][0];
        boss = Enemy{1, ENEMY_BOSS, ENEMY_ACTIVE, 0, 1, 1300, 200, 0, 0, 0, -1, 0};
        lasers[0] = Laser{1, 100, SCREEN_WIDTH, 240};
    }
    // Frames until the game ends or the turn passes (without drawing, which
    // has no say in the rules); no frame may lose a ship of player one.
    void play_out_the_victory()
    {
        // The limit of 1100 leaves room for the 1000 victory frames and stops a stalled count from
        // looping forever; the check after the loop then fails.
        for (int i = 0; i < 1100 && !session.abort_requested && session.current_player == 0; ++i) {
            update_game();
            ASSERT_EQ(0, players[0].dying) << "frame " << i;
            ASSERT_EQ(0, players[0].lives) << "frame " << i;
        }
        EXPECT_EQ(1000, players[0].victory);
    }
};

TEST_F(KilledWhileDyingTest, OnePlayerOnTheLastShipWinsWithoutTheGameOver)
{
    struct Case {
        const char* name;
        int dying;  // 0: a bullet hits the ship in the frame of the killing hit
    };
    const Case cases[] = {{"hit in the same frame", 0}, {"after the burst", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_game_state();
        // The reset alone does not repeat this part of SetUp, so each row installs the images
        // again.
        install_test_images();
        arrange(0);
        PlayerState& p = players[0];
        if (c.dying == 0) bullets[0] = Bullet{1, 10, 0, p.ship_x + 10, p.ship_y, 0, 0};
        else p.dying = c.dying;
        const int ship_x = p.ship_x, ship_y = p.ship_y;

        run_game_frame();
        if (c.dying == 0) {
            int hit_sounds = 0;
            // The hit picks one of three sounds at random, so the plays of all three are added up
            // and must come to exactly one.
            for (int s = SND_BOSS_SUCCESS1; s < SND_BOSS_SUCCESS1 + 3; ++s) hit_sounds += count_plays(s, 1);
            EXPECT_EQ(1, hit_sounds) << "the bullet did hit the ship";
        }
        EXPECT_EQ(1, p.victory);
        EXPECT_EQ(0, p.dying);
        EXPECT_EQ(BOSS_DYING, enemy_pools[0][0].state);
        run_game_frame();
        // The winning frame itself does not move the ship; sinking starts with the second frame,
        // hence one row down and no sideways drift.
        EXPECT_EQ(ship_x, p.ship_x);
        EXPECT_EQ(ship_y + 1, p.ship_y) << "sinks from where it was";

        play_out_the_victory();
        EXPECT_EQ(1, session.abort_requested);
        fake_audio.calls.clear();
        end_game();
        EXPECT_TRUE(fake_audio.calls.empty()) << "no game-over sound after a won game";
    }
}

TEST_F(KilledWhileDyingTest, TwoPlayersTheWinnerIsNotTreatedAsOut)
{
    arrange(1);
    players[0].dying = 8;
    players[1].lives = 2;
    run_game_frame();
    EXPECT_EQ(1, players[0].victory);
    EXPECT_EQ(0, players[0].dying);

    play_out_the_victory();
    EXPECT_EQ(0, session.abort_requested);
    ASSERT_EQ(1, session.current_player) << "player two has a spare ship";
    // Placing gives 50, and the rest of the same frame has already used up one.
    EXPECT_EQ(49, players[1].shield) << "placed afresh";

    // Player two's losses never hand the turn back to the finished winner.
    players[1].shield = 0;
    lose_and_finish();
    EXPECT_EQ(1, session.current_player);
    EXPECT_EQ(1, players[1].lives);
    // With 0 lives, player one would still be given the turn after a loss; the finished victory of
    // 1000 is what rules it out.
    EXPECT_EQ(0, players[0].lives);
    EXPECT_EQ(1000, players[0].victory);
}
