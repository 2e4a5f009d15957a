// SPDX-License-Identifier: GPL-2.0-or-later
// The picture on the display: which whole-number scale a window or a full
// screen gets, the enlarged copy block for block, the pointer, and the
// events the display handles or reports itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/flags.h"
#include "app/media.h"
#include "app/platform.h"
#include "platform/sdl/platform_sdl.h"
#include "app/scale.h"
#include "app/settings.h"
#include "game/game.h"

namespace {

TEST(ScaleChoice, WindowFromOptionSettingAndDesktop)
{
    struct Case { int option, setting, desktop_w, desktop_h, scale; };
    const Case cases[] = {
        // Automatic: the largest window within 90 % of the desktop.
        {0, 0, 1920, 1080, 2},
        {0, 0, 3840, 2160, 4},
        {0, 0, 2560, 1440, 2},
        {0, 0, 1366, 768, 1},
        {0, 0, 1280, 800, 1},
        {0, 0, 1778, 1067, 2},   // 1600 x 960 is exactly within 90 %
        {0, 0, 1777, 1067, 1},   // one pixel too narrow
        {0, 0, 1778, 1066, 1},   // one pixel too low
        {0, 0, 640, 400, 1},     // nothing fits: still the picture's own size
        {0, 0, 0, 0, 1},         // desktop size unknown
        {0, 0, -1, 1080, 1},
        {0, 0, 20000, 20000, SCALE_MAX},
        // The settings' scale stands whatever the desktop.
        {0, 3, 1024, 768, 3},
        {0, 1, 3840, 2160, 1},
        {0, 8, 0, 0, 8},
        // Out-of-range settings read as automatic.
        {0, 9, 1920, 1080, 2},
        {0, -1, 1920, 1080, 2},
        // The command line wins over the settings.
        {5, 3, 1920, 1080, 5},
        {1, 0, 3840, 2160, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " setting " << c.setting << " desktop "
                                        << c.desktop_w << "x" << c.desktop_h);
        EXPECT_EQ(window_scale(c.option, c.setting, c.desktop_w, c.desktop_h), c.scale);
    }
}

TEST(ScaleChoice, AWindowLargerThanTheDesktopIsWarnedAbout)
{
    struct Case { int option, desktop_w, desktop_h; const char* warning; };
    const Case cases[] = {
        {8, 1920, 1080, "Warning: the 6400x3840 window of --scale 8 is larger than the 1920x1080 desktop; "
                        "--scale 2 is the largest that fits.\n"},
        {3, 2399, 1440, "Warning: the 2400x1440 window of --scale 3 is larger than the 2399x1440 desktop; "
                        "--scale 2 is the largest that fits.\n"},
        {2, 1280, 800, "Warning: the 1600x960 window of --scale 2 is larger than the 1280x800 desktop; "
                       "--scale 1 is the largest that fits.\n"},
        {1, 640, 400, "Warning: the 800x480 window of --scale 1 is larger than the 640x400 desktop; "
                      "not even --scale 1 fits.\n"},
        {3, 2400, 1440, nullptr},  // exactly the desktop
        {0, 640, 400, nullptr},    // no --scale: the automatic scale always fits
        {8, 0, 0, nullptr},        // desktop unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " on " << c.desktop_w << "x" << c.desktop_h);
        char out[256] = "";
        EXPECT_EQ(oversized_window_warning(c.option, c.desktop_w, c.desktop_h, out, sizeof out), c.warning != nullptr);
        EXPECT_STREQ(out, c.warning ? c.warning : "");
    }
}

TEST(ScaleChoice, FullScreenFitsTheWholeScreen)
{
    struct Case { int w, h, scale, x, y; };
    const Case cases[] = {
        {1280, 800, 1, 240, 160},
        {1920, 1080, 2, 160, 60},
        {1600, 960, 2, 0, 0},
        {1599, 960, 1, 399, 240},
        {3840, 2160, 4, 320, 120},
        {800, 480, 1, 0, 0},
        {640, 400, 0, 0, 0},   // refused: even scale 1 does not fit
        {800, 479, 0, 0, 0},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(full_screen_scale(c.w, c.h), c.scale);
        if (c.scale) {
            EXPECT_EQ(centred_offset(c.w, SCREEN_WIDTH, c.scale), c.x);
            EXPECT_EQ(centred_offset(c.h, SCREEN_HEIGHT, c.scale), c.y);
        }
    }
}

TEST(ScaleChoice, CommandLineValues)
{
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(parse_scale(std::to_string(n).c_str()), n);
    for (const char* bad : {"0", "9", "", "x", "10", "3x", " 3", "-2", "+2"}) EXPECT_EQ(parse_scale(bad), 0) << bad;
    EXPECT_EQ(parse_scale(nullptr), 0);
}

// A source whose every pixel differs from its neighbours.
std::vector<uint8_t> pattern(int w, int h, int bpp, int pitch)
{
    std::vector<uint8_t> px(static_cast<size_t>(pitch) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < bpp; ++b) px[y * pitch + x * bpp + b] = static_cast<uint8_t>(x * 7 + y * 13 + b * 101);
    return px;
}

// Every scale x scale block is its one source pixel, and the row padding
// and the rest of the destination are left alone.
TEST(ScaledCopy, EveryBlockIsOneSourcePixel)
{
    struct Case { int w, h, bpp, scale; };
    const Case cases[] = {
        {SCREEN_WIDTH, SCREEN_HEIGHT, 4, 1}, {SCREEN_WIDTH, SCREEN_HEIGHT, 4, 2}, {SCREEN_WIDTH, SCREEN_HEIGHT, 4, 3},
        {37, 11, 4, 8}, {37, 11, 3, 2}, {37, 11, 2, 3}, {37, 11, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.bpp << " bytes, scale " << c.scale);
        const int src_pitch = c.w * c.bpp + 8;
        const std::vector<uint8_t> src = pattern(c.w, c.h, c.bpp, src_pitch);
        const int dst_pitch = c.w * c.bpp * c.scale + 12;
        const int rows = c.h * c.scale + 1;
        std::vector<uint8_t> dst(static_cast<size_t>(dst_pitch) * rows, 0x5A);
        scale_pixels(src.data(), src_pitch, c.w, c.h, c.bpp, dst.data(), dst_pitch, c.scale);
        int wrong = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < dst_pitch; ++x) {
                const int px = x / c.bpp, b = x % c.bpp;
                const bool inside = y < c.h * c.scale && px < c.w * c.scale;
                const uint8_t want = inside ? src[(y / c.scale) * src_pitch + (px / c.scale) * c.bpp + b] : 0x5A;
                wrong += dst[y * dst_pitch + x] != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The wide copy writes exactly the portable copy's bytes at every scale,
// for widths that leave a remainder of 1 to 3 pixels, and for destinations
// whose rows start off a 16-byte boundary (pitches of no power of two, a
// base 4 bytes in); the bytes around the blocks stay untouched.
TEST(ScaledCopy, WideCopyMatchesPortable)
{
    const int widths[] = {SCREEN_WIDTH, 37, 5, 3};
    for (int scale = 1; scale <= SCALE_MAX; ++scale)
        for (int w : widths) {
            SCOPED_TRACE(testing::Message() << "width " << w << ", scale " << scale);
            const int h = 7, src_pitch = w * 4 + 4, dst_pitch = w * 4 * scale + 36, base = 4;
            const std::vector<uint8_t> src = pattern(w, h, 4, src_pitch);
            const size_t size = static_cast<size_t>(dst_pitch) * (h * scale + 1) + base;
            std::vector<uint8_t> plain(size, 0x5A), wide(size, 0x5A);
            scale_pixels_portable(src.data(), src_pitch, w, h, 4, plain.data() + base, dst_pitch, scale);
            const bool used = scale_pixels_wide(src.data(), src_pitch, w, h, 4, wide.data() + base, dst_pitch, scale);
#ifdef __SSE2__
            EXPECT_EQ(used, scale > 1);
#endif
            if (!used) scale_pixels(src.data(), src_pitch, w, h, 4, wide.data() + base, dst_pitch, scale);
            EXPECT_TRUE(plain == wide);
        }
}

// The real display under SDL's dummy driver: the whole picture and a
// partial update, each pixel of the picture as its block on the window; at
// scale 1 the window is the picture itself.
// Returns 0, or the number of the check that failed.
int check_window_at(int scale)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 3;
    note_desktop_size();
    fullscreen = 0;
    scale_option = scale;
    int w, h;
    if (!open_display(0, &w, &h) || w != SCREEN_WIDTH * scale || h != SCREEN_HEIGHT * scale) return 4;
    SDL_Surface* d = display.surface;
    // At the picture's own size the game draws straight into the window, and
    // so it does where the library enlarges the window itself (sdl12-compat;
    // the end-to-end screenshots check that picture block for block).
    if (scale == 1 || display.library_scale > 1) return screen == d && d->w == SCREEN_WIDTH ? 0 : 9;
    if (screen == d) return 10;
    auto paint = [](int salt) {
        SDL_LockSurface(screen);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch)[x] =
                    SDL_MapRGB(screen->format, static_cast<Uint8>(x + salt), static_cast<Uint8>(y),
                               static_cast<Uint8>((x >> 8) + (y >> 8) * 4 + salt));
        SDL_UnlockSurface(screen);
    };
    auto shown = [&](int x, int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(d->pixels) + y * d->pitch)[x];
    };
    auto source = [](int x, int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch)[x];
    };
    paint(0);
    present_all();
    for (int y = 0; y < d->h; ++y)
        for (int x = 0; x < d->w; ++x)
            if (shown(x, y) != source(x / scale, y / scale)) return 5;
    // A partial update changes its own blocks only.
    const Uint32 before = shown(0, 0);
    paint(50);
    present_rect(100, 200, 30, 40);
    for (int y = 0; y < d->h; ++y)
        for (int x = 0; x < d->w; ++x) {
            const int sx = x / scale, sy = y / scale;
            const bool inside = sx >= 100 && sx < 130 && sy >= 200 && sy < 240;
            if (inside && shown(x, y) != source(sx, sy)) return 6;
            if (!inside && shown(x, y) == source(sx, sy)) return 7;
        }
    return shown(0, 0) == before ? 0 : 8;
}

