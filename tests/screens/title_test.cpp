// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/flags.h"
#include "app/highscores.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/draw.h"
#include "screens/screens.h"
#include "screens/title.h"
#include "screen_test_support.h"

namespace {

// Checks the title screen at several levels: events go straight to title_handle_event, single
// steps to title_update and the draw calls, whole frames to title_run_frame, and complete visits
// to run_title_screen. Results are read from the TitleScreen state, the screen's pixels and the
// fake audio and platform records. The fixture enters the screen once with a fixed seed, and tests
// that change players, scores or settings enter again so that the screen starts from them. Fast
// drawing of the stars and the partial erasing are compared with slower, simpler drawing that must
// give the same pixels.
class TitleTest : public ::testing::Test {
protected:
    TitleScreen t;
    void SetUp() override
    {
        install_fakes();
        install_test_images();
        install_indexed_font();
        // Seeded before title_enter, which draws the stars and the spin timer from the generator.
        seed_random(7);
        set_default_settings();
        settings.effects_volume = 5;
        settings.music_volume = 5;
        sound_enabled = 1;
        joystick_count = 0;
        session = GameSession{};
        // A play on channel 0 marks its entry here, and the global outlives the test.
        for (int& c : channel_override) c = 0;
        title_enter(t);
    }
    void TearDown() override { sound_enabled = 1; joystick_count = 0; }

