// SPDX-License-Identifier: GPL-2.0-or-later
// Ufo abduction and mutant chase, driven frame by frame on a bare world.
#include <cstdlib>
#include <set>

#include "app/catalogue.h"
#include "behaviour_fixture.h"

using namespace behaviour;

namespace {

// Level at which 1000 / (level + 1) is 1, so every wandering frame scans.
const int ALWAYS_SCAN_LEVEL = 999;

Enemy& wandering_ufo(int slot, int x, int y)
{
    Enemy& e = put_enemy(slot, ENEMY_UFO, ENEMY_ACTIVE, x, y);
    e.timer = 1000;   // no downward turn during the test
    return e;
}

} // namespace

TEST(UfoTargets, TwoUfosNeverShareAPenguinoidAndAThirdKeepsWandering)
{
    clear_world(ALWAYS_SCAN_LEVEL);
    // Penguinoids 0..15 all far from the ufos except a few chosen ones.
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) put_penguinoid(i, PENGUINOID_WALKING, 200 + i, 448);
    put_penguinoid(2, PENGUINOID_WALKING, 1000, 448).alive = 0; // dead: skipped
    put_penguinoid(3, PENGUINOID_WALKING, 1200, 448);           // exactly 200 to the right: out
    put_penguinoid(4, PENGUINOID_WALKING, 800, 448);            // exactly 200 to the left: out
    put_penguinoid(5, PENGUINOID_FALLING, 1199, 300);           // in range, any mode counts
    put_penguinoid(9, PENGUINOID_WALKING, 801, 448);            // in range

    wandering_ufo(0, 1000, 200);
    wandering_ufo(1, 1000, 200);
    Enemy& third = wandering_ufo(2, 1000, 200);
    third.target = 7;  // a stale choice must be cleared by the failed scan

    for (int slot = 0; slot < 3; ++slot) update_ufo(slot);

    const Enemy* ufos = current_enemies();
    EXPECT_EQ(ufos[0].state, UFO_DESCENDING);
    EXPECT_EQ(ufos[0].target, 5);
    EXPECT_EQ(ufos[1].state, UFO_DESCENDING);
    EXPECT_EQ(ufos[1].target, 9);
    EXPECT_EQ(ufos[2].state, ENEMY_ACTIVE);
    EXPECT_EQ(ufos[2].target, -1);
    for (int i = 0; i < MAX_PENGUINOIDS; ++i)
        EXPECT_EQ(current_penguinoids()[i].targeted, (i == 5 || i == 9) ? 1 : 0) << "penguinoid " << i;
}

TEST(UfoTargets, ChoiceChanceShrinksWithLevel)
{
    // The scan runs when a random 0..(1000 / (level + 1)) - 1 is 0: 1/500
    // at level 1, 1/50 at level 19. The draw that decides is the first of
    // the frame (no bounce, ship far away so no firing draw).
    struct Case { int level; int chance; };
    for (Case c : {Case{1, 500}, Case{19, 50}}) {
        clear_world(c.level);
        put_penguinoid(0, PENGUINOID_WALKING, 1000, 448);
        RandomTape tape(7);
        int chosen = 0;
        for (int frame = 0; frame < 20000; ++frame) {
            Enemy& e = wandering_ufo(0, 1000, 200);
            current_penguinoids()[0].targeted = 0;
            update_ufo(0);
            std::vector<int> drawn = tape.consumed();
            ASSERT_EQ(drawn.size(), 1u);
            bool expect = drawn[0] % c.chance == 0;
            ASSERT_EQ(e.state == UFO_DESCENDING, expect) << "level " << c.level << " frame " << frame;
            chosen += expect;
        }
        EXPECT_GT(chosen, 0) << "level " << c.level;
    }
}

TEST(UfoWandering, BouncesOffLandAndTheTopAndTurnsDownAgain)
{
    clear_world(1);
    // Land in column 31 (x 992..1023), row 9 (y 288..319).
    current_surface().cells[31][9] = IMG_LAND_CENTER;

    Enemy& e = wandering_ufo(0, 1000, 254);
    e.y_speed = 2;
    update_ufo(0);  // y 256: the cell at y + 32 = 288 is land
    EXPECT_EQ(e.y, 254);
    EXPECT_EQ(e.y_speed, -2);
    EXPECT_GE(e.timer, 19);  // 20..39, then one tick
    EXPECT_LE(e.timer, 38);

    Enemy& top = wandering_ufo(1, 500, 81);
    top.y_speed = -2;
    update_ufo(1);
    EXPECT_EQ(top.y, 80);
    EXPECT_EQ(top.y_speed, 2);

    Enemy& turning = wandering_ufo(2, 500, 200);
    turning.y_speed = -2;
    turning.timer = 1;
    update_ufo(2);
    EXPECT_EQ(turning.y, 198);
    EXPECT_EQ(turning.y_speed, 2);
    EXPECT_GE(turning.timer, 20);
    EXPECT_LE(turning.timer, 39);

    Enemy& seam = wandering_ufo(3, 2238, 200);
    seam.x_speed = 4;
    update_ufo(3);
    EXPECT_EQ(seam.x, 2);
}

