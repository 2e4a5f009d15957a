// SPDX-License-Identifier: GPL-2.0-or-later
#include <functional>

#include "render_fixture.h"

namespace {

// The scene's default camera shows world x 1000 at screen x 400.
const int QX = 400;
// Above the scene's ship, which sits at row 240, so a sprite 32 rows high placed here is not
// covered by it unless a case moves the ship.
const int QY = 200;
// The camera's left edge is at world x 600, so this is the world column that shows at QX. Objects
// holding world positions take Q_WORLD, those holding screen positions take QX.
const int Q_WORLD = 1000;

// Fields not set here are zero, so the enemy has no speed and no beam until a test gives it some.
// The tests that depend on the timer replace the 50.
Enemy make_enemy(int kind, int state, int x, int y)
{
    Enemy e = {};
    e.alive = 1;
    e.kind = kind;
    e.state = state;
    e.timer = 50;
    e.x = x;
    e.y = y;
    e.target = -1;
    return e;
}

// A negative dx faces left and a positive one right. The tests write the result straight into the
// pool, past any spawning code, so the chosen slot is exactly the one drawn.
Penguinoid make_penguinoid(int mode, int x, int y, int dx)
{
    Penguinoid p = {};
    p.alive = 1;
    p.mode = mode;
    p.x = x;
    p.y = y;
    p.dx = dx;
    p.y_speed = 1;
    return p;
}

// Tells how many numbers were drawn since the stream was seeded with this seed, without hooking
// into the generator. It takes the next number, starts the stream afresh and counts the draws that
// come before that number. The caller must have seeded with the same value. The stream is left in
// a different place, so call it last.
int random_draws_since_seed(uint32_t seed)
{
    int next = random_int();
    seed_random(seed);
    // After three draws the next number is the fourth, so n = 0, 1 and 2 do not match and n = 3 is
    // returned. A number that turned up earlier in the stream would give too small a count. -1
    // means no match within 10000 draws.
    for (int n = 0; n < 10000; ++n)
        if (random_int() == next) return n;
    return -1;
}

} // namespace

using PlayfieldTest = RenderTest;

