// SPDX-License-Identifier: GPL-2.0-or-later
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
    auto live_enemies = [] {
        int live = 0;
        for (const Enemy& e : enemy_pools[0]) live += e.alive;
        return live;
    };
    setup_game(0);
    run_game_frame();
    EXPECT_EQ(1, session.frame_counter);
    EXPECT_EQ(1, players[0].wave_timer);
    EXPECT_EQ(0, players[1].wave_timer);
    EXPECT_EQ(1, fake_platform.flips);
    EXPECT_EQ(0, live_enemies());
    run_game_frame();
    EXPECT_EQ(2, players[0].wave_timer);
    // The opening wave came on the second frame.
    EXPECT_EQ(10, live_enemies());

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

// However long the mixer says the jingle plays, the wait ends after the
// longest jingle; a stop signal (the platform's interruption) ends it at
// the first look, and the events it brought are read there.
TEST_F(FrameLoopTest, TheGameOverWaitIsCappedAndEndsOnAStop)
{
    struct Case { const char* name; int busy_answers; bool stop; uint32_t waited; };
    const Case cases[] = {
        {"a jingle within the cap", 5, false, 6 * JINGLE_POLL_MS},
        {"a mixer busy for ever", 1000000, false, JINGLE_WAIT_MAX_MS},
        {"a stop during the jingle", 1000000, true, JINGLE_POLL_MS},
    };
    static bool stopping;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install_fakes();
        audio = &backend;
        jingle_started = false;
        jingle_polls_left = c.busy_answers;
        stopping = false;
        PlatformApi p = FAKE_PLATFORM;
        p.interrupted = [] { return stopping ? 1 : 0; };
        platform = &p;
        push_event(key_down(KEY_ESCAPE));
        push_event(frame_break());
        // Typed during the jingle: read by the stop, not left for the screens after it.
        push_event(key_down(KEY_SPACE));
        stopping = c.stop;
        EXPECT_EQ(0, run_game(0));
        EXPECT_EQ(FRAME_MS + c.waited, fake_platform.slept);
        EXPECT_EQ(fake_platform.next == fake_platform.queue.size(), c.stop);
        platform = &FAKE_PLATFORM;
    }
}