TEST(UfoHoming, LocksWithinTwoPixelsAndBeamsWithin34Above)
{
    struct Case { int dx; int dy; int speed; bool locked; bool beaming; int y_after; };
    // dx = ufo x - penguinoid x, dy = ufo y - penguinoid y, before the frame.
    const Case cases[] = {
        {3, -100, -4, false, false, -96},
        {2, -100, 0, true, false, -96},
        {-2, -100, 0, true, false, -96},
        {-3, -100, 4, false, false, -96},
        {0, -35, 0, true, false, -32},   // one pixel too high to beam; settles at 32 above
        {0, -34, 0, true, true, -32},
        {1, -33, 0, true, true, -32},
        {3, -34, -4, false, false, -32}, // close enough in y but not locked in x
    };
    for (const Case& c : cases) {
        clear_world(1);
        Penguinoid& pen = put_penguinoid(4, PENGUINOID_WALKING, 1000, 448);
        pen.targeted = 1;
        Enemy& e = put_enemy(0, ENEMY_UFO, UFO_DESCENDING, 1000 + c.dx, 448 + c.dy);
        e.target = 4;
        mark_channels();
        update_ufo(0);
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        EXPECT_EQ(e.x_speed, c.speed);
        EXPECT_EQ(e.x, c.locked ? 1000 : 1000 + c.dx);
        EXPECT_EQ(e.y, 448 + c.y_after);
        EXPECT_EQ(e.state, c.beaming ? UFO_BEAMING : UFO_DESCENDING);
        EXPECT_EQ(pen.mode, c.beaming ? PENGUINOID_BEAMED : PENGUINOID_WALKING);
        EXPECT_EQ(count_plays(SND_CAPTURE, 2), c.beaming ? 1 : 0);
        EXPECT_EQ(channel_override[2], c.beaming ? 1 : UNMARKED);  // the capture cue overrides
        EXPECT_EQ(message_image, c.beaming ? IMG_MSG_IN_TROUBLE : 0);
    }
}

TEST(UfoHoming, HomesAcrossTheSeamAfterMoving)
{
    clear_world(1);
    put_penguinoid(0, PENGUINOID_WALKING, 100, 448);
    Enemy& e = put_enemy(0, ENEMY_UFO, UFO_DESCENDING, 2, 200);
    e.target = 0;
    e.x_speed = -4;
    update_ufo(0);
    // The move wraps first; the homing compares raw x, so it now heads left.
    EXPECT_EQ(e.x, 2238);
    EXPECT_EQ(e.x_speed, -4);
}

TEST(UfoBeam, CompletesAfter32EvenFramesAndThenRises)
{
    clear_world(1);
    Penguinoid& pen = put_penguinoid(0, PENGUINOID_WALKING, 1000, 448);
    Enemy& e = put_enemy(0, ENEMY_UFO, UFO_BEAMING, 1000, 416);
    e.target = 0;
    pen.mode = PENGUINOID_BEAMED;

    session.frame_counter = 1;  // the beam grows on the even counters 2, 4, ... 64
    int frames = 0;
    while (e.state == UFO_BEAMING && frames < 100) {
        ++session.frame_counter;
        update_ufo(0);
        ++frames;
        if (e.state == UFO_BEAMING) {
            EXPECT_EQ(pen.mode, PENGUINOID_BEAMED);
        }
    }
    EXPECT_EQ(frames, 63);  // frame counters 2..64: 32 even ones, the last completes
    EXPECT_EQ(e.beam, 32);
    EXPECT_EQ(e.state, UFO_RISING);
    EXPECT_EQ(pen.mode, PENGUINOID_ABDUCTED);
    EXPECT_EQ(e.y, 416);

    update_ufo(0);
    EXPECT_EQ(e.y, 412);
    EXPECT_EQ(e.x, 1000);
    EXPECT_EQ(pen.y, 444);
}

