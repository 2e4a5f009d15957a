// SPDX-License-Identifier: GPL-2.0-or-later
// The initials entry and the high-score table, driven by scripted events,
// and the high-score step after a game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/flags.h"
#include "app/highscores.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "screens/highscore_screens.h"
#include "screens/screens.h"
#include "render/draw.h"
#include "screens/styled_text.h"
#include "screen_test_support.h"
#include "support/tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

// Drives the initials entry, the score table and the step after a game with queued fake events,
// then checks the results, pixels, sounds, frame counts and the saved file. Tests queue their
// whole input before calling a screen function, because the call runs the screen to its end and
// returns just the outcome. The fixture points HOME at a new temporary directory before the scores
// are loaded, so the real score file stays untouched. Scores, players, session and fakes are
// globals shared by all tests here, so they are reset by the fixture, in each case's loop or at
// the end of a test. Text is checked by drawing it alone and comparing pixels.
bool path_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class HighScoreScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fakes();
        open_test_screen();
        install_test_images();
        install_indexed_font();
        set_default_settings();
        sound_enabled = 1;
        joystick_count = 0;
        for (int& c : channel_override) c = 0;
        highscores.count = 0;
        highscore_entry_disabled = 0;
        const char* h = getenv("HOME");
        // Kept apart from old_home because a HOME set to an empty string and an unset HOME are
        // restored differently.
        had_home = h != nullptr;
        // Copied at once: the setenv below may invalidate the pointer that getenv returned.
        if (h) old_home = h;
        // A writable array, since mkdtemp replaces the six X characters in place with the name it
        // has created.
        char dir[] = "/tmp/plox-scores-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        home = dir;
        // Must come before load_highscores below, which would otherwise look for the file in the
        // real home directory.
        setenv("HOME", home.c_str(), 1);
        load_highscores();  // none there: an empty table that may be written
    }
    void TearDown() override
    {
        if (had_home) setenv("HOME", old_home.c_str(), 1);
        else unsetenv("HOME");
        // The file goes first because rmdir removes only empty directories. In a test that saved
        // nothing, unlink just fails and nothing is lost.
        unlink((home + "/.ploxitaner-scores").c_str());
        rmdir(home.c_str());
        highscores.count = 0;
        highscore_entry_disabled = 0;
        joystick_count = 0;
    }
    std::string home, old_home;
    bool had_home = false;
};

void push_all(const std::vector<InputEvent>& events)
{
    for (const InputEvent& e : events) push_event(e);
}

// Puts back a picture taken by snapshot_screen. The vector holds screen->w pixels per row without
// gaps, while surface rows lie pitch bytes apart, so the copy goes row by row. It relies on four
// bytes per pixel and on the screen having kept its size.
void restore_screen(const std::vector<Uint32>& pixels)
{
    SDL_LockSurface(screen);
    for (int y = 0; y < screen->h; ++y)
        std::memcpy(static_cast<Uint8*>(screen->pixels) + y * screen->pitch, &pixels[size_t(y) * screen->w],
                    size_t(screen->w) * 4);
    SDL_UnlockSurface(screen);
}

// Whether the screen shows `text` in `look` at (x, y): within the text's
// box, shadow included, the very pixels the text drawn alone on black has.
bool shows(int x, int y, const char* text, const TextLook& look)
{
    // The picture is saved before the screen is blanked for the lone text and put back before the
    // comparison, so several checks can follow one another on the same frame.
    const std::vector<Uint32> now = snapshot_screen();
    fill_screen_rect(0, 0, screen->w, screen->h, 0, 0, 0);
    draw_styled_text(x, y, text, look);
    const std::vector<Uint32> alone = snapshot_screen();
    restore_screen(now);
    // The box grows with the scale: at scale 2 it is 18 pixels high and 2 pixels wider than the
    // text.
    const int w = styled_text_width(text, look) + look.scale, h = 9 * look.scale;
    // The box is cut off at the right and bottom edges of the screen but not at the left and top,
    // so x and y must not be negative.
    for (int j = y; j < y + h && j < screen->h; ++j)
        for (int i = x; i < x + w && i < screen->w; ++i)
            if (now[size_t(j) * screen->w + i] != alone[size_t(j) * screen->w + i]) return false;
    return true;
}

