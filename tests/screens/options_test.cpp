// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/flags.h"
#include "app/settings.h"
#include "app/sound.h"
#include "screens/options.h"
#include "screens/screens.h"
#include "screen_test_support.h"

namespace {

int32_t& field_of(int line)
{
    // Returns a reference so that tests can set a field as well as read it. Any line outside 3 to
    // 10 ends at hat_no_x, so callers keep to 3 to 11.
    switch (line) {
    case 3: return settings.effects_volume;
    case 4: return settings.music_volume;
    case 5: return settings.joy_fire;
    case 6: return settings.joy_bomb;
    case 7: return settings.joy_x_axis;
    case 8: return settings.joy_y_axis;
    case 9: return settings.joy_thrust;
    case 10: return settings.joy_reverse;
    default: return settings.hat_no_x;
    }
}

// Glyph numbers run through the digits (0 to 9), capitals (10 to 35), small letters (36 to 61),
// '#' (62) and '=' (63). For example 'A' is 65 - 55 = 10 and 'z' is 122 - 61 = 61. Any other
// character also yields 63, so expect_text sorts out dashes, blanks and dots first.
int glyph_of(char c)
{
    if (c >= '0' && c <= '9') return c - 48;
    if (c >= 'A' && c <= 'Z') return c - 55;
    if (c >= 'a' && c <= 'z') return c - 61;
    return c == '#' ? 62 : 63;
}

// The cells from `col` on show `text`: glyphs where the font has them,
// grey lines for dashes and underlines, black boxes for everything else.
void expect_text(int col, int row, const std::string& text)
{
    const Rgb line = {204, 204, 204};
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int k = col + static_cast<int>(i);
        // One pixel tells the two kinds of line apart: a dash lies on pixel row 3 of the cell and
        // an underline on row 7.
        if (c == '-') {
            EXPECT_EQ(cell_pixel(k, row, 3, 3), line) << "'" << text << "' at " << i;
        } else if (c == '_') {
            EXPECT_EQ(cell_pixel(k, row, 3, 7), line) << "'" << text << "' at " << i;
        } else if (c == ' ' || c == '.' || c == '!' || c == '?') {
            // A blank at the end of an expected text is thus a real check that the cell is black.
            // Cells past the end of the text are not looked at.
            EXPECT_TRUE(cell_is_black(k, row)) << "'" << text << "' at " << i;
        } else {
            EXPECT_TRUE(cell_has_glyph(k, row, glyph_of(c))) << "'" << text << "' at " << i;
        }
    }
}

class OptionsTest : public ::testing::Test {
protected:
    OptionsScreen o;
    void SetUp() override
    {
        install_fakes();
        install_test_images();
        install_indexed_font();
        set_default_settings();
        // 5 is the highest volume, so the first step to the right changes nothing and the first
        // step to the left gives 4.
        settings.effects_volume = 5;
        settings.music_volume = 5;
        sound_enabled = 1;
        // A colour that is neither black nor grey, so pixels the screen has left alone can be told
        // from those it has drawn.
        fill_screen_rgb({90, 60, 30});
    }
    void TearDown() override { sound_enabled = 1; }
    // Forgets the mixer calls made on entry, so later counts start at zero. Tests that look at the
    // entry itself call options_enter directly.
    void enter()
    {
        options_enter(o);
        fake_audio.calls.clear();
    }
    // Each press also runs a whole frame, so it moves the cursor's blinking on by one step as
    // well.
    void press(int key)
    {
        push_event(key_down(key));
        options_run_frame(o);
    }
    // Counts the clicks since the calls were last cleared. The sample played after a volume change
    // is a different sound and does not count.
    int clicks() const
    {
        int n = 0;
        for (auto [sound, channel] : fake_audio.plays()) n += sound == SND_KEYCLICK && channel == -1;
        return n;
    }
};

