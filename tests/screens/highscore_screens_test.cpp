// SPDX-License-Identifier: GPL-2.0-or-later
// The initials entry and the high-score table, driven by scripted events,
// and the high-score step after a game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/flags.h"
#include "app/highscores.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "screens/highscore_screens.h"
#include "screens/screens.h"
#include "screen_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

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
        had_home = h != nullptr;
        if (h) old_home = h;
        char dir[] = "/tmp/plox-scores-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        home = dir;
        setenv("HOME", home.c_str(), 1);
        load_highscores();  // none there: an empty table that may be written
    }
    void TearDown() override
    {
        if (had_home) setenv("HOME", old_home.c_str(), 1);
        else unsetenv("HOME");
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

// Glyph of an initial in the indexed font (letters 10.., digits 0..).
int glyph_of(char c) { return c - 55; }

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
        install_fakes();
        push_all(c.events);
        char out[INITIALS_LENGTH + 1] = "xxx";
        EXPECT_EQ(run_initials_screen(0, 1234, 5, out), c.quit);
        EXPECT_EQ(std::string(out), c.initials);
        EXPECT_EQ(fake_platform.updates, 0) << "the flip shows the text; no strip goes out twice";
    }
}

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
    push_all({key_down(KEY_UP), key_down(KEY_RIGHT), key_down(KEY_DOWN), key_down(KEY_DOWN), key_down(KEY_RETURN)});
    char out[INITIALS_LENGTH + 1];
    run_initials_screen(0, 1234, 5, out);
    EXPECT_EQ(std::string(out), "B=A");
    // The last frame, drawn after the confirmation.
    EXPECT_TRUE(cell_has_glyph(48, 23, glyph_of('B')));
    EXPECT_TRUE(cell_has_glyph(50, 23, 63));  // '='
    EXPECT_TRUE(cell_has_glyph(52, 23, glyph_of('A')));
    EXPECT_TRUE(cell_has_glyph(50, 24, 63)) << "no mark under the letter being changed";
    EXPECT_TRUE(cell_is_black(48, 24));
    std::vector<std::pair<int, int>> expected(3, {SND_SELECT, -1});
    expected.push_back({SND_CONFIRM, 0});
    EXPECT_EQ(fake_audio.plays(), expected);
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
    EXPECT_GE(SCORE_TABLE_FRAMES * 33, 9900);
    EXPECT_LE(SCORE_TABLE_FRAMES * 33, 10000);
}

TEST_F(HighScoreScreens, TableShowsRanksAndMarksTheNewEntry)
{
    insert_highscore(highscores, "ABC", 5000, 7);
    insert_highscore(highscores, "XYZ", 300, 2);
    push_all({key_down('q')});
    run_score_table(1 << 1);
    // Row 13 + 2 * place; the line starts at column 38: "%2d  ABC  %9d  %5d".
    EXPECT_TRUE(cell_has_glyph(39, 13, 1));
    EXPECT_TRUE(cell_has_glyph(42, 13, glyph_of('A')));
    EXPECT_TRUE(cell_has_glyph(42, 15, glyph_of('X')));
    EXPECT_TRUE(cell_has_glyph(39, 17, 3)) << "an empty place shows its number";
    EXPECT_TRUE(cell_is_black(42, 17));
    // Only the new entry has the grey frame and the word NEW.
    EXPECT_EQ(screen_pixel(8 * 42, 10 * 15 - 1), (Rgb{128, 128, 128}));
    EXPECT_NE(screen_pixel(8 * 42, 10 * 13 - 1), (Rgb{128, 128, 128}));
    EXPECT_TRUE(cell_has_glyph(65, 15, glyph_of('N')));
    EXPECT_FALSE(cell_has_glyph(65, 13, glyph_of('N')));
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
        for (int i = 0; i < HIGHSCORE_COUNT; ++i) insert_highscore(highscores, "OLD", 500, 3);
        // A save reads the file again and enters the games into it.
        ASSERT_EQ(save_highscores(), 0);
        const std::string before = read_file(file);
        session.num_players = c.num_players;
        players[0].score = c.score1;
        players[0].level = 4;
        players[1].score = c.score2;
        players[1].level = 6;
        push_all(c.events);

        EXPECT_EQ(run_high_score_entry(), c.quit);

        std::string shown;
        for (int i = 0; i < highscores.count && (i == 0 || highscores.entries[i - 1].initials[0] != 'O'); ++i) {
            if (i) shown += ", ";
            shown += std::string(highscores.entries[i].initials) + " " + std::to_string(highscores.entries[i].score);
        }
        EXPECT_EQ(shown, c.table);
        EXPECT_EQ(highscores.count, HIGHSCORE_COUNT);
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
    session.num_players = 1;
}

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
