// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "support/fakes.h"

#include "render/draw.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "app/loader.h"
#include "app/media.h"

// Replaces sound, platform and pictures with versions a test can steer and inspect. After
// install_fakes the game's calls land in fake_audio and fake_platform, where a test sets answers
// beforehand and reads the record afterwards; events queued with push_event come back through
// fake_poll_event. The second half opens an 800 x 480 screen, fills the image table with flat
// colours or with the built pictures, and reads pixels back. Both image loaders open the screen
// themselves.
FakeAudio fake_audio;
FakePlatform fake_platform;

// Gives (sound, channel asked for) in call order, including plays that found no free channel.
std::vector<std::pair<int, int>> FakeAudio::plays() const
{
    std::vector<std::pair<int, int>> out;
    for (const AudioCall& c : calls)
        if (c.op == "play") out.push_back({c.value, c.channel});
    return out;
}

int FakeAudio::count(const std::string& op) const
{
    int n = 0;
    for (const AudioCall& c : calls) n += c.op == op;
    return n;
}

// Only -1 searches for a free channel: with 0 and 1 busy it takes 2, and with none free it returns
// -1. Any other number is used as given, busy or not.
static int fake_play_channel(int channel, int sound)
{
    int used = channel;
    if (channel == -1) {
        used = -1;
        if (!fake_audio.all_channels_busy)
            for (int c = 0; c < 8; ++c)
                if (!fake_audio.channel_busy[c]) { used = c; break; }
    }
    fake_audio.calls.push_back({"play", channel, sound, used});
    // No time passes for a fake sound, so a channel marked here stays busy until it is halted or
    // the test clears it.
    if (used >= 0 && used < 8 && fake_audio.play_marks_busy) fake_audio.channel_busy[used] = true;
    return used;
}

static int fake_channel_playing(int channel)
{
    return channel >= 0 && channel < 8 && fake_audio.channel_busy[channel];
}

static void fake_halt_channel(int channel)
{
    fake_audio.calls.push_back({"halt", channel, 0, -1});
    for (int c = 0; c < 8; ++c)
        if (channel == -1 || channel == c) fake_audio.channel_busy[c] = false;
}

static void fake_set_channel_volume(int v) { fake_audio.calls.push_back({"volume", -1, v, -1}); }
static void fake_play_music(int track)
{
    fake_audio.calls.push_back({"music", -1, track, -1});
    // Music likewise counts as playing until it is halted, however far the clock moves.
    fake_audio.music_is_playing = true;
}
static int fake_music_playing() { return fake_audio.music_is_playing; }
static void fake_halt_music()
{
    fake_audio.calls.push_back({"halt_music", -1, 0, -1});
    fake_audio.music_is_playing = false;
}
static void fake_pause_music() { fake_audio.calls.push_back({"pause_music", -1, 0, -1}); }
static void fake_resume_music() { fake_audio.calls.push_back({"resume_music", -1, 0, -1}); }
static void fake_set_music_volume(int v) { fake_audio.calls.push_back({"music_volume", -1, v, -1}); }

const AudioBackend FAKE_AUDIO = {
    fake_play_channel, fake_channel_playing, fake_halt_channel, fake_set_channel_volume,
    fake_play_music, fake_music_playing, fake_halt_music, fake_pause_music, fake_resume_music,
    fake_set_music_volume,
};

// Moves the clock before answering: at 100 with a step of 5 the caller reads 105.
static uint32_t fake_ticks()
{
    fake_platform.now += fake_platform.tick_step;
    return fake_platform.now;
}
static void fake_delay(uint32_t ms)
{
    fake_platform.now += ms;
    // Kept apart from now, so a test can tell time slept from time added by clock readings.
    fake_platform.slept += ms;
}
// Hands out queued events in order, returning 0 when the queue is used up or a frame break is met.
// Entries are not removed; next just moves past them.
static int fake_poll_event(InputEvent* out)
{
    // A stop request goes ahead of the queue, and stop_sent holds it to one event so that the
    // caller's loop can go on to the rest.
    if (fake_platform.stop && !fake_platform.stop_sent) {
        fake_platform.stop_sent = true;
        *out = InputEvent{INPUT_STOP, 0, 0, 0, 0};
        return 1;
    }
    if (fake_platform.next >= fake_platform.queue.size()) {
        // Running out of events re-arms the stop, so while stop stays set the next round of
        // polling gets it again.
        fake_platform.stop_sent = false;
        return 0;
    }
    *out = fake_platform.queue[fake_platform.next++];
    // A frame break: the queue reads as empty once.
    return out->type == INPUT_NONE ? 0 : 1;
}
static void fake_flip() { ++fake_platform.flips; }
static void fake_update_rect(int x, int y, int w, int h)
{
    // Every update is counted, but only the latest rectangle is kept.
    ++fake_platform.updates;
    const int r[4] = {x, y, w, h};
    std::copy(r, r + 4, fake_platform.last_update);
}
static void fake_set_in_game(int playing) { fake_platform.in_game.push_back(playing); }