TEST(UfoRising, MutatesAtTheTopTakingThePenguinoid)
{
    clear_world(1);
    Penguinoid& pen = put_penguinoid(0, PENGUINOID_ABDUCTED, 1000, 120);
    pen.targeted = 1;
    Enemy& e = put_enemy(0, ENEMY_UFO, UFO_RISING, 1000, 88);
    e.target = 0;

    update_ufo(0);
    update_ufo(0);
    EXPECT_EQ(e.y, 80);  // 80 is still inside the field
    EXPECT_EQ(e.kind, ENEMY_UFO);
    EXPECT_EQ(pen.y, 112);
    EXPECT_EQ(session.flash_frames, 0);

    mark_channels();
    update_ufo(0);
    EXPECT_EQ(e.y, 80);
    EXPECT_EQ(e.kind, ENEMY_MUTANT);
    EXPECT_EQ(e.state, ENEMY_ACTIVE);
    EXPECT_EQ(std::abs(e.x_speed), 4);
    EXPECT_EQ(pen.alive, 0);
    EXPECT_EQ(pen.y, 112);
    EXPECT_EQ(session.flash_frames, 1);
    EXPECT_EQ(message_image, IMG_MSG_MUTATED);
    EXPECT_EQ(count_plays(SND_MUTATE, 2), 1);
    EXPECT_EQ(channel_override[2], 0);
}

TEST(UfoRelease, LosingTheTargetSendsTheUfoWanderingEitherWay)
{
    // Whatever stage the abduction is at, a dead target ends it, without the
    // capture or mutation cues for the dead penguinoid.
    std::set<int> headings;
    for (int state : {UFO_DESCENDING, UFO_BEAMING, UFO_RISING}) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            clear_world(1);
            Penguinoid& pen = put_penguinoid(3, PENGUINOID_BEAMED, 1000, 448);
            pen.alive = 0;
            // Locked, within beam reach, and (when rising) about to reach the top.
            Enemy& e = put_enemy(0, ENEMY_UFO, state, 1000, state == UFO_RISING ? 82 : 416);
            e.target = 3;
            e.beam = 31;
            seed_random(seed);
            session.frame_counter = 2;
            update_ufo(0);
            SCOPED_TRACE(testing::Message() << "state " << state << " seed " << seed);
            EXPECT_EQ(e.kind, ENEMY_UFO);
            EXPECT_EQ(e.state, ENEMY_ACTIVE);
            EXPECT_EQ(e.y, state == UFO_RISING ? 80 : 416);  // the climb still stops at the top
            EXPECT_EQ(std::abs(e.x_speed), 4);
            EXPECT_TRUE(fake_audio.plays().empty());
            EXPECT_EQ(session.flash_frames, 0);
            headings.insert(e.x_speed);
        }
    }
    EXPECT_EQ(headings, (std::set<int>{-4, 4}));
}

TEST(UfoFiring, ChanceFollowsLevelAndStateOnlyNearTheShip)
{
    // d(n) = n / (level / 2 + 1) + 1; the deciding draw is the frame's last.
    // The state after this frame's step decides: a homing ufo whose target
    // has just died fires with the wanderer's chance.
    struct Case { int state; int level; int divisor; bool target_dead; };
    const Case cases[] = {
        {ENEMY_ACTIVE, 1, 151, false},
        {ENEMY_ACTIVE, 19, 16, false},
        {UFO_DESCENDING, 1, 21, false},
        {UFO_DESCENDING, 19, 3, false},
        {UFO_DESCENDING, 1, 151, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " level " << c.level
                                        << " target dead " << c.target_dead);
        clear_world(c.level);
        players[0].ship_x = 1400;  // exactly 400 to the right: near
        put_penguinoid(0, PENGUINOID_WALKING, 1100, 448);
        RandomTape tape(11);
        int fired = 0;
        for (int frame = 0; frame < 6000; ++frame) {
            Enemy& e = wandering_ufo(0, 1000, 200);
            if (c.state == UFO_DESCENDING) {
                e.state = UFO_DESCENDING;
                e.target = 0;  // homing from 100 px away: no lock, no beam
                current_penguinoids()[0].alive = c.target_dead ? 0 : 1;
            } else {
                current_penguinoids()[0].alive = 0;  // nothing to choose
            }
            std::memset(bullets, 0, sizeof bullets);
            update_ufo(0);
            std::vector<int> drawn = tape.consumed();
            ASSERT_FALSE(drawn.empty());
            bool expect = drawn.back() % c.divisor == 0;
            ASSERT_EQ(live_bullets() == 1, expect) << "frame " << frame;
            if (expect) {
                EXPECT_EQ(bullets[0].x, e.x + 4);
                EXPECT_EQ(bullets[0].y, e.y + 4);
            }
            fired += expect;
        }
        EXPECT_GT(fired, 0);
    }
}

