// SPDX-License-Identifier: GPL-2.0-or-later
// A stop (SIGTERM, SIGINT or SIGHUP, handed out by the event queue) ends
// every screen as the program's end asks: a game, its pause and its game
// over included, as a window close during play, every other screen as a
// window close on the title screen. The stop comes in the middle of each.
#include <gtest/gtest.h>

#include <functional>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/loader.h"
#include "app/media.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "screens/screens.h"
#include "support/fakes.h"

namespace {

// Every screen sleeps once a frame; this clock asks for the stop in the
// frame it is told to, and every 300 frames after that, when the stop has
// evidently been ignored, presses Escape so that the screen (and a game
// with its pause) ends and the test fails instead of hanging.
int stop_clock_frames = 0;
int stop_in_frame = 0;
bool ignored = false;

void stopping_delay(uint32_t ms)
{
    FAKE_PLATFORM.delay(ms);
    ++stop_clock_frames;
    if (stop_clock_frames == stop_in_frame) fake_platform.stop = true;
    if (stop_clock_frames > stop_in_frame && (stop_clock_frames - stop_in_frame) % 300 == 0) {
        ignored = true;
        push_event(key_down(KEY_ESCAPE));
    }
}

PlatformApi stopping_platform;

class StopEvent : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fakes();
        install_test_images();
        fill_wave_table();
        set_default_settings();
        seed_random(3);
        sound_enabled = 1;
        joystick_count = 0;
        for (int& o : channel_override) o = 0;
    }
    void arm(int frame)
    {
        install_fakes();
        fake_audio.play_marks_busy = false;  // the game-over jingle ends at once
        stopping_platform = FAKE_PLATFORM;
        stopping_platform.delay = stopping_delay;
        platform = &stopping_platform;
        stop_clock_frames = 0;
        stop_in_frame = frame;
        ignored = false;
        session = GameSession{};
    }
};

int plays_of(int first, int count)
{
    int n = 0;
    for (auto& p : fake_audio.plays()) n += p.first >= first && p.first < first + count;
    return n;
}

TEST_F(StopEvent, EveryScreenEndsAsAWindowCloseWouldEndTheProgram)
{
    struct ScreenCase {
        const char* name;
        std::function<void()> run_and_check;
    };
    const ScreenCase screens[] = {
        {"press-a-key", [] { run_press_a_key_loop(); }},
        {"title",
         [] {
             EXPECT_EQ(MENU_QUIT, run_title_screen());
             EXPECT_EQ(1, plays_of(SND_CONFIRM, 1)) << "the confirm sound, as for a window close";
         }},
        {"options", [] { EXPECT_EQ(1, run_options_screen()); }},
        {"game",
         [] {
             EXPECT_EQ(1, run_game(1));
             EXPECT_EQ(1, plays_of(SND_GAMEOVER_DARN, 3)) << "the game-over sound, as for a window close";
         }},
        {"pause in a game",
         [] {
             push_event(key_down(KEY_P));
             EXPECT_EQ(1, run_game(0));
             EXPECT_EQ(1, fake_audio.count("pause_music")) << "the stop came during the pause";
             EXPECT_EQ(1, plays_of(SND_GAMEOVER_DARN, 3));
         }},
        {"pause alone", [] { run_pause_screen(); }},
        {"high-score initials",
         [] {
             char initials[4] = {};
             EXPECT_EQ(1, run_initials_screen(0, 5000, 3, initials));
         }},
        {"high-score table", [] { EXPECT_EQ(1, run_score_table(0)); }},
    };
    for (const ScreenCase& c : screens) {
        SCOPED_TRACE(c.name);
        arm(3);
        c.run_and_check();
        EXPECT_FALSE(ignored) << "the screen ran on after the stop";
    }
}

// Game over runs the play field on until Escape; a stop ends it too.
TEST_F(StopEvent, GameOverEndsAsForAWindowClose)
{
    arm(0);
    setup_game(0);
    players[0].lives = -1;
    players[0].dying = 150;
    run_game_frame();
    EXPECT_EQ(0, session.quit_requested);
    fake_platform.stop = true;
    run_game_frame();
    EXPECT_EQ(1, session.quit_requested);
}

} // namespace