const PlatformApi FAKE_PLATFORM = {fake_ticks, fake_delay, fake_poll_event, fake_flip, fake_update_rect,
                                   fake_set_in_game};

// Call it at the start of a test: it wipes the calls, events and clock left by the one before.
void install_fakes()
{
    fake_audio.clear();
    fake_platform.clear();
    audio = &FAKE_AUDIO;
    platform = &FAKE_PLATFORM;
}

InputEvent key_down(int key) { return {INPUT_KEY_DOWN, key, 0, 0, 0}; }
InputEvent key_up(int key) { return {INPUT_KEY_UP, key, 0, 0, 0}; }
InputEvent joy_axis(int joystick, int axis, int value) { return {INPUT_JOY_AXIS, 0, joystick, axis, value}; }
InputEvent joy_hat(int joystick, int hat, int value) { return {INPUT_JOY_HAT, 0, joystick, hat, value}; }
InputEvent joy_button_down(int joystick, int button) { return {INPUT_JOY_BUTTON_DOWN, 0, joystick, button, 0}; }
InputEvent joy_button_up(int joystick, int button) { return {INPUT_JOY_BUTTON_UP, 0, joystick, button, 0}; }
// Splits the queue into frames. Pushing key_down, frame_break and key_up lets the first polling
// loop see only the press and the next one the release.
InputEvent frame_break()
{
    InputEvent e{};
    e.type = INPUT_NONE;
    return e;
}

InputEvent quit_event() { return {INPUT_QUIT, 0, 0, 0, 0}; }
InputEvent focus_lost() { return {INPUT_FOCUS_LOST, 0, 0, 0, 0}; }
void push_event(const InputEvent& e) { fake_platform.queue.push_back(e); }

// Does nothing if a screen exists, so any helper may call it. Failure aborts, since drawing tests
// cannot go on without a surface.
void open_test_screen()
{
    if (screen) return;
    // Must be set before SDL_Init, which picks the driver. The final 0 leaves a value already in
    // the environment alone, so a run can choose a real display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) abort();
    screen = SDL_SetVideoMode(800, 480, 32, SDL_SWSURFACE);
    if (!screen) abort();
    fill_wave_table();
}

// Sizes the drawing code relies on; everything else gets 32 x 32.
static void test_image_size(int image, int* w, int* h)
{
    *w = 32;
    *h = 32;
    // The range tests rely on the order of the image ids, so an id inserted inside a range takes
    // on its size.
    if (image >= IMG_SHIP_LEFT && image <= IMG_SHIP_RIGHT_DYING) *w = 64;
    if (image >= IMG_SHIP_WIN0 && image <= IMG_SHIP_WIN0 + 2) *w = 64;
    if (image >= IMG_BOSS00 && image <= IMG_BOSS_HURT) { *w = 128; *h = 128; }
    switch (image) {
    case IMG_LOADING: *w = 800; *h = 480; break;
    case IMG_LOADING_TEXT: *w = 256; *h = 32; break;
    case IMG_PRESS_A_KEY: *w = 320; *h = 64; break;
    case IMG_TITLE: *w = 512; *h = 128; break;
    case IMG_ONE_PLAYER: case IMG_TWO_PLAYERS: case IMG_OPTIONS: case IMG_QUIT: *w = 256; *h = 32; break;
    case IMG_STARFIELD: *w = 8; *h = 64; break;
    case IMG_LASERS: *w = 8; *h = 32; break;
    case IMG_STATUS_AREA: *w = 800; *h = 80; break;
    case IMG_MAP_LAND: *w = 12; *h = 4; break;
    case IMG_MAP_PENG: case IMG_MAP_ALERT + 0: *w = 4; *h = 4; break;
    case IMG_MAP_SHIP: *w = 8; *h = 4; break;
    case IMG_SHIPS: case IMG_SHIPS2: *w = 24; *h = 12; break;
    case IMG_SMART_BOMB: *w = 16; *h = 8; break;
    case IMG_LEVEL_BONUS: *w = 384; *h = 48; break;
    case IMG_NO_BONUS: *w = 256; *h = 24; break;
    case IMG_GAME_OVER: *w = 384; *h = 64; break;
    case IMG_NUMBERS: *w = 240; *h = 32; break;
    case IMG_CIRCLE: *w = 128; *h = 128; break;
    case IMG_OPTION_TEXT: *w = 512; *h = 8; break;
    default: break;
    }
    // These ranges come after the switch and win over a size set there.
    if (image >= IMG_MAP_UFO && image <= IMG_MAP_BOSS) { *w = 4; *h = 4; }
    if (image >= IMG_MSG_GET_READY && image <= IMG_MSG_PLANET_DESTROYED) { *w = 320; *h = 16; }
    if (image >= IMG_POINTS_100 && image <= IMG_POINTS_1000) { *w = 48; *h = 16; }
}

