// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/draw.h"
#include "screens/screens.h"
#include "screen_test_support.h"

namespace {

// Draws text with the draw_text family and reads the pixels back, over a background colour that
// shows what was left untouched. A text cell is 8 pixels wide and 10 high, with the glyph in its
// upper 8 rows. The fixture puts a copy of the fake platform in place whose update_rect hook
// stores each rectangle in a global list, so tests can check which strip went to the display.
struct Rect { int x, y, w, h; };
// record_update has no object to write to, so the list is global and SetUp has to empty it for
// each test.
std::vector<Rect> pushed;
void record_update(int x, int y, int w, int h) { pushed.push_back({x, y, w, h}); }
// platform points at this copy, so it must outlive the fixture.
PlatformApi recording_platform;

const Rgb BACKGROUND = {10, 20, 30};
const Rgb LINE_GREY = {204, 204, 204};

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_fakes();
        install_test_images();
        install_indexed_font();
        // Installed after install_fakes so that the recording hook is the one in force.
        recording_platform = FAKE_PLATFORM;
        recording_platform.update_rect = record_update;
        platform = &recording_platform;
        pushed.clear();
        fill_screen_rgb(BACKGROUND);
    }
};

// The cell shows only a line on text row `line` (3 for a dash, 7 for an
// underline) and leaves the rest as it was.
void expect_line_cell(int col, int row, int line)
{
    // Samples one column over all ten rows, so a stray line in the gap below the glyph is caught
    // too.
    for (int dy = 0; dy < 10; ++dy)
        EXPECT_EQ(cell_pixel(col, row, 3, dy), dy == line ? LINE_GREY : BACKGROUND) << "col " << col << " dy " << dy;
}

TEST_F(TextTest, CharactersMapToGlyphsLinesAndBoxes)
{
    struct Case { char c; int glyph; };   // glyph -1: black box
    // Glyph numbers follow from the character code: capitals less 55 ('A' is 65, giving 10), small
    // letters less 61 ('a' is 97, giving 36). '\xC4' is negative where char is signed and must
    // still end as a box.
    const Case cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'a', 36}, {'z', 61}, {'#', 62}, {'=', 63},
                          {' ', -1}, {'.', -1}, {'!', -1}, {'?', -1}, {':', -1}, {'\xC4', -1}};
    for (const Case& k : cases) {
        fill_screen_rgb(BACKGROUND);
        const char text[2] = {k.c, 0};
        draw_text(5, 7, text);
        if (k.glyph >= 0) {
            EXPECT_TRUE(cell_has_glyph(5, 7, k.glyph)) << "char " << int(k.c);
            // The strip's white pixel is transparent.
            EXPECT_EQ(cell_pixel(5, 7, 0, 0), BACKGROUND) << "char " << int(k.c);
        } else {
            EXPECT_TRUE(cell_is_black(5, 7)) << "char " << int(k.c);
        }
        // The two lines under the text are never touched.
        EXPECT_EQ(cell_pixel(5, 7, 2, 8), BACKGROUND);
        EXPECT_EQ(cell_pixel(5, 7, 2, 9), BACKGROUND);
    }
}

TEST_F(TextTest, DashAndUnderlineDrawOneLineEach)
{
    draw_text(3, 2, "up-rt");
    EXPECT_TRUE(cell_has_glyph(3, 2, 'u' - 61));
    EXPECT_TRUE(cell_has_glyph(4, 2, 'p' - 61));
    expect_line_cell(5, 2, 3);
    EXPECT_TRUE(cell_has_glyph(6, 2, 'r' - 61));
    EXPECT_TRUE(cell_has_glyph(7, 2, 't' - 61));

    fill_screen_rgb(BACKGROUND);
    // The underscores are characters 6 and 10, the blank is 15 and '=' is 16. Column 17 lies past
    // the end and keeps the background.
    draw_text(0, 4, "CONFIG_JOY_FIRE =");
    expect_line_cell(6, 4, 7);
    expect_line_cell(10, 4, 7);
    EXPECT_TRUE(cell_is_black(15, 4));
    EXPECT_TRUE(cell_has_glyph(16, 4, 63));
    EXPECT_TRUE(cell_has_glyph(14, 4, 'E' - 55));
    EXPECT_EQ(cell_pixel(17, 4), BACKGROUND);
}

TEST_F(TextTest, PushesExactlyTheTextStrip)
{
    draw_text(3, 2, "up-rt");
    ASSERT_EQ(pushed.size(), 1u);
    // Column 3 * 8 = 24, row 2 * 10 = 20, and five characters make 40 pixels.
    EXPECT_EQ(pushed[0].x, 24);
    EXPECT_EQ(pushed[0].y, 20);
    EXPECT_EQ(pushed[0].w, 40);
    EXPECT_EQ(pushed[0].h, 8);
    EXPECT_EQ(fake_platform.flips, 0);
}

TEST_F(TextTest, EmptyTextDrawsNothing)
{
    draw_text(3, 2, "");
    EXPECT_TRUE(pushed.empty());
    EXPECT_EQ(cell_pixel(3, 2), BACKGROUND);
}