    // Counts the select sound only where it was played on channel -1, so a play on a fixed channel
    // is left out.
    int select_sounds() const
    {
        int n = 0;
        for (auto [sound, channel] : fake_audio.plays()) n += sound == SND_SELECT && channel == -1;
        return n;
    }
};

TEST_F(TitleTest, LeavingPlaysConfirmAndWaits)
{
    struct Case { std::vector<InputEvent> events; int choice; };
    // All events of a case are queued at once and handled in a single frame. H therefore gives way
    // to an ending made before it and is overruled by a quit after it.
    const Case cases[] = {
        {{key_down(KEY_ESCAPE)}, MENU_QUIT},
        {{quit_event()}, MENU_QUIT},
        {{key_down(KEY_DOWN), key_down(KEY_ESCAPE)}, MENU_QUIT},
        {{key_down(KEY_RETURN)}, MENU_ONE_PLAYER},
        {{key_down(KEY_DOWN), key_down(KEY_SPACE)}, MENU_TWO_PLAYERS},
        {{key_down(KEY_DOWN), key_down(KEY_DOWN), key_down(KEY_KP_ENTER)}, MENU_OPTIONS},
        {{joy_button_down(0, 3)}, MENU_ONE_PLAYER},
        // H shows the high-score table; an ending already made in the
        // frame stands, and a later window close still quits.
        {{key_down(KEY_DOWN), key_down(KEY_H)}, MENU_HIGH_SCORES},
        {{key_down(KEY_RETURN), key_down(KEY_H)}, MENU_ONE_PLAYER},
        {{key_down(KEY_H), quit_event()}, MENU_QUIT},
        {{key_down(KEY_H), key_down(KEY_ESCAPE)}, MENU_QUIT},
    };
    for (const Case& c : cases) {
        install_fakes();
        // Cleared for each case, or the 1 checked below could be left from the case before.
        for (int& o : channel_override) o = 0;
        for (const InputEvent& e : c.events) push_event(e);
        EXPECT_EQ(run_title_screen(), c.choice);
        // back() on an empty list is undefined, hence the ASSERT.
        ASSERT_FALSE(fake_audio.plays().empty());
        // The confirm sound must be the last one played, even when the same frame also moved the
        // selection.
        EXPECT_EQ(fake_audio.plays().back(), std::make_pair(int(SND_CONFIRM), 0));
        EXPECT_EQ(channel_override[0], 1);
        EXPECT_EQ(fake_platform.slept, 33u + 200u);   // one frame, then the exit pause
    }
}

TEST_F(TitleTest, MenuInputMovesTheSelection)
{
    // Makes axis 1 the vertical one, so the cases on axes 0 and 2 must have no effect.
    settings.joy_y_axis = 1;
    struct Case { const char* what; std::vector<InputEvent> events; int selection; };
    // A reading beyond 512 either way moves the selection once; the stick is armed again when it
    // returns to within 256. In the case "stick up needs -256 or above", the keys reach item 2,
    // -600 moves to 1, -257 and the second -600 do nothing, -256 arms it, and -513 moves to 0.
    // Going straight to the opposite side needs no stop in between.
    const Case cases[] = {
        {"up at the top", {key_down(KEY_UP)}, 0},
        {"down past the bottom", {key_down(KEY_DOWN), key_down(KEY_DOWN), key_down(KEY_DOWN), key_down(KEY_DOWN)}, 3},
        {"down down up", {key_down(KEY_DOWN), key_down(KEY_DOWN), key_down(KEY_UP)}, 1},
        {"releases and other keys", {key_up(KEY_DOWN), key_down(KEY_LEFT), key_down(KEY_P)}, 0},
        {"stick held down moves once", {joy_axis(0, 1, 600), joy_axis(0, 1, 9000), joy_axis(0, 1, 32767)}, 1},
        {"stick back past 256 re-arms", {joy_axis(0, 1, 600), joy_axis(0, 1, 256), joy_axis(0, 1, 600)}, 2},
        {"stick not back far enough", {joy_axis(0, 1, 600), joy_axis(0, 1, 257), joy_axis(0, 1, 600)}, 1},
        {"stick down then straight up", {joy_axis(0, 1, 600), joy_axis(0, 1, 600), joy_axis(1, 1, -600)}, 0},
        {"stick up needs -256 or above", {key_down(KEY_DOWN), key_down(KEY_DOWN), joy_axis(0, 1, -600),
                                          joy_axis(0, 1, -257), joy_axis(0, 1, -600), joy_axis(0, 1, -256),
                                          joy_axis(0, 1, -513)}, 0},
        {"at 512 exactly nothing", {joy_axis(0, 1, 512)}, 0},
        {"other axis ignored", {joy_axis(0, 0, 600), joy_axis(0, 2, 32767)}, 0},
        {"other axis keeps the last reading", {joy_axis(0, 1, 600), joy_axis(0, 0, 0), joy_axis(0, 1, 600)}, 1},
    };
    for (const Case& c : cases) {
        // Entering again resets the selection and the stick's last reading, so the cases don't
        // influence each other.
        title_enter(t);
        for (const InputEvent& e : c.events) title_handle_event(t, e);
        EXPECT_EQ(t.selection, c.selection) << c.what;
        EXPECT_FALSE(t.done) << c.what;
    }
}

TEST_F(TitleTest, ButtonSelectsOnlyFromThePlayersStickWhenThereAreTwo)
{
    struct Case { int sticks; int current; int joystick; bool done; };
    // With up to one stick any button selects. From two on, only the stick whose number equals
    // session.current_player does, so {3, 1, 2} is refused.
    const Case cases[] = {{0, 0, 0, true}, {1, 1, 0, true}, {2, 0, 0, true}, {2, 0, 1, false},
                          {2, 1, 0, false}, {2, 1, 1, true}, {3, 1, 2, false}};
    for (const Case& c : cases) {
        title_enter(t);
        joystick_count = c.sticks;
        session.current_player = c.current;
        title_handle_event(t, joy_button_down(c.joystick, 0));
        EXPECT_EQ(t.done, c.done) << c.sticks << " sticks, player " << c.current << ", stick " << c.joystick;
        // A release must neither select nor take back a selection already made.
        title_handle_event(t, joy_button_up(c.current, 0));
        EXPECT_EQ(t.done, c.done);
    }
}

TEST_F(TitleTest, SelectSoundOnlyWhenTheFrameEndsOnANewItem)
{
    push_event(key_down(KEY_UP));
    title_run_frame(t);
    EXPECT_EQ(select_sounds(), 0);

    // Down and up in one frame end where they began. The sound depends on the selection at the
    // frame's start and end, not on the key presses.
    push_event(key_down(KEY_DOWN));
    push_event(key_down(KEY_UP));
    title_run_frame(t);
    EXPECT_EQ(select_sounds(), 0);

    // Two steps within one frame still make one sound.
    push_event(key_down(KEY_DOWN));
    push_event(key_down(KEY_DOWN));
    title_run_frame(t);
    EXPECT_EQ(select_sounds(), 1);
    EXPECT_EQ(t.selection, 2);

    // The first press goes from item 2 to 3 and sounds; the second meets the bottom and stays
    // silent, so the total is 2.
    push_event(key_down(KEY_DOWN));
    title_run_frame(t);
    push_event(key_down(KEY_DOWN));
    title_run_frame(t);
    EXPECT_EQ(select_sounds(), 2);
}

TEST_F(TitleTest, ImpatienceEvery600FramesWhateverTheInput)
{
    std::vector<int> frames;
    for (int f = 1; f <= 1300; ++f) {
        // Presses down on odd multiples of 7 and up on even ones, to show that input does not
        // restart the count.
        if (f % 7 == 0) push_event(key_down(f % 14 ? KEY_DOWN : KEY_UP));
        const size_t before = fake_audio.calls.size();
        title_run_frame(t);
        // Looks only at the calls this frame added, which ties each play to its frame number.
        for (size_t i = before; i < fake_audio.calls.size(); ++i) {
            const AudioCall& c = fake_audio.calls[i];
            if (c.op == "play" && c.value == SND_IMPATIENCE) {
                EXPECT_EQ(c.channel, 0);
                EXPECT_EQ(channel_override[0], 1);
                frames.push_back(f);
            }
        }
        // Cleared so that the check at frame 1200 can't pass on the mark left at 600.
        channel_override[0] = 0;
    }
    EXPECT_EQ(frames, (std::vector<int>{600, 1200}));
}

TEST_F(TitleTest, MusicStartsWhenNothingPlaysAndSoundIsOn)
{
    title_run_frame(t);
    // ASSERT guards the indexed reads that follow. The volume is set after the music has started,
    // and setting 5 gives 125.
    ASSERT_EQ(fake_audio.count("music"), 1);
    EXPECT_EQ(fake_audio.calls[0].value, MUSIC_TITLE);
    EXPECT_EQ(fake_audio.calls[1].op, "music_volume");
    EXPECT_EQ(fake_audio.calls[1].value, 125);
    title_run_frame(t);
    EXPECT_EQ(fake_audio.count("music"), 1);   // still playing
    // Plays the part of a tune that has run out; the next frame must start it again.
    fake_audio.music_is_playing = false;
    title_run_frame(t);
    EXPECT_EQ(fake_audio.count("music"), 2);   // the tune repeats
}

TEST_F(TitleTest, SilentWithSoundDisabled)
{
    sound_enabled = 0;
    push_event(key_down(KEY_DOWN));
    title_run_frame(t);
    // Together with the frame before, this passes frame 600, so the impatience sound has had its
    // chance as well as the select sound, the music and the confirm sound.
    for (int f = 0; f < 600; ++f) title_run_frame(t);
    push_event(key_down(KEY_ESCAPE));
    EXPECT_EQ(run_title_screen(), MENU_QUIT);
    EXPECT_TRUE(fake_audio.calls.empty());
    // One frame, then 600, then the one inside run_title_screen make 602. The 200 ms on leaving
    // are waited even without sound.
    EXPECT_EQ(fake_platform.slept, 602u * 33u + 200u);
}

TEST_F(TitleTest, PacingSleepsWhatIsLeftOfTheFrame)
{
    fake_platform.tick_step = 10;   // each clock read moves 10 ms on
    title_run_frame(t);
    // 33 - 10 leaves 23 ms. The 40 ms frame below has nothing left to sleep, so the total stays
    // the same.
    EXPECT_EQ(fake_platform.slept, 23u);
    fake_platform.tick_step = 40;
    title_run_frame(t);
    EXPECT_EQ(fake_platform.slept, 23u);
}

TEST_F(TitleTest, ScoreBlocksOnlyForPlayersOfTheLastGame)
{
    struct Case { int score1, score2; };
    // A score of -1 marks a player who took no part, while 0 is a real score and must be shown.
    const Case cases[] = {{-1, -1}, {4500, -1}, {0, 12}, {-1, 70}};
    for (const Case& c : cases) {
        players[0].score = c.score1;
        players[0].level = 3;
        players[1].score = c.score2;
        players[1].level = 7;
        settings.high_score = 98765;
        title_enter(t);
        // Counted after title_enter, so the differences belong to the one frame.
        const int flips = fake_platform.flips, updates = fake_platform.updates;
        title_run_frame(t);
        // One flip shows the frame, texts included; no strip goes out alone.
        EXPECT_EQ(fake_platform.flips, flips + 1);
        EXPECT_EQ(fake_platform.updates, updates);
        EXPECT_TRUE(cell_has_glyph(45, 45, 'H' - 55));
        // 98765 fills columns 45 to 49, so its first digit is 9 and its last is 5.
        EXPECT_TRUE(cell_has_glyph(45, 46, 9));
        EXPECT_TRUE(cell_has_glyph(49, 46, 5));
        EXPECT_EQ(cell_has_glyph(0, 45, 'P' - 55), c.score1 != -1) << c.score1;
        // Row 46 holds the level, 3 for the first player and 7 for the second; row 47 holds the
        // score.
        EXPECT_EQ(cell_has_glyph(0, 46, 3), c.score1 != -1);
        EXPECT_EQ(cell_has_glyph(92, 45, 'P' - 55), c.score2 != -1) << c.score2;
        EXPECT_EQ(cell_has_glyph(92, 46, 7), c.score2 != -1);
        if (c.score1 == 4500) {
            EXPECT_TRUE(cell_has_glyph(1, 47, 5));
        }
        if (c.score2 == 12) {
            EXPECT_TRUE(cell_has_glyph(93, 47, 2));
        }
    }
}

TEST_F(TitleTest, HighScoreIsTheBetterOfTheSettingAndTheTable)
{
    struct Case { int32_t setting, table_best, first_digit; int last_col, last_digit; };
    // The table empty, below and above the setting.
    const Case cases[] = {{98765, 0, 9, 49, 5}, {98765, 4321, 9, 49, 5}, {12000, 456789, 4, 50, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table_best);
        settings.high_score = c.setting;
        // Empties the table so that an entry from an earlier case can't win; a table_best of 0
        // leaves it empty.
        highscores.count = 0;
        if (c.table_best > 0) insert_highscore(highscores, "ABC", c.table_best, 5);
        title_enter(t);
        title_run_frame(t);
        EXPECT_TRUE(cell_has_glyph(45, 46, c.first_digit));
        EXPECT_TRUE(cell_has_glyph(c.last_col, 46, c.last_digit));
        EXPECT_EQ(settings.high_score, c.setting) << "only shown, never written to the settings";
    }
    // The table is global, and later tests would otherwise show this score.
    highscores.count = 0;
}

TEST_F(TitleTest, TitleRevealsForAHundredAndTwentySevenFrames)
{
    const Rgb title = test_rgb(IMG_TITLE), numbers = test_rgb(IMG_NUMBERS);
    // draw_score's "  2023" lands at x 512 + 24 * i, y 96 for the 512 x 128 title.
    title_run_frame(t);
    // Frame 0: only rows 0 and 64, swung 128 pixels right by wave_table[0].
    EXPECT_EQ(screen_pixel(280, 0), title);
    EXPECT_EQ(screen_pixel(280, 64), title);
    EXPECT_FALSE(screen_pixel(280, 1) == title);
    EXPECT_FALSE(screen_pixel(280, 63) == title);
    EXPECT_FALSE(screen_pixel(150, 0) == title);
    // Up to frame 127 the year must stay hidden; it appears in the next frame, once the title
    // stands.
    for (int f = 2; f <= 127; ++f) {
        title_run_frame(t);
        ASSERT_FALSE(screen_pixel(570, 100) == numbers) << "frame " << f;
    }
    title_run_frame(t);
    // The cells are 24 pixels wide from 512: 570 lies in cell 2, the first digit, 650 in cell 5,
    // the last, and 540 in cell 1, a blank that lets the title show.
    EXPECT_EQ(screen_pixel(570, 100), numbers);
    EXPECT_EQ(screen_pixel(650, 127), numbers);
    EXPECT_EQ(screen_pixel(540, 100), title);   // the blank cells draw nothing
    EXPECT_EQ(screen_pixel(144, 1), title);
    EXPECT_EQ(screen_pixel(655, 50), title);
    EXPECT_FALSE(screen_pixel(656, 50) == title);
}

TEST_F(TitleTest, MenuAndAnimatedArrowBesideTheSelection)
{
    push_event(key_down(KEY_DOWN));
    title_run_frame(t);
    // The four menu pictures need consecutive image numbers in menu order. The items stand 32
    // pixels apart from y 224, and the extra 5 lands inside each.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(screen_pixel(300, 128 + 96 + 32 * i + 5), test_rgb(IMG_ONE_PLAYER + i));
    // The arrow stands at the height of the selected item 1 (y 256) and must be absent beside item
    // 0.
    EXPECT_EQ(screen_pixel(200, 128 + 96 + 32 + 5), test_rgb(IMG_ARROW0));
    EXPECT_FALSE(screen_pixel(200, 128 + 96 + 5) == test_rgb(IMG_ARROW0));
    for (int f = 2; f <= 10; ++f) title_run_frame(t);
    EXPECT_EQ(screen_pixel(200, 128 + 96 + 32 + 5), test_rgb(IMG_ARROW0 + 1));
    for (int f = 11; f <= 30; ++f) title_run_frame(t);
    EXPECT_EQ(screen_pixel(200, 128 + 96 + 32 + 5), test_rgb(IMG_ARROW0));
}

TEST_F(TitleTest, StarsLookLikeOnePixelBlitsOfTheColourRamp)
{
    // A ramp with a transparent row every fifth row, shorter than the
    // longest trail, so keyed rows and rows beyond the image both occur.
    SDL_Surface* ramp = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 48, 32, screen->format->Rmask,
                                             screen->format->Gmask, screen->format->Bmask, 0);
    for (int row = 0; row < 48; ++row) {
        SDL_Rect r = {0, static_cast<Sint16>(row), 4, 1};
        const Uint32 c = row % 5 == 2 ? SDL_MapRGB(ramp->format, 255, 255, 255)
                                      : SDL_MapRGB(ramp->format, static_cast<Uint8>(5 * row), 200, 90);
        SDL_FillRect(ramp, &r, c);
    }
    // White rows become transparent, so a star pixel that falls on one must leave the screen as it
    // was.
    SDL_SetColorKey(ramp, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(ramp->format, 255, 255, 255));
    // The table's old picture is freed before its slot takes over the new one.
    SDL_FreeSurface(images[IMG_STARFIELD]);
    images[IMG_STARFIELD] = ramp;

