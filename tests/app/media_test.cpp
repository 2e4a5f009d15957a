// SPDX-License-Identifier: GPL-2.0-or-later
// Media set-up: the loading indicator, the press-a-key wait, a missing
// picture, and loading without sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/loader.h"
#include "app/media.h"
#include "platform/sdl/platform_sdl.h"
#include "app/settings.h"
#include "app/sound.h"
#include "app_support.h"
#include "game/game.h"
#include "support/fakes.h"
#include "support/tools.h"

namespace {

// --- events handed out frame by frame ---------------------------------------

std::vector<std::vector<InputEvent>> frame_events;
size_t frame_index, event_index;
bool ran_past_script;

int scripted_poll(InputEvent* out)
{
    if (frame_index < frame_events.size() && event_index < frame_events[frame_index].size()) {
        *out = frame_events[frame_index][event_index++];
        return 1;
    }
    // The queue is empty: this frame has had its events.
    ++frame_index;
    event_index = 0;
    if (frame_index > frame_events.size() + 200 && !ran_past_script) {
        ran_past_script = true;  // end a loop that ignores every press
        *out = key_down(KEY_SPACE);
        return 1;
    }
    return 0;
}

PlatformApi scripted_platform;

void install_scripted_frames(std::vector<std::vector<InputEvent>> frames)
{
    install_fakes();
    install_test_images();
    fill_wave_table();
    frame_events = std::move(frames);
    frame_index = event_index = 0;
    ran_past_script = false;
    scripted_platform = FAKE_PLATFORM;
    scripted_platform.poll_event = scripted_poll;
    platform = &scripted_platform;
}

// --- the loading indicator -----------------------------------------------------

TEST(LoadingScreen, BlinkNeverTogglesWithin50ms)
{
    install_fakes();
    install_test_images();
    SDL_BlitSurface(images[IMG_LOADING], nullptr, screen, nullptr);
    reset_loading_blink();

    // Inside the loading-text area, which is centred on the bottom edge.
    const int x = 400, y = SCREEN_HEIGHT - 16;
    std::vector<uint32_t> toggles;
    Rgb shown = screen_pixel(x, y);
    for (uint32_t t = 0; t <= 260; ++t) {
        fake_platform.now = t;
        int updates = fake_platform.updates;
        loading_blink_step();
        Rgb now = screen_pixel(x, y);
        if (!(now == shown)) {
            toggles.push_back(t);
            EXPECT_EQ(now, test_rgb(toggles.size() % 2 ? IMG_LOADING_TEXT : IMG_LOADING)) << t;
            EXPECT_EQ(fake_platform.updates, updates + 1) << t;
        } else {
            EXPECT_EQ(fake_platform.updates, updates) << t;
        }
        shown = now;
    }
    EXPECT_EQ(toggles, (std::vector<uint32_t>{51, 102, 153, 204, 255}));
    // Outside the area the loading picture is never touched.
    EXPECT_EQ(screen_pixel(10, SCREEN_HEIGHT - 16), test_rgb(IMG_LOADING));
}

TEST(LoadingScreen, RestoreClearsTheLoadingText)
{
    install_fakes();
    install_test_images();
    SDL_BlitSurface(images[IMG_LOADING], nullptr, screen, nullptr);
    reset_loading_blink();
    fake_platform.now = 100;
    loading_blink_step();
    ASSERT_EQ(screen_pixel(400, SCREEN_HEIGHT - 16), test_rgb(IMG_LOADING_TEXT));
    restore_loading_text_area();
    EXPECT_EQ(screen_pixel(400, SCREEN_HEIGHT - 16), test_rgb(IMG_LOADING));
}

// --- the press-a-key wait ----------------------------------------------------

TEST(PressAKey, OnlyAKeyOrPlayerOnesButtonEndsTheWait)
{
    struct WaitCase {
        const char* name;
        int sticks;
        std::vector<std::vector<InputEvent>> frames;
        size_t frames_run;
    };
    const WaitCase cases[] = {
        {"key at once", 0, {{key_down(KEY_ESCAPE)}}, 1},
        {"window close is ignored", 0, {{quit_event()}, {}, {key_down('a')}}, 3},
        {"releases and sticks moved are ignored",
         1, {{key_up(KEY_SPACE), joy_button_up(0, 0), joy_axis(0, 0, 30000), joy_hat(0, 0, 1)}, {key_down(KEY_UP)}}, 2},
        {"the only stick's button", 1, {{}, {joy_button_down(0, 3)}}, 2},
        {"second stick ignored with two attached", 2, {{joy_button_down(1, 0)}, {}, {joy_button_down(0, 0)}}, 3},
        {"events after the press finish the frame", 0, {{key_down(KEY_SPACE), quit_event()}}, 1},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        install_scripted_frames(c.frames);
        joystick_count = c.sticks;
        sound_enabled = 0;
        run_press_a_key_loop();
        EXPECT_FALSE(ran_past_script);
        EXPECT_EQ(frame_index, c.frames_run);
        EXPECT_EQ(fake_platform.updates, static_cast<int>(c.frames_run));  // the band, once a frame
    }
    joystick_count = 0;
    sound_enabled = 1;
}

TEST(PressAKey, FramesArePacedTo33ms)
{
    install_scripted_frames({{}, {}, {key_down(KEY_SPACE)}});
    sound_enabled = 0;
    fake_platform.tick_step = 10;  // every clock reading is 10 ms later
    run_press_a_key_loop();
    EXPECT_EQ(fake_platform.slept, 3u * 23u);

    install_scripted_frames({{}, {key_down(KEY_SPACE)}});
    fake_platform.tick_step = 40;  // a late frame is not made up
    run_press_a_key_loop();
    EXPECT_EQ(fake_platform.slept, 0u);
    sound_enabled = 1;
}

// Set-up's own work left for the wait (the pause's copy) comes after the
// player sees the first picture, and once.
int after_work_calls, updates_before_after_work;
void note_after_work()
{
    if (after_work_calls++ == 0) updates_before_after_work = fake_platform.updates;
}

TEST(PressAKey, WorkLeftForTheWaitRunsOnceAfterTheFirstPicture)
{
    install_scripted_frames({{}, {}, {key_down(KEY_SPACE)}});
    sound_enabled = 0;
    after_work_calls = 0;
    run_press_a_key_loop(note_after_work);
    EXPECT_EQ(after_work_calls, 1);
    EXPECT_EQ(updates_before_after_work, 1);
    EXPECT_EQ(fake_platform.updates, 3);
    sound_enabled = 1;
}

TEST(PressAKey, TitleTrackRestartsWhenItEnds)
{
    install_scripted_frames({{}, {}, {key_down(KEY_SPACE)}});
    sound_enabled = 1;
    settings.music_volume = 4;
    run_press_a_key_loop();
    // The fake reports the track playing once started, so it starts once.
    ASSERT_EQ(fake_audio.calls.size(), 2u);
    EXPECT_EQ(fake_audio.calls[0].op, "music");
    EXPECT_EQ(fake_audio.calls[0].value, MUSIC_TITLE);
    EXPECT_EQ(fake_audio.calls[1].op, "music_volume");
    EXPECT_EQ(fake_audio.calls[1].value, 100);

    install_scripted_frames({{key_down(KEY_SPACE)}});
    fake_audio.music_is_playing = true;
    run_press_a_key_loop();
    EXPECT_TRUE(fake_audio.calls.empty());
    settings.music_volume = 5;
}

TEST(PressAKey, PictureIsSolidThenAHalfRowGhost)
{
    const int band_y = SCREEN_HEIGHT - 64;  // the test picture is 320 x 64
    sound_enabled = 0;

    // First frame: the whole picture on top.
    install_scripted_frames({{key_down(KEY_SPACE)}});
    run_press_a_key_loop();
    EXPECT_EQ(screen_pixel(400, band_y), test_rgb(IMG_PRESS_A_KEY));
    EXPECT_EQ(screen_pixel(400, band_y + 1), test_rgb(IMG_PRESS_A_KEY));

    // Fifteenth frame: only the even rows, swayed; the odd rows show the
    // loading picture's band.
    std::vector<std::vector<InputEvent>> frames(15);
    frames[14].push_back(key_down(KEY_SPACE));
    install_scripted_frames(frames);
    run_press_a_key_loop();
    EXPECT_EQ(screen_pixel(400, band_y), test_rgb(IMG_PRESS_A_KEY));
    EXPECT_EQ(screen_pixel(400, band_y + 1), test_rgb(IMG_LOADING));
    // Amplitude 15 and cos(154 degrees) start row 0 at 240 - 13.48, which
    // truncates to 226.
    EXPECT_EQ(screen_pixel(226, band_y), test_rgb(IMG_PRESS_A_KEY));
    EXPECT_EQ(screen_pixel(225, band_y), test_rgb(IMG_LOADING));
    sound_enabled = 1;
}

TEST(PressAKey, SwayFollowsTheCounterAndTheAmplitude)
{
    const int band_y = SCREEN_HEIGHT - 64;  // the test picture is 320 x 64, centred at x 240
    const Rgb picture = test_rgb(IMG_PRESS_A_KEY), loading = test_rgb(IMG_LOADING);
    struct RowCase {
        const char* name;
        int frame, row;
        int from;  // the picture covers [from, from + 320) of the row; -1: the row shows none of it
    };
    const RowCase cases[] = {
        {"first frame solid", 1, 1, 240},
        {"fourteenth frame still solid", 14, 0, 240},
        {"fifteenth frame: even rows swayed", 15, 0, 226},
        {"fifteenth frame: odd rows bare", 15, 1, -1},
        // Cos 330 degrees at amplitude 30: 240 + 25.98.
        {"thirtieth frame still a ghost, odd rows", 30, 1, 265},
        {"thirtieth frame: even rows bare", 30, 0, -1},
        {"the counter starts again: solid", 31, 1, 240},
        // Past 64 the amplitude falls: 52 at frame 76, cos 176 degrees.
        {"amplitude falling after 64", 76, 1, 188},
        {"odd rows in the second falling ghost", 76, 0, -1},
        // Back at 0 on frame 128, it climbs again: 8 at frame 136.
        {"amplitude rising after 0", 136, 1, 232},
    };
    sound_enabled = 0;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<InputEvent>> frames(static_cast<size_t>(c.frame));
        frames.back().push_back(key_down(KEY_SPACE));
        install_scripted_frames(frames);
        run_press_a_key_loop();
        ASSERT_EQ(frame_index, static_cast<size_t>(c.frame));
        const int y = band_y + c.row;
        if (c.from < 0) {
            for (int x : {0, 239, 400, 560, 799}) EXPECT_EQ(screen_pixel(x, y), loading) << x;
            continue;
        }
        EXPECT_EQ(screen_pixel(c.from - 1, y), loading);
        EXPECT_EQ(screen_pixel(c.from, y), picture);
        EXPECT_EQ(screen_pixel(c.from + 319, y), picture);
        EXPECT_EQ(screen_pixel(c.from + 320, y), loading);
    }
    sound_enabled = 1;
}