TEST_F(OptionsTest, OptionValueReadsTheLinesField)
{
    // The values 103 to 111 differ from line to line, so two swapped fields would be noticed. They
    // also lie outside the allowed ranges, which shows that reading does not clamp.
    for (int line = 3; line <= 11; ++line) {
        field_of(line) = 100 + line;
        EXPECT_EQ(option_value(line), 100 + line);
    }
    EXPECT_EQ(option_value(2), 0);
    EXPECT_EQ(option_value(12), 0);
    EXPECT_EQ(option_value(-1), 0);
}

TEST_F(OptionsTest, LeftAndRightStayWithinEachRange)
{
    struct Case { int line; int start; int key; int result; };
    const Case cases[] = {
        {3, 5, KEY_RIGHT, 5}, {3, 5, KEY_LEFT, 4}, {3, 0, KEY_LEFT, 0}, {3, 4, KEY_RIGHT, 5},
        {4, 0, KEY_LEFT, 0},  {4, 5, KEY_RIGHT, 5}, {4, 2, KEY_RIGHT, 3},
        {5, 32, KEY_RIGHT, 32}, {5, 31, KEY_RIGHT, 32}, {5, 0, KEY_LEFT, 0},
        {5, 40, KEY_RIGHT, 40}, {5, 40, KEY_LEFT, 39}, {5, -3, KEY_LEFT, -3}, {5, -3, KEY_RIGHT, -2},
        {6, 32, KEY_RIGHT, 32}, {6, 1, KEY_LEFT, 0},
        {7, 0, KEY_LEFT, -1}, {7, -1, KEY_LEFT, -1}, {7, 12, KEY_RIGHT, 12}, {7, 11, KEY_RIGHT, 12},
        {8, 0, KEY_LEFT, 0}, {8, 1, KEY_LEFT, 0}, {8, 12, KEY_RIGHT, 12},
        {9, 0, KEY_LEFT, -1}, {9, -1, KEY_LEFT, -1}, {9, 32, KEY_RIGHT, 32}, {9, -1, KEY_RIGHT, 0},
        {10, 0, KEY_LEFT, -1}, {10, 32, KEY_RIGHT, 32},
        {11, 0, KEY_RIGHT, 1}, {11, 1, KEY_RIGHT, 1}, {11, 1, KEY_LEFT, 0}, {11, 0, KEY_LEFT, 0},
        {11, 7, KEY_LEFT, 6}, {11, 7, KEY_RIGHT, 7},
    };
    for (const Case& c : cases) {
        set_default_settings();
        settings.effects_volume = 5;
        settings.music_volume = 5;
        // Puts the cursor on the line directly, without options_enter, so that nothing but the key
        // under test reaches the mixer.
        o = OptionsScreen{c.line, 0, false, false};
        // Must follow the defaults and volumes set above, which would overwrite the starting
        // value.
        field_of(c.line) = c.start;
        fake_audio.calls.clear();
        options_handle_event(o, key_down(c.key));
        EXPECT_EQ(field_of(c.line), c.result) << "line " << c.line << " from " << c.start;
        EXPECT_EQ(clicks(), 1) << "line " << c.line << " from " << c.start;   // also at the range's end
        EXPECT_EQ(o.option_line, c.line);
        EXPECT_FALSE(o.done);
    }
}