    // Shows all stars at once instead of waiting for them to come in one by one.
    t.visible_stars = TITLE_STAR_COUNT;
    t.stars[0] = {1, 5000.0f, 10};     // far beyond the screen
    t.stars[1] = {3, 10.5f, 90};       // trail passes through the centre
    t.stars[2] = {20, 400.0f, 0};      // reaches the right edge
    for (int round = 0; round < 3; ++round) {
        for (int f = 0; f < 25; ++f) title_update(t);
        // Set after the updates, which may change the speed themselves, so each round draws with a
        // known bend: forwards, backwards and slight.
        t.spin_speed = round == 0 ? 5 : round == 1 ? -5 : 2;
        fill_screen_rgb({0, 0, 0});
        title_draw_stars(t);
        const std::vector<Uint32> fast = snapshot_screen();

        fill_screen_rgb({0, 0, 0});
        for (int i = 0; i < t.visible_stars; ++i)
            for (int j = 0; j < 30; ++j) {
                const TitleStar& s = t.stars[i];
                // Trail pixel j lies j pixels nearer the centre and is turned back by whole
                // degrees. At speed 5 the last pixel gives 5 * 29 / 60 = 2 degrees; at speed 2 it
                // gives 58 / 60 = 0, a straight trail.
                const int a = s.angle + t.spin_angle - (t.spin_speed * j) / 60;
                const float d = s.radius - j;
                const int x = static_cast<int>(std::cos(a * 3.141592653589793 / 180) * d + 400);
                const int y = static_cast<int>(240 - std::sin(a * 3.141592653589793 / 180) * d);
                // The row is the star's life plus j. A life of 32 reaches row 61, past the ramp's
                // 48 rows, where the blit draws nothing.
                blit_surface(ramp, 0, s.life + j, 1, 1, x, y);
            }
        const std::vector<Uint32> reference = snapshot_screen();
        EXPECT_EQ(count_differences(fast, reference), 0) << "round " << round;
        int lit = 0;
        for (Uint32 p : reference) lit += p != 0;
        // Two empty pictures would also be equal, so this makes sure that the stars were really
        // drawn.
        EXPECT_GT(lit, 2000);
    }
}

