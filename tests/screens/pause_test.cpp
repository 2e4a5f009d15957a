// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/flags.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/draw.h"
#include "screens/pause.h"
#include "screens/screens.h"
#include "screen_test_support.h"

namespace {

// Drives the pause screen through its own calls (pause_enter, then pause_run_frame or pause_draw,
// then pause_leave) and reads the result back from the global screen and the fake platform and
// audio records. The fixture paints a picture whose colours encode pixel positions, so a test can
// tell where a copied pixel came from. Tests that need a certain effect overwrite p.effect after
// pause_enter, because entry picks one at random. Ripple, rotation and swirl are compared with a
// slow blit version, reference_frame, and the spotlight is checked pixel by pixel.
const double PI = 3.141592653589793;

// A game picture where every pixel differs from its neighbours.
void paint_pattern()
{
    // SDL vouches for the pixels pointer only between lock and unlock.
    SDL_LockSurface(screen);
    for (int y = 0; y < screen->h; ++y)
        for (int x = 0; x < screen->w; ++x) {
            // pitch counts bytes, so the row address is worked out on a Uint8 pointer before it is
            // read as 32-bit pixels.
            Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch);
            // Red and green hold the low eight bits of x and y, blue the high ones: (700, 300)
            // gives 188, 44 and 1 + 2 + 4 = 7. The leading 1 keeps blue above zero, so no pattern
            // pixel can be mistaken for the black of a blanked screen.
            row[x] = SDL_MapRGB(screen->format, static_cast<Uint8>(x), static_cast<Uint8>(y),
                                static_cast<Uint8>(1 + (x >> 8) + 4 * (y >> 8)));
        }
    SDL_UnlockSurface(screen);
}

// Must stay in step with paint_pattern; the masks with 255 do here what the Uint8 casts do there.
Rgb pattern_at(int x, int y) { return {x & 255, y & 255, 1 + (x >> 8) + 4 * (y >> 8)}; }

class PauseTest : public ::testing::Test {
protected:
    PauseScreen p{};
    void SetUp() override
    {
        install_fakes();
        install_test_images();
        set_default_settings();
        // Setting 4 leads to the mixer value 100 that PausesTheMusicAndPlaysThePauseSound expects
        // after the music resumes.
        settings.music_volume = 4;
        sound_enabled = 1;
        joystick_count = 0;
        session = GameSession{};
        // Playing the pause sound sets channel_override[0], and this global outlives a test, so it
        // is cleared before the next.
        for (int& c : channel_override) c = 0;
        seed_random(11);
        paint_pattern();
    }
    // Runs after a failed ASSERT too, when pause_leave was skipped and the globals may still hold
    // the test's values.
    void TearDown() override
    {
        p.frozen_picture = nullptr;   // the pause code keeps it for the next pause
        sound_enabled = 1;
        joystick_count = 0;
    }
    // Runs one complete pause of a single frame with one event. Entry comes first because it
    // clears done, so a case can't inherit the ending of the case before.
    bool ends_after(const InputEvent& e)
    {
        pause_enter(p);
        push_event(e);
        pause_run_frame(p);
        // Read before pause_leave, so the answer is what the frame itself decided.
        const bool done = p.done;
        pause_leave(p);
        return done;
    }
};

TEST_F(PauseTest, AnyKeyPressEndsItOtherEventsDoNot)
{
    struct Case { InputEvent e; bool ends; };
    const Case cases[] = {
        {key_down(KEY_P), true},      {key_down(KEY_LSHIFT), true}, {key_down(KEY_RALT), true},
        {key_down(KEY_LCTRL), true},  {key_down(97), true},         {key_down(KEY_ESCAPE), true},
        {key_up(KEY_P), false},       {quit_event(), false},        {joy_axis(0, 0, 30000), false},
        {joy_hat(0, 0, 1), false},    {joy_button_up(0, 0), false},
    };
    for (const Case& c : cases) {
        install_fakes();
        EXPECT_EQ(ends_after(c.e), c.ends) << "event type " << c.e.type << " key " << c.e.key;
        EXPECT_EQ(fake_platform.next, fake_platform.queue.size());   // taken from the queue either way
    }
}