// Each case goes from "AAA" to the expected letters. Going down from A gives the blank, then '=',
// then '#', so three times Down on the first letter and twice on the second make "#=A". In the
// case of both ends, a cursor that wrapped on the third Right would change the first letter again
// instead of making the last one B.
TEST_F(HighScoreScreens, InitialsFollowTheScriptedInput)
{
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        const char* initials;
        int quit;
    };
    const InputEvent up = key_down(KEY_UP), down = key_down(KEY_DOWN), left = key_down(KEY_LEFT),
                     right = key_down(KEY_RIGHT), ret = key_down(KEY_RETURN);
    // In the stick case, -32768 on axis 1 makes B, -20000 is still the same push, and after the
    // return to 0 the next push makes C. Axis 0 then moves right, 32767 on axis 1 turns the second
    // A into the blank, and one more move right leaves the last A alone, which gives "C A". Axis 5
    // has no effect.
    const Case cases[] = {
        {"Return at once", {ret}, "AAA", 0},
        {"Up twice, Down wraps to the blank, Space", {up, up, right, down, right, up, key_down(KEY_SPACE)}, "C B", 0},
        {"Down through the symbols", {down, down, down, right, down, down, ret}, "#=A", 0},
        {"the cursor stops at both ends", {left, up, right, right, right, up, key_down(KEY_KP_ENTER)}, "BAB", 0},
        {"Escape keeps what is shown", {up, key_down(KEY_ESCAPE)}, "BAA", 0},
        {"a window close keeps it too", {up, up, quit_event()}, "CAA", 1},
        {"after Return only a close counts", {ret, up, key_down(KEY_ESCAPE), quit_event()}, "AAA", 1},
        {"other keys do nothing", {key_down('b'), key_up(KEY_UP), ret}, "AAA", 0},
        {"the player's fire key confirms", {up, key_down(KEY_LCTRL), key_down(KEY_SPACE)}, "BAA", 0},
        // The stick counts a push once and must come back before the next.
        {"stick", {joy_axis(0, 1, -32768), joy_axis(0, 1, -20000), joy_axis(0, 1, 0), joy_axis(0, 1, -32768),
                   joy_axis(0, 0, 30000), joy_axis(0, 0, 0), joy_axis(0, 1, 0), joy_axis(0, 1, 32767),
                   joy_axis(0, 0, 30000), joy_axis(0, 0, 20000), joy_axis(0, 5, 30000), joy_button_down(0, 0)},
         "C A", 0},
        {"hat", {joy_hat(0, 0, 1), joy_hat(0, 0, 2), joy_hat(0, 0, 4), joy_hat(0, 0, 0), joy_hat(0, 0, 3),
                 joy_hat(0, 0, 8), joy_button_down(0, 1), joy_button_down(0, 0)},
         "BAA", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the counters again at zero, so the updates checked below belong to this case
        // alone.
        install_fakes();
        push_all(c.events);
        // The filler is a text that no case expects, so a screen that left the buffer untouched
        // would fail.
        char out[INITIALS_LENGTH + 1] = "xxx";
        EXPECT_EQ(run_initials_screen(0, 1234, 5, out), c.quit);
        EXPECT_EQ(std::string(out), c.initials);
        EXPECT_EQ(fake_platform.updates, 0) << "the flip shows the text; no strip goes out twice";
    }
}

// If stick 0 counted for the second player, its hat and button would confirm "BAA" at once. On
// stick 1 the two up events give C although the hat never returns to the centre between them.
TEST_F(HighScoreScreens, EachPlayerEntersWithTheirOwnStickWhenThereAreTwo)
{
    joystick_count = 2;
    push_all({joy_hat(0, 0, 1), joy_button_down(0, 0), joy_hat(1, 0, 1), joy_hat(1, 0, 1), joy_button_down(1, 0)});
    char out[INITIALS_LENGTH + 1];
    EXPECT_EQ(run_initials_screen(1, 10, 1, out), 0);
    EXPECT_EQ(std::string(out), "CAA");
}

TEST_F(HighScoreScreens, InitialsScreenShowsTheLettersAndSounds)
{
    // Replaces the fixture's test images with the game's own, so that the pixel checks below
    // compare real letters.
    ASSERT_TRUE(load_built_images());
    // Up makes B, Right moves on, and Down twice goes through the blank to '='. The third letter
    // stays A.
    push_all({key_down(KEY_UP), key_down(KEY_RIGHT), key_down(KEY_DOWN), key_down(KEY_DOWN), key_down(KEY_RETURN)});
    char out[INITIALS_LENGTH + 1];
    run_initials_screen(0, 1234, 5, out);
    EXPECT_EQ(std::string(out), "B=A");
    // The last frame, drawn after the confirmation, in the game's own letters.
    EXPECT_TRUE(shows(INITIALS_LEFT, INITIALS_TOP, "B", LOOK_INITIAL));
    // The letters stand INITIALS_STEP apart, so the third one starts at INITIALS_LEFT plus two
    // steps.
    EXPECT_TRUE(shows(INITIALS_LEFT + INITIALS_STEP, INITIALS_TOP, "=", LOOK_INITIAL));
    EXPECT_TRUE(shows(INITIALS_LEFT + 2 * INITIALS_STEP, INITIALS_TOP, "A", LOOK_INITIAL));
    EXPECT_FALSE(shows(INITIALS_LEFT, INITIALS_TOP, "A", LOOK_INITIAL)) << "the check tells letters apart";
    const Rgb bar = {240, 120, 36};
    EXPECT_EQ(screen_pixel(INITIALS_LEFT + INITIALS_STEP + 20, INITIALS_MARK_TOP + 1), bar)
        << "no mark under the letter being changed";
    EXPECT_EQ(screen_pixel(INITIALS_LEFT + 20, INITIALS_MARK_TOP + 1), (Rgb{0, 0, 0}));
    // Four keys come before Return but three selects are expected: one for each letter change and
    // none for the cursor move. The second number of each pair is the channel, where -1 leaves the
    // choice to the mixer.
    std::vector<std::pair<int, int>> expected(3, {SND_SELECT, -1});
    expected.push_back({SND_CONFIRM, 0});
    EXPECT_EQ(fake_audio.plays(), expected);
    // All five events are taken in a single frame, hence one flip and one wait of 33 ms.
    EXPECT_EQ(fake_platform.flips, 1);
    EXPECT_EQ(fake_platform.slept, 33u);
}