TEST(UfoFiring, NeverFiresFromFarAwayOrWhileBusy)
{
    struct Case { int state; int ship_dx; };
    const Case cases[] = {
        {ENEMY_ACTIVE, 401}, {ENEMY_ACTIVE, -401},
        {ENEMY_MATERIALISING, 0}, {UFO_BEAMING, 0}, {UFO_RISING, 0},
    };
    for (const Case& c : cases) {
        clear_world(ALWAYS_SCAN_LEVEL);  // d(n) is 1 here: any chance would fire
        players[0].ship_x = 1000 + c.ship_dx;
        Penguinoid& pen = put_penguinoid(0, PENGUINOID_BEAMED, 1000, 448);
        Enemy& e = wandering_ufo(0, 1000, c.state == UFO_RISING ? 300 : 416);
        e.state = c.state;
        e.target = 0;
        pen.targeted = c.state != ENEMY_ACTIVE;
        update_ufo(0);
        EXPECT_EQ(live_bullets(), 0) << "state " << c.state << " ship dx " << c.ship_dx;
    }
}

TEST(Mutant, JittersOrChasesAndStaysInsideTheField)
{
    clear_world(1);
    players[0].ship_x = 2100;
    players[0].ship_y = 200;
    Enemy& e = put_enemy(5, ENEMY_MUTANT, ENEMY_MATERIALISING, 100, 82);
    bool jittered = false, chased = false;
    for (int frame = 0; frame < 3000; ++frame) {
        session.frame_counter = frame;
        if (frame == 1500) e.y = 446;  // let the wave push at the bottom too
        int x0 = e.x, y0 = e.y;
        update_mutant(5);
        ASSERT_GE(e.y, 80);
        ASSERT_LE(e.y, 448);
        ASSERT_GE(e.x, 0);
        ASSERT_LE(e.x, 2239);
        int dx = e.x - x0;
        if (dx > 1000) dx -= WORLD_WIDTH;
        if (dx < -1000) dx += WORLD_WIDTH;
        int dy = e.y - y0;
        // Chase is 9..16 px towards the ship in raw world x, jitter -8..7.
        int towards = x0 < players[0].ship_x ? 1 : -1;
        if (dx * towards >= 9) {
            ASSERT_LE(dx * towards, 16);
            float swing = 8.0f * wave_table[(frame + 5) % 32];
            int expect_y = std::clamp(static_cast<int>(static_cast<float>(y0) + swing), 80, 448);
            ASSERT_EQ(e.y, expect_y) << "frame " << frame;
            chased = true;
        } else {
            ASSERT_GE(dx, -8) << "frame " << frame;
            ASSERT_LE(dx, 7) << "frame " << frame;
            ASSERT_GE(dy, -2);
            ASSERT_LE(dy, 2);
            jittered = true;
        }
    }
    EXPECT_TRUE(jittered);
    EXPECT_TRUE(chased);
}

TEST(Mutant, ChasesTheLongWayRoundAcrossTheSeam)
{
    clear_world(1);
    players[0].ship_x = 100;
    Enemy& e = put_enemy(0, ENEMY_MUTANT, ENEMY_ACTIVE, 2200, 200);
    seed_where([] { return random_below(10) >= 4; });
    update_mutant(0);
    EXPECT_GE(e.x, 2200 - 16);
    EXPECT_LE(e.x, 2200 - 9);
}

TEST(Mutant, FiresOnlyWhenActiveAndNear)
{
    // The ship 500 px away stays out of reach whatever the mutant's step.
    struct Case { int state; int ship_dx; };
    const Case cases[] = {
        {ENEMY_ACTIVE, 0}, {ENEMY_MATERIALISING, 0}, {UFO_DESCENDING, 0}, {ENEMY_ACTIVE, 500},
    };
    for (const Case& c : cases) {
        const int state = c.state;
        const bool near = c.ship_dx == 0;
        clear_world(1);
        players[0].ship_x = 1000 + c.ship_dx;
        RandomTape tape(3);
        int fired = 0;
        for (int frame = 0; frame < 4000; ++frame) {
            Enemy& e = put_enemy(0, ENEMY_MUTANT, state, 1000, 200);
            std::memset(bullets, 0, sizeof bullets);
            update_mutant(0);
            std::vector<int> drawn = tape.consumed();
            // Only an active mutant near the ship draws for a shot.
            const size_t move_draws = drawn.size() - (state == ENEMY_ACTIVE && near ? 1 : 0);
            ASSERT_TRUE(move_draws == 2 || move_draws == 3) << "frame " << frame;
            bool expect = state == ENEMY_ACTIVE && near && drawn.back() % 101 == 0;
            ASSERT_EQ(live_bullets() == 1, expect) << "state " << state << " frame " << frame;
            if (expect) {
                EXPECT_EQ(bullets[0].x, e.x + 12);
                EXPECT_EQ(bullets[0].y, e.y + 8);
            }
            fired += live_bullets();
        }
        if (state == ENEMY_ACTIVE && near) {
            EXPECT_GT(fired, 0);
        }
    }
}