// --- set-up with the real files ----------------------------------------------

void print_update(int x, int y, int w, int h) { fprintf(stderr, "update %d %d %d %d\n", x, y, w, h); }

// The file whose mapping holds the address, from the kernel's list of this
// process's mappings; "" when none does.
std::string mapped_file_of(const void* address)
{
    std::string found;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) return found;
    const auto a = reinterpret_cast<uintptr_t>(address);
    char line[4096];
    while (found.empty() && fgets(line, sizeof line, maps)) {
        unsigned long from, to;
        int path_at = 0;
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &from, &to, &path_at) >= 2 && a >= from && a < to &&
            path_at > 0) {
            found = line + path_at;
            if (!found.empty() && found.back() == '\n') found.pop_back();
        }
    }
    fclose(maps);
    return found;
}

bool ends_with(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A 32-bit BITMAPINFOHEADER file with BI_BITFIELDS masks, `w` x `h` pixels
// of a pattern (a negative `h` top-down), its pixels from `offset`, the
// last `cut` bytes left out.
std::vector<Uint8> bitfields_bmp(int w, int h, Uint32 r, Uint32 g, Uint32 b, uint32_t offset, size_t cut)
{
    const uint32_t rows = static_cast<uint32_t>(h < 0 ? -h : h), data = static_cast<uint32_t>(w) * 4 * rows;
    std::vector<Uint8> f;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<Uint8>(v >> (8 * i)));
    };
    f.push_back('B');
    f.push_back('M');
    put32(offset + data);
    put32(0);
    put32(offset);
    put32(40);
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h));
    put32(1 | 32 << 16);   // one plane, 32 bits
    put32(3);
    put32(data);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    put32(r);
    put32(g);
    put32(b);
    f.resize(offset, 0);
    for (uint32_t i = 0; i < w * rows; ++i) put32((i * 2654435761u) & (r | g | b));
    f.resize(f.size() - cut);
    return f;
}