TEST_F(HighScoreScreens, TableEndsOnAKeyAButtonTenSecondsOrAClose)
{
    struct Case {
        const char* name;
        std::vector<InputEvent> events;
        int quit;
        int frames;
    };
    // The frame count tells a timeout from an early end: input that ends the table does so within
    // the first frame, while anything else lets it run for SCORE_TABLE_FRAMES.
    const Case cases[] = {
        {"nothing pressed", {}, 0, SCORE_TABLE_FRAMES},
        {"a key", {key_down('q')}, 0, 1},
        {"a button", {joy_button_down(0, 7)}, 0, 1},
        {"a window close", {quit_event()}, 1, 1},
        {"releases and sticks do not end it", {key_up(KEY_SPACE), joy_axis(0, 0, 30000)}, 0, SCORE_TABLE_FRAMES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install_fakes();
        push_all(c.events);
        EXPECT_EQ(run_score_table(0), c.quit);
        EXPECT_EQ(fake_platform.flips, c.frames);
        EXPECT_EQ(fake_platform.updates, 0) << "the flip shows the text; no strip goes out twice";
    }
    // At 33 ms a frame these two limits allow 300 to 303 frames: 300 give 9900 ms and 303 give
    // 9999 ms, while 304 would take 10032 ms.
    EXPECT_GE(SCORE_TABLE_FRAMES * 33, 9900);
    EXPECT_LE(SCORE_TABLE_FRAMES * 33, 10000);
}

TEST_F(HighScoreScreens, TableShowsRanksAndMarksTheNewEntry)
{
    ASSERT_TRUE(load_built_images());
    insert_highscore(highscores, "ABC", 5000, 7);
    insert_highscore(highscores, "XYZ", 300, 2);
    push_all({key_down('q')});
    // The argument is a bit mask of table indexes counted from 0, so 1 << 1 marks the second
    // place, which XYZ holds with the lower score.
    run_score_table(1 << 1);
    // One line per place; the new entry in gold with the word NEW after it.
    const int step = TABLE_LINE_STEP, new_x = TABLE_LEFT + 25 * 16 + 32;
    // The line is 25 characters wide at 16 pixels each, and new_x adds a gap of 32, so NEW starts
    // 432 pixels right of TABLE_LEFT. The spaces in the text matter, because a number one column
    // off changes the pixels.
    EXPECT_TRUE(shows(TABLE_LEFT, TABLE_TOP, " 1  ABC       5000      7", LOOK_LINE));
    EXPECT_TRUE(shows(TABLE_LEFT, TABLE_TOP + step, " 2  XYZ        300      2", LOOK_NEW_LINE));
    EXPECT_TRUE(shows(new_x, TABLE_TOP + step, "NEW", LOOK_NEW_LINE));
    EXPECT_FALSE(shows(new_x, TABLE_TOP, "NEW", LOOK_NEW_LINE));
    EXPECT_TRUE(shows(TABLE_LEFT, TABLE_TOP + 2 * step, " 3", LOOK_LINE)) << "an empty place shows its number";
    EXPECT_TRUE(shows(TABLE_LEFT, TABLE_TOP + 9 * step, "10", LOOK_LINE));
}

TEST_F(HighScoreScreens, AfterAGameEachQualifyingPlayerEntersInTurn)
{
    const std::string file = home + "/.ploxitaner-scores";
    struct Case {
        const char* name;
        int num_players;
        int32_t score1, score2;
        std::vector<InputEvent> events;
        int quit;
        const char* table;  // initials and scores, best first
        int frames;         // of the entry screens and the table together
    };
    // Each screen takes one frame's events, up to a break; before the first
    // initials and before the table the queue is emptied up to a break
    // (`ahead`): what was typed during the jingle answers neither.
    const InputEvent up = key_down(KEY_UP), ret = key_down(KEY_RETURN), any = key_down('q'), next = frame_break(),
                     ahead = frame_break();
    // A score too low for the full table, or zero, brings up no screen at all, hence 0 frames.
    // When the window is closed on player one's entry, player two's 600 points still enter the
    // table, under the unchanged "AAA" and without a screen.
    const Case cases[] = {
        {"one player", 1, 700, -1, {ahead, up, ret, next, ahead, any}, 0, "BAA 700, OLD 500", 2},
        {"one player below the table", 1, 100, -1, {}, 0, "OLD 500", 0},
        {"no points", 1, 0, -1, {}, 0, "OLD 500", 0},
        // Player one enters first, so the tie puts him above player two.
        {"two players, a tie", 2, 800, 800, {ahead, up, ret, next, up, up, ret, next, ahead, any}, 0,
         "BAA 800, CAA 800, OLD 500", 3},
        {"only player two enters", 2, 100, 600, {ahead, up, ret, next, ahead, any}, 0, "BAA 600, OLD 500", 2},
        {"a close on player one's entry keeps both games", 2, 900, 600, {ahead, up, quit_event()}, 1,
         "BAA 900, AAA 600, OLD 500", 1},
        {"a close on the table", 1, 700, -1, {ahead, ret, next, ahead, quit_event()}, 1, "AAA 700, OLD 500", 2},
        {"fire and Return typed during the jingle sign nothing", 1, 700, -1,
         {key_down(KEY_SPACE), ret, ahead, up, ret, next, ahead, any}, 0, "BAA 700, OLD 500", 2},
        {"a key typed before the table does not end it", 1, 700, -1, {ahead, ret, next, any, ahead, quit_event()}, 1,
         "AAA 700, OLD 500", 2},
        {"a close during the jingle keeps the game unseen", 1, 700, -1, {up, quit_event(), ahead}, 1,
         "AAA 700, OLD 500", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install_fakes();
        highscores.count = 0;
        // Fills every place, so a score of 100 cannot qualify and a new entry pushes out an OLD
        // one while the count stays at HIGHSCORE_COUNT.
        for (int i = 0; i < HIGHSCORE_COUNT; ++i) insert_highscore(highscores, "OLD", 500, 3);
        // A save reads the file again and enters the games into it.
        ASSERT_EQ(save_highscores(), 0);
        // Taken after the save above, so any later difference comes from run_high_score_entry.
        const std::string before = read_file(file);
        session.num_players = c.num_players;
        players[0].score = c.score1;
        players[0].level = 4;
        players[1].score = c.score2;
        players[1].level = 6;
        push_all(c.events);

        EXPECT_EQ(run_high_score_entry(), c.quit);

        std::string shown;
        // Lists entries up to and including the first OLD one, as in "BAA 700, OLD 500". The loop
        // stops once the previous initials begin with 'O', so no case may enter initials that
        // start with that letter.
        for (int i = 0; i < highscores.count && (i == 0 || highscores.entries[i - 1].initials[0] != 'O'); ++i) {
            if (i) shown += ", ";
            shown += std::string(highscores.entries[i].initials) + " " + std::to_string(highscores.entries[i].score);
        }
        EXPECT_EQ(shown, c.table);
        EXPECT_EQ(highscores.count, HIGHSCORE_COUNT);
        // New games score above 500 and therefore stand before OLD. A list that begins with OLD
        // means that nothing was entered.
        const bool entered = shown.find("OLD") != 0;
        EXPECT_EQ(read_file(file) != before, entered) << "the table is saved only after a new entry";
        if (entered) {
            // The saved file holds the new games with their levels.
            std::string text = read_file(file);
            EXPECT_NE(text.find(std::string(highscores.entries[0].initials) + " " +
                                std::to_string(highscores.entries[0].score)),
                      std::string::npos);
        }
        EXPECT_EQ(fake_platform.flips, c.frames);
    }
    // The fixture does not reset this global, so the two-player cases would otherwise carry over
    // into later tests.
    session.num_players = 1;
}

// Both scores would qualify for the empty table, so the flag alone keeps them out. No flip means
// that even the table is not shown, and the queued keys go unused.
TEST_F(HighScoreScreens, DisabledEntryLeavesTheTableAndFileAlone)
{
    highscore_entry_disabled = 1;
    session.num_players = 2;
    players[0].score = 5000;
    players[1].score = 6000;
    push_all({key_down(KEY_RETURN), key_down(KEY_RETURN), key_down('q')});
    EXPECT_EQ(run_high_score_entry(), 0);
    EXPECT_EQ(highscores.count, 0);
    EXPECT_EQ(fake_platform.flips, 0);
    EXPECT_FALSE(path_exists(home + "/.ploxitaner-scores"));
    session.num_players = 1;
}

} // namespace