// In a child, so that the test screen of the other tests stays as it is.
TEST(ScaledDisplayDeathTest, WindowShowsThePictureBlockForBlock)
{
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        EXPECT_EXIT(_exit(check_window_at(scale)), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace

namespace {

// The pointer: shown in a window on the other screens, hidden while a game
// is played and in full screen. Returns 0, or the check that failed.
int check_pointer()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 3;
    note_desktop_size();
    scale_option = 1;
    int w, h;
    fullscreen = 0;
    if (!open_display(0, &w, &h)) return 4;
    if (SDL_ShowCursor(SDL_QUERY) != SDL_ENABLE) return 5;
    set_in_game(1);
    if (SDL_ShowCursor(SDL_QUERY) != SDL_DISABLE) return 6;
    set_in_game(0);
    if (SDL_ShowCursor(SDL_QUERY) != SDL_ENABLE) return 7;
    fullscreen = 1;
    if (!open_display(1, &w, &h)) return 8;
    return SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE ? 0 : 9;
}

TEST(PointerDeathTest, HiddenInPlayAndInFullScreen)
{
    EXPECT_EXIT(_exit(check_pointer()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

SDL_Event active_event(int gain, int state)
{
    SDL_Event e;
    e.type = SDL_ACTIVEEVENT;
    e.active.gain = static_cast<Uint8>(gain);
    e.active.state = static_cast<Uint8>(state);
    return e;
}

SDL_Event key_event(int type, SDLKey sym)
{
    SDL_Event e = {};
    e.type = static_cast<Uint8>(type);
    e.key.keysym.sym = sym;
    return e;
}

// The real event reader: which focus changes reach the game as a lost
// focus, and F11, which switches the display and is never reported.
// Returns 0, or the check that failed.
int check_display_events()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 3;
    note_desktop_size();
    scale_option = 1;
    fullscreen = 0;
    int w, h;
    if (!open_display(0, &w, &h)) return 4;
    InputEvent got;
    while (SDL_PLATFORM.poll_event(&got)) {}

    struct Case { SDL_Event e; int type; };
    const Case cases[] = {
        {active_event(0, SDL_APPINPUTFOCUS), INPUT_FOCUS_LOST},
        {active_event(0, SDL_APPACTIVE), INPUT_FOCUS_LOST},
        {active_event(0, SDL_APPACTIVE | SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS), INPUT_FOCUS_LOST},
        {active_event(0, SDL_APPMOUSEFOCUS), INPUT_OTHER},
        {active_event(1, SDL_APPINPUTFOCUS), INPUT_OTHER},
        {active_event(1, SDL_APPACTIVE), INPUT_OTHER},
    };
    int n = 10;
    for (Case c : cases) {
        ++n;
        if (SDL_PushEvent(&c.e) != 0) return 5;
        if (!SDL_PLATFORM.poll_event(&got) || got.type != c.type) return n;
    }

    // F11 down and up switch once and are swallowed: the next event read is
    // the key after them.
    SDL_Event f11_down = key_event(SDL_KEYDOWN, SDLK_F11), f11_up = key_event(SDL_KEYUP, SDLK_F11);
    SDL_Event p = key_event(SDL_KEYDOWN, SDLK_p);
    SDL_PushEvent(&f11_down);
    SDL_PushEvent(&f11_up);
    SDL_PushEvent(&p);
    if (!SDL_PLATFORM.poll_event(&got) || got.type != INPUT_KEY_DOWN || got.key != KEY_P) return 30;
    if (fullscreen != 1 || !(display.surface->flags & SDL_FULLSCREEN)) return 31;
    if (SDL_PLATFORM.poll_event(&got)) return 32;
    SDL_PushEvent(&f11_down);
    if (SDL_PLATFORM.poll_event(&got)) return 33;
    return fullscreen == 0 && !(display.surface->flags & SDL_FULLSCREEN) ? 0 : 34;
}

TEST(DisplayEventsDeathTest, FocusLossReportedAndF11Swallowed)
{
    EXPECT_EXIT(_exit(check_display_events()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
