// SPDX-License-Identifier: GPL-2.0-or-later
#include <functional>
#include <vector>

#include "render_fixture.h"

using EffectsTest = RenderTest;

namespace {

struct Direction { int xm, ym; };
// Steps in the order spawn_explosion must hand them out: clockwise from straight up, y growing
// downwards. In each step the two distances add up to 4, which gives the burst its diamond shape.
// The tests index this table by the order of the slots taken, so reordering it breaks them.
const Direction DIAMOND[8] = {{0, -4}, {2, -2}, {4, 0}, {2, 2}, {0, 4}, {-2, 2}, {-4, 0}, {-2, -2}};

} // namespace

// Fragments take the lowest free slots in the fixed direction order; when
// the pool runs out, the later directions are lost.
TEST_F(EffectsTest, ExplosionFillsFreeSlotsInDirectionOrder)
{
    struct Case {
        const char* name;
        std::vector<int> free_slots;
    };
    // Both cases start from a pool in use, with just the listed slots free. With five of them
    // free, the steps up to {0, 4} find a place and the last three are dropped.
    const Case cases[] = {
        {"empty pool", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"five scattered free slots", {3, 100, 500, 1000, 2047}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_effects();
        // Timer 9 marks a slot as not yet taken, since a new fragment gets 50. Freeing a slot
        // below clears only its alive flag, so the mark stays until the spawn overwrites it.
        for (Particle& p : particles) p = {1, 9, IMG_LASERS, 7, 300, 1, 1};
        for (int slot : c.free_slots) particles[slot].alive = 0;
        spawn_explosion(1016, 216, IMG_UFO_CTR05);
        for (size_t i = 0; i < c.free_slots.size(); ++i) {
            const Particle& p = particles[c.free_slots[i]];
            SCOPED_TRACE(i);
            EXPECT_EQ(p.alive, 1);
            EXPECT_EQ(p.timer, 50);
            EXPECT_EQ(p.image, IMG_UFO_CTR05);
            EXPECT_EQ(p.x, 1016);
            EXPECT_EQ(p.y, 216);
            EXPECT_EQ(p.xm, DIAMOND[i].xm);
            EXPECT_EQ(p.ym, DIAMOND[i].ym);
        }
        int untouched = 0;
        // Counting the marks catches both errors: a fragment written over a live slot makes the
        // count too low, and a free slot left unused makes it too high.
        for (const Particle& p : particles) untouched += p.timer == 9;
        EXPECT_EQ(untouched, MAX_PARTICLES - static_cast<int>(c.free_slots.size()));
    }
}

// The spawn search starts at a remembered slot; whatever the pool went
// through, each fragment must still land in the lowest free slot. Fragments
// of differing lives die at scattered slots, the pool fills up and drains.
TEST_F(EffectsTest, SpawnsTakeTheLowestFreeSlotThroughFillsAndUpdates)
{
    // Scans the pool itself from slot 0, so the expectation does not depend on the remembered
    // start. The list is shorter than count when fewer slots are free, and empty when the pool is
    // full.
    auto lowest_free = [](int count) {
        std::vector<int> out;
        for (int i = 0; i < MAX_PARTICLES && static_cast<int>(out.size()) < count; ++i)
            if (!particles[i].alive) out.push_back(i);
        return out;
    };
    int spawned = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        // A clear halfway changes the pool behind the remembered start, and the next spawn must
        // still agree with a fresh scan.
        if (round == 60) clear_effects();
        // A burst of 8 to 320 fragments; some fly out of the field sooner.
        const int bursts = 1 + (round * 7) % 40;
        // The spawned counter runs on across rounds, so rows and kinds of spawn do not repeat with
        // each round.
        for (int b = 0; b < bursts; ++b, ++spawned) {
            const std::vector<int> expect = lowest_free(8);
            // Rows stay within 100 to 459, inside the play field. As 37 and 360 share no factor,
            // 360 spawns in a row get different rows, so y tells a new fragment from its
            // neighbours: spawn 10 gives 370 % 360 = 10, row 110.
            const int y = 100 + (spawned * 37) % 360;
            if (spawned % 3 == 0) {
                spawn_particle(500, y, 1, (spawned % 5) - 2, IMG_LASERS);
                // With the pool full there is no slot to look at. The loop header still counts the
                // spawn.
                if (expect.empty()) continue;
                ASSERT_EQ(particles[expect[0]].alive, 1);
                ASSERT_EQ(particles[expect[0]].timer, 50);
                ASSERT_EQ(particles[expect[0]].y, y);
            } else {
                spawn_explosion(700, y, IMG_UFO_CTR05);
                // Near the end of the pool expect holds fewer than eight slots, and then only the
                // first directions are checked.
                for (size_t d = 0; d < expect.size(); ++d) {
                    ASSERT_EQ(particles[expect[d]].alive, 1) << "direction " << d;
                    ASSERT_EQ(particles[expect[d]].timer, 50) << "direction " << d;
                    ASSERT_EQ(particles[expect[d]].xm, DIAMOND[d].xm);
                    ASSERT_EQ(particles[expect[d]].y, y);
                }
            }
        }
        // One to nine updates against a life of 50, so fragments pile up over several rounds, and
        // the slots freed in between are scattered.
        for (int f = 0; f < 1 + round % 9; ++f) update_effects();
    }
}