// Pictures are converted to the screen's format by a byte shuffle where
// SDL would go pixel by pixel, and the game's own files are read straight
// from the file into that format; the result must be SDL's to the bit, for
// every catalogue picture, for a file of odd width (padded rows), and for
// pictures the shuffle leaves to SDL.
TEST(LoadingPictures, ConversionMatchesSdlsDisplayFormat)
{
    open_test_screen();
    auto compare = [](SDL_Surface* fast, SDL_Surface* raw, const char* what) {
        SDL_Surface* sdl = SDL_DisplayFormat(raw);
        ASSERT_TRUE(fast && sdl) << what;
        EXPECT_EQ(fast->format->BitsPerPixel, sdl->format->BitsPerPixel) << what;
        EXPECT_EQ(fast->format->Rmask, sdl->format->Rmask) << what;
        EXPECT_EQ(fast->format->Gmask, sdl->format->Gmask) << what;
        EXPECT_EQ(fast->format->Bmask, sdl->format->Bmask) << what;
        EXPECT_EQ(fast->format->Amask, sdl->format->Amask) << what;
        EXPECT_EQ(fast->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA), sdl->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) << what;
        ASSERT_EQ(fast->w, sdl->w);
        ASSERT_EQ(fast->h, sdl->h);
        int differ = 0;
        for (int y = 0; y < fast->h; ++y)
            differ += std::memcmp(static_cast<Uint8*>(fast->pixels) + y * fast->pitch,
                                  static_cast<Uint8*>(sdl->pixels) + y * sdl->pitch,
                                  static_cast<size_t>(fast->w) * fast->format->BytesPerPixel) != 0;
        EXPECT_EQ(differ, 0) << what;
        SDL_FreeSurface(fast);
        SDL_FreeSurface(sdl);
    };
    auto same = [&](SDL_Surface* raw, const char* what) { compare(display_format_of(raw), raw, what); };
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        const std::string path = std::string(PLOX_BUILD_DIR) + "/" + IMAGE_PATHS[i];
        SDL_Surface* raw = SDL_LoadBMP(path.c_str());
        ASSERT_NE(raw, nullptr) << IMAGE_PATHS[i];
        same(raw, IMAGE_PATHS[i]);
        compare(load_picture(path.c_str()), raw, IMAGE_PATHS[i]);
        SDL_FreeSurface(raw);
    }
    // Every byte value in every channel, in a picture of odd width.
    SDL_Surface* ramp = SDL_CreateRGBSurface(SDL_SWSURFACE, 257, 3, 24, 0xff0000, 0xff00, 0xff, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 257; ++x) {
            Uint8* p = static_cast<Uint8*>(ramp->pixels) + y * ramp->pitch + 3 * x;
            p[0] = static_cast<Uint8>(x + 85 * y);
            p[1] = static_cast<Uint8>(255 - x);
            p[2] = static_cast<Uint8>(x * 7 + y);
        }
    same(ramp, "byte ramp");
    char dir[] = "/tmp/plox-bmp-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string ramp_file = std::string(dir) + "/ramp.bmp";
    ASSERT_EQ(SDL_SaveBMP(ramp, ramp_file.c_str()), 0);
    SDL_Surface* ramp_read = SDL_LoadBMP(ramp_file.c_str());
    ASSERT_NE(ramp_read, nullptr);
    compare(load_picture(ramp_file.c_str()), ramp_read, "byte ramp from its file");
    SDL_FreeSurface(ramp_read);
    std::remove(ramp_file.c_str());

    // 32-bit files, as the game's own are (top-down, the display's masks,
    // pixels 4-byte aligned), are the file's pages; any other is SDL's.
    const bool usual_display = screen->format->BitsPerPixel == 32 && screen->format->Rmask == 0xff0000 &&
                               screen->format->Gmask == 0xff00 && screen->format->Bmask == 0xff;
    struct Bitfields {
        const char* what;
        int w, h;
        Uint32 r, g, b;
        uint32_t offset;
        size_t cut;
        bool mapped;   // on the usual display; else none is
    };
    const Bitfields files[] = {
        {"as the game's own", 37, -29, 0xff0000, 0xff00, 0xff, 128, 0, true},
        {"pixels right after the masks", 5, -3, 0xff0000, 0xff00, 0xff, 68, 0, true},
        {"bottom-up", 37, 29, 0xff0000, 0xff00, 0xff, 128, 0, false},
        {"blue at bit 16", 37, -29, 0xff, 0xff00, 0xff0000, 128, 0, false},
        {"pixels at an odd byte", 37, -29, 0xff0000, 0xff00, 0xff, 67, 0, false},
        {"rows cut short by pages", 100, -100, 0xff0000, 0xff00, 0xff, 128, 12000, false},
    };
    for (const Bitfields& c : files) {
        const std::string file = std::string(dir) + "/bitfields.bmp";
        const std::vector<Uint8> bytes = bitfields_bmp(c.w, c.h, c.r, c.g, c.b, c.offset, c.cut);
        FILE* out = fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
        SDL_Surface* loaded = load_picture(file.c_str());
        SDL_Surface* sdl_read = SDL_LoadBMP(file.c_str());
        if (c.cut) {
            EXPECT_EQ(loaded, nullptr) << c.what;
            EXPECT_EQ(sdl_read, nullptr) << c.what;
        } else {
            ASSERT_NE(sdl_read, nullptr) << c.what;
            ASSERT_NE(loaded, nullptr) << c.what;
            EXPECT_EQ(ends_with(mapped_file_of(loaded->pixels), "/bitfields.bmp"), c.mapped && usual_display)
                << c.what;
            compare(loaded, sdl_read, c.what);
        }
        if (sdl_read) SDL_FreeSurface(sdl_read);
        std::remove(file.c_str());
    }
    rmdir(dir);

    SDL_Surface* bgr = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 9, 24, 0xff, 0xff00, 0xff0000, 0);
    SDL_FillRect(bgr, nullptr, 0x123456);
    same(bgr, "swapped channels");
    SDL_Surface* rgb565 = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 9, 16, 0xf800, 0x07e0, 0x001f, 0);
    SDL_FillRect(rgb565, nullptr, 0xa5c3);
    same(rgb565, "16 bits, left to SDL");
    SDL_FreeSurface(ramp);
    SDL_FreeSurface(bgr);
    SDL_FreeSurface(rgb565);
}