// Blue rises by one with each id and so keeps colours distinct while it fits a byte, up to id 235.
// Image 5 gives red 40 + 185 = 225, green 30 + 55 = 85 and blue 25.
Rgb test_rgb(int image)
{
    // Distinct, never pure white, never black.
    return {40 + (image * 37) % 200, 30 + (image * 91) % 200, 20 + image};
}

// Needs an open screen, whose pixel format it maps to.
Uint32 test_colour(int image)
{
    Rgb c = test_rgb(image);
    return SDL_MapRGB(screen->format, static_cast<Uint8>(c.r), static_cast<Uint8>(c.g), static_cast<Uint8>(c.b));
}

// Frees the pictures already in the table, so surface pointers taken from it earlier are no longer
// valid.
void install_test_images()
{
    open_test_screen();
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        if (images[i]) SDL_FreeSurface(images[i]);
        int w, h;
        test_image_size(i, &w, &h);
        // Sharing the screen's channel masks makes the value from test_colour valid for this
        // surface too.
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, screen->format->Rmask,
                                              screen->format->Gmask, screen->format->Bmask, 0);
        SDL_FillRect(s, nullptr, test_colour(i));
        // White is the transparent colour. No test colour is white, so these pictures draw as
        // solid blocks.
        if (i != IMG_LOADING) SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, 255, 255, 255));
        images[i] = s;
        prepare_part_source(i);   // drops a twin of an earlier picture
    }
}

// Stops with false at the first picture that fails. Those before it have already been replaced, so
// the table is then a mix of new and old.
bool load_built_images(bool as_the_game_loads)
{
    open_test_screen();
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        std::string path = std::string(PLOX_BUILD_DIR) + "/" + IMAGE_PATHS[i];
        SDL_Surface* s = nullptr;
        if (as_the_game_loads) {
            s = load_picture(path.c_str());
        } else {
            SDL_Surface* raw = SDL_LoadBMP(path.c_str());
            if (!raw) return false;
            // This makes a converted copy, so raw is freed whether or not it worked; a null result
            // is caught below.
            s = SDL_DisplayFormat(raw);
            SDL_FreeSurface(raw);
        }
        if (!s) return false;
        if (i != IMG_LOADING) SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(s->format, 255, 255, 255));
        // The old surface is freed only once its replacement has loaded, so a failure leaves this
        // entry usable.
        if (images[i]) SDL_FreeSurface(images[i]);
        images[i] = s;
        prepare_part_source(i);   // as media set-up does
    }
    return true;
}

// Reads four bytes per pixel, matching the 32-bit screen from open_test_screen. There is no range
// check: x and y must lie on the screen.
Rgb screen_pixel(int x, int y)
{
    SDL_LockSurface(screen);
    Uint8* row = static_cast<Uint8*>(screen->pixels) + y * screen->pitch;
    Uint32 p = reinterpret_cast<Uint32*>(row)[x];
    SDL_UnlockSurface(screen);
    Uint8 r, g, b;
    SDL_GetRGB(p, screen->format, &r, &g, &b);
    return {r, g, b};
}