TEST_F(EffectsTest, PopupTakesFirstFreeSlotElseTheOneClosestToExpiry)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        int slot;
    };
    // With all timers at 30, any timer lowered afterwards is the one closest to expiry.
    auto all_alive = [] {
        for (PointsPopup& p : points_popups) p = {1, 30, IMG_POINTS_150, 10, 10};
    };
    const Case cases[] = {
        {"empty pool", [] {}, 0},
        {"first free slot, even past a lower timer",
         [&] {
             // Slot 6 has to win twice: over slot 1, which is about to expire but still alive, and
             // over slot 9, which is free but later.
             all_alive();
             points_popups[1].timer = 2;
             points_popups[6].alive = 0;
             points_popups[9].alive = 0;
         },
         6},
        {"full: lowest timer",
         [&] {
             all_alive();
             points_popups[11].timer = 4;
             points_popups[3].timer = 9;
         },
         11},
        {"full: earliest of a tie",
         [&] {
             // Three equal timers, set out of order, show that slot order decides and not the
             // order in which they were lowered.
             all_alive();
             points_popups[9].timer = 7;
             points_popups[5].timer = 7;
             points_popups[12].timer = 7;
         },
         5},
        {"full: the last slot", [&] { all_alive(); points_popups[15].timer = 1; }, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_effects();
        c.setup();
        // Taken after the setup and before the spawn, so that the slots not chosen can be compared
        // with what they held.
        std::vector<PointsPopup> before(points_popups, points_popups + MAX_POINTS_POPUPS);
        spawn_points_popup(1000, 250, IMG_POINTS_1000);
        for (int i = 0; i < MAX_POINTS_POPUPS; ++i) {
            const PointsPopup& p = points_popups[i];
            if (i == c.slot) {
                EXPECT_EQ(p.alive, 1);
                EXPECT_EQ(p.timer, 30);
                EXPECT_EQ(p.image, IMG_POINTS_1000);
                EXPECT_EQ(p.x, 400);  // the view x, fixed from now on
                EXPECT_EQ(p.y, 250);
            } else {
                EXPECT_EQ(p.timer, before[i].timer) << "slot " << i;
                EXPECT_EQ(p.image, before[i].image) << "slot " << i;
            }
        }
    }
}

