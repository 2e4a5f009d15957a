// SPDX-License-Identifier: GPL-2.0-or-later
#include "game_fixture.h"

#include "app/catalogue.h"

// Checks ship motion, shots and the camera lead by setting the ship and the held controls
// directly, stepping one update function at a time and comparing exact numbers. Motion tests
// advance through fly(), while beam and camera tests call update_lasers() or update_camera_lead()
// without a whole game frame. Ship, controls, beam pool and fake audio log are shared state, so
// loops whose cases must start afresh call reset_game_state() first.
class FlightTest : public GameTest {
protected:
    // One frame of flight: the frame counter moves as the loop would move it.
    void fly()
    {
        // The counter goes up before the motion, so the first call after a reset to 0 flies as
        // frame 1; the frames on which thrust hums depend on this order.
        ++session.frame_counter;
        update_ship_motion();
    }
};

// The three input fields are held only while pushing; facing stays set throughout. The sign
// mirrors the expected speeds, so 16 to the right is checked as -16 to the left.
struct PushCase {
    const char* name;
    int left, right, thrust, facing;
    int sign;
};

TEST_F(FlightTest, PushingFromRestClimbsByTwoToSixteenAndOnlyOddSpeedsReachSeventeen)
{
    const PushCase cases[] = {
        {"right arrow", 0, 1, 0, 1, 1},
        {"thrust facing right", 0, 0, 1, 1, 1},
        {"left arrow", 1, 0, 0, 0, -1},
        {"thrust facing left", 0, 0, 1, 0, -1},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_game_state();
        ship().facing = c.facing;
        auto push = [&](int on) {
            controls().left = on ? c.left : 0;
            controls().right = on ? c.right : 0;
            controls().thrust = on ? c.thrust : 0;
        };
        push(1);
        // A push adds 2 while the speed is below 16 and nothing from there on, so the last three
        // frames stay at 16.
        const int expected[] = {2, 4, 6, 8, 10, 12, 14, 16, 16, 16};
        for (int v : expected) {
            fly();
            EXPECT_EQ(c.sign * v, ship().x_speed);
        }
        push(0);
        fly();
        // One frame of drag makes the speed odd: 16 becomes 15, still below the limit, so the next
        // push gives 17 and the one after adds nothing.
        EXPECT_EQ(c.sign * 15, ship().x_speed);
        push(1);
        fly();
        EXPECT_EQ(c.sign * 17, ship().x_speed);
        fly();
        EXPECT_EQ(c.sign * 17, ship().x_speed);
    }
}

TEST_F(FlightTest, ThrustHumsEveryFourthFrameAndDragSilencesIt)
{
    controls().right = 1;
    for (int i = 0; i < 8; ++i) fly();  // frames 1..8
    EXPECT_EQ(2, count_plays(SND_THRUST, 0));

    controls().right = 0;
    // Drag halts the channel only if it reports playing, so the test marks it busy itself.
    fake_audio.channel_busy[0] = true;
    fly();
    EXPECT_EQ(1, fake_audio.count("halt"));
    EXPECT_EQ(0, fake_audio.calls.back().channel);

    // Nothing on the channel: drag leaves the mixer alone.
    fly();
    EXPECT_EQ(1, fake_audio.count("halt"));
}

TEST_F(FlightTest, WithSoundOffDragNeverTouchesTheMixer)
{
    sound_enabled = 0;
    fake_audio.channel_busy[0] = true;
    ship().x_speed = 5;
    for (int i = 0; i < 8; ++i) fly();
    EXPECT_EQ(0, ship().x_speed);
    EXPECT_TRUE(fake_audio.calls.empty());
}

TEST_F(FlightTest, ShipWrapsAcrossTheWorldSeamBothWays)
{
    ship().ship_x = 3;
    ship().x_speed = -6;  // drag leaves -5
    fly();
    EXPECT_EQ(-5, ship().x_speed);
    // The world is 2240 wide: 3 - 5 is -2, which wraps to 2238. Below, 2236 + 6 is 2242, which
    // wraps to 2.
    EXPECT_EQ(2238, ship().ship_x);

    ship().ship_x = 2236;
    ship().x_speed = 4;
    controls().right = 1;  // 6
    fly();
    EXPECT_EQ(2, ship().ship_x);
}

TEST_F(FlightTest, VerticalStepsStayInsideThePlayField)
{
    struct Case {
        int y, up, down, expected;
    };
    // A step is 16 and y stays within 80 to 448. The cases run without a reset, so each sets y and
    // both flags.
    const Case cases[] = {
        {240, 1, 0, 224},
        {240, 0, 1, 256},
        {240, 1, 1, 224},  // up wins
        {80, 1, 0, 80},
        {80, 1, 1, 96},    // Up has nothing left to do at the top, so Down acts
        {448, 0, 1, 448},
        {432, 0, 1, 448},
        {96, 1, 0, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " up " << c.up << " down " << c.down);
        ship().ship_y = c.y;
        controls().up = c.up;
        controls().down = c.down;
        fly();
        EXPECT_EQ(c.expected, ship().ship_y);
    }
}

