// SPDX-License-Identifier: GPL-2.0-or-later
// The boss: its hits, poses, firing, mines, smoke and the final fall.
#include <set>
#include <vector>

#include "app/catalogue.h"
#include "behaviour_fixture.h"

using namespace behaviour;

namespace {

// Checks the boss against exact numbers: damage and score, the pauses after a hit or a shot, the
// odds of shots and mines, smoke, the fall and the arrival. The tests start from active_boss,
// which resets the world and puts the boss in slot 0 with the ship 100 px to its right. They then
// call update_boss or a hit function directly and read the shared world arrays and the fake audio
// log. Where chance decides, a test tries many seeds, picks a fitting one, or compares the frame
// with a tape of the same random stream.
Enemy& active_boss(int x = 1000, int y = 200)
{
    clear_world(BOSS_LEVEL);
    players[0].ship_x = x + 100;  // near enough to be shot at
    players[0].ship_y = y;
    return put_enemy(0, ENEMY_BOSS, ENEMY_ACTIVE, x, y);
}

} // namespace

TEST(BossHits, TwentyHitsWithTheirSoundsAndPoints)
{
    Enemy& boss = active_boss();
    for (int hit = 1; hit <= 20; ++hit) {
        fake_audio.calls.clear();
        mark_channels();
        int score_before = players[0].score;
        hit_boss(0);
        int left = 20 - hit;
        SCOPED_TRACE(testing::Message() << left << " left");
        EXPECT_EQ(boss.hit_points, left);
        if (left > 0) {
            // The low cry belongs to hits 10 to 12, which leave 10, 9 and 8 points; the hits
            // before and after them play the ordinary one.
            int expect = (left >= 8 && left <= 10) ? SND_BOSS_LOW : SND_BOSS_HURT;
            EXPECT_EQ(fake_audio.plays(), (std::vector<std::pair<int, int>>{{expect, 1}}));
            EXPECT_EQ(channel_override[1], 0);
            EXPECT_EQ(players[0].score - score_before, 100);
            EXPECT_EQ(boss.state, BOSS_HURT);
            EXPECT_EQ(boss.timer, 10);
            EXPECT_EQ(players[0].victory, 0);
        } else {
            EXPECT_EQ(count_plays(SND_BOSS_DIE, 1), 1);
            EXPECT_EQ(channel_override[1], 1);  // the death cry is not cut off
            EXPECT_EQ(players[0].score - score_before, 50000);
            EXPECT_EQ(boss.state, BOSS_DYING);
            EXPECT_EQ(boss.y_speed, -5);
            EXPECT_EQ(players[0].victory, 1);
        }
    }
    // The last hit pays 50000 in place of the usual 100, not on top of it, which makes 51900.
    EXPECT_EQ(players[0].score, 19 * 100 + 50000);

    // The falling boss takes no further hit.
    fake_audio.calls.clear();
    hit_boss(0);
    EXPECT_EQ(boss.hit_points, 0);
    EXPECT_EQ(boss.state, BOSS_DYING);
    EXPECT_EQ(players[0].score, 51900);
    EXPECT_TRUE(fake_audio.plays().empty());
}