// A popup ends in one of two ways: its 30 frames run out, or it rises past the top of the screen
// at two rows a frame. Slot 0 takes the first way and slot 1 the second.
TEST_F(EffectsTest, PopupRisesAndExpires)
{
    spawn_points_popup(2000, 300, IMG_POINTS_100);  // view x 1400: never visible
    points_popups[1] = {1, 30, IMG_POINTS_200, 100, 5};
    update_effects();
    EXPECT_EQ(points_popups[0].y, 298);
    EXPECT_EQ(points_popups[0].timer, 29);
    EXPECT_EQ(points_popups[1].alive, 1);
    update_effects();
    update_effects();  // y 5, 3, 1, -1
    EXPECT_EQ(points_popups[1].alive, 0);
    // Three updates are done and these are 26 more, 29 in all, which leaves a timer of 1. The
    // popup is still alive then, and the thirtieth update ends it.
    for (int frame = 4; frame < 30; ++frame) update_effects();
    EXPECT_EQ(points_popups[0].alive, 1);
    update_effects();
    EXPECT_EQ(points_popups[0].alive, 0);
}

TEST_F(EffectsTest, PopupsDrawAtTheirScreenPosition)
{
    // A popup holds a screen x, so no camera is involved. From -10 the 48 columns of the picture
    // end at 37, and from row 470 it is cut at the bottom of the screen.
    points_popups[2] = {1, 30, IMG_POINTS_250, -10, 470};
    // A slot that is not alive must not be drawn, even with a valid picture and place.
    points_popups[3] = {0, 30, IMG_POINTS_100, 300, 300};
    fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0);
    draw_points_popups();
    EXPECT_EQ(screen_pixel(0, 470), test_rgb(IMG_POINTS_250));
    EXPECT_EQ(screen_pixel(37, 479), test_rgb(IMG_POINTS_250));
    EXPECT_EQ(screen_pixel(38, 470), BLACK);
    EXPECT_EQ(screen_pixel(300, 300), BLACK);
}

// The play field is rows 80 to 479; a fragment leaving it dies at once.
TEST_F(EffectsTest, ParticleMovesWrapsAndDies)
{
    // Start, step and timer, then the state expected after a single update. A fragment that dies
    // has still been moved, as the rows 79 and 480 show.
    struct Case { int x, y, xm, ym, timer; bool alive; int new_x, new_y; };
    const Case cases[] = {
        {500, 81, 0, -2, 50, false, 500, 79},   {500, 478, 0, 2, 50, false, 500, 480},
        {500, 82, 0, -2, 50, true, 500, 80},    {500, 477, 0, 2, 50, true, 500, 479},
        {500, 200, 3, 0, 1, false, 503, 200},   {500, 200, 3, 0, 2, true, 503, 200},
        {2238, 200, 4, 0, 50, true, 2, 200},    {1, 200, -4, 0, 50, true, 2237, 200},
        {500, 30, 0, 0, 50, false, 500, 30},  // spawned over the status area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " moving " << c.xm << ", " << c.ym);
        clear_effects();
        spawn_particle(c.x, c.y, c.xm, c.ym, IMG_LASERS);
        // Overrides the 50 set by the spawn: 1 runs out in this update, 2 survives it. The spawn
        // took slot 0 because the pool was just cleared.
        particles[0].timer = c.timer;
        update_effects();
        EXPECT_EQ(particles[0].alive, c.alive ? 1 : 0);
        EXPECT_EQ(particles[0].x, c.new_x);
        EXPECT_EQ(particles[0].y, c.new_y);
    }
}

TEST_F(EffectsTest, ParticleDrawsAcrossTheWorldSeam)
{
    me().ship_x = 100;
    me().screen_x = 400;  // world x 2240 - 300 sits at screen x 0
    spawn_particle(2238, 200, 4, 0, IMG_UFO_CTR05);
    // Checks two opposite corners of the 4 by 4 fragment and the black pixel on either side. With
    // the left edge of the view at world x 1940, x 2238 shows at 298. After the step it is at 2,
    // which is 2242 before the wrap, and shows at 302.
    auto drawn_at = [](int x) {
        fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0);
        draw_particles();
        return screen_pixel(x, 200) == test_rgb(IMG_UFO_CTR05) && screen_pixel(x + 3, 203) == test_rgb(IMG_UFO_CTR05) &&
               screen_pixel(x + 4, 200) == BLACK && screen_pixel(x - 1, 200) == BLACK;
    };
    EXPECT_TRUE(drawn_at(298));
    update_effects();
    EXPECT_EQ(particles[0].x, 2);
    EXPECT_TRUE(drawn_at(302));
}