TEST_F(FlightTest, BlockedShipIgnoresControlsAndCoastsToAStop)
{
    for (int field = 0; field < 2; ++field) {
        SCOPED_TRACE(field == 0 ? "dying" : "winning");
        reset_game_state();
        (field == 0 ? ship().dying : ship().victory) = 3;
        ship().x_speed = 3;
        controls().right = 1;
        controls().thrust = 1;
        controls().up = 1;
        int x = ship().ship_x;
        // Drag acts before the move, so a speed of 3 carries the ship 2 + 1 + 0 + 0. Four frames
        // in a row include a multiple of four, on which a working thrust would have hummed.
        for (int v : {2, 1, 0, 0}) {
            fly();
            x += v;
            EXPECT_EQ(v, ship().x_speed);
            EXPECT_EQ(x, ship().ship_x);
        }
        EXPECT_EQ(240, ship().ship_y);
        EXPECT_EQ(0, count_plays(SND_THRUST, 0));
    }
}

TEST_F(FlightTest, AtMostSixteenBeamsButEveryShotSounds)
{
    for (int i = 0; i < 17; ++i) handle_game_event(key_down(KEY_SPACE));
    EXPECT_EQ(16, live_lasers());
    EXPECT_EQ(17, count_plays(SND_LASER, 1));

    // A freed slot is reused from the lowest index.
    lasers[5].alive = 0;
    // The other fifteen slots are still live, so this shot can only land in slot 5; its y of 300
    // tells it from the beam that was there.
    fire_laser(128, 300, 1);
    EXPECT_EQ(1, lasers[5].alive);
    EXPECT_EQ(300, lasers[5].y);
}

TEST_F(FlightTest, ShotLeavesFromTheDrawnShipOnOneOfFourRows)
{
    ship().screen_x = 200;
    ship().x_speed = -3;
    ship().ship_y = 160;
    seed_random(77);
    // Seeding twice with the same number replays the draw the shot will make. This holds only
    // while the row is the first number drawn after the key press. The rows here are 178, 180, 182
    // and 184.
    int expected_row = 160 + 18 + 2 * random_below(4);
    seed_random(77);
    handle_game_event(key_down(KEY_SPACE));
    ASSERT_EQ(1, lasers[0].alive);
    // The ship is drawn at screen_x plus 8 times its speed, 200 - 24 = 176. A beam to the right
    // starts its tail 96 before that, at 80; one to the left starts 160 after it, at 336.
    EXPECT_EQ(200 - 24 - 96, lasers[0].tail_x);
    EXPECT_EQ(800, lasers[0].edge_x);
    EXPECT_EQ(expected_row, lasers[0].y);

    ship().facing = 0;
    handle_game_event(key_down(KEY_SPACE));
    EXPECT_EQ(200 - 24 + 160, lasers[1].tail_x);
    EXPECT_EQ(0, lasers[1].edge_x);
}

TEST_F(FlightTest, BeamLifeDependsOnDirection)
{
    struct Case {
        int x, facing;
        std::vector<int> visible_tails;
    };
    // The tails start at 128 - 96 = 32 and 608 + 160 = 768 and move 128 per update. The sixth
    // update would bring them to 800 and 0, the screen edges, where the beam dies.
    const Case cases[] = {
        {128, 1, {160, 288, 416, 544, 672}},
        {608, 0, {640, 512, 384, 256, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        reset_game_state();
        fire_laser(c.x, 200, c.facing);
        for (int tail : c.visible_tails) {
            update_lasers();
            ASSERT_EQ(1, lasers[0].alive);
            EXPECT_EQ(tail, lasers[0].tail_x);
        }
        update_lasers();
        EXPECT_EQ(0, lasers[0].alive);
    }
}

TEST_F(FlightTest, CameraLeadSlidesAcrossInThirtyFramesAlsoWhenBlocked)
{
    ship().facing = 0;
    ship().dying = 5;
    // The lead moves 16 per frame between 128 and 608, so the 480 between them takes 30 frames;
    // after 29 it is at 128 + 464 = 592.
    for (int i = 0; i < 29; ++i) update_camera_lead();
    EXPECT_EQ(592, ship().screen_x);
    update_camera_lead();
    EXPECT_EQ(608, ship().screen_x);
    update_camera_lead();
    EXPECT_EQ(608, ship().screen_x);

    ship().facing = 1;
    update_camera_lead();
    EXPECT_EQ(592, ship().screen_x);
    for (int i = 0; i < 40; ++i) update_camera_lead();
    EXPECT_EQ(128, ship().screen_x);
}