TEST(BossHits, DestroyEnemyHitsInEveryPoseWhereLasersPassThrough)
{
    // destroy_enemy is the smart bomb's way in: it hits a warping or hurt
    // boss that the laser test lets pass, but never a falling one.
    struct Case { int state; bool laser_hits; bool destroy_hits; };
    const Case cases[] = {
        {ENEMY_MATERIALISING, false, true}, {ENEMY_ACTIVE, true, true}, {BOSS_FIRED, true, true},
        {BOSS_HURT, false, true},           {BOSS_DYING, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        for (bool by_laser : {true, false}) {
            Enemy& boss = active_boss();
            boss.state = c.state;
            // 40 differs from the 10 that a hit sets, so an untouched timer can be told from a
            // restarted one.
            boss.timer = 40;
            boss.hit_points = 12;
            players[0].screen_x = 128;
            // With the ship at world 1100 shown at screen 128, the boss at 1000 shows at 28. The
            // beam spans 0 to 800 on row 220, 20 px below the boss's top, so position never spares
            // it and the state alone decides.
            lasers[0] = Laser{1, 0, 800, 220};
            if (by_laser) {
                laser_test(0);
            } else {
                destroy_enemy(0);
            }
            const bool hit = by_laser ? c.laser_hits : c.destroy_hits;
            EXPECT_EQ(boss.alive, 1);
            EXPECT_EQ(boss.hit_points, hit ? 11 : 12) << (by_laser ? "laser" : "destroy_enemy");
            EXPECT_EQ(boss.state, hit ? BOSS_HURT : c.state);
            EXPECT_EQ(boss.timer, hit ? 10 : 40);
            EXPECT_EQ(players[0].score, hit ? 100 : 0);
        }
    }
}

TEST(BossHits, HurtStandsStillSixFramesMovesFourAndMayFireOnlyInTheLast)
{
    std::set<int> fired_on;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Enemy& boss = active_boss();
        boss.x_speed = 5;
        hit_boss(0);
        // Seeded after the hit, so that the ten frames start at the head of the stream whatever
        // the hit itself may draw.
        seed_random(seed);
        for (int frame = 1; frame <= 10; ++frame) {
            session.frame_counter = frame;
            int x0 = boss.x;
            int state0 = boss.state;
            update_boss(0);
            ASSERT_EQ(state0, BOSS_HURT);
            ASSERT_EQ(boss.x != x0, frame > 6) << "frame " << frame;
            if (boss.state == BOSS_FIRED) fired_on.insert(frame);
            if (frame < 10 && boss.state != BOSS_FIRED) {
                ASSERT_EQ(boss.state, BOSS_HURT);
            }
        }
        ASSERT_TRUE(boss.state == ENEMY_ACTIVE || boss.state == BOSS_FIRED);
        ASSERT_EQ(count_kind(ENEMY_MINE), 0);
    }
    // Comparing the whole set proves two things: no seed fired before frame 10, and at least one
    // did fire there.
    EXPECT_EQ(fired_on, (std::set<int>{10}));
}

TEST(BossFiring, StandsStillForFourFramesAfterFiring)
{
    Enemy& boss = active_boss();
    boss.x_speed = 3;
    // The firing draw is the first one update_boss makes, so a seed that opens with a zero here
    // forces a shot on the first update.
    seed_where([] { return random_below(20) == 0; });
    mark_channels();
    update_boss(0);
    ASSERT_EQ(boss.state, BOSS_FIRED);
    EXPECT_EQ(live_bullets(), 1);
    EXPECT_EQ(bullets[0].x, boss.x + 64);
    EXPECT_EQ(bullets[0].y, boss.y + 64);
    EXPECT_EQ(count_plays(SND_BOSS_SHOOT, 1), 1);
    EXPECT_EQ(channel_override[1], 0);

    int x = boss.x;
    for (int frame = 2; frame <= 5; ++frame) {
        session.frame_counter = frame;
        // The state is read before the update: the fourth update, at frame 5, still does not move
        // the boss but leaves it active, so the one after the loop moves it.
        EXPECT_EQ(boss.state, BOSS_FIRED);
        update_boss(0);
        EXPECT_EQ(boss.x, x) << "frame " << frame;
    }
    EXPECT_EQ(boss.state, ENEMY_ACTIVE);
    EXPECT_EQ(live_bullets(), 1);
    update_boss(0);
    EXPECT_NE(boss.x, x);
}

