// SPDX-License-Identifier: GPL-2.0-or-later
// The game's central story through the real frame function: a ufo takes a
// penguinoid, the player shoots the ufo, catches the falling penguinoid
// and sets it down. Only the starting positions are arranged; every step
// of the story is made by the frames, the pushed keys and the game's own
// random numbers.
#include "game_fixture.h"

#include "app/catalogue.h"

namespace {

class RoadTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        install_test_images();
        seed_random(4242);
        setup_game(0);
        // Sounds end as soon as they start, so no cue is held back by an
        // earlier one; the override flags stay visible in channel_override.
        fake_audio.clear();
        fake_audio.play_marks_busy = false;

        PlayerState& p = ship();
        p.level = 9;        // a ufo picks a target within about 100 frames
        p.wave_timer = 3;   // the opening wave is past
        p.ship_x = 200;
        p.ship_y = 240;

        // One penguinoid, and one wandering ufo drifting along with it, far
        // beyond the ship's reach (no shots while it wanders).
        for (Penguinoid& other : penguinoid_tables[0]) other.alive = 0;
        Penguinoid& pg = peng();
        pg = Penguinoid{1, PENGUINOID_WALKING, 0, 950, 448, 1, 1};
        spawn_enemy(1000, 200, ENEMY_UFO, ENEMY_ACTIVE, 30);
        ufo().x_speed = 1;
    }

    Enemy& ufo() { return current_enemies()[0]; }
    Penguinoid& peng() { return current_penguinoids()[0]; }

    bool played(int sound, int channel) const { return count_plays(sound, channel) > 0; }

    int alive_particles(int image) const
    {
        int n = 0;
        for (const Particle& p : particles) n += p.alive && p.image == image;
        return n;
    }

    bool popup_showing(int image) const
    {
        for (const PointsPopup& p : points_popups)
            if (p.alive && p.timer == 30 && p.image == image) return true;
        return false;
    }

    // Holds or releases a key so that its held state is `want`.
    void hold(int key, bool want, std::vector<InputEvent>& events, bool& held)
    {
        if (want != held) events.push_back(want ? key_down(key) : key_up(key));
        held = want;
    }

    // One frame with these events queued, as the keyboard would deliver
    // them; the audio record then holds that frame's calls only.
    void frame(const std::vector<InputEvent>& events = {})
    {
        for (const InputEvent& e : events) push_event(e);
        fake_audio.calls.clear();
        run_game_frame();
    }
};

