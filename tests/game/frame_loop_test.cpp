#include "game_fixture.h"

#include "app/catalogue.h"

namespace {

// The fake mixer keeps a played channel busy for ever; this one lets the
// game-over sound run for a given number of "still playing" answers.
int jingle_polls_left = 0;
bool jingle_started = false;

int jingle_play_channel(int channel, int sound)
{
    if (sound >= SND_GAMEOVER_DARN && sound <= SND_GAMEOVER_LOSE) jingle_started = true;
    return FAKE_AUDIO.play_channel(channel, sound);
}

int jingle_channel_playing(int channel)
{
    if (channel != 0 || !jingle_started) return FAKE_AUDIO.channel_playing(channel);
    if (jingle_polls_left > 0) {
        --jingle_polls_left;
        return 1;
    }
    return 0;
}

int last_index(const char* op)
{
    int found = -1;
    for (int i = 0; i < static_cast<int>(fake_audio.calls.size()); ++i)
        if (fake_audio.calls[i].op == op) found = i;
    return found;
}

int last_music()
{
    int i = last_index("music");
    return i < 0 ? -1 : fake_audio.calls[i].value;
}

AudioBackend jingle_audio()
{
    AudioBackend a = FAKE_AUDIO;
    a.play_channel = jingle_play_channel;
    a.channel_playing = jingle_channel_playing;
    return a;
}

}  // namespace

class FrameLoopTest : public GameTest {
protected:
    AudioBackend backend{};
    void SetUp() override
    {
        GameTest::SetUp();
        install_test_images();
        jingle_polls_left = 0;
        jingle_started = false;
        backend = jingle_audio();
        audio = &backend;
    }
};

TEST_F(FrameLoopTest, SetUpStartsEveryPlayerAndPoolAfresh)
{
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        // Leftovers of an earlier game.
        players[1].score = 4321;
        players[1].level = 7;
        players[0].lives = -1;
        lasers[3].alive = 1;
        bullets[60].alive = 1;
        enemy_pools[1][31].alive = 1;
        particles[2047].alive = 1;
        session.current_player = 1;
        session.frame_counter = 99;
        session.flash_frames = 5;
        session.controls.thrust = 1;
        fake_audio.music_is_playing = true;

        setup_game(choice);
        EXPECT_EQ(choice == 0 ? 1 : 2, session.num_players);
        EXPECT_FALSE(fake_audio.music_is_playing);
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p);
            const PlayerState& s = players[p];
            EXPECT_EQ(0, s.ship_x);
            EXPECT_EQ(240, s.ship_y);
            EXPECT_EQ(128, s.screen_x);
            EXPECT_EQ(1, s.facing);
            EXPECT_EQ(50, s.shield);
            EXPECT_EQ(3, s.lives);
            EXPECT_EQ(3, s.smart_bombs);
            EXPECT_EQ(0, s.wave_timer);
            int live = 0;
            for (const Penguinoid& g : penguinoid_tables[p]) live += g.alive;
            EXPECT_EQ(16, live);
        }
        EXPECT_EQ(choice == 0 ? -1 : 0, players[1].score);
        EXPECT_EQ(choice == 0 ? -1 : 1, players[1].level);
        EXPECT_EQ(0, players[0].score);
        EXPECT_EQ(1, players[0].level);
        EXPECT_EQ(0, lasers[3].alive);
        EXPECT_EQ(0, bullets[60].alive);
        EXPECT_EQ(0, enemy_pools[1][31].alive);
        EXPECT_EQ(0, particles[2047].alive);
        EXPECT_EQ(0, session.current_player);
        EXPECT_EQ(0, session.frame_counter);
        EXPECT_EQ(0, session.flash_frames);
        EXPECT_EQ(0, session.controls.thrust);
    }
}

TEST_F(FrameLoopTest, WaveClockStartsAtOneAndStandsStillDuringTheBonus)
{
    setup_game(0);
    run_game_frame();
    EXPECT_EQ(1, session.frame_counter);
    EXPECT_EQ(1, players[0].wave_timer);
    EXPECT_EQ(0, players[1].wave_timer);
    EXPECT_EQ(1, fake_platform.flips);
    run_game_frame();
    EXPECT_EQ(2, players[0].wave_timer);
    // The opening wave came on the second frame.
    int live = 0;
    for (const Enemy& e : enemy_pools[0]) live += e.alive;
    EXPECT_EQ(10, live);

    players[0].bonus_timer = 50;
    run_game_frame();
    EXPECT_EQ(2, players[0].wave_timer);
}