// With no stick or one, a button ends the pause whoever is playing, as in {1, 1, 0}. From two
// sticks on, the event's stick number must equal session.current_player: with four sticks and
// player 3, stick 3 ends it and stick 2 does not.
TEST_F(PauseTest, ButtonsCountOnlyFromThePlayersStickWhenThereAreTwo)
{
    struct Case { int sticks; int current; int joystick; bool ends; };
    const Case cases[] = {{0, 0, 0, true}, {1, 1, 0, true}, {2, 0, 1, false}, {2, 1, 0, false},
                          {2, 1, 1, true}, {4, 3, 3, true}, {4, 3, 2, false}};
    for (const Case& c : cases) {
        install_fakes();
        joystick_count = c.sticks;
        session.current_player = c.current;
        EXPECT_EQ(ends_after(joy_button_down(c.joystick, 2)), c.ends)
            << c.sticks << " sticks, player " << c.current << ", stick " << c.joystick;
    }
}

TEST_F(PauseTest, PausesTheMusicAndPlaysThePauseSound)
{
    // Queued beforehand because run_pause_screen loops until a frame sees a key; with an empty
    // queue it would not return.
    push_event(key_down(KEY_SPACE));
    run_pause_screen();
    // An ASSERT, since the indexed reads below need all four entries. The order matters as well:
    // music stops before the sound plays, and the volume is set again only after the music
    // resumes.
    ASSERT_EQ(fake_audio.calls.size(), 4u);
    EXPECT_EQ(fake_audio.calls[0].op, "pause_music");
    EXPECT_EQ(fake_audio.calls[1].op, "play");
    EXPECT_EQ(fake_audio.calls[1].value, SND_PAUSE);
    EXPECT_EQ(fake_audio.calls[1].channel, 0);
    EXPECT_EQ(channel_override[0], 1);
    EXPECT_EQ(fake_audio.calls[2].op, "resume_music");
    EXPECT_EQ(fake_audio.calls[3].op, "music_volume");
    EXPECT_EQ(fake_audio.calls[3].value, 100);
}

TEST_F(PauseTest, SilentWithSoundDisabled)
{
    // Cleared before entry so that entry, the frames and leaving are all covered; even pausing and
    // resuming the music must stay out of the record.
    sound_enabled = 0;
    pause_enter(p);
    for (int f = 0; f < 20; ++f) pause_run_frame(p);
    pause_leave(p);
    EXPECT_TRUE(fake_audio.calls.empty());
}

TEST_F(PauseTest, FramesArePacedToSixtyMilliseconds)
{
    push_event(key_down(KEY_P));
    run_pause_screen();
    // The fake clock stands still here, so the frame has its full 60 ms left to sleep.
    EXPECT_EQ(fake_platform.slept, 60u);
    EXPECT_EQ(fake_platform.flips, 1);

    install_fakes();
    // 60 - 25 leaves 35 ms of sleep.
    fake_platform.tick_step = 25;   // the frame's work took 25 ms
    pause_enter(p);
    pause_run_frame(p);
    EXPECT_EQ(fake_platform.slept, 35u);
    // At 70 ms nothing is left of the 60. slept is a running total, so it stays at 35; an unsigned
    // 60 - 70 would show up as a huge sleep.
    fake_platform.tick_step = 70;   // a late frame is not made up
    pause_run_frame(p);
    EXPECT_EQ(fake_platform.slept, 35u);
    pause_leave(p);
}

TEST_F(PauseTest, EntryDrawsTheEffectThenTheSpotlightValues)
{
    // The expected values are drawn first from seed 5, then the same seed is set again so that
    // pause_enter meets the same sequence. This fixes the order of the draws too: effect, x, y,
    // dx, dy. Speeds range from -10 to 9.
    seed_random(5);
    const int effect = random_below(4), x = random_below(768), y = random_below(448);
    const int dx = random_below(20) - 10, dy = random_below(20) - 10;
    seed_random(5);
    pause_enter(p);
    EXPECT_EQ(p.effect, effect);
    EXPECT_EQ(p.spot_x, x);
    EXPECT_EQ(p.spot_y, y);
    EXPECT_EQ(p.spot_dx, dx);
    EXPECT_EQ(p.spot_dy, dy);
    EXPECT_EQ(p.t, 0);
    EXPECT_FALSE(p.done);
    EXPECT_EQ(screen_pixel(400, 240), Rgb{});   // the screen is blanked
    ASSERT_NE(p.frozen_picture, nullptr);
    Uint8 r, g, b;
    SDL_LockSurface(p.frozen_picture);
    // Reads the pixel at (700, 300) of the copy. It must still show the pattern although the
    // screen is already black, which holds only if the copy is taken before the blanking.
    const Uint32 v = reinterpret_cast<Uint32*>(static_cast<Uint8*>(p.frozen_picture->pixels) +
                                               300 * p.frozen_picture->pitch)[700];
    SDL_UnlockSurface(p.frozen_picture);
    // Decoded with the copy's own format, which need not be the screen's.
    SDL_GetRGB(v, p.frozen_picture->format, &r, &g, &b);
    EXPECT_EQ((Rgb{r, g, b}), pattern_at(700, 300));
}