// Once the title stands, a frame erases only the last trails and the arrow
// instead of clearing the screen; every frame must still equal a frame
// drawn on a black screen. The real pictures give the arrows and the title
// their shapes and holes; the selection moves, the arrow animates, the stars
// fill in and the reveal ends on the way.
TEST_F(TitleTest, ErasingTheTrailsLooksLikeClearingTheScreen)
{
    ASSERT_TRUE(load_built_images());
    players[0].score = 1200;
    players[0].level = 4;
    players[1].score = -1;
    seed_random(17);
    title_enter(t);
    // Takes a full copy of the state each frame, so drawing it can't disturb t.
    static TitleScreen reference;
    int cleared = 0;
    for (int f = 0; f < 700; ++f) {
        // Sends a key every 45 frames, three downs and then three ups in turn. The 700 frames hold
        // 16 presses; the last four are three downs and one up, which leaves item 2 selected.
        if (f % 45 == 20) title_handle_event(t, key_down((f / 45 / 3) % 2 ? KEY_UP : KEY_DOWN));
        title_update(t);
        // Copied after the update and before title_draw(t), so both drawings start from the same
        // state.
        reference = t;
        reference.full_clear = true;
        cleared += t.full_clear || t.wave_amplitude > 1;
        // Draws over what the last round left on the screen. That is the reference picture, but
        // the ASSERT found it equal to the fast one, so the erasing still meets the trails it
        // expects.
        title_draw(t);
        const std::vector<Uint32> fast = snapshot_screen();
        fill_screen_rgb({200, 10, 10});   // whatever lies under a full clear is gone
        title_draw(reference);
        ASSERT_EQ(count_differences(fast, snapshot_screen()), 0) << "frame " << f;
    }
    EXPECT_EQ(cleared, 128);   // the 127 frames of the reveal and the one after it
    EXPECT_EQ(t.selection, 2);
}