TEST_F(FrameLoopTest, WindowCloseReturnsOneAfterTheJingle)
{
    push_event(quit_event());
    EXPECT_EQ(1, run_game(1));
    // The display knew a game ran (it hides the pointer meanwhile).
    EXPECT_EQ(fake_platform.in_game, (std::vector<int>{1, 0}));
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

    // Behind the game-over picture the wave arrived and its enemies fly on.
    Enemy before[MAX_ENEMIES];
    int live = 0;
    for (int i = 0; i < MAX_ENEMIES; ++i) {
        before[i] = enemy_pools[0][i];
        live += before[i].alive;
    }
    EXPECT_EQ(10, live);
    // They warp in for 64 frames, then fly.
    for (int i = 0; i < 80; ++i) run_game_frame();
    int moved = 0;
    for (int i = 0; i < MAX_ENEMIES; ++i) {
        const Enemy& e = enemy_pools[0][i];
        if (before[i].alive && e.alive && (e.x != before[i].x || e.y != before[i].y)) ++moved;
    }
    EXPECT_GT(moved, 0);
    EXPECT_EQ(0, session.abort_requested);
    EXPECT_EQ(-1, players[0].lives);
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

TEST_F(FrameLoopTest, OneFrameRunsInputThenFlightThenLasersThenCamera)
{
    setup_game(0);
    players[0].x_speed = 4;
    push_event(key_down(KEY_LEFT));
    push_event(key_down(KEY_SPACE));
    run_game_frame();
    const PlayerState& p = players[0];
    // The shot left from the ship drawn at the speed before this frame's push
    // (128 + 8 x 4), facing left: tail 160 + 160, then one step of 128.
    ASSERT_EQ(1, lasers[0].alive);
    EXPECT_EQ(0, lasers[0].edge_x);
    EXPECT_EQ(192, lasers[0].tail_x);
    EXPECT_EQ(2, p.x_speed);
    EXPECT_EQ(2, p.ship_x);
    EXPECT_EQ(0, p.facing);
    EXPECT_EQ(144, p.screen_x);
    EXPECT_EQ(49, p.shield);
}

TEST_F(FrameLoopTest, PhasesAfterAChangeOfTurnWorkOnTheIncomingPlayer)
{
    setup_game(1);
    players[0].dying = 99;
    players[0].facing = 0;
    players[0].screen_x = 400;
    run_game_frame();
    ASSERT_EQ(1, session.current_player);
    EXPECT_EQ(2, players[0].lives);
    // The wave clock of the frame belonged to the outgoing player.
    EXPECT_EQ(1, players[0].wave_timer);
    EXPECT_EQ(0, players[1].wave_timer);
    // The incoming ship, placed in phase 7, already had its shield counted
    // down once, and the camera lead did not move the outgoing one.
    EXPECT_EQ(49, players[1].shield);
    EXPECT_EQ(128, players[1].screen_x);
    EXPECT_EQ(400, players[0].screen_x);

    for (int i = 0; i < 49; ++i) run_game_frame();
    EXPECT_EQ(0, players[1].shield);
    EXPECT_EQ(49, players[1].wave_timer);
    EXPECT_EQ(1, players[0].wave_timer);
}

// The game-wide pools and the status message belong to the game, not to a
// turn: what the outgoing player left flying finishes in the incoming view.
TEST_F(FrameLoopTest, ChangeOfTurnLeavesLasersBulletsEffectsAndMessageFlying)
{
    setup_game(1);
    players[0].dying = 99;
    lasers[4] = {1, 100, 800, 300};
    bullets[7] = {1, 30, 0, 1000, 300, 3, 0};
    spawn_particle(1000, 300, 2, 0, IMG_LASERS);
    spawn_flame(1000, 300);
    show_message(IMG_MSG_SAVED);
    int popup_x = view_x(1000);
    spawn_points_popup(1000, 300, IMG_POINTS_150);

    run_game_frame();
    ASSERT_EQ(1, session.current_player);
    EXPECT_EQ(1, lasers[4].alive);
    EXPECT_EQ(228, lasers[4].tail_x);
    EXPECT_EQ(1, bullets[7].alive);
    EXPECT_EQ(1003, bullets[7].x);
    EXPECT_EQ(1, particles[0].alive);
    EXPECT_EQ(1002, particles[0].x);
    EXPECT_EQ(1, flames[0].alive);
    EXPECT_EQ(1, points_popups[0].alive);
    EXPECT_EQ(popup_x, points_popups[0].x);  // screen x, fixed at spawn
    EXPECT_EQ(298, points_popups[0].y);
    EXPECT_EQ(IMG_MSG_SAVED, message_image);
    EXPECT_EQ(49, message_timer);
}

TEST_F(FrameLoopTest, TheFrameOfTheBossesFinalDestructionEndsOnTheCalmTrack)
{
    setup_game(0);
    PlayerState& p = players[0];
    p.level = BOSS_LEVEL;
    p.wave_timer = 300;
    p.victory = 40;
    Enemy& boss = enemy_pools[0][0];
    boss = Enemy{};
    boss.alive = 1;
    boss.kind = ENEMY_BOSS;
    boss.state = BOSS_DYING;
    boss.x = 600;
    boss.y = 470;
    boss.y_speed = 20;
    fake_audio.music_is_playing = true;

    run_game_frame();
    ASSERT_EQ(0, boss.alive);
    EXPECT_FALSE(fake_audio.music_is_playing);
    update_game_music();
    EXPECT_EQ(MUSIC_CALM_BOSS, last_music());
    EXPECT_GT(last_index("music"), last_index("halt_music"));
}

// Each cue of the ship and the game on its channel with its override flag:
// the flag decides whether a later minor sound may cut it off.
TEST_F(FrameLoopTest, ShipAndGameCuesUseTheirChannelsAndOverrides)
{
    struct Case {
        const char* name;
        void (*trigger)();
        int first_sound, choices, channel, override_flag;
    };
    const Case cases[] = {
        {"laser", [] { handle_game_event(key_down(KEY_SPACE)); }, SND_LASER, 1, 1, 0},
        {"thrust", [] { session.frame_counter = 4; session.controls.right = 1; update_ship_motion(); },
         SND_THRUST, 1, 0, 0},
        {"smart bomb", [] { detonate_smart_bomb(); }, SND_SMARTBOMB, 1, 1, 1},
        {"extra ship", [] { current_player_state().score = 9990; add_score(100); }, SND_ONEUP, 1, 1, 1},
        {"ship lost", [] { lose_ship(); }, SND_DIE1, 2, 3, 1},
        {"ship lost at level 20", [] { current_player_state().level = BOSS_LEVEL; lose_ship(); }, SND_BOSS_SUCCESS1, 3, 1, 1},
        {"game over", [] { end_game(); }, SND_GAMEOVER_DARN, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_game_state();
        jingle_started = false;
        jingle_polls_left = 0;
        audio = &backend;
        // The opposite flag on a quiet channel, so the cue plays and records its own.
        channel_override[c.channel] = 1 - c.override_flag;
        c.trigger();
        int played = 0;
        for (auto& s : fake_audio.plays())
            if (s.second == c.channel && s.first >= c.first_sound && s.first < c.first_sound + c.choices) ++played;
        EXPECT_EQ(1, played);
        EXPECT_EQ(c.override_flag, channel_override[c.channel]);
    }
}