TEST_F(OptionsTest, VolumesReachTheMixerOnlyWhenTheyChange)
{
    enter();
    press(KEY_RIGHT);   // effects at 5 already
    ASSERT_EQ(fake_audio.calls.size(), 1u);
    EXPECT_EQ(fake_audio.plays()[0], std::make_pair(int(SND_KEYCLICK), -1));

    fake_audio.calls.clear();
    press(KEY_LEFT);
    // The three calls are the new volume, the sample and the click. Level 4 reaches the mixer as
    // 100, which is 25 for each step.
    ASSERT_EQ(fake_audio.calls.size(), 3u);
    EXPECT_EQ(fake_audio.calls[0].op, "volume");
    EXPECT_EQ(fake_audio.calls[0].value, 100);
    // The volume is set before the sample plays, so the sample is heard at the new level.
    EXPECT_EQ(fake_audio.plays()[0], std::make_pair(int(SND_SELECT), -1));   // a sample of the new level
    EXPECT_EQ(fake_audio.plays()[1], std::make_pair(int(SND_KEYCLICK), -1));
    EXPECT_EQ(settings.effects_volume, 4);

    press(KEY_DOWN);
    fake_audio.calls.clear();
    press(KEY_LEFT);
    // Only two calls this time: a music change plays no sample, since the running tune itself lets
    // the player hear it.
    ASSERT_EQ(fake_audio.calls.size(), 2u);
    EXPECT_EQ(fake_audio.calls[0].op, "music_volume");
    EXPECT_EQ(fake_audio.calls[0].value, 100);
    fake_audio.calls.clear();
    // Sets the lower end directly, so the next Left has nothing to change and must not reach the
    // mixer.
    settings.music_volume = 0;
    press(KEY_LEFT);
    EXPECT_EQ(fake_audio.count("music_volume"), 0);

    press(KEY_DOWN);   // joystick fire: no mixer call at all
    fake_audio.calls.clear();
    press(KEY_RIGHT);
    EXPECT_EQ(settings.joy_fire, 1);
    EXPECT_EQ(fake_audio.calls.size(), 1u);
}

TEST_F(OptionsTest, NoMixerCallsWithSoundDisabled)
{
    sound_enabled = 0;
    // Called directly instead of through enter(), which would clear the list and hide any mixer
    // call made on entry.
    options_enter(o);
    press(KEY_LEFT);
    press(KEY_DOWN);
    press(KEY_LEFT);
    press(KEY_LEFT);
    // With the four presses this makes 34 frames. The block and the value take turns every ten
    // frames, so the value is showing from frame 30 to 39.
    for (int f = 0; f < 30; ++f) options_run_frame(o);
    EXPECT_EQ(settings.effects_volume, 4);
    EXPECT_EQ(settings.music_volume, 3);
    EXPECT_TRUE(fake_audio.calls.empty());
    // The changed value still shows on screen in the value phase.
    EXPECT_TRUE(cell_has_glyph(38, 15, 3));
}

TEST_F(OptionsTest, CursorMovesWithinLinesThreeToElevenAndAlwaysClicks)
{
    enter();
    EXPECT_EQ(o.option_line, 3);
    press(KEY_UP);
    EXPECT_EQ(o.option_line, 3);
    EXPECT_EQ(clicks(), 1);
    for (int i = 0; i < 10; ++i) press(KEY_DOWN);
    EXPECT_EQ(o.option_line, 11);
    EXPECT_EQ(clicks(), 11);
    press(KEY_P);
    press(KEY_TAB);
    push_event(key_up(KEY_DOWN));
    options_run_frame(o);
    EXPECT_EQ(clicks(), 11);
    EXPECT_EQ(o.option_line, 11);
    EXPECT_FALSE(o.done);
}

TEST_F(OptionsTest, LeavingKeysAndClose)
{
    struct Case { InputEvent e; int result; bool click; };
    const Case cases[] = {{key_down(KEY_ESCAPE), 0, true}, {key_down(KEY_SPACE), 0, true},
                          {key_down(KEY_RETURN), 0, true}, {key_down(KEY_KP_ENTER), 0, true},
                          {quit_event(), 1, false}};
    for (const Case& c : cases) {
        install_fakes();
        // Queued before the call, because run_options_screen keeps running frames until something
        // ends it.
        push_event(c.e);
        EXPECT_EQ(run_options_screen(), c.result);
        EXPECT_EQ(clicks(), c.click ? 1 : 0);
        EXPECT_EQ(fake_platform.slept, 33u);   // returns at the end of that same frame
    }
}