// The copy's memory is kept from one pause to the next; its picture must
// still be the screen of the pause at hand.
TEST_F(PauseTest, EachPauseFreezesItsOwnPicture)
{
    pause_enter(p);
    SDL_Surface* first = p.frozen_picture;
    pause_leave(p);
    EXPECT_EQ(p.frozen_picture, nullptr);
    // A plain colour replaces the pattern, so a picture left over from the first pause would show
    // at once.
    fill_screen_rgb({12, 34, 56});
    pause_enter(p);
    ASSERT_NE(p.frozen_picture, nullptr);
    EXPECT_EQ(p.frozen_picture, first);   // no new allocation
    p.effect = PAUSE_SPOTLIGHT;
    p.spot_x = 300, p.spot_y = 200, p.spot_dx = 0, p.spot_dy = 0;
    SDL_Surface* mask = images[IMG_CIRCLE];
    SDL_FillRect(mask, nullptr, SDL_MapRGB(mask->format, 255, 255, 255));   // see-through
    pause_draw(p);
    // The spotlight covers 128 pixels from (300, 200), and with zero speed it stays there, so
    // (350, 250) lies inside it.
    EXPECT_EQ(screen_pixel(350, 250), (Rgb{12, 34, 56}));
    pause_leave(p);
}

// The limits are the screen size less the 128-pixel spotlight: 800 - 128 = 672 and 480 - 128 =
// 352. Entry can draw a start as far out as 767, so the first pause_draw must already bring it
// inside.
TEST_F(PauseTest, SpotlightStaysOnTheScreen)
{
    struct Start { int x, y, dx, dy; };
    const Start starts[] = {{767, 447, 9, 9}, {-300, -300, -10, -10}, {5000, 200, 0, 0},
                            {672, 352, 0, 0}, {0, 0, -1, -1}, {300, 200, 9, -10}};
    for (int seed = 0; seed < 12; ++seed) {
        seed_random(static_cast<uint32_t>(seed));
        pause_enter(p);
        p.effect = PAUSE_SPOTLIGHT;
        // The first six seeds take the fixed starts, on, near or far outside the limits; the other
        // six keep what entry drew.
        if (seed < 6) {
            const Start& s = starts[seed];
            p.spot_x = s.x, p.spot_y = s.y, p.spot_dx = s.dx, p.spot_dy = s.dy;
        }
        for (int f = 0; f < 400; ++f) {
            pause_draw(p);
            ASSERT_GE(p.spot_x, 0) << "seed " << seed << " frame " << f;
            ASSERT_LE(p.spot_x, 672) << "seed " << seed << " frame " << f;
            ASSERT_GE(p.spot_y, 0) << "seed " << seed << " frame " << f;
            ASSERT_LE(p.spot_y, 352) << "seed " << seed << " frame " << f;
        }
        pause_leave(p);
    }
}

TEST_F(PauseTest, ASpotlightWithoutVerticalSpeedKeepsItsHeight)
{
    pause_enter(p);
    p.effect = PAUSE_SPOTLIGHT;
    p.spot_y = 100;
    p.spot_dy = 0;
    p.spot_x = 300;
    p.spot_dx = 7;
    bool bounced = false;
    // From 300 at 7 pixels a frame the right limit is passed on frame 54 (300 + 378 = 678), so 300
    // frames are ample for a bounce. The bounce must not lend the spotlight any vertical speed.
    for (int f = 0; f < 300; ++f) {
        pause_draw(p);
        ASSERT_EQ(p.spot_y, 100);
        // A bounce is recognised by the position resting exactly on a limit, which relies on
        // pause_draw clamping rather than reflecting the overshoot.
        bounced = bounced || p.spot_x == 0 || p.spot_x == 672;
    }
    EXPECT_TRUE(bounced);
    // The same check with the axes swapped: from 100 at -9 the top is passed on the twelfth frame.
    p.spot_x = 250;
    p.spot_dx = 0;
    p.spot_dy = -9;
    for (int f = 0; f < 300; ++f) {
        pause_draw(p);
        ASSERT_EQ(p.spot_x, 250);
    }
    pause_leave(p);
}