// The last picture of the catalogue is one the picture helper reads, so
// its failure too must wait for its turn: every picture before it loaded.
void print_pictures_loaded()
{
    int n = 0;
    while (n < IMAGE_COUNT && images[n]) ++n;
    fprintf(stderr, "pictures loaded: %d\n", n);
}

TEST(MediaSetupDeathTest, MissingPictureStopsAfterTheLoadingScreen)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    struct Case {
        const char* missing;
        int index;
    };
    for (const Case& c : {Case{"data/images/status/option-text.bmp", 163}, Case{"data/images/ship/lasers.bmp", 128}}) {
        SCOPED_TRACE(c.missing);
        ASSERT_STREQ(IMAGE_PATHS[c.index], c.missing);
        std::string dir = make_temp_dir();
        link_data_tree(dir, {c.missing}, false);
        std::string name = c.missing;
        name.replace(name.find(".bmp"), 4, "\\.bmp");
        EXPECT_EXIT(
            {
                if (chdir(dir.c_str()) != 0) _exit(3);
                for (SDL_Surface*& image : images) image = nullptr;
                atexit(print_pictures_loaded);
                static PlatformApi printing;
                printing = SDL_PLATFORM;
                printing.update_rect = print_update;
                platform = &printing;
                sound_enabled = 0;
                setup_media();
                _exit(0);
            },
            ::testing::ExitedWithCode(1),
            "\nupdate 0 0 800 480\n(.|\n)*\nError: I couldn't load a graphics file:\n" + name +
                "\nThe Simple DirectMedia error that occured was:\n[^\n]+\n\npictures loaded: " +
                std::to_string(c.index) + "\n$");
        remove_tree(dir);
    }

    std::string dir = make_temp_dir();
    link_data_tree(dir, {"data/images/ship/lasers.bmp"}, false);

    // The program itself: the same message, ending with the media library's
    // words, and status 1.
    RunResult r = run_program({"-q"}, dir, dir);
    EXPECT_EQ(r.status, 1);
    const std::string tail =
        "\nError: I couldn't load a graphics file:\ndata/images/ship/lasers.bmp\n"
        "The Simple DirectMedia error that occured was:\nCouldn't open data/images/ship/lasers.bmp\n\n";
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    EXPECT_EQ(r.out, "");
    remove_tree(dir);
}