TEST_F(TitleTest, EntryStartsFresh)
{
    // Moves selection, frame count, reveal and stars away from their starting values, so that a
    // field title_enter forgot would show.
    for (int f = 0; f < 50; ++f) {
        push_event(key_down(KEY_DOWN));
        title_run_frame(t);
    }
    seed_random(99);
    title_enter(t);
    EXPECT_EQ(t.selection, 0);
    EXPECT_EQ(t.frame, 0);
    EXPECT_EQ(t.wave_amplitude, 128);
    EXPECT_EQ(t.visible_stars, 1);
    EXPECT_GE(t.spin_timer, 100);
    EXPECT_LT(t.spin_timer, 200);
    // Stars are drawn radius, angle, life in index order, then the timer.
    seed_random(99);
    // The radius runs from 1 to 400, never 0.
    const int radius = random_below(400) + 1, angle = random_below(360), life = random_below(32);
    EXPECT_EQ(t.stars[0].radius, static_cast<float>(radius));
    EXPECT_EQ(t.stars[0].angle, angle);
    EXPECT_EQ(t.stars[0].life, life);
    // Skips three draws for each remaining star, to bring the generator to the point where the
    // timer was drawn.
    for (int i = 1; i < TITLE_STAR_COUNT; ++i) random_int(), random_int(), random_int();
    EXPECT_EQ(t.spin_timer, 100 + random_below(100));
}