TEST_F(OptionsTest, JoystickFeedsOnlyTheSensingPanel)
{
    enter();
    const Settings before = settings;
    push_event(joy_button_down(0, 5));
    // Remembered because drawing during a frame adds to the counter, and just the increase matters
    // here.
    const int updates = fake_platform.updates;
    options_run_frame(o);
    expect_text(45, 16, "button =      5");
    EXPECT_GT(fake_platform.updates, updates);   // after the entry, text pushes its strips again
    push_event(joy_button_up(0, 5));
    options_run_frame(o);
    expect_text(45, 16, "button = ......");

    // This event comes from stick 1 and the button came from stick 0: the panel shows both.
    push_event(joy_axis(1, 3, -32768));
    options_run_frame(o);
    expect_text(45, 18, "axis   =      3");
    expect_text(45, 19, "value  = ");
    // The field spans columns 54 to 59 and -32768 fills it completely, with the minus in 54, the 3
    // in 55 and the last 8 in 59.
    EXPECT_TRUE(cell_has_glyph(55, 19, 3));   // after the minus sign
    EXPECT_TRUE(cell_has_glyph(59, 19, 8));
    push_event(joy_axis(1, 3, 0));
    options_run_frame(o);
    expect_text(45, 18, "axis   = ......");
    expect_text(45, 19, "value  = ......");

    push_event(joy_hat(0, 0, 3));
    options_run_frame(o);
    expect_text(45, 21, "hat    =  up-rt");
    push_event(joy_hat(0, 0, 1));
    options_run_frame(o);
    expect_text(45, 21, "hat    =     up");   // no trace of the longer name
    // 10 is right plus left (2 + 8), which cannot both be pressed. The 99 below lies beyond the
    // sixteen combinations of four bits and must give the same text.
    push_event(joy_hat(0, 0, 10));
    options_run_frame(o);
    expect_text(45, 21, "hat    =     !?");
    push_event(joy_hat(0, 0, 99));
    options_run_frame(o);
    expect_text(45, 21, "hat    =     !?");

    EXPECT_EQ(o.option_line, 3);
    EXPECT_FALSE(o.done || o.quit);
    EXPECT_EQ(settings.joy_fire, before.joy_fire);
    EXPECT_EQ(settings.joy_y_axis, before.joy_y_axis);
    EXPECT_EQ(clicks(), 0);
}

TEST_F(OptionsTest, EntryDarkensAndDrawsTheEditorWindow)
{
    const Rgb old = {90, 60, 30};
    const Rgb grey = {128, 128, 128};
    options_enter(o);
    // Darkening blacks out the pixels whose x + y is even and keeps the rest, like a checkerboard:
    // 799 + 479 is even and turns black, 798 + 479 is odd and stays.
    EXPECT_EQ(screen_pixel(0, 0), Rgb{});
    EXPECT_EQ(screen_pixel(1, 0), old);
    EXPECT_EQ(screen_pixel(0, 1), old);
    EXPECT_EQ(screen_pixel(799, 479), Rgb{});
    EXPECT_EQ(screen_pixel(798, 479), old);
    EXPECT_EQ(screen_pixel(100, 96), grey);
    EXPECT_EQ(screen_pixel(101, 300), grey);
    EXPECT_EQ(screen_pixel(538, 300), grey);
    EXPECT_EQ(screen_pixel(300, 375), grey);
    EXPECT_EQ(screen_pixel(102, 300), Rgb{});
    EXPECT_EQ(screen_pixel(541, 300), old);   // just right of the window, x + y odd
    // The whole checkerboard, away from the window and the text rows.
    int wrong = 0;
    // Wrong pixels are added up and checked once, so a failure gives one number instead of up to
    // 221600 messages.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) {
            if ((y >= 90 && y < 380) && x < 560) continue;
            wrong += !(screen_pixel(x, y) == ((x + y) % 2 ? old : Rgb{}));
        }
    EXPECT_EQ(wrong, 0);

    expect_text(14, 10, "o --ploxitmacs---------------------------------- =ox");
    expect_text(14, 12, "# Ploxitaner Options File   Automatically Generated");
    expect_text(14, 14, "CONFIG_EFFECTS_VOLUME =");
    expect_text(38, 14, "5 ");
    expect_text(14, 20, "CONFIG_JOY_THURST =");
    expect_text(38, 20, "-1 ");
    expect_text(14, 22, "CONFIG_HAT_NO_X =");
    expect_text(38, 22, "0 ");
    expect_text(45, 14, "sensing");
    expect_text(45, 21, "hat    = ......");
    expect_text(14, 23, "--#--  ploxitanerrc  Ovwrt --L7--All----------------");
    expect_text(14, 30, "left         decrease-option-value");
    expect_text(14, 33, "ESC          save-some-options");
    expect_text(14, 35, "-1---  #Help#    Help View--L1--All-----------------");
    EXPECT_EQ(screen_pixel(120, 229), grey);   // frame lines of the framed texts
    EXPECT_EQ(screen_pixel(120, 358), grey);
    // One flip after the title bar; the rest waits for the first frame's
    // flip rather than going out strip by strip.
    EXPECT_EQ(fake_platform.flips, 1);
    // Strips sent out during entry would count here, so this shows that the text waits for the
    // flip.
    EXPECT_EQ(fake_platform.updates, 0);
    ASSERT_EQ(fake_audio.count("music"), 1);
    EXPECT_EQ(fake_audio.calls[0].value, MUSIC_OPTIONS);
}