TEST_F(TextTest, TextOverTheRightEdgeIsClippedAndStillPushed)
{
    // Column 97 starts at 776, which leaves 24 of the 800 pixels: room for A, B and C. The pushed
    // strip is cut to the same width.
    draw_text(97, 47, "ABCDE");
    EXPECT_TRUE(cell_has_glyph(99, 47, 'C' - 55));
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].x, 776);
    EXPECT_EQ(pushed[0].w, 24);
    EXPECT_EQ(pushed[0].y, 470);
    EXPECT_EQ(pushed[0].h, 8);
}

// SDL keeps rectangles in 16 bits; text placed a multiple of 65536 pixels
// away must stay off the screen rather than wrap back onto it.
TEST_F(TextTest, FarOffTextAndFillsDoNotWrapOntoTheScreen)
{
    struct Case { const char* name; int col, row; };
    // Column 8194 is pixel 65552, which cut to 16 bits would be 16, and column -8190 is -65520,
    // which would also be 16. Both would land in plain view.
    const Case cases[] = {
        {"right", 8192 + 2, 5},
        {"left", -8192 + 2, 5},
        {"below", 2, 6554},   // frame lines at 65539 and 65548
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_screen_rgb(BACKGROUND);
        draw_text_framed(c.col, c.row, "AB");
        int touched = 0;
        for (Uint32 v : snapshot_screen()) touched += v != SDL_MapRGB(screen->format, 10, 20, 30);
        EXPECT_EQ(touched, 0);
    }
    // A fill wider than 16 bits covers the whole row instead of a wrapped stub.
    fill_screen_rgb(BACKGROUND);
    // Cut to 16 bits this width would be 8, and the pixel at x = 100 would stay background.
    fill_screen_rect(0, 10, 65536 + 8, 1, 204, 204, 204);
    EXPECT_EQ(screen_pixel(100, 10), LINE_GREY);
    EXPECT_EQ(screen_pixel(799, 10), LINE_GREY);
    EXPECT_EQ(screen_pixel(100, 11), BACKGROUND);
}

TEST_F(TextTest, FramedTextGetsGreyLinesAboveAndBelow)
{
    draw_text_framed(2, 5, "AB");
    const Rgb grey = {128, 128, 128};
    // Columns 2 and 3 span x 16 to 31. Row 5 starts at y 50, so the lines lie at 49 and at 58,
    // just under the glyphs.
    for (int x = 16; x < 32; ++x) {
        EXPECT_EQ(screen_pixel(x, 49), grey);
        EXPECT_EQ(screen_pixel(x, 58), grey);
    }
    EXPECT_EQ(screen_pixel(15, 49), BACKGROUND);
    EXPECT_EQ(screen_pixel(32, 58), BACKGROUND);
    EXPECT_EQ(screen_pixel(20, 59), BACKGROUND);
    EXPECT_TRUE(cell_has_glyph(3, 5, 11));
    EXPECT_EQ(pushed.size(), 1u);   // the frame waits for the next flip
}

TEST_F(TextTest, CenteredTextStartsLeftOfColumnForty)
{
    // Half of 14 is 7, so the text starts in column 33 and its last letter, N, sits in column 46.
    draw_text_centered(9, "ABCDEFGHIJKLMN");   // 14 characters
    EXPECT_EQ(cell_pixel(32, 9), BACKGROUND);
    EXPECT_TRUE(cell_has_glyph(33, 9, 10));
    EXPECT_TRUE(cell_has_glyph(46, 9, 23));
    fill_screen_rgb(BACKGROUND);
    draw_text_centered(9, "ABC");              // odd length: 40 - 1
    EXPECT_TRUE(cell_has_glyph(39, 9, 10));
}

TEST_F(TextTest, NumbersEndWithAnErasingBlank)
{
    // The sign takes a cell of its own, then come the digit and one blank.
    draw_number(10, 3, -1);
    expect_line_cell(10, 3, 3);
    EXPECT_TRUE(cell_has_glyph(11, 3, 1));
    EXPECT_TRUE(cell_is_black(12, 3));
    EXPECT_EQ(cell_pixel(13, 3), BACKGROUND);

    // A number one digit shorter leaves no stale digit; two shorter does.
    draw_number(20, 3, 123);
    draw_number(20, 3, 45);
    EXPECT_TRUE(cell_has_glyph(20, 3, 4));
    EXPECT_TRUE(cell_has_glyph(21, 3, 5));
    EXPECT_TRUE(cell_is_black(22, 3));
    // 1234 fills columns 20 to 23; 12 and its blank cover only 20 to 22, so the 4 remains.
    draw_number(20, 3, 1234);
    draw_number(20, 3, 12);
    EXPECT_TRUE(cell_is_black(22, 3));
    EXPECT_TRUE(cell_has_glyph(23, 3, 4));

    fill_screen_rgb(BACKGROUND);
    // The smallest int has no positive counterpart in int. Sign and ten digits fill columns 0 to
    // 10, ending in 8.
    draw_number(0, 0, -2147483647 - 1);
    EXPECT_TRUE(cell_has_glyph(10, 0, 8));
    EXPECT_TRUE(cell_is_black(11, 0));
}

}  // namespace