// Sounds and music load beside the pictures, yet a file that cannot be
// loaded stops the program where and as it always did: a broken sound
// after every picture, before any music; a broken track after every
// picture and sound, with the title track already started, and before the
// press-a-key picture. And a track that loads fine is played as loaded.
void print_play_music(int track)
{
    fprintf(stderr, "play music %d\n", track);
    SDL_AUDIO.play_music(track);
}

TEST(MediaSetupDeathTest, BrokenSoundOrTrackStopsWhereItAlwaysDid)
{
    struct Case {
        const char* broken;
        const char* expected;
    };
    const Case cases[] = {
        {"data/sounds/peng/splat.wav",
         "\nupdate 0 0 800 480\n(update [0-9 ]+\n)*\nError: I could not load the sound file:\ndata/sounds/peng/splat\\.wav\n"
         "The Simple DirectMedia error that occured was:\n[^\n]+\n\n$"},
        {"data/music/confusio.mod",
         "\nupdate 0 0 800 480\n(update [0-9 ]+\n)*play music 5\n\nError: I could not load the music file:\n"
         "data/music/confusio\\.mod\nThe Simple DirectMedia error that occured was:\n[^\n]+\n\n$"},
    };
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        std::string dir = make_temp_dir();
        link_data_tree(dir, {c.broken}, true);
        {
            FILE* f = fopen((dir + "/" + c.broken).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fputs("no sound at all, and no module either", f);
            fclose(f);
        }
        EXPECT_EXIT(
            {
                if (chdir(dir.c_str()) != 0) _exit(3);
                setenv("SDL_AUDIODRIVER", "dummy", 1);
                static PlatformApi printing;
                printing = SDL_PLATFORM;
                printing.update_rect = print_update;
                platform = &printing;
                static AudioBackend printing_audio;
                printing_audio = SDL_AUDIO;
                printing_audio.play_music = print_play_music;
                audio = &printing_audio;
                set_default_settings();
                sound_enabled = 1;
                // Runs before the libraries' own exit handlers: SDL, and with
                // it the audio device's thread, must already be ended there.
                atexit([] {
                    if (SDL_WasInit(SDL_INIT_EVERYTHING) != 0) {
                        fputs("SDL still running at exit\n", stderr);
                        _exit(4);
                    }
                });
                setup_media();
                _exit(0);
            },
            ::testing::ExitedWithCode(1), c.expected);
        remove_tree(dir);
    }
}

