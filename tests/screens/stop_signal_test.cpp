// SIGTERM, SIGINT and SIGHUP end every screen as the program's end asks:
// a game (its pause and its game over included) as a window close during
// play, every other screen as a window close on the title screen. Real
// signals through the real handler, raised in the middle of each screen.
#include <gtest/gtest.h>

#include <signal.h>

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

// Every screen sleeps once a frame; this clock raises the signal in the
// frame it is told to, and every 300 frames after that, when the signal has
// evidently been ignored, presses Escape so that the screen (and a game
// with its pause) ends and the test fails instead of hanging.
int frames = 0;
int raise_in_frame = 0;
int signal_to_raise = 0;
bool ignored = false;

void signalling_delay(uint32_t ms)
{
    FAKE_PLATFORM.delay(ms);
    ++frames;
    if (frames == raise_in_frame) raise(signal_to_raise);
    if (frames > raise_in_frame && (frames - raise_in_frame) % 300 == 0) {
        ignored = true;
        push_event(key_down(KEY_ESCAPE));
    }
}

PlatformApi signalling_platform;

class StopSignal : public ::testing::Test {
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
        install_stop_signals();
    }
    void TearDown() override
    {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
        stop_requested = 0;
    }
    void arm(int sig, int frame)
    {
        install_fakes();
        fake_audio.play_marks_busy = false;  // the game-over jingle ends at once
        signalling_platform = FAKE_PLATFORM;
        signalling_platform.delay = signalling_delay;
        platform = &signalling_platform;
        frames = 0;
        raise_in_frame = frame;
        signal_to_raise = sig;
        ignored = false;
        session = GameSession{};
    }
};

int game_over_plays()
{
    int n = 0;
    for (auto& p : fake_audio.plays()) n += p.first >= SND_GAMEOVER_DARN && p.first <= SND_GAMEOVER_LOSE;
    return n;
}

TEST_F(StopSignal, EveryScreenEndsAsAWindowCloseWouldEndTheProgram)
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
             int confirms = 0;
             for (auto& p : fake_audio.plays()) confirms += p.first == SND_CONFIRM;
             EXPECT_EQ(1, confirms) << "the confirm sound, as for a window close";
         }},
        {"options", [] { EXPECT_EQ(1, run_options_screen()); }},
        {"game",
         [] {
             EXPECT_EQ(1, run_game(1));
             EXPECT_EQ(1, game_over_plays());
         }},
        {"pause in a game",
         [] {
             push_event(key_down(KEY_P));
             EXPECT_EQ(1, run_game(0));
             EXPECT_EQ(1, fake_audio.count("pause_music")) << "the signal came during the pause";
             EXPECT_EQ(1, game_over_plays());
         }},
        {"pause alone", [] { run_pause_screen(); }},
    };
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        for (const ScreenCase& c : screens) {
            SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(sig));
            arm(sig, 3);
            c.run_and_check();
            EXPECT_FALSE(ignored) << "the screen ran on after the signal";
            EXPECT_EQ(1, stop_requested);
        }
    }
}

// Game over runs the play field on until Escape; a signal ends it too.
TEST_F(StopSignal, GameOverEndsAsForAWindowClose)
{
    arm(SIGTERM, 0);
    setup_game(0);
    players[0].lives = -1;
    players[0].dying = 150;
    run_game_frame();
    EXPECT_EQ(0, session.quit_requested);
    raise(SIGTERM);
    run_game_frame();
    EXPECT_EQ(1, session.quit_requested);
}

// A player who started the game with hangups ignored (nohup) keeps it so.
TEST_F(StopSignal, AnIgnoredHangupStaysIgnored)
{
    signal(SIGHUP, SIG_IGN);
    install_stop_signals();
    raise(SIGHUP);
    EXPECT_EQ(0, stop_requested);
    raise(SIGINT);
    EXPECT_EQ(1, stop_requested);
}

} // namespace