TEST_F(EffectsTest, FlameBurnsThroughItsThreePictures)
{
    seed_random(5);
    // Draws ahead the number that spawn_flame will use, giving a drift of -5 to 4. The same seed
    // must be set again before the spawn, and the drift must be its first draw.
    int drift = random_below(10) - 5;
    seed_random(5);
    spawn_flame(1000, 400);
    ASSERT_EQ(flames[0].alive, 1);
    EXPECT_EQ(flames[0].xm, drift);

    std::vector<int> seen;
    const int pictures[] = {IMG_BOSS_FLAME1, IMG_BOSS_FLAME1 + 1, IMG_BOSS_FLAME1 + 2};
    // Each pass looks at the flame before updating it, so frame 0 is the place of birth. The bound
    // of 20 stops the loop if the flame never dies.
    for (int frame = 0; frame < 20 && flames[0].alive; ++frame) {
        int x = view_x(flames[0].x);
        int y = flames[0].y;
        EXPECT_EQ(x, 400 + frame * drift);
        EXPECT_EQ(y, 400 - 4 * frame);
        fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0);
        draw_flames();
        // Stays -1 if none of the three colours is found, which then fails the comparison with the
        // expected list.
        int picture = -1;
        for (int image : pictures)
            if (screen_pixel(x + 16, y + 16) == test_rgb(image)) picture = image;
        seen.push_back(picture);
        update_effects();
    }
    // Eleven frames of life: four for each of the first two pictures and three for the last.
    const std::vector<int> expected = {102, 102, 102, 102, 103, 103, 103, 103, 104, 104, 104};
    EXPECT_EQ(seen, expected);
}

TEST_F(EffectsTest, FullFlamePoolDropsThePuff)
{
    for (int i = 0; i < MAX_FLAMES; ++i) spawn_flame(100 * i, 300);
    ASSERT_EQ(flames[MAX_FLAMES - 1].alive, 1);
    // A single hole in a full pool must be found and filled again, which also makes the pool full
    // for the check below.
    flames[3].alive = 0;
    spawn_flame(1234, 200);
    EXPECT_EQ(flames[3].x, 1234);
    Flame before[MAX_FLAMES];
    // A copy of the whole pool, byte for byte, so that any write by the refused spawn is noticed,
    // whichever slot or field it hits.
    std::memcpy(before, flames, sizeof flames);
    spawn_flame(999, 100);
    EXPECT_EQ(std::memcmp(before, flames, sizeof flames), 0);
}

// A fragment spawned outside rows 80 to 479 after the effect update (by the
// enemy pass, say) is still drawn once where it was born; the next update
// frees it.
TEST_F(EffectsTest, FragmentBornOffTheFieldShowsOnceThenGoes)
{
    const Rgb fragment = test_rgb(IMG_UFO_CTR05);
    spawn_particle(CAMERA_LEFT + 300, 40, 0, 0, IMG_UFO_CTR05);   // over the status area
    spawn_particle(CAMERA_LEFT + 500, 478, 0, 4, IMG_UFO_CTR05);  // about to leave the bottom
    fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0);
    draw_particles();
    EXPECT_EQ(screen_pixel(300, 40), fragment);
    EXPECT_EQ(screen_pixel(500, 478), fragment);

    // The first fragment stands still at row 40, outside the field already. The second goes from
    // 478 to 482, past row 479.
    update_effects();
    EXPECT_EQ(particles[0].alive, 0);
    EXPECT_EQ(particles[1].alive, 0);
    fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0);
    draw_particles();
    EXPECT_EQ(screen_pixel(300, 40), BLACK);
    EXPECT_EQ(screen_pixel(500, 478), BLACK);
}