// Each step must cover the one before it: both objects are placed on the
// same pixel; alone the lower one shows, together the upper one.
TEST_F(PlayfieldTest, LaterStepsCoverEarlierOnes)
{
    // lower and upper each place one object that covers pixel (x, y). Their colours must differ,
    // or the case could not tell which one is on top.
    struct Case {
        const char* name;
        std::function<void()> lower, upper;
        int x, y;
        Rgb lower_rgb, upper_rgb;
    };
    auto star_at = [](int x, int y) { stars[0] = {x, y}; };  // s = x - 300 - 1 with this camera
    // World x 1000 and row 200 fall into this cell of 32 pixels: 1000 / 32 = 31 and 200 / 32 = 6.
    auto land_at_q = [] { current_surface().cells[31][6] = IMG_LAND_CENTER; };
    auto particle_at_q = [] { particles[0] = {1, 50, IMG_UFO_CTR05, Q_WORLD, QY, 0, 0}; };
    auto penguinoid_at_q = [] { current_penguinoids()[0] = make_penguinoid(PENGUINOID_CARRIED, Q_WORLD, QY, 1); };
    auto enemy_at_q = [] { current_enemies()[0] = make_enemy(ENEMY_SWARMER, ENEMY_ACTIVE, Q_WORLD, QY); };
    auto ship_at_q = [] { players[0].ship_y = QY; };
    auto bullet_at_q = [] { bullets[0] = {1, 100, 0, Q_WORLD, QY, 0, 0}; };
    // A laser holds screen columns. This one runs from 380 to 800 and so passes over QX.
    auto laser_at_q = [] { lasers[0] = {1, 380, 800, QY}; };
    auto flame_at_q = [] { flames[0] = {1, 11, Q_WORLD, QY, 0}; };
    const Case cases[] = {
        {"status area over background",
         [] {
             // An odd frame with one flash frame left paints the background white, which tells it
             // from an empty screen.
             session.frame_counter = 3;
             session.flash_frames = 1;
             // The status area would hide the background at row 10, so its picture is taken away.
             // The slot is cleared after the free, because this step runs again before the upper
             // one, and SDL_FreeSurface accepts null but not a surface already freed. The upper
             // step puts a picture back.
             SDL_FreeSurface(images[IMG_STATUS_AREA]);
             images[IMG_STATUS_AREA] = nullptr;
         },
         [] { install_sized_image(IMG_STATUS_AREA, 800, 80); }, 10, 10, WHITE, test_rgb(IMG_STATUS_AREA)},
        {"stars over status area", [] {}, [&] { star_at(311, 10); }, 10, 10, test_rgb(IMG_STATUS_AREA),
         test_rgb(IMG_LASERS)},
        {"land over stars", [&] { star_at(701, QY); }, land_at_q, QX, QY, test_rgb(IMG_LASERS),
         test_rgb(IMG_LAND_CENTER)},
        {"particles over land", land_at_q, particle_at_q, QX, QY, test_rgb(IMG_LAND_CENTER), test_rgb(IMG_UFO_CTR05)},
        {"penguinoids over particles", particle_at_q, penguinoid_at_q, QX, QY, test_rgb(IMG_UFO_CTR05),
         test_rgb(IMG_TUX_R0)},
        {"enemies over penguinoids", penguinoid_at_q, enemy_at_q, QX, QY, test_rgb(IMG_TUX_R0),
         test_rgb(IMG_SWARMER)},
        {"ship over enemies", enemy_at_q, ship_at_q, QX, QY, test_rgb(IMG_SWARMER), test_rgb(IMG_SHIP_RIGHT)},
        {"extra-ship effect over the ship",
         [&] {
             // At 5 the ship shows its dying picture, while the extra-ship effect uses the normal
             // one, so the two differ in colour. With the effect's timer at 1 its blocks are not
             // spread and lie exactly over the ship.
             ship_at_q();
             players[0].dying = 5;
         },
         [] { session.extra_life_flash_timer = 1; }, QX, QY, test_rgb(IMG_SHIP_RIGHT_DYING),
         test_rgb(IMG_SHIP_RIGHT)},
        {"bullets over the extra-ship effect",
         [&] {
             ship_at_q();
             // At 20 the ship itself is no longer drawn, so the colour found here can only come
             // from the effect.
             players[0].dying = 20;
             session.extra_life_flash_timer = 1;
         },
         bullet_at_q, QX, QY, test_rgb(IMG_SHIP_RIGHT), test_rgb(IMG_BULLET0 + 2)},
        {"lasers over bullets", bullet_at_q, laser_at_q, QX, QY, test_rgb(IMG_BULLET0 + 2), test_rgb(IMG_LASERS)},
        {"thrust flame over lasers", laser_at_q,
         [] {
             // The ship is drawn 8 columns further right for each unit of speed, 400 + 4 * 8 =
             // 432, and its flame is 32 columns wide to the left of that. This brings the flame,
             // not the ship, to QX.
             players[0].ship_y = QY;
             players[0].x_speed = 4;  // ship drawn at 432, its flame at 400
             session.controls.right = 1;
         },
         QX, QY, test_rgb(IMG_LASERS), test_rgb(IMG_FLAME_RIGHT0)},
        {"flames over the thrust flame",
         [] {
             players[0].ship_y = QY;
             players[0].x_speed = 4;
             session.controls.right = 1;
         },
         flame_at_q, QX, QY, test_rgb(IMG_FLAME_RIGHT0), test_rgb(IMG_BOSS_FLAME1)},
        {"popups over flames", flame_at_q, [] { points_popups[0] = {1, 30, IMG_POINTS_100, QX, QY}; }, QX, QY,
         test_rgb(IMG_BOSS_FLAME1), test_rgb(IMG_POINTS_100)},
        {"status message over popups", [] { points_popups[0] = {1, 30, IMG_POINTS_100, QX, 90}; },
         [] { show_message(IMG_MSG_GET_READY); }, QX, 90, test_rgb(IMG_POINTS_100), test_rgb(IMG_MSG_GET_READY)},
    };
    // The lower object is drawn alone first, to prove that it reaches the pixel. Without that, the
    // second half would pass even if nothing had been covered. The scene is reset in between
    // because drawing a frame changes state, such as the flash count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_scene();
        c.lower();
        draw_frame();
        EXPECT_EQ(screen_pixel(c.x, c.y), c.lower_rgb);
        reset_scene();
        c.lower();
        c.upper();
        draw_frame();
        EXPECT_EQ(screen_pixel(c.x, c.y), c.upper_rgb);
    }
}

