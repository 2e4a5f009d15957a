// SPDX-License-Identifier: GPL-2.0-or-later
#include <vector>

#include "render_fixture.h"

namespace {

// One expected pixel: a screen position and the colour it must have once the drawing under test
// has run.
struct Probe {
    int x, y;
    Rgb rgb;
};

// Paints the whole screen black, so that in the tests below BLACK at a pixel means nothing was
// drawn there since the last clear.
void clear_screen() { fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0); }

// Uses EXPECT rather than ASSERT, so a wrong pixel does not hide the later ones; the message gives
// its coordinates because the failing line is the same for the whole list.
void expect_probes(const std::vector<Probe>& probes)
{
    for (const Probe& p : probes) EXPECT_EQ(screen_pixel(p.x, p.y), p.rgb) << "at " << p.x << ", " << p.y;
}

} // namespace

using StatusTest = RenderTest;

// The scanner is fixed to the camera: the screen's stretch of the world is
// always columns 357 to 456, with 800 world pixels to its left.
TEST_F(StatusTest, ScannerColumnOfAWorldX)
{
    struct Case { int ship_x, screen_x, x, column; };
    // Column = 357 + view x / 8, where view x is x - (ship_x - screen_x), wrapped at the world
    // width of 2240 into -800 to 1439. The division rounds down, so view x -1 gives 356, not 357.
    // View x 1440 wraps to -800 and gives 357 - 100 = 257. With the camera edge at -608, x 2239 is
    // at 2847, which wraps to 607 and gives 357 + 75 = 432.
    const Case cases[] = {
        {1000, 400, 599, 356},        // view x -1
        {1000, 400, 600, 357},        // view x 0
        {1000, 400, 1399, 456},       // view x 799
        {1000, 400, 1400, 457},       // view x 800
        {1000, 400, 2039, 536},       // view x 1439
        {1000, 400, 2040, 257},       // view x 1440
        {1000, 400, 0, 282},
        {0, 608, 2239, 432},          // negative camera edge
        {2239, 128, 5, 357 + 134 / 8}, // just across the seam
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        me().ship_x = c.ship_x;
        me().screen_x = c.screen_x;
        EXPECT_EQ(scanner_x(c.x), c.column);
    }
}