TEST_F(FrameLoopTest, EscapeEndsWithAGameOverSoundAndWaitsForIt)
{
    jingle_polls_left = 2;
    push_event(key_down(KEY_ESCAPE));
    EXPECT_EQ(0, run_game(0));
    EXPECT_EQ(1, session.frame_counter);  // the frame of the key still ran

    // Everything halted, then one of the three sounds on channel 0.
    int halt_all = -1, jingle = -1;
    for (int i = 0; i < static_cast<int>(fake_audio.calls.size()); ++i) {
        const AudioCall& c = fake_audio.calls[i];
        if (c.op == "halt" && c.channel == -1) halt_all = i;
        if (c.op == "play" && c.value >= SND_GAMEOVER_DARN && c.value <= SND_GAMEOVER_LOSE) {
            jingle = i;
            EXPECT_EQ(0, c.channel);
        }
    }
    ASSERT_GE(halt_all, 0);
    EXPECT_GT(jingle, halt_all);
    // The music stopped after the frame's track was chosen, before the halt.
    EXPECT_GT(last_index("halt_music"), last_index("music"));
    EXPECT_LT(last_index("halt_music"), halt_all);
    // One pacing sleep of 33 ms, then 100 ms steps until the channel is free.
    EXPECT_EQ(33u + 3 * 100u, fake_platform.slept);
}

TEST_F(FrameLoopTest, WindowCloseReturnsOneAfterTheJingle)
{
    push_event(quit_event());
    EXPECT_EQ(1, run_game(1));
    EXPECT_TRUE(jingle_started);
    EXPECT_EQ(33u + 100u, fake_platform.slept);
}

TEST_F(FrameLoopTest, WithSoundOffTheGameEndsAtOnce)
{
    sound_enabled = 0;
    push_event(key_down(KEY_ESCAPE));
    EXPECT_EQ(0, run_game(0));
    EXPECT_TRUE(fake_audio.calls.empty());
    EXPECT_EQ(33u, fake_platform.slept);
}

TEST_F(FrameLoopTest, GameOverDoesNotEndTheLoop)
{
    setup_game(0);
    players[0].lives = -1;
    players[0].dying = 150;
    for (int i = 0; i < 5; ++i) run_game_frame();
    EXPECT_EQ(0, session.abort_requested);
    EXPECT_EQ(155, players[0].dying);
    EXPECT_EQ(5, players[0].wave_timer);
}

TEST_F(FrameLoopTest, PacingSleepsOnlyForWhatIsLeftOfTheFrame)
{
    struct Case {
        uint32_t start, now, sleep;
    };
    const Case cases[] = {
        {1000, 1000, 33}, {1000, 1010, 23}, {1000, 1032, 1}, {1000, 1033, 0}, {1000, 1200, 0},
        {0xFFFFFFF0u, 0xFFFFFFF0u + 10u, 23},  // the clock wraps within the frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now - c.start);
        fake_platform.slept = 0;
        session.frame_start = c.start;
        fake_platform.now = c.now;
        pace_frame();
        EXPECT_EQ(c.sleep, fake_platform.slept);
    }
}

TEST_F(FrameLoopTest, MusicRotatesAndLevelTwentyPicksByTheEnemies)
{
    // A track still playing is left alone.
    fake_audio.music_is_playing = true;
    update_game_music();
    EXPECT_EQ(0, fake_audio.count("music"));

    fake_audio.music_is_playing = false;
    seed_random(31);
    int expected = MUSIC_ROTATION0 + random_below(5);
    seed_random(31);
    update_game_music();
    ASSERT_EQ(1, fake_audio.count("music"));
    EXPECT_EQ(expected, last_music());

    ship().level = BOSS_LEVEL;
    current_enemies()[17].alive = 1;
    fake_audio.calls.clear();
    fake_audio.music_is_playing = false;
    update_game_music();
    ASSERT_EQ(1, fake_audio.count("music"));
    EXPECT_EQ(MUSIC_BOSS, last_music());

    current_enemies()[17].alive = 0;
    enemy_pools[1][0].alive = 1;  // the other player's pool does not count
    fake_audio.calls.clear();
    fake_audio.music_is_playing = false;
    update_game_music();
    ASSERT_EQ(1, fake_audio.count("music"));
    EXPECT_EQ(MUSIC_CALM_BOSS, last_music());

    sound_enabled = 0;
    fake_audio.calls.clear();
    fake_audio.music_is_playing = false;
    update_game_music();
    EXPECT_TRUE(fake_audio.calls.empty());
}