TEST(BossFiring, OneInTwentyAtAnyLevelThenAMineOneInAHundred)
{
    // Per frame of an active boss: the firing draw comes first (even when the
    // ship is far), then, if it is still active, the mine draw.
    struct Case { int level; int ship_dx; };
    // -400 and 401 lie on either side of the firing range, and the levels differ to show that the
    // odds do not depend on them.
    for (Case c : {Case{1, 100}, Case{19, -400}, Case{20, 401}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " ship dx " << c.ship_dx);
        active_boss();
        players[0].level = c.level;
        // The tape's 40000 values are ample: a frame without a mine takes at most two draws and
        // the peek, about 12000 over the 4000 frames.
        RandomTape tape(9);
        int fired = 0, mines = 0;
        for (int frame = 0; frame < 4000; ++frame) {
            Enemy& boss = put_enemy(0, ENEMY_BOSS, ENEMY_ACTIVE, 1000, 200);
            players[0].ship_x = 1000 + c.ship_dx;
            current_enemies()[1].alive = 0;
            // Emptying the bullets and slot 1 makes each frame a separate trial, in which a new
            // shot or mine can be told by a count of one.
            std::memset(bullets, 0, sizeof bullets);
            fake_audio.calls.clear();
            mark_channels();
            update_boss(0);
            std::vector<int> drawn = tape.consumed();
            bool fire = c.ship_dx <= 400 && drawn[0] % 20 == 0;
            ASSERT_EQ(live_bullets() == 1, fire) << "frame " << frame;
            // A boss that fired is no longer active, so it makes no mine draw;
            // one that did not makes one (and a laid mine draws its heading).
            ASSERT_EQ(drawn.size() == 1, fire);
            // The short circuit matters: a frame that fired made a single draw, so there is no
            // drawn[1] to read.
            bool mine = !fire && drawn[1] % 100 == 0;
            ASSERT_EQ(current_enemies()[1].alive == 1, mine);
            if (mine) {
                EXPECT_EQ(current_enemies()[1].kind, ENEMY_MINE);
                EXPECT_EQ(current_enemies()[1].state, ENEMY_ACTIVE);
                EXPECT_EQ(current_enemies()[1].timer, 200);
                EXPECT_EQ(current_enemies()[1].x, boss.x + 48);
                EXPECT_EQ(current_enemies()[1].y, boss.y + 48);
                EXPECT_EQ(count_plays(SND_BOSS_MINE, 1), 1);
                EXPECT_EQ(channel_override[1], 0);
            }
            fired += fire;
            mines += mine;
        }
        // Without these lower bounds a run in which no shot or mine came up would pass without
        // testing either.
        if (c.ship_dx <= 400) {
            EXPECT_GT(fired, 0);
        }
        EXPECT_GT(mines, 0);
    }
}

TEST(BossSmoke, TrailsFlamesBelowEightHitPoints)
{
    for (int hp : {7, 8}) {
        Enemy& boss = active_boss();
        boss.state = ENEMY_MATERIALISING;  // still: only the smoke step acts
        boss.timer = 100000;
        boss.hit_points = hp;
        RandomTape tape(4);
        int puffs = 0;
        for (int frame = 0; frame < 500; ++frame) {
            std::memset(flames, 0, sizeof flames);
            update_boss(0);
            std::vector<int> drawn = tape.consumed();
            if (hp >= 8) {
                // At 8 points the smoke step must not even draw, or the random stream would shift
                // for everything after it.
                ASSERT_TRUE(drawn.empty());
                continue;
            }
            bool puff = drawn[0] % 5 == 0;
            ASSERT_EQ(flames[0].alive == 1, puff);
            if (puff) {
                // Its x offset is drawn before its y offset.
                EXPECT_EQ(flames[0].x, 1000 + drawn[1] % 160 - 16);
                // Offsets run from -16 to 143, so a flame can start a little outside the boss. A
                // draw of 165 leaves 5, which puts y at 189.
                EXPECT_EQ(flames[0].y, 200 + drawn[2] % 160 - 16);
                ++puffs;
            }
        }
        if (hp == 7) {
            EXPECT_GT(puffs, 0);
        }
    }
}