TEST_F(StatusTest, ScoreCellsShowTheDigits)
{
    install_striped_image(IMG_NUMBERS, 240, 32, 24);  // digit d in strip colour d
    struct Case { int value; int digits[8]; };       // -1: an empty cell
    // Up to six digits are right-aligned on cell 5, so 50 fills cells 4 and 5. Zero shows as two
    // digits, while 7 has no leading zero. A minus sign is dropped. A seventh digit does not fit
    // that alignment, so 1234567 starts in cell 0 and its last digit moves to cell 6.
    const Case cases[] = {
        {0, {-1, -1, -1, -1, 0, 0, -1, -1}},
        {50, {-1, -1, -1, -1, 5, 0, -1, -1}},
        {7, {-1, -1, -1, -1, -1, 7, -1, -1}},
        {-5, {-1, -1, -1, -1, -1, 5, -1, -1}},
        {999999, {9, 9, 9, 9, 9, 9, -1, -1}},
        {1234567, {1, 2, 3, 4, 5, 6, 7, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        clear_screen();
        draw_score(100, 200, c.value);
        for (int i = 0; i < 8; ++i) {
            Rgb expected = c.digits[i] < 0 ? BLACK : strip_rgb(c.digits[i]);
            // The top left and bottom right pixels of a 24 x 32 cell are both probed, which shows
            // that the digit was cut at the right offset and fills its cell.
            EXPECT_EQ(screen_pixel(100 + 24 * i, 200), expected) << "cell " << i;
            EXPECT_EQ(screen_pixel(100 + 24 * i + 23, 231), expected) << "cell " << i;
        }
        EXPECT_EQ(screen_pixel(100, 232), BLACK);
    }
}

TEST_F(StatusTest, ScannerShowsTheCurrentWorld)
{
    // Three strips of 4 pixels, so the left, centre and right land pieces can be told apart on the
    // scanner by colour.
    install_striped_image(IMG_MAP_LAND, 12, 4, 4);
    const Rgb area = test_rgb(IMG_STATUS_AREA);
    // The reset scene makes player 0 current, so this is the grid of surfaces[0]. A grid cell
    // covers 4 x 4 scanner pixels: column 0 starts at 282, the scanner column of world x 0, and
    // row 14 starts at y 62.
    SurfaceGrid& grid = current_surface();
    grid.cells[0][14] = IMG_LAND_LEFT;
    grid.cells[1][14] = IMG_LAND_CENTER;
    grid.cells[2][13] = IMG_LAND_RIGHT;
    surfaces[1].cells[10][14] = IMG_LAND_CENTER;  // the other player's planet
    Penguinoid& p = current_penguinoids()[4];
    // World positions map to the scanner as x by scanner_x and y as 6 + y / 8. This one is at view
    // x 400, so its column is 407 and its row 31; its alert mark starts 2 pixels further left and
    // higher, at (405, 29).
    p = {1, PENGUINOID_BEAMED, 1, 1000, 200, 1, 0};
    current_penguinoids()[5] = {1, PENGUINOID_WALKING, 0, 1200, 200, 1, 0};
    current_penguinoids()[6] = {1, PENGUINOID_ABDUCTED, 1, 1304, 120, 1, -1};
    current_penguinoids()[8] = {1, PENGUINOID_FALLING, 0, 1352, 120, 1, 2};
    Enemy pod = {};
    pod.alive = 1;
    pod.kind = ENEMY_POD;
    pod.state = ENEMY_ACTIVE;
    pod.x = 1400;
    pod.y = 400;
    current_enemies()[0] = pod;
    // Copied from the pod, so it differs in kind, state and x alone. At view x 880 it lands on
    // column 467, in the same row as the pod.
    Enemy warping = pod;
    warping.kind = ENEMY_BAITER;
    warping.state = ENEMY_MATERIALISING;
    warping.x = 1480;
    current_enemies()[7] = warping;
    me().x_speed = -3;

    // One even and one odd frame: alert marks and materialising enemies show on the even one and
    // are absent on the odd one, while the other markers must stay in both.
    for (int frame : {4, 5}) {
        SCOPED_TRACE(frame);
        bool even = frame % 2 == 0;
        session.frame_counter = frame;
        clear_screen();
        draw_status_area();
        expect_probes({
            {282, 62, strip_rgb(0)},  // land/left cut from x 0 of the map picture
            {286, 62, strip_rgb(1)},
            {290, 58, strip_rgb(2)},
            {290 + 4, 58, area},
            {282 + 40, 62, area},     // column 10 is only on the other planet
            {410, 34, test_rgb(IMG_MAP_PENG)},
            {405, 29, even ? test_rgb(IMG_MAP_ALERT) : area},
            {432, 31, test_rgb(IMG_MAP_PENG)},
            {430, 29, area},          // walking: no alert
            {448, 24, test_rgb(IMG_MAP_PENG)},
            {443, 19, even ? test_rgb(IMG_MAP_ALERT) : area},  // carried up by a ufo
            {451, 21, test_rgb(IMG_MAP_PENG)},
            {449, 19, area},          // falling: no alert
            {457, 56, test_rgb(int{IMG_MAP_UFO} + int{ENEMY_POD})},
            {467, 56, even ? test_rgb(int{IMG_MAP_UFO} + int{ENEMY_BAITER}) : area},
            {397, 36, test_rgb(IMG_MAP_SHIP)},  // 350 + (400 - 24) / 8
            {396, 36, area},
        });
    }
}

// Ships are packed from the left edge of a player's panel and bombs upwards from row 60, with a
// tighter spacing once there are too many for the wide one.
TEST_F(StatusTest, SpareShipAndBombIconsPackAndCap)
{
    const Rgb area = test_rgb(IMG_STATUS_AREA);
    const Rgb ship1 = test_rgb(IMG_SHIPS);
    const Rgb ship2 = test_rgb(IMG_SHIPS2);
    const Rgb bomb = test_rgb(IMG_SMART_BOMB);
    struct Case {
        const char* name;
        int player, lives, bombs;
        std::vector<Probe> probes;
    };
    // An icon's last pixel and the one beyond it pin both spacing and count. Ships are 24 wide:
    // the seventh at spacing 12 starts at 6 x 12 = 72 and ends at 95, and the eleventh ends at
    // 143, just before the bombs at 144. The top bomb of six is at 60 - 5 x 7 = 25, and of nine at
    // 60 - 8 x 7 = 4. Player two's ships start at 630 and the bombs at 776.
    const std::vector<Case> cases = {
        {"six ships, 24 apart", 0, 6, 0, {{120, 33, ship1}, {143, 33, ship1}, {144, 33, area}}},
        {"seven ships, 12 apart", 0, 7, 0, {{72, 33, ship1}, {95, 33, ship1}, {96, 33, area}}},
        {"twelve ships show eleven", 0, 12, 0, {{143, 33, ship1}, {144, 33, area}}},
        {"no spare ship", 0, 0, 0, {{0, 33, area}}},
        {"game over", 0, -1, 0, {{0, 33, area}}},
        {"five bombs, 13 apart", 0, 0, 5, {{144, 8, bomb}, {144, 7, area}, {159, 67, bomb}}},
        {"six bombs, 7 apart", 0, 0, 6, {{144, 25, bomb}, {144, 24, area}}},
        {"twelve bombs show nine", 0, 0, 12, {{144, 4, bomb}, {144, 3, area}}},
        {"player two", 1, 7, 6, {{630, 33, ship2}, {725, 33, ship2}, {726, 33, area}, {776, 25, bomb},
                                 {776, 24, area}, {144, 60, area}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_scene();
        session.num_players = 2;
        // reset_scene gives both players three ships and three bombs; clearing them leaves just
        // the icons of the player under test.
        players[0].lives = players[1].lives = 0;
        players[0].smart_bombs = players[1].smart_bombs = 0;
        players[c.player].lives = c.lives;
        players[c.player].smart_bombs = c.bombs;
        clear_screen();
        draw_status_area();
        expect_probes(c.probes);
    }
}

// Only the score of the player whose turn it is blinks; levels are steady.
TEST_F(StatusTest, CurrentPlayersScoreBlinks)
{
    const Rgb digit = test_rgb(IMG_NUMBERS);
    const Rgb area = test_rgb(IMG_STATUS_AREA);
    struct Case { int players, current, frame; bool score0, score1; };
    // On the odd frames here the current player's score is blank and on the even ones it is lit.
    // The other player's score stays lit in a two-player game and is absent in a one-player game.
    const Case cases[] = {
        {2, 0, 4, true, true},  {2, 0, 5, false, true}, {2, 0, 10, true, true},
        {2, 1, 9, true, false}, {1, 0, 7, false, false}, {1, 0, 14, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, current " << c.current << ", frame " << c.frame);
        reset_scene();
        session.num_players = c.players;
        session.current_player = c.current;
        session.frame_counter = c.frame;
        players[0].score = players[1].score = 50;
        clear_screen();
        draw_status_area();
        // A score of 50 has its first digit in cell 4, and level 1 is a single digit in cell 5;
        // adding 12 probes the middle of a cell. Player two's cells are offset by 630.
        expect_probes({
            {4 * 24 + 12, 56, c.score0 ? digit : area},
            {630 + 4 * 24 + 12, 56, c.score1 ? digit : area},
            {5 * 24 + 12, 16, digit},
            {630 + 5 * 24 + 12, 16, c.players == 2 ? digit : area},
        });
    }
}

// The countdown runs in phase 4, before drawing.
TEST_F(StatusTest, MessageShowsFiftyFramesOrFortyNineIfPostedEarly)
{
    // Plays 80 frames, long enough for the message to run out, and counts those in which its top
    // left pixel is on screen. The flag decides whether the message is posted before or after the
    // first frame's countdown.
    auto frames_shown = [](bool before_countdown) {
        int shown = 0;
        for (int frame = 1; frame <= 80; ++frame) {
            if (frame == 1 && before_countdown) show_message(IMG_MSG_SAVED);
            update_message_timer();
            if (frame == 1 && !before_countdown) show_message(IMG_MSG_SAVED);
            clear_screen();
            draw_overlays();
            if (screen_pixel(240, 80) == test_rgb(IMG_MSG_SAVED)) ++shown;
        }
        return shown;
    };
    // Posted after the countdown, the timer is still 50 at the first draw and reaches 0 in frame
    // 51. Posted before it, the first draw already sees 49, which costs one frame.
    EXPECT_EQ(frames_shown(false), 50);
    // The timer must have run out here, or the second run would start with a message left over
    // from the first.
    EXPECT_EQ(message_timer, 0);
    EXPECT_EQ(frames_shown(true), 49);
}

TEST_F(StatusTest, NewMessageReplacesTheOldAndRestartsTheCountdown)
{
    show_message(IMG_MSG_GET_READY);
    // Leaves 20 on the timer, so the 50 expected below can come only from a restart.
    for (int i = 0; i < 30; ++i) update_message_timer();
    show_message(IMG_MSG_SHOT);
    EXPECT_EQ(message_timer, 50);
    clear_screen();
    draw_overlays();
    EXPECT_EQ(screen_pixel(240, 80), test_rgb(IMG_MSG_SHOT));
    EXPECT_EQ(screen_pixel(559, 95), test_rgb(IMG_MSG_SHOT));
    EXPECT_EQ(screen_pixel(239, 80), BLACK);
}

TEST_F(StatusTest, LevelBonusRevealsPictureAndCountsIcons)
{
    // Bonus picture 384 x 48 at (208, 80); icons on row 48 + 96.
    const Rgb bonus = test_rgb(IMG_LEVEL_BONUS);
    const Rgb tux = test_rgb(IMG_TUX_L0);
    const Rgb none = test_rgb(IMG_NO_BONUS);
    struct Case {
        int b, n;
        std::vector<Probe> probes;
    };
    // The picture appears from the top, one row per count: at 4, rows 80 to 83 are visible. Icons
    // are 32 wide and centred for the full count, so three start at 400 - 48 = 352, and 25 span
    // the whole 800 pixels. They appear from the left, and from 154 they vanish from the left, one
    // per count. With no penguinoids left, the notice appears at 25.
    const std::vector<Case> cases = {
        {4, 3, {{208, 83, bonus}, {591, 83, bonus}, {208, 84, BLACK}, {352, 144, BLACK}}},
        {12, 3, {{352, 144, tux}, {384, 144, tux}, {416, 144, BLACK}}},
        {100, 3, {{208, 127, bonus}, {208, 128, BLACK}, {416, 175, tux}, {448, 144, BLACK}}},
        {154, 3, {{352, 144, BLACK}, {384, 144, tux}, {416, 144, tux}}},
        {155, 3, {{384, 144, BLACK}, {416, 144, tux}}},
        {156, 3, {{416, 144, BLACK}}},
        {130, 25, {{0, 144, tux}, {799, 175, tux}}},
        {24, 0, {{272, 144, BLACK}}},
        {25, 0, {{272, 144, none}, {527, 167, none}, {528, 144, BLACK}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "b " << c.b << ", n " << c.n);
        reset_scene();
        me().bonus_timer = c.b;
        session.live_penguinoids = c.n;
        clear_screen();
        draw_overlays();
        expect_probes(c.probes);
    }
}

TEST_F(StatusTest, GameOverRipplesRowByRow)
{
    // Picture 384 x 64, centred at (208, 208); row r is shifted by
    // 2 cos((frame + r) x 11 degrees), truncated.
    struct Case { int frame, row, left; };
    // Truncation applies to the final position, not to the shift: row 9 in frame 0 has 208 - 0.31
    // = 207.69, which becomes 207. Frame 29, row 3 is step 32 and is expected at 210, the same
    // place as step 0.
    const Case cases[] = {
        {0, 0, 210}, {0, 8, 208}, {0, 9, 207}, {0, 16, 206}, {3, 0, 209}, {29, 3, 210}, {31, 63, 209},
    };
    // Game over is lives below zero. With lives at 0 there is no spare ship but the picture must
    // not appear, as the end of this test checks.
    me().lives = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", row " << c.row);
        session.frame_counter = c.frame;
        clear_screen();
        draw_overlays();
        EXPECT_EQ(screen_pixel(c.left - 1, 208 + c.row), BLACK);
        EXPECT_EQ(screen_pixel(c.left, 208 + c.row), test_rgb(IMG_GAME_OVER));
        EXPECT_EQ(screen_pixel(c.left + 383, 208 + c.row), test_rgb(IMG_GAME_OVER));
        EXPECT_EQ(screen_pixel(c.left + 384, 208 + c.row), BLACK);
    }
    me().lives = 0;
    clear_screen();
    draw_overlays();
    EXPECT_EQ(screen_pixel(400, 240), BLACK);
}

// During a level bonus the icons and the no-bonus notice stay on top of the
// game-over picture; the bonus picture itself does not.
TEST_F(StatusTest, BonusIconsStayAboveGameOver)
{
    // The taller picture, centred on the 480-row screen, overlaps both the bonus picture and the
    // icon row, so the drawing order becomes visible. The probes lie well inside it, out of reach
    // of the 2-pixel ripple.
    install_sized_image(IMG_GAME_OVER, 384, 300);  // rows 90 to 389
    me().lives = -1;
    me().bonus_timer = 100;
    session.live_penguinoids = 3;
    clear_screen();
    draw_overlays();
    EXPECT_EQ(screen_pixel(360, 150), test_rgb(IMG_TUX_L0));
    // This pixel also lies inside the fully revealed bonus picture, rows 80 to 127, so seeing the
    // game-over colour proves which of the two was drawn last.
    EXPECT_EQ(screen_pixel(300, 100), test_rgb(IMG_GAME_OVER));

    // With no penguinoids the notice takes the place of the icons; it covers x 272 to 527 from row
    // 144, so (300, 150) is inside it.
    session.live_penguinoids = 0;
    clear_screen();
    draw_overlays();
    EXPECT_EQ(screen_pixel(300, 150), test_rgb(IMG_NO_BONUS));
}