TEST_F(RoadTest, UfoTakesAPenguinoidAndThePlayerSavesIt)
{
    // 1. The wandering ufo picks the penguinoid within 200 px.
    int frames = 0;
    while (ufo().state == ENEMY_ACTIVE && frames < 600) {
        frame();
        ++frames;
    }
    ASSERT_EQ(UFO_DESCENDING, ufo().state) << "after " << frames << " frames";
    EXPECT_EQ(0, ufo().target);
    EXPECT_EQ(1, peng().targeted);
    EXPECT_EQ(PENGUINOID_WALKING, peng().mode);
    EXPECT_LT(ship().wave_timer, 900);  // well before the reinforcements

    // 2. It homes down and starts beaming: capture sound on channel 2 with
    //    override, the in-trouble message.
    frames = 0;
    while (ufo().state == UFO_DESCENDING && frames < 200) {
        frame();
        ++frames;
    }
    ASSERT_EQ(UFO_BEAMING, ufo().state);
    EXPECT_EQ(PENGUINOID_BEAMED, peng().mode);
    EXPECT_EQ(peng().x, ufo().x);
    EXPECT_TRUE(played(SND_CAPTURE, 2));
    EXPECT_EQ(1, channel_override[2]);
    EXPECT_EQ(IMG_MSG_IN_TROUBLE, message_image);
    EXPECT_EQ(MESSAGE_FRAMES, message_timer);

    // The scanner blinks an alert over it: drawn on even frames only.
    for (int i = 0; i < 2; ++i) {
        if (i > 0) frame();
        const int x = scanner_x(peng().x) - 2;
        const int y = peng().y / 8 + 6 - 2;
        SCOPED_TRACE(session.frame_counter);
        EXPECT_EQ(session.frame_counter % 2 == 0, screen_pixel(x, y) == test_rgb(IMG_MAP_ALERT));
    }

    // 3. The ship flies in to about 260 px short of the ufo and climbs to
    //    row 160, while the beam completes and the ufo rises with its captive.
    std::vector<InputEvent> events;
    bool right = false;
    bool up = false;
    bool down = false;
    frames = 0;
    while (!(ufo().state == UFO_RISING && ufo().y <= ship().ship_y + 20) && frames < 300) {
        events.clear();
        hold(KEY_RIGHT, ship().ship_x < ufo().x - 380 && ship().x_speed >= 0 && frames < 100, events, right);
        hold(KEY_UP, ship().ship_y > 160, events, up);
        frame(events);
        ++frames;
        ASSERT_NE(PENGUINOID_FALLING, peng().mode);
    }
    ASSERT_EQ(UFO_RISING, ufo().state);
    ASSERT_EQ(PENGUINOID_ABDUCTED, peng().mode);
    ASSERT_EQ(160, ship().ship_y);
    ASSERT_EQ(0, ship().x_speed) << "the ship should have coasted to a stop";
    ASSERT_EQ(0, ship().dying);
    const int gap = ufo().x - ship().ship_x;
    ASSERT_GT(gap, 160);
    ASSERT_LT(gap, 400);

    // 4. Space: the laser destroys the ufo on its row. 150 points, an
    //    explosion of ufo fragments, a points popup, explode.wav, and the
    //    penguinoid falls with the catch message.
    int score = ship().score;
    const int ufo_x = ufo().x;
    frame({key_down(KEY_SPACE)});
    EXPECT_TRUE(played(SND_LASER, 1));
    ASSERT_EQ(0, ufo().alive);
    EXPECT_EQ(score + 150, ship().score);
    EXPECT_EQ(8, alive_particles(IMG_UFO_CTR05));
    EXPECT_TRUE(popup_showing(IMG_POINTS_150));
    EXPECT_TRUE(played(SND_EXPLODE, 3));
    EXPECT_EQ(PENGUINOID_FALLING, peng().mode);
    EXPECT_EQ(0, peng().targeted);
    EXPECT_EQ(1, peng().y_speed);
    EXPECT_EQ(ufo_x, peng().x);
    EXPECT_EQ(IMG_MSG_CATCH, message_image);

    // 5. It falls faster and faster; the ship flies under it and catches
    //    it: 100 points and the save sound.
    const int fall_start = peng().y;
    frames = 0;
    while (peng().mode == PENGUINOID_FALLING && peng().alive && frames < 40) {
        events.clear();
        const int body = ship().ship_x + 8 * ship().x_speed;
        hold(KEY_RIGHT, body < peng().x - 48, events, right);
        hold(KEY_UP, false, events, up);
        hold(KEY_DOWN, ship().ship_y + 16 < peng().y, events, down);
        score = ship().score;
        frame(events);
        ++frames;
    }
    ASSERT_EQ(1, peng().alive);
    ASSERT_EQ(PENGUINOID_CARRIED, peng().mode);
    EXPECT_GT(peng().y, fall_start);
    EXPECT_EQ(score + 100, ship().score);
    EXPECT_TRUE(played(SND_SAVE, 2));
    EXPECT_EQ(0, channel_override[2]);
    EXPECT_TRUE(popup_showing(IMG_POINTS_100));
    EXPECT_EQ(IMG_MSG_SAVED, message_image);

    // 6. Carried under the ship, it goes down until it is over land and is
    //    set down there: 250 points and one of the drop sounds, with override.
    frames = 0;
    while (peng().mode == PENGUINOID_CARRIED && frames < 40) {
        events.clear();
        hold(KEY_RIGHT, false, events, right);
        hold(KEY_DOWN, true, events, down);
        score = ship().score;
        frame(events);
        ++frames;
        if (peng().mode == PENGUINOID_CARRIED) {
            EXPECT_EQ(ship().ship_x + 8 * ship().x_speed + 16, peng().x);
            EXPECT_EQ(ship().ship_y + 32, peng().y);
        }
    }
    ASSERT_EQ(PENGUINOID_WALKING, peng().mode);
    EXPECT_TRUE(surface_is_land(peng().x, peng().y));
    EXPECT_EQ(score + 250, ship().score);
    EXPECT_EQ(1, played(SND_DROP0, 2) + played(SND_DROP1, 2) + played(SND_DROP2, 2));
    EXPECT_EQ(1, channel_override[2]);
    EXPECT_TRUE(popup_showing(IMG_POINTS_250));
    EXPECT_EQ(IMG_MSG_SAVED, message_image);
    EXPECT_EQ(0, peng().targeted);

    // The ship was never hit on the way.
    EXPECT_EQ(0, ship().dying);
    EXPECT_EQ(3, ship().lives);
}

}  // namespace