// Each star speeds up as its life runs down and is renewed (radius, then
// angle) when it runs out; the spin wraps, accelerates on every fourth frame
// and draws a new acceleration when its timer runs out or a limit is passed.
TEST_F(TitleTest, UpdateMovesStarsAndSteersTheSpin)
{
    // A star is set as life, radius, angle. With 10 frames to live none of these expires, so they
    // take no random numbers.
    for (TitleStar& s : t.stars) s = {10, 50.0f, 7};
    t.stars[2] = {5, 100.0f, 30};
    // With a life of 1 this star runs out in the update and is the only one to draw random
    // numbers. Its replacement starts with the full life of 32.
    t.stars[3] = {1, 200.0f, 40};
    t.spin_timer = 50;
    seed_random(21);
    title_update(t);
    EXPECT_EQ(t.stars[2].life, 4);
    EXPECT_EQ(t.stars[2].radius, 113.0f);   // + (32 - 5) / 2
    // (32 - 10) / 2 adds 11 to the radius of 50.
    EXPECT_EQ(t.stars[0].radius, 61.0f);
    seed_random(21);
    const int radius = random_below(400) + 1, angle = random_below(360);
    EXPECT_EQ(t.stars[3].radius, static_cast<float>(radius));
    EXPECT_EQ(t.stars[3].angle, angle);
    EXPECT_EQ(t.stars[3].life, 32);

    struct Case {
        const char* name;
        int angle, speed, accel, timer, frame;
        int new_angle, new_speed;
        int redraw;   // 0 none, 1 free choice, 2 clamped low, 3 clamped high
    };
    // The angle moves by the old speed before the speed changes: on frame 4, 100 + 2 = 102 and
    // only then does the speed become 3. Wrapping gives 358 + 3 = 361, so 1, and 2 - 3 = -1, so
    // 359. At a limit 5 + 1 is held at 5 and a new acceleration is drawn, though the timer still
    // has time left.
    const Case cases[] = {
        {"wraps past 359", 358, 3, 1, 50, 1, 1, 3, 0},
        {"wraps below 1", 2, -3, 1, 50, 1, 359, -3, 0},
        {"accelerates on frame 4", 100, 2, 1, 50, 4, 102, 3, 0},
        {"clamped at 5", 100, 5, 1, 50, 8, 105, 5, 3},
        {"clamped at -5", 100, -5, -1, 50, 12, 95, -5, 2},
        {"timer runs out", 100, 2, 1, 1, 3, 102, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh stars for each case, so that none runs out and takes numbers from the sequence
        // meant for the spin.
        for (TitleStar& s : t.stars) s = {10, 50.0f, 7};
        t.spin_angle = c.angle;
        t.spin_speed = c.speed;
        t.spin_accel = c.accel;
        t.spin_timer = c.timer;
        t.frame = c.frame;
        seed_random(33);
        title_update(t);
        EXPECT_EQ(t.spin_angle, c.new_angle);
        EXPECT_EQ(t.spin_speed, c.new_speed);
        seed_random(33);
        if (c.redraw == 0) {
            EXPECT_EQ(t.spin_accel, c.accel);
            EXPECT_EQ(t.spin_timer, c.timer - 1);
            continue;
        }
        // A free draw gives -2 to 1. After a clamp the draw is 0 or 1 at the low limit and 0 or -1
        // at the high one, so the new acceleration never pushes further past it. The acceleration
        // is drawn before the timer.
        const int a = c.redraw == 1 ? random_below(4) - 2 : c.redraw == 2 ? random_below(2) : -random_below(2);
        EXPECT_EQ(t.spin_accel, a);
        EXPECT_EQ(t.spin_timer, random_below(100) + 100);
    }
}

TEST_F(TitleTest, SpinStaysWithinItsLimits)
{
    for (int f = 0; f < 5000; ++f) {
        title_update(t);
        // The update accelerates according to t.frame, and this loop neither draws nor runs whole
        // frames, so the count is advanced by hand.
        ++t.frame;
        ASSERT_GE(t.spin_speed, -5);
        ASSERT_LE(t.spin_speed, 5);
        ASSERT_GE(t.spin_angle, 0);   // 360 wraps to 0 before the check for "below 1"
        ASSERT_LE(t.spin_angle, 360);
        for (const TitleStar& s : t.stars) ASSERT_TRUE(s.life >= 1 && s.life <= 32);
    }
    // The stars come in gradually from 1 at entry, and all must be there by the end.
    EXPECT_EQ(t.visible_stars, TITLE_STAR_COUNT);
}

}  // namespace