TEST(MediaSetup, WithoutSoundNoAudioFileIsNeeded)
{
    std::string dir = make_temp_dir();
    link_data_tree(dir, {}, false);  // no data/sounds, no data/music
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);

    install_fakes();
    push_event(key_down(KEY_SPACE));
    sound_enabled = 0;
    fullscreen = 0;
    for (int& o : channel_override) o = 1;
    wave_table[5] = 0.0f;
    setup_media();
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_TRUE(fake_audio.calls.empty());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, SCREEN_WIDTH);
    EXPECT_EQ(screen->h, SCREEN_HEIGHT);
    for (int i = 0; i < IMAGE_COUNT; ++i) ASSERT_NE(images[i], nullptr) << i;
    // Every picture, whichever thread read it, holds exactly the pixels of
    // SDL's own loading and display format.
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        SDL_Surface* raw = SDL_LoadBMP((dir + "/" + IMAGE_PATHS[i]).c_str());
        ASSERT_NE(raw, nullptr) << IMAGE_PATHS[i];
        SDL_Surface* sdl = SDL_DisplayFormat(raw);
        SDL_FreeSurface(raw);
        ASSERT_NE(sdl, nullptr);
        ASSERT_EQ(images[i]->w, sdl->w);
        ASSERT_EQ(images[i]->h, sdl->h);
        ASSERT_EQ(images[i]->format->BitsPerPixel, sdl->format->BitsPerPixel);
        SDL_LockSurface(images[i]);
        int differ = 0;
        for (int y = 0; y < sdl->h; ++y)
            differ += std::memcmp(static_cast<Uint8*>(images[i]->pixels) + y * images[i]->pitch,
                                  static_cast<Uint8*>(sdl->pixels) + y * sdl->pitch,
                                  static_cast<size_t>(sdl->w) * sdl->format->BytesPerPixel) != 0;
        SDL_UnlockSurface(images[i]);
        EXPECT_EQ(differ, 0) << IMAGE_PATHS[i];
        SDL_FreeSurface(sdl);
    }
    // On the usual display every picture is its own file's pages.
    if (screen->format->BitsPerPixel == 32 && screen->format->Rmask == 0xff0000 && screen->format->Bmask == 0xff) {
        for (int i = 0; i < IMAGE_COUNT; ++i)
            EXPECT_TRUE(ends_with(mapped_file_of(images[i]->pixels), IMAGE_PATHS[i]))
                << IMAGE_PATHS[i] << " is in " << mapped_file_of(images[i]->pixels);
    }
    remove_tree(dir);
    // Only the loading picture is drawn without a transparent colour.
    EXPECT_FALSE(images[IMG_LOADING]->flags & SDL_SRCCOLORKEY);
    for (int i = 1; i < IMAGE_COUNT; ++i) EXPECT_TRUE(images[i]->flags & SDL_SRCCOLORKEY) << i;
    for (int o : channel_override) EXPECT_EQ(o, 0);
    EXPECT_FLOAT_EQ(wave_table[5], static_cast<float>(cos(55 * 3.141592653589793 / 180)));
    sound_enabled = 1;
}