TEST_F(PauseTest, SpotlightShowsThePictureThroughTheMasksWhitePixels)
{
    // Mask: white (transparent) centre, opaque ring.
    SDL_Surface* mask = images[IMG_CIRCLE];
    SDL_Rect hole = {32, 32, 64, 64};
    SDL_FillRect(mask, &hole, SDL_MapRGB(mask->format, 255, 255, 255));
    pause_enter(p);
    p.effect = PAUSE_SPOTLIGHT;
    // pause_draw moves the spotlight before drawing it, so it appears at (203, 98).
    p.spot_x = 200, p.spot_y = 100, p.spot_dx = 3, p.spot_dy = -2;
    pause_draw(p);
    // Offset 64 falls in the hole (32 to 95) and shows the picture at its own place, not shifted.
    // Offset 5 hits the opaque ring and 130 is past the mask's 128 pixels.
    EXPECT_EQ(screen_pixel(203 + 64, 98 + 64), pattern_at(203 + 64, 98 + 64));
    EXPECT_EQ(screen_pixel(203 + 5, 98 + 5), test_rgb(IMG_CIRCLE));
    EXPECT_EQ(screen_pixel(100, 300), Rgb{});
    EXPECT_EQ(screen_pixel(203 + 130, 98 + 64), Rgb{});
}

// The effects copy blocks by hand for speed; they must match what the
// same copies done as ordinary blits would show, frame after frame.
void reference_frame(SDL_Surface* pic, int effect, int t)
{
    // Each ripple frame draws every second row only, odd or even by turns of t; the other rows
    // keep older frames. A reference must therefore build up over the frames and can't be drawn
    // afresh.
    if (effect == PAUSE_RIPPLE) {
        for (int y = t % 2; y < 480; y += 2)
            blit_surface(pic, 0, y, 800, 1, static_cast<int>(wave_table[(2 * y) % 32] * wave_table[t % 32] * 10),
                         static_cast<int>(y + 2 * wave_table[(t + y) % 32]));
    } else if (effect == PAUSE_ROTATE) {
        // Blocks of 8 x 8 are taken on rings around (400, 240) and put down 5 * t degrees further
        // round. Neighbouring blocks overlap, so the loop order decides which one stays visible.
        for (int r = 0; r <= 235; r += 5)
            for (int a = 0; a <= 358; a += 2)
                blit_surface(pic, static_cast<int>(std::cos(a * PI / 180) * r + 400),
                             static_cast<int>(240 - std::sin(a * PI / 180) * r), 8, 8,
                             static_cast<int>(std::cos((a + 5 * t) * PI / 180) * r + 400),
                             static_cast<int>(240 - std::sin((a + 5 * t) * PI / 180) * r));
    } else {
        for (int r = 0; r <= 230; r += 10)
            for (int a = 0; a <= 355; a += 5) {
                // The turn grows with the radius, which twists the picture. At t = 3600 ring 10
                // has turned 360 degrees and ring 230 has turned 8280, or 23 full circles, so
                // wrapping t there causes no jump.
                const int b = (t % 3600) * r / 100 + a;
                blit_surface(pic, static_cast<int>(std::cos(a * PI / 180) * r + 400),
                             static_cast<int>(240 - std::sin(a * PI / 180) * r), 10, 10,
                             static_cast<int>(std::cos(b * PI / 180) * r + 400),
                             static_cast<int>(240 - std::sin(b * PI / 180) * r));
            }
    }
}