TEST(BossFall, RisesFallsAndTakesThePoolWithItOffTheScreen)
{
    Enemy& boss = active_boss(1000, 300);
    boss.hit_points = 1;
    hit_boss(0);
    ASSERT_EQ(boss.state, BOSS_DYING);
    Enemy& mine = put_enemy(5, ENEMY_MINE, ENEMY_ACTIVE, 900, 300);
    mine.timer = 150;
    // One live particle in the first slot and one dead in the last, both moving, show whether the
    // end of the fall reverses live ones alone.
    particles[0] = Particle{1, 20, IMG_LASERS, 500, 200, 3, -2};
    particles[MAX_PARTICLES - 1] = Particle{0, 0, IMG_LASERS, 500, 200, 7, 7};
    int score = players[0].score;
    fake_audio.calls.clear();

    std::vector<int> ys;
    int frame = 0;
    while (boss.alive && frame < 200) {
        session.frame_counter = ++frame;
        int y0 = boss.y, speed0 = boss.y_speed;
        int particles_before = 0;
        for (const Particle& p : particles) particles_before += p.alive;
        update_boss(0);
        ys.push_back(boss.y);
        ASSERT_EQ(boss.y, y0 + speed0);
        // The position takes the old speed before gravity adds 1, and every fourth frame adds
        // nothing. From 300 at speed -5, y goes 295, 291, 288, 286, and the speed stays -2 after
        // frame 4.
        ASSERT_EQ(boss.y_speed, speed0 + (frame % 4 == 0 ? 0 : 1)) << "frame " << frame;
        // The final frame sets the flash and reverses the particles, so the checks below apply
        // just while the boss is still falling.
        if (!boss.alive) break;
        EXPECT_EQ(session.flash_frames, 0);
        // Each frame of the fall: eight fragments somewhere over the boss.
        int particles_after = 0;
        for (const Particle& p : particles) particles_after += p.alive;
        ASSERT_EQ(particles_after - particles_before, 8);
        // Nothing in this loop frees a particle, so the live ones fill the array from slot 0
        // without gaps and the count less one is the last slot filled.
        const Particle& newest = particles[particles_after - 1];
        EXPECT_GE(newest.x, boss.x);
        EXPECT_LE(newest.x, boss.x + 127);
        EXPECT_GE(newest.y, boss.y);
        EXPECT_LE(newest.y, boss.y + 127);
    }
    ASSERT_FALSE(boss.alive);
    // The fall must end on the first frame that passes row 479, neither sooner nor later.
    EXPECT_GT(ys.back(), 479);
    EXPECT_LE(ys[ys.size() - 2], 479);
    EXPECT_LT(ys[0], 300);  // it rises first

    EXPECT_EQ(session.flash_frames, 50);
    EXPECT_EQ(session.flash_colours, 1);
    for (int i = 0; i < MAX_ENEMIES; ++i) EXPECT_EQ(current_enemies()[i].alive, 0) << "slot " << i;
    EXPECT_EQ(particles[0].xm, -3);
    EXPECT_EQ(particles[0].ym, 2);
    EXPECT_EQ(particles[1].xm, 0);   // the first fall fragment flew up; now it flies down
    EXPECT_EQ(particles[1].ym, 4);
    EXPECT_EQ(particles[MAX_PARTICLES - 1].xm, 7);  // free slots are left alone
    EXPECT_EQ(fake_audio.count("halt_music"), 1);
    EXPECT_EQ(count_plays(SND_EXPLODE, 3), 1);
    EXPECT_EQ(players[0].score, score);
    EXPECT_EQ(players[0].victory, 1);
}

TEST(BossArrival, MaterialisesFor64FramesWithoutActing)
{
    Enemy& boss = active_boss();
    boss.state = ENEMY_MATERIALISING;
    // The timer loses two a frame, so 128 lasts the 64 frames expected below.
    boss.timer = 128;
    int frames = 0;
    while (boss.state == ENEMY_MATERIALISING && frames < 200) {
        session.frame_counter = ++frames;
        update_boss(0);
        materialise_step(0);
        ASSERT_EQ(boss.x, 1000);
        ASSERT_EQ(boss.y, 200);
        ASSERT_EQ(live_bullets(), 0);
        ASSERT_EQ(count_kind(ENEMY_MINE), 0);
    }
    EXPECT_EQ(frames, 64);
    EXPECT_EQ(boss.state, ENEMY_ACTIVE);
}