// Row 10 of the land in every column, with the seam columns marked, must
// fill the whole screen width at any scroll position.
TEST_F(PlayfieldTest, LandJoinsAcrossTheScreenAtEveryScroll)
{
    // The first and last columns get pictures of their own, so that a view shifted by one cell at
    // the seam is noticed.
    auto column_image = [](int k) {
        if (k == 0) return IMG_LAND_RIGHT;
        if (k == SURFACE_COLUMNS - 1) return IMG_LAND_LEFT;
        return IMG_LAND_CENTER;
    };
    struct Case { int ship_x, screen_x; };
    // The left edges of the view are -1, -10, -33, -608, 0, 31, 1000, 2111 and -123. They cover
    // both signs, whole and broken cells, and a seam in mid-screen: from 2111 the world ends after
    // column 128.
    const Case cases[] = {{399, 400}, {390, 400}, {367, 400}, {0, 608}, {400, 400},
                          {431, 400}, {1400, 400}, {2239, 128}, {5, 128}};
    for (const Case& c : cases) {
        reset_scene();
        for (int k = 0; k < SURFACE_COLUMNS; ++k) current_surface().cells[k][10] = column_image(k);
        players[0].ship_x = c.ship_x;
        players[0].screen_x = c.screen_x;
        draw_frame();
        int camera_left = c.ship_x - c.screen_x;
        SCOPED_TRACE(camera_left);
        int wrong = 0;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            // The remainder of a negative number is negative in C++, hence the second step: -1
            // becomes 2239, which lies in the last column of the land.
            int world = ((camera_left + x) % WORLD_WIDTH + WORLD_WIDTH) % WORLD_WIDTH;
            // Wrong columns are counted, so that a bad scroll gives one failure and not up to 800.
            if (!(screen_pixel(x, 330) == test_rgb(column_image(world / CELL_SIZE)))) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PlayfieldTest, ShipPictureFollowsItsState)
{
    struct Case {
        const char* name;
        int victory, dying, shield, frame, facing, player;
        int image;  // -1: nothing drawn
    };
    // The order of the tests on the state matters: victory comes before the shield's blink, and
    // dying before the normal picture. The values sit on both sides of each limit, 19 and 20 for
    // dying as well as for victory.
    const Case cases[] = {
        {"flying right", 0, 0, 0, 2, 1, 0, IMG_SHIP_RIGHT},
        {"player two left", 0, 0, 0, 2, 0, 1, IMG_SHIP_LEFT2},
        {"shielded, odd frame", 0, 0, 50, 3, 1, 0, -1},
        {"shielded, even frame", 0, 0, 50, 4, 1, 0, IMG_SHIP_RIGHT},
        {"dying left", 0, 1, 0, 2, 0, 0, IMG_SHIP_LEFT_DYING},
        {"dying player two", 0, 19, 0, 2, 1, 1, IMG_SHIP_RIGHT_DYING},
        {"burst", 0, 20, 0, 2, 1, 0, -1},
        {"victory start, no blink", 1, 0, 50, 3, 1, 0, IMG_SHIP_WIN0},
        {"victory 19", 19, 0, 0, 2, 0, 1, IMG_SHIP_WIN0},
        {"victory dance A", 20, 0, 0, 9, 1, 0, IMG_SHIP_WIN0 + 1},
        {"victory dance B", 500, 0, 0, 10, 1, 0, IMG_SHIP_WIN0 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_scene();
        session.num_players = 2;
        session.current_player = c.player;
        session.frame_counter = c.frame;
        PlayerState& p = me();
        p.victory = c.victory;
        p.dying = c.dying;
        p.shield = c.shield;
        p.facing = c.facing;
        p.x_speed = -3;  // drawn at 400 - 24
        draw_frame();
        Rgb expected = c.image < 0 ? BLACK : test_rgb(c.image);
        // Columns 376 and 439 are the two edges of a picture 64 wide, and 375 lies just outside.
        // Where no ship is expected, all three must be black.
        EXPECT_EQ(screen_pixel(376, 250), expected);
        EXPECT_EQ(screen_pixel(439, 250), expected);
        EXPECT_EQ(screen_pixel(375, 250), BLACK);
    }
}

// On an odd frame the shield hides the ship's own picture, but neither the thrust flame nor the
// extra-ship effect may vanish with it.
TEST_F(PlayfieldTest, ShieldBlinkHidesOnlyTheShip)
{
    PlayerState& p = me();
    p.shield = 50;
    session.frame_counter = 3;
    session.controls.thrust = 1;
    session.extra_life_flash_timer = 2;
    draw_frame();
    // Inside the ship's box but between two blocks of the effect. With timer 2 blocks start every
    // 8 columns from 368 and are 4 wide, so 416 to 419 is covered and 420 is free.
    EXPECT_EQ(screen_pixel(420, 250), BLACK);
    // A block of the effect lands here as well, and the flame, drawn later, covers it.
    EXPECT_EQ(screen_pixel(368, 250), test_rgb(IMG_FLAME_RIGHT0 + 1));
    // Block (0, 0) of the picture lands at (x + 32 - 64, y + 16 - 32).
    EXPECT_EQ(screen_pixel(368, 224), test_rgb(IMG_SHIP_RIGHT));
}

TEST_F(PlayfieldTest, ExtraShipBlocksSpreadByTheTimer)
{
    // Blocks move away from the middle of the ship in proportion to the timer. Block (60, 28) is
    // 28 right of and 12 below the middle (432, 256), so with timer 2 it lands at 432 + 56 = 488
    // and 256 + 24 = 280.
    session.extra_life_flash_timer = 2;
    me().dying = 20;  // the ship itself out of the way
    draw_frame();
    const Rgb ship = test_rgb(IMG_SHIP_RIGHT);
    EXPECT_EQ(screen_pixel(368, 224), ship);
    EXPECT_EQ(screen_pixel(371, 227), ship);
    EXPECT_EQ(screen_pixel(372, 224), BLACK);  // gap to the block at px 4
    EXPECT_EQ(screen_pixel(376, 224), ship);
    EXPECT_EQ(screen_pixel(368, 228), BLACK);
    EXPECT_EQ(screen_pixel(488, 280), ship);   // block (60, 28)
    EXPECT_EQ(screen_pixel(491, 283), ship);
}

// The flame needs either thrust or the control for the side the ship faces. The control for the
// other side alone gives none, as the last two cases show.
TEST_F(PlayfieldTest, ThrustFlameBehindTheShip)
{
    struct Case { int left, right, thrust, facing, image, x; };
    const Case cases[] = {
        {0, 1, 0, 1, IMG_FLAME_RIGHT0, 368},
        {0, 0, 1, 1, IMG_FLAME_RIGHT0, 368},
        {1, 0, 0, 0, IMG_FLAME_LEFT0, 464},
        {0, 0, 1, 0, IMG_FLAME_LEFT0, 464},
        {1, 0, 0, 1, -1, 0},
        {0, 1, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << c.right << c.thrust << c.facing);
        reset_scene();
        session.controls.left = c.left;
        session.controls.right = c.right;
        session.controls.thrust = c.thrust;
        me().facing = c.facing;
        me().dying = 30;  // the flame does not care about the ship's state
        draw_frame();
        // Both possible places are checked in each case, so a flame on the wrong side fails too.
        // 368 is 32 columns left of the ship at 400, and 464 is just past its 64 columns.
        for (int x : {368, 464}) {
            Rgb expected = c.image >= 0 && x == c.x ? test_rgb(c.image) : BLACK;
            EXPECT_EQ(screen_pixel(x, 240), expected);
            EXPECT_EQ(screen_pixel(x + 31, 271), expected);
        }
        EXPECT_EQ(screen_pixel(367, 250), BLACK);
        EXPECT_EQ(screen_pixel(496, 250), BLACK);
    }
}

// The ball first shows at victory 201, as a single row, and grows by a row a frame until its 32
// rows are out: the last lit row is 80 + victory - 201, at most 111. For 205 that is 84.
TEST_F(PlayfieldTest, DiscoBallSlidesDownARowPerFrame)
{
    struct Case { int victory, lit_to; };  // last lit row, or -1
    const Case cases[] = {{200, -1}, {201, 80}, {205, 84}, {232, 111}, {900, 111}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.victory);
        reset_scene();
        me().victory = c.victory;
        session.frame_counter = 5;
        draw_frame();
        if (c.lit_to >= 0) {
            EXPECT_EQ(screen_pixel(384, 80), test_rgb(IMG_DISCO1 + 1));
            EXPECT_EQ(screen_pixel(415, c.lit_to), test_rgb(IMG_DISCO1 + 1));
        }
        // The row below the last lit one must be dark, or row 80 itself when the ball is not out
        // yet.
        EXPECT_EQ(screen_pixel(384, c.lit_to < 0 ? 80 : c.lit_to + 1), BLACK);
        EXPECT_EQ(screen_pixel(416, 80), BLACK);
    }
}

// Left-edge margins: the boss may hang 127 columns off screen, other enemies
// 31, penguinoids, bullets and flames 30.
TEST_F(PlayfieldTest, SpritesEnterFromTheLeftByTheirMargins)
{
    // view is the screen column of the sprite's left edge. place is given the matching world x, as
    // the pools it fills hold world positions.
    struct Case {
        const char* name;
        int view;
        std::function<void(int x)> place;
        Rgb rgb;
        bool drawn;
    };
    auto boss = [](int x) { current_enemies()[3] = make_enemy(ENEMY_BOSS, ENEMY_ACTIVE, x, QY); };
    auto swarmer = [](int x) { current_enemies()[3] = make_enemy(ENEMY_SWARMER, ENEMY_ACTIVE, x, QY); };
    auto penguinoid = [](int x) { current_penguinoids()[0] = make_penguinoid(PENGUINOID_CARRIED, x, QY, 1); };
    auto bullet = [](int x) { bullets[3] = {1, 100, 0, x, QY, 0, 0}; };
    auto flame = [](int x) { flames[0] = {1, 11, x, QY, 0}; };
    // Frame 8 shows boss picture 89 + 2 and, for slot 3, bullet 105 + 1.
    const Case cases[] = {
        {"boss -127", -127, boss, test_rgb(IMG_BOSS00 + 2), true},
        {"boss -128", -128, boss, BLACK, false},
        {"swarmer -31", -31, swarmer, test_rgb(IMG_SWARMER), true},
        {"swarmer -32", -32, swarmer, BLACK, false},
        {"penguinoid -30", -30, penguinoid, test_rgb(IMG_TUX_R0), true},
        {"penguinoid -31", -31, penguinoid, BLACK, false},
        {"bullet -30", -30, bullet, test_rgb(IMG_BULLET0 + 1), true},
        {"bullet -31", -31, bullet, BLACK, false},
        {"flame -30", -30, flame, test_rgb(IMG_BOSS_FLAME1), true},
        {"flame -31", -31, flame, BLACK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_scene();
        session.frame_counter = 8;
        c.place(c.view + CAMERA_LEFT);
        draw_frame();
        // Column 0 is the last one a 128-wide boss at -127 or a 32-wide enemy at -31 can reach. A
        // penguinoid, bullet or flame at -31 is left out although one of its columns would still
        // be on screen.
        EXPECT_EQ(screen_pixel(0, QY + 1), c.rgb);
        // Nor does a skipped sprite turn up a world's width further right.
        if (!c.drawn) {
            EXPECT_EQ(screen_pixel(SCREEN_WIDTH - 1, QY + 1), BLACK);
        }
    }
    // The right edge: a sprite whose left column is 799 still shows it.
    reset_scene();
    swarmer(799 + CAMERA_LEFT);
    penguinoid(799 + CAMERA_LEFT);
    // Moved down by more than the swarmer's 32 rows, since enemies are drawn over penguinoids and
    // would hide it.
    current_penguinoids()[0].y = QY + 40;
    draw_frame();
    EXPECT_EQ(screen_pixel(799, QY), test_rgb(IMG_SWARMER));
    EXPECT_EQ(screen_pixel(799, QY + 40), test_rgb(IMG_TUX_R0));
}

TEST_F(PlayfieldTest, EnemyPictureByKindStateAndFrame)
{
    struct Case {
        const char* name;
        int kind, state, timer, x_speed, y_speed, slot, frame, ship_x, x;
        int image;
    };
    // The ufo rows fit a cycle of twelve pictures, stepped by frame plus slot: slot 13 in frame 2
    // gives 15, which wraps to 3. Spinning back counts down from 11, so slot 3 in frame 2 gives 11
    // - 5 = 6. The bomber and mine rows depend on the timer, and the mine also on the ship's
    // distance.
    const Case cases[] = {
        {"ufo hovering", ENEMY_UFO, ENEMY_ACTIVE, 50, 0, 3, 0, 2, 1000, 1000, IMG_UFO_CTR00 + 2},
        {"ufo slot shifts its spin", ENEMY_UFO, ENEMY_ACTIVE, 50, 0, 0, 13, 2, 1000, 1000, IMG_UFO_CTR00 + 3},
        {"ufo left and up spins back", ENEMY_UFO, ENEMY_ACTIVE, 50, -2, 0, 3, 2, 1000, 1000, IMG_UFO_LFT00 + 6},
        {"ufo left and down", ENEMY_UFO, UFO_DESCENDING, 50, -2, 1, 0, 2, 1000, 1000, IMG_UFO_RGT00 + 9},
        {"ufo right and down", ENEMY_UFO, ENEMY_ACTIVE, 50, 2, 1, 0, 2, 1000, 1000, IMG_UFO_LFT00 + 2},
        {"ufo right and level", ENEMY_UFO, ENEMY_ACTIVE, 50, 2, 0, 0, 2, 1000, 1000, IMG_UFO_RGT00 + 2},
        {"mutant", ENEMY_MUTANT, ENEMY_ACTIVE, 50, 0, 0, 0, 4, 1000, 1000, IMG_MUTANT0 + 1},
        {"bomber bulging", ENEMY_BOMBER, ENEMY_ACTIVE, 33, 0, 0, 0, 2, 1000, 1000, IMG_BOMBER_BULGE1},
        {"bomber half bulge", ENEMY_BOMBER, ENEMY_ACTIVE, 38, 0, 0, 0, 2, 1000, 1000, IMG_BOMBER_BULGE0},
        {"bomber between bulges", ENEMY_BOMBER, ENEMY_ACTIVE, 43, 0, 0, 0, 2, 1000, 1000, IMG_BOMBER},
        {"bomber far from laying", ENEMY_BOMBER, ENEMY_ACTIVE, 100, 0, 0, 0, 2, 1000, 1000, IMG_BOMBER},
        {"mine popping", ENEMY_MINE, ENEMY_ACTIVE, 3, 0, 0, 0, 2, 1000, 1000, IMG_MINE_POP},
        {"mine near ship, flash frame", ENEMY_MINE, ENEMY_ACTIVE, 50, 0, 0, 0, 5, 1000, 1000, IMG_MINE_FLASH},
        {"mine near ship, dark frame", ENEMY_MINE, ENEMY_ACTIVE, 50, 0, 0, 0, 6, 1000, 1000, IMG_MINE},
        {"mine far from ship", ENEMY_MINE, ENEMY_ACTIVE, 50, 0, 0, 0, 4, 1000, 1100, IMG_MINE},
        {"mine across the seam", ENEMY_MINE, ENEMY_ACTIVE, 50, 0, 0, 0, 4, 5, 2235, IMG_MINE},
        {"pod", ENEMY_POD, ENEMY_ACTIVE, 50, 0, 0, 0, 8, 1000, 1000, IMG_POD0 + 2},
        {"swarmer", ENEMY_SWARMER, ENEMY_ACTIVE, 50, 3, 0, 0, 8, 1000, 1000, IMG_SWARMER},
        {"baiter", ENEMY_BAITER, ENEMY_ACTIVE, 50, 0, 0, 0, 7, 1000, 1000, IMG_BAITER0 + 2},
        {"boss posing", ENEMY_BOSS, BOSS_FIRED, 50, 0, 0, 0, 52, 1000, 1000, IMG_BOSS00 + 1},
        {"boss hurt", ENEMY_BOSS, BOSS_HURT, 50, 0, 0, 0, 4, 1000, 1000, IMG_BOSS_HURT},
        {"boss dying, hurt phase", ENEMY_BOSS, BOSS_DYING, 50, 0, 0, 0, 8, 1000, 1000, IMG_BOSS_HURT},
        {"boss dying, normal phase", ENEMY_BOSS, BOSS_DYING, 50, 0, 0, 0, 4, 1000, 1000, IMG_BOSS00 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_scene();
        session.frame_counter = c.frame;
        me().ship_x = c.ship_x;
        // Keeps the ship below the row that is checked. It is drawn after the enemies and would
        // cover them.
        me().ship_y = 240;
        Enemy e = make_enemy(c.kind, c.state, c.x, QY);
        e.timer = c.timer;
        e.x_speed = c.x_speed;
        e.y_speed = c.y_speed;
        current_enemies()[c.slot] = e;
        draw_frame();
        // The column comes from view_x, because a changed ship_x moves the camera with it: with
        // the ship at 5 the left edge is -395, and a mine at 2235 shows at 2235 + 395 - 2240 =
        // 390.
        EXPECT_EQ(screen_pixel(view_x(c.x) + 1, QY + 1), test_rgb(c.image));
    }
}

// The beam starts right under the ufo's 32 rows and is as many rows long as the beam field says:
// 10 rows, from 232 to 241.
TEST_F(PlayfieldTest, BeamHangsBelowABeamingUfo)
{
    Enemy e = make_enemy(ENEMY_UFO, UFO_BEAMING, Q_WORLD, QY);
    e.beam = 10;
    current_enemies()[0] = e;
    // At its usual row 240 the ship would cover the end of the beam and the dark row after it.
    me().ship_y = 400;
    session.frame_counter = 6;
    draw_frame();
    EXPECT_EQ(screen_pixel(QX, QY + 32), test_rgb(IMG_UFO_BEAM0 + 2));
    EXPECT_EQ(screen_pixel(QX + 31, QY + 41), test_rgb(IMG_UFO_BEAM0 + 2));
    EXPECT_EQ(screen_pixel(QX, QY + 42), BLACK);
}

TEST_F(PlayfieldTest, WarpInDrawsAlternateRowsRippling)
{
    const Rgb pod = test_rgb(IMG_POD0 + 2);
    // Draws one frame of a pod warping in, from a fresh scene, so nothing is left of the frame
    // before.
    auto warp = [&](int timer, int frame) {
        reset_scene();
        session.frame_counter = frame;
        Enemy e = make_enemy(ENEMY_POD, ENEMY_MATERIALISING, Q_WORLD, QY);
        e.timer = timer;
        current_enemies()[0] = e;
        draw_frame();
    };
    // Last frame of warping in: unshifted, but still every other row only.
    warp(1, 8);
    for (int r = 0; r < 32; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(screen_pixel(QX, QY + r), r % 2 == 0 ? pod : BLACK);
        EXPECT_EQ(screen_pixel(QX + 31, QY + r), r % 2 == 0 ? pod : BLACK);
    }
    // The next frame shows the other half: odd frames draw the odd rows, so two frames together
    // make up the whole picture.
    warp(1, 9);
    EXPECT_EQ(screen_pixel(QX, QY), BLACK);
    EXPECT_EQ(screen_pixel(QX, QY + 1), pod);

    // timer 10: amplitude 5; row 0 uses cos(110 deg), row 2 cos(132 deg).
    warp(10, 8);
    // Row 0 is shifted by 5 * cos(110 deg) = -1.7, so its left edge falls at 398.3, column 398.
    // Row 2 is shifted by 5 * cos(132 deg) = -3.3, to 396.7, column 396. Both keep their full 32
    // columns, hence the right edges at 429 and 427.
    EXPECT_EQ(screen_pixel(397, QY), BLACK);
    EXPECT_EQ(screen_pixel(398, QY), pod);
    EXPECT_EQ(screen_pixel(429, QY), pod);
    EXPECT_EQ(screen_pixel(430, QY), BLACK);
    EXPECT_EQ(screen_pixel(395, QY + 2), BLACK);
    EXPECT_EQ(screen_pixel(396, QY + 2), pod);
    EXPECT_EQ(screen_pixel(427, QY + 2), pod);
    EXPECT_EQ(screen_pixel(428, QY + 2), BLACK);
}

TEST_F(PlayfieldTest, PenguinoidPictureByModeAndLevel)
{
    struct Case {
        const char* name;
        int level, mode, dx, facing, slot, frame, image;
    };
    // The two carried cases set dx against the ship's facing, to show that the ship decides there.
    // With a flag it is dx that decides. The walking and beamed rows step a picture every four
    // frames through a cycle of eight: (8 + 5) / 4 = 3, 31 / 4 = 7, and 32 / 4 = 8 wraps to 0.
    const Case cases[] = {
        {"flag while carried", 20, PENGUINOID_CARRIED, -1, 1, 0, 2, IMG_TUX_LFLAG},
        {"flag while falling", 20, PENGUINOID_FALLING, 1, 1, 0, 2, IMG_TUX_RFLAG},
        {"carried, ship facing left", 1, PENGUINOID_CARRIED, 1, 0, 0, 2, IMG_TUX_L0},
        {"carried, ship facing right", 1, PENGUINOID_CARRIED, -1, 1, 0, 2, IMG_TUX_R0},
        {"abducted", 1, PENGUINOID_ABDUCTED, 1, 1, 0, 4, IMG_TUX_FALL0 + 1},
        {"falling", 1, PENGUINOID_FALLING, 1, 1, 0, 3, IMG_TUX_FALL0},
        {"walking left", 1, PENGUINOID_WALKING, -1, 1, 0, 8, IMG_TUX_L0 + 2},
        {"walking right, slot shifts the cycle", 1, PENGUINOID_WALKING, 1, 1, 5, 8, IMG_TUX_R0 + 3},
        {"beamed, end of cycle", 1, PENGUINOID_BEAMED, 1, 1, 0, 31, IMG_TUX_R0 + 7},
        {"beamed, cycle wraps", 1, PENGUINOID_BEAMED, 1, 1, 0, 32, IMG_TUX_R0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_scene();
        me().level = c.level;
        me().facing = c.facing;
        session.frame_counter = c.frame;
        current_penguinoids()[c.slot] = make_penguinoid(c.mode, Q_WORLD, QY, c.dx);
        draw_frame();
        EXPECT_EQ(screen_pixel(QX, QY), test_rgb(c.image));
    }
}

// A streak is half the speed long, rounded down, but at least 1 and at most 8 pixels, and the sign
// makes no difference. Speed 5 gives two pixels, 399 and 400, and -9 gives four, 397 to 400. The
// right end stays at column 400.
TEST_F(PlayfieldTest, StarsStreakWithSpeed)
{
    struct Case { int x_speed, len; };
    const Case cases[] = {{0, 1}, {1, 1}, {-1, 1}, {3, 1}, {5, 2}, {-9, 4}, {16, 8}, {-17, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x_speed);
        reset_scene();
        me().x_speed = c.x_speed;
        me().ship_y = 400;
        stars[7] = {701, QY};  // 701 - 600 / 2 = 401, then back by the length
        draw_frame();
        EXPECT_EQ(screen_pixel(400 - c.len, QY), BLACK);
        EXPECT_EQ(screen_pixel(401 - c.len, QY), test_rgb(IMG_LASERS));
        EXPECT_EQ(screen_pixel(400, QY), test_rgb(IMG_LASERS));
        EXPECT_EQ(screen_pixel(401, QY), BLACK);
    }
}

TEST_F(PlayfieldTest, StarFieldWrapsAtHalfTheWorld)
{
    // Stars move at half the camera's speed in a field 1120 wide, half the world. A result off one
    // side has to come back on the other, whether the camera's left edge is positive or negative.
    me().ship_x = 2239;
    me().screen_x = 128;  // camera_left 2111, half is 1055
    stars[0] = {100, 300};   // 100 - 1055 - 1 + 1120
    stars[1] = {1119, 310};  // 1119 - 1056
    draw_frame();
    EXPECT_EQ(screen_pixel(164, 300), test_rgb(IMG_LASERS));
    EXPECT_EQ(screen_pixel(63, 310), test_rgb(IMG_LASERS));

    reset_scene();
    me().ship_x = 0;
    me().screen_x = 608;  // camera_left -608: the field runs the other way
    stars[0] = {1000, 300};  // 1000 + 304 - 1 - 1120
    draw_frame();
    EXPECT_EQ(screen_pixel(183, 300), test_rgb(IMG_LASERS));
}

TEST_F(PlayfieldTest, LasersAreDrawnInEightPixelSegments)
{
    // The two ends may come in either order. Segments start every 8 pixels from the lower end, and
    // the last one to start before 301 is at 296, so it reaches 303.
    lasers[2] = {1, 301, 0, 300};
    lasers[5] = {1, 100, 800, 310};
    draw_frame();
    const Rgb beam = test_rgb(IMG_LASERS);
    EXPECT_EQ(screen_pixel(0, 300), beam);
    EXPECT_EQ(screen_pixel(303, 300), beam);  // the last segment overshoots the tail
    EXPECT_EQ(screen_pixel(304, 300), BLACK);
    // A beam is one row high, so the row below it stays dark.
    EXPECT_EQ(screen_pixel(150, 301), BLACK);
    EXPECT_EQ(screen_pixel(99, 310), BLACK);
    EXPECT_EQ(screen_pixel(100, 310), beam);
    EXPECT_EQ(screen_pixel(799, 310), beam);
}

// Painting shares the game's random stream, so what it draws is fixed:
// the flash colours, one per visible star, two per visible fragment and
// one per live laser, whether or not any of its segments is visible.
TEST_F(PlayfieldTest, RandomDrawsPerFrame)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        int draws;
    };
    const Case cases[] = {
        {"quiet scene", [] {}, 0},
        {"white flash", [] { session.flash_frames = 2; session.frame_counter = 3; }, 0},
        {"coloured flash", [] { session.flash_frames = 2; session.flash_colours = 1; session.frame_counter = 3; }, 3},
        {"coloured flash on a dark frame", [] { session.flash_frames = 2; session.flash_colours = 1; }, 0},
        {"visible and hidden stars", [] { stars[0] = {500, 100}; stars[1] = {1110, 100}; stars[2] = {600, 90}; }, 2},
        {"visible and hidden fragments",
         [] {
             // The second fragment is at view x 1300, far off the right edge, and must draw no
             // numbers: only the first one's two are counted.
             spawn_particle(Q_WORLD, QY, 0, 0, IMG_LASERS);
             spawn_particle(Q_WORLD + 900, QY, 0, 0, IMG_LASERS);
         },
         2},
        // At the left margin: s or view x -30 draws, -31 is skipped (a star
        // there wraps to 1089, far right of the screen).
        {"stars at the left margin", [] { stars[0] = {271, 100}; stars[1] = {270, 100}; }, 1},
        {"fragments at the left margin",
         [] {
             spawn_particle(CAMERA_LEFT - 30, QY, 0, 0, IMG_LASERS);
             spawn_particle(CAMERA_LEFT - 31, QY, 0, 0, IMG_LASERS);
         },
         2},
        {"lasers, one of no length", [] { lasers[0] = {1, 100, 800, 300}; lasers[9] = {1, 0, 0, 300}; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_scene();
        c.setup();
        // Seeded after the setup, so that only the numbers drawn by draw_frame are counted. The
        // seed has to be the one given to random_draws_since_seed below.
        seed_random(77);
        draw_frame();
        EXPECT_EQ(random_draws_since_seed(77), c.draws);
    }
}

TEST_F(PlayfieldTest, FlashOfOneShowsOneWhiteFrame)
{
    session.flash_frames = 1;
    int white = 0;
    // The loop starts on an even frame, which must stay dark. The flash waits for frame 3, uses up
    // its count there and does not come back.
    for (int frame = 2; frame <= 12; ++frame) {
        session.frame_counter = frame;
        draw_frame();
        if (screen_pixel(QX, 300) == WHITE) ++white;
        else EXPECT_EQ(screen_pixel(QX, 300), BLACK);
    }
    EXPECT_EQ(white, 1);
    EXPECT_EQ(session.flash_frames, 0);
}

TEST_F(PlayfieldTest, ColouredFlashRunsItsCountThenClears)
{
    // The count is of bright frames, not of frames gone by. Only odd frames are lit, so 50 of them
    // take 100 frames.
    session.flash_frames = 50;
    session.flash_colours = 1;
    int bright = 0;
    int white = 0;
    for (int frame = 1; frame <= 100; ++frame) {
        session.frame_counter = frame;
        draw_frame();
        Rgb p = screen_pixel(QX, 300);
        if (!(p == BLACK)) {
            ++bright;
            EXPECT_EQ(frame % 2, 1) << frame;
        }
        if (p == WHITE) ++white;
    }
    EXPECT_EQ(bright, 50);
    // A random colour may come out white by chance, so one white frame is allowed.
    EXPECT_LT(white, 2);
    EXPECT_EQ(session.flash_frames, 0);
    // The colour flag must be cleared with the count, or the next plain flash would come out
    // coloured.
    EXPECT_EQ(session.flash_colours, 0);
    // An odd frame, which would be lit if the flash were still running.
    session.frame_counter = 101;
    draw_frame();
    EXPECT_EQ(screen_pixel(QX, 300), BLACK);
}

TEST_F(PlayfieldTest, FlashColourIsDrawnBlueGreenRed)
{
    session.flash_frames = 1;
    session.flash_colours = 1;
    session.frame_counter = 7;
    seed_random(99);
    draw_frame();
    // Seeding again replays the numbers that the frame has used. This works because nothing else
    // in this quiet scene draws from the stream.
    seed_random(99);
    // One statement per colour, because the order of the calls is what is tested: the first number
    // is blue and the last one red.
    int blue = random_below(256);
    int green = random_below(256);
    int red = random_below(256);
    EXPECT_EQ(screen_pixel(QX, 300), (Rgb{red, green, blue}));
}