TEST(MediaSetupDeathTest, RefusedAudioDeviceRunsSilentWithoutAudioFiles)
{
    std::string dir = make_temp_dir();
    link_data_tree(dir, {}, false);  // no data/sounds, no data/music
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    EXPECT_EXIT(
        {
            if (chdir(dir.c_str()) != 0) _exit(3);
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            install_fakes();
            push_event(key_down(KEY_SPACE));
            sound_enabled = 1;
            setup_media();
            // Silent from then on: no volume, no track, no later cue.
            play_sound(SND_LASER, 1, 0);
            start_music(MUSIC_TITLE);
            _exit(sound_enabled == 0 && fake_audio.calls.empty() ? 0 : 4);
        },
        ::testing::ExitedWithCode(0),
        "^\nWarning: I could not set up audio for 44100 Hz 16-bit stereo\\.\n"
        "The Simple DirectMedia error that occured was:\n[^\n]+\n\n");
    remove_tree(dir);
}

// A real X server of each size: a full screen takes the desktop's own
// resolution with the picture at the largest whole scale, centred; one too
// small for the picture is refused and the game carries on in a window; a
// window takes the largest scale within 90 % of the desktop unless a scale
// is asked for. The picture itself stays 800 x 480 throughout, a surface of
// its own unless the mode is that size.
TEST(MediaSetupDeathTest, DisplayModeFollowsTheDesktop)
{
    struct Case {
        const char* geometry;
        int full, asked_scale;
        bool full_granted;
        int w, h, scale, x, y;
    };
    PLOX_NEED_TOOLS("Xvfb");
    const Case cases[] = {
        {"640x400x24", 1, 0, false, 800, 480, 1, 0, 0},
        {"1024x768x24", 1, 0, true, 1024, 768, 1, 112, 144},
        {"1280x800x24", 1, 0, true, 1280, 800, 1, 240, 160},
        {"1920x1080x24", 1, 0, true, 1920, 1080, 2, 160, 60},
        {"1920x1080x24", 0, 0, false, 1600, 960, 2, 0, 0},
        {"1920x1080x24", 0, 3, false, 2400, 1440, 3, 0, 0},
        {"1024x768x24", 0, 0, false, 800, 480, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.geometry) + (c.full ? " full screen" : " window"));
        XServer x;
        ASSERT_TRUE(x.start(c.geometry)) << "Xvfb did not start";
        std::string dir = make_temp_dir();
        link_data_tree(dir, {}, false);
        const std::string expected =
            std::string("^") +
            (c.full && !c.full_granted
                 ? "\nWarning: I could not set up fullscreen video for 640x400 mode\\.\n"
                   "The Simple DirectMedia error that occured was:\n"
                   "The 640x400 screen is smaller than the 800x480 picture\n\n"
                 : "") +
            // The window of scale 3 is larger than its desktop: it opens, with a warning.
            (c.asked_scale == 3
                 ? "Warning: the 2400x1440 window of --scale 3 is larger than the 1920x1080 desktop; "
                   "--scale 2 is the largest that fits\\.\n"
                 : "") +
            "\nWarning: No joysticks available\\.\nset up\n$";
        EXPECT_EXIT(
            {
                if (chdir(dir.c_str()) != 0) _exit(3);
                setenv("SDL_VIDEODRIVER", "x11", 1);
                setenv("DISPLAY", x.display.c_str(), 1);
                install_fakes();
                push_event(key_down(KEY_SPACE));
                sound_enabled = 0;
                fullscreen = c.full;
                scale_option = c.asked_scale;
                setup_media();
                SDL_Surface* video = SDL_GetVideoSurface();
                // Only a mode of the picture's own size is drawn into directly;
                // a window the library enlarges itself is one (sdl12-compat).
                const int lib = display.library_scale > 1 ? display.library_scale : 1;
                const bool direct = (c.w == SCREEN_WIDTH && c.h == SCREEN_HEIGHT) || lib > 1;
                if (!video || !screen || (screen == video) != direct) _exit(4);
                if (screen->w != SCREEN_WIDTH || screen->h != SCREEN_HEIGHT) _exit(5);
                if (((video->flags & SDL_FULLSCREEN) != 0) != c.full_granted || fullscreen != (c.full_granted ? 1 : 0))
                    _exit(6);
                if (video->w * lib != c.w || video->h * lib != c.h) {
                    fprintf(stderr, "video %dx%d\n", video->w, video->h);
                    _exit(7);
                }
                if (display.scale * lib != c.scale || display.x != c.x || display.y != c.y) _exit(8);
                fprintf(stderr, "set up\n");
                _exit(0);
            },
            ::testing::ExitedWithCode(0),
            expected);
        remove_tree(dir);
    }
}

// In a child: SDL_Quit would take the test screen away from later tests.
TEST(MediaSetupDeathTest, ShutdownStopsMusicThenChannels)
{
    for (int sound : {1, 0}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        EXPECT_EXIT(
            {
                install_fakes();
                sound_enabled = sound;
                if (SDL_InitSubSystem(SDL_INIT_TIMER) < 0) _exit(5);
                shutdown_media();
                std::string ops;
                for (const AudioCall& c : fake_audio.calls) ops += c.op + " " + std::to_string(c.channel) + ";";
                fprintf(stderr, "%s\n", ops.c_str());
                _exit(SDL_WasInit(SDL_INIT_EVERYTHING) == 0 ? 0 : 4);
            },
            ::testing::ExitedWithCode(0), sound ? "^halt_music -1;halt -1;\n$" : "^\n$");
    }
    sound_enabled = 1;
}

} // namespace