TEST_F(OptionsTest, ModeLineShowsTheCursorLine)
{
    enter();
    for (int i = 0; i < 7; ++i) press(KEY_DOWN);
    expect_text(43, 23, "L10 ");
    press(KEY_UP);
    expect_text(43, 23, "L9  A");   // the stale blank of "10 " stays
}

TEST_F(OptionsTest, CursorBlinksBetweenBlockAndValue)
{
    enter();
    const Rgb white = {255, 255, 255};
    // The block shows in frames 1 to 9, the value from 10 to 19 and the block again from 20.
    for (int f = 1; f <= 9; ++f) {
        options_run_frame(o);
        EXPECT_EQ(screen_pixel(304, 139), white) << f;   // cell of line 3, one pixel above the text
        EXPECT_EQ(screen_pixel(311, 148), white) << f;
    }
    options_run_frame(o);   // frame 10: the value
    EXPECT_TRUE(cell_has_glyph(38, 14, 5));
    EXPECT_EQ(screen_pixel(304, 139), Rgb{});
    for (int f = 11; f <= 20; ++f) options_run_frame(o);
    EXPECT_EQ(screen_pixel(304, 145), white);

    // Leaving a line while the block shows restores its value.
    press(KEY_DOWN);
    EXPECT_TRUE(cell_has_glyph(38, 14, 5));
    EXPECT_EQ(screen_pixel(304, 139), Rgb{});
    EXPECT_EQ(screen_pixel(304, 149), white);   // line 4's cell
}

TEST_F(OptionsTest, MusicRestartsWhenTheTuneEnds)
{
    enter();
    options_run_frame(o);
    EXPECT_EQ(fake_audio.count("music"), 0);
    fake_audio.music_is_playing = false;
    options_run_frame(o);
    EXPECT_EQ(fake_audio.count("music"), 1);
    // The volume has to follow the start of the tune, so that a restarted tune plays at the chosen
    // level: 5 * 25 = 125.
    EXPECT_EQ(fake_audio.calls.back().op, "music_volume");
    EXPECT_EQ(fake_audio.calls.back().value, 125);
}

// A font like the shipped one: glyph pixels on a transparent (white)
// ground. Glyph g lights the single pixel (g % 8, g / 8) of its cell.
void install_sparse_font()
{
    // Room for 64 glyphs of 8 pixels side by side, with the screen's own colour masks.
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 512, 8, 32, screen->format->Rmask,
                                          screen->format->Gmask, screen->format->Bmask, 0);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
    for (int g = 0; g < 64; ++g) {
        // Glyph 9, for example, has its dot at x = 8 * 9 + 1 = 73, y = 1. Each of the 64 glyphs
        // gets its own place in the 8 by 8 cell, so glyphs drawn over one another can still be
        // told apart.
        SDL_Rect dot = {static_cast<Sint16>(8 * g + g % 8), static_cast<Sint16>(g / 8), 1, 1};
        SDL_FillRect(s, &dot, SDL_MapRGB(s->format, 220, 226, 236));
    }
    // Makes the white ground transparent, so drawing a glyph does not erase what was in the cell
    // before.
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, 255, 255, 255));
    // The old image is freed before its slot is filled again. From here on the new surface belongs
    // to images.
    SDL_FreeSurface(images[IMG_OPTION_TEXT]);
    images[IMG_OPTION_TEXT] = s;
}