TEST_F(PauseTest, PictureEffectsMatchPlainBlits)
{
    for (int effect : {PAUSE_RIPPLE, PAUSE_ROTATE, PAUSE_SWIRL}) {
        pause_enter(p);
        p.effect = effect;
        // The same depth and masks as the screen, so that blits between the two keep the raw pixel
        // values that are compared.
        SDL_Surface* reference = SDL_CreateRGBSurface(SDL_SWSURFACE, 800, 480, 32, screen->format->Rmask,
                                                      screen->format->Gmask, screen->format->Bmask, 0);
        for (int f = 1; f <= 6; ++f) {
            if (f == 4) p.t = 3598;   // the swirl's wrap of t % 3600
            pause_draw(p);
            const std::vector<Uint32> fast = snapshot_screen();
            // Replay the same frame sequence with blits onto a black screen.
            if (f == 1) SDL_FillRect(reference, nullptr, 0);
            // The reference holds the slow picture so far, while reference_frame can draw only on
            // the screen. So it is copied in, drawn on and copied back. The screen then shows the
            // slow result, and the next pause_draw builds on it, which is sound only because the
            // ASSERT below has found both equal.
            SDL_BlitSurface(reference, nullptr, screen, nullptr);
            reference_frame(p.frozen_picture, effect, p.t);
            SDL_BlitSurface(screen, nullptr, reference, nullptr);
            const std::vector<Uint32> slow = snapshot_screen();
            ASSERT_EQ(count_differences(fast, slow), 0) << "effect " << effect << " frame " << f;
        }
        SDL_FreeSurface(reference);
        // Something of the picture is on show, and the corners stay black
        // for the turning effects.
        EXPECT_NE(screen_pixel(400, 240), Rgb{});
        // (5, 5) is about 460 pixels from the centre, far beyond the largest ring at 235.
        if (effect != PAUSE_RIPPLE) {
            EXPECT_EQ(screen_pixel(5, 5), Rgb{});
        }
        pause_leave(p);
    }
}

// The turning effects send only part of the picture to the display after
// their first frame: whatever a frame changed must lie inside that part.
TEST_F(PauseTest, EveryChangedPixelGoesToTheDisplay)
{
    for (int effect : {PAUSE_RIPPLE, PAUSE_ROTATE, PAUSE_SWIRL, PAUSE_SPOTLIGHT}) {
        install_fakes();
        pause_enter(p);
        p.effect = effect;
        // A rotation comes round again after 72 frames; the swirl's outer
        // ring turns fastest late in a long pause.
        for (int f = 1; f <= 80; ++f) {
            if (f == 40) p.t = 3000;
            const std::vector<Uint32> before = snapshot_screen();
            const int flips = fake_platform.flips, updates = fake_platform.updates;
            pause_run_frame(p);
            const std::vector<Uint32> after = snapshot_screen();
            // A flip sends the whole screen, so there is no rectangle to check.
            if (fake_platform.flips == flips + 1) continue;   // the whole picture went
            ASSERT_NE(f, 1) << "effect " << effect << ": the first frame shows the black screen too";
            ASSERT_EQ(fake_platform.updates, updates + 1) << "effect " << effect << " frame " << f;
            const int* r = fake_platform.last_update;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 800; ++x)
                    if (before[y * 800 + x] != after[y * 800 + x]) {
                        // last_update holds x, y, width and height; the right and bottom edges are
                        // exclusive.
                        ASSERT_TRUE(x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3])
                            << "effect " << effect << " frame " << f << ": (" << x << ", " << y << ") changed";
                    }
        }
        pause_leave(p);
    }
}

TEST_F(PauseTest, WithoutACopyThePauseIsBlack)
{
    for (int effect : {PAUSE_RIPPLE, PAUSE_ROTATE, PAUSE_SWIRL, PAUSE_SPOTLIGHT}) {
        install_fakes();
        pause_enter(p);
        // Cleared after entry, since pause_enter would set it. The three picture effects then have
        // nothing to copy.
        p.frozen_picture = nullptr;   // as if the copy had failed
        p.effect = effect;
        for (int f = 0; f < 3; ++f) pause_run_frame(p);
        int lit = 0;
        for (Uint32 v : snapshot_screen()) lit += v != 0;
        // The spotlight still draws its mask, opaque all over in this test, which lights 128 * 128
        // = 16384 pixels.
        EXPECT_EQ(lit, effect == PAUSE_SPOTLIGHT ? 128 * 128 : 0) << "effect " << effect;
        push_event(key_down(KEY_P));
        pause_run_frame(p);
        EXPECT_TRUE(p.done);
        pause_leave(p);
    }
}

}  // namespace