// Lit pixels of a cell, as glyph numbers of the sparse font.
std::vector<int> sparse_glyphs_in(int col, int row)
{
    // A properly redrawn cell gives one number, a blank one gives none, and leftover digits give
    // several. The white cursor block also gives none, since its colour differs from the dots.
    std::vector<int> out;
    for (int g = 0; g < 64; ++g)
        if (cell_pixel(col, row, g % 8, g / 8) == Rgb{220, 226, 236}) out.push_back(g);
    return out;
}

TEST_F(OptionsTest, RedrawnNumbersReplaceTheOldDigits)
{
    install_sparse_font();
    enter();
    for (int i = 0; i < 7; ++i) press(KEY_DOWN);
    press(KEY_UP);
    EXPECT_EQ(sparse_glyphs_in(44, 23), std::vector<int>{9});   // not 7, 4, ..., 1 on top of each other
    EXPECT_TRUE(sparse_glyphs_in(45, 23).empty());

    settings.joy_y_axis = 12;
    // Moves the cursor without a key, so the row still shows the old value until the presses below
    // redraw it.
    o.option_line = 8;
    for (int f = 0; f < 10; ++f) press(KEY_LEFT);   // down to 2 while the value phase redraws
    // Runs on to frame 38, when the value is showing and not the block.
    for (int f = 0; f < 20; ++f) options_run_frame(o);
    EXPECT_EQ(sparse_glyphs_in(38, 19), std::vector<int>{2});
    EXPECT_TRUE(sparse_glyphs_in(39, 19).empty());

    // Both events fall in the same frame and the later one wins. 32767 would start in column 55,
    // so that cell must be empty once -1 has replaced it.
    push_event(joy_axis(0, 7, 32767));
    push_event(joy_axis(0, 2, -1));
    options_run_frame(o);
    EXPECT_EQ(sparse_glyphs_in(59, 18), std::vector<int>{2});
    EXPECT_EQ(sparse_glyphs_in(59, 19), std::vector<int>{1});
    EXPECT_TRUE(sparse_glyphs_in(55, 19).empty());
    // The 1 of 12 stood in column 58, which must be blank after the shorter 3.
    push_event(joy_button_down(0, 12));
    push_event(joy_button_down(0, 3));
    options_run_frame(o);
    EXPECT_EQ(sparse_glyphs_in(59, 16), std::vector<int>{3});
    EXPECT_TRUE(sparse_glyphs_in(58, 16).empty());
}

// The bits are 1 for up, 2 for right, 4 for down and 8 for left, so 6 is right plus down, "dn-rt".
TEST(HatNames, BitsNameTheDirections)
{
    EXPECT_STREQ(HAT_DIRECTION_NAMES[0], "......");
    EXPECT_STREQ(HAT_DIRECTION_NAMES[1], "up");
    EXPECT_STREQ(HAT_DIRECTION_NAMES[3], "up-rt");
    EXPECT_STREQ(HAT_DIRECTION_NAMES[6], "dn-rt");
    EXPECT_STREQ(HAT_DIRECTION_NAMES[9], "up-lt");
    EXPECT_STREQ(HAT_DIRECTION_NAMES[12], "dn-lt");
    // Each of these numbers contains an opposite pair, up with down (1 + 4) or right with left (2
    // + 8), and so names no direction.
    for (int p : {5, 7, 10, 11, 13, 14, 15}) EXPECT_STREQ(HAT_DIRECTION_NAMES[p], "!?") << p;
}

}  // namespace
