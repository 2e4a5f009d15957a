// SPDX-License-Identifier: GPL-2.0-or-later
// The browser behind the platform seam: the page's clock and event queue,
// the picture (classic SDL's memory surface) put on the canvas, and Web
// Audio for the channels and the music. The screens' loops yield to the
// browser in delay(), which asyncify turns into a return to its event loop.
#include <SDL.h>
#include <emscripten.h>

#include <cstring>

#include "app/catalogue.h"
#include "app/media.h"
#include "app/media_platform.h"
#include "app/platform.h"
#include "game/game.h"
#include "platform/web/web.h"

// Mix_AllocateChannels' default, the number the desktop's mixer has.
static const int CHANNELS = 8;

static double start_ms = emscripten_get_now();

static uint32_t web_ticks() { return static_cast<uint32_t>(emscripten_get_now() - start_ms); }

static void web_delay(uint32_t ms) { emscripten_sleep(ms); }

static int web_poll_event(InputEvent* out)
{
    int32_t e[2];
    if (!web_next_event(e)) return 0;
    *out = InputEvent{INPUT_OTHER, 0, 0, 0, 0};
    if (e[0] == 1 || e[0] == 2) {
        out->type = e[0] == 1 ? INPUT_KEY_DOWN : INPUT_KEY_UP;
        out->key = e[1];
    } else if (e[0] == 9) {
        out->type = INPUT_FOCUS_LOST;
    }
    return 1;
}

// The canvas takes bytes in R, G, B, A order; the picture is 32-bit pixels
// of whatever masks SDL chose, converted a rectangle at a time. WebAssembly
// is little-endian, so a pixel R | G << 8 | B << 16 | A << 24 is those bytes.
alignas(16) static uint32_t rgba[SCREEN_WIDTH * SCREEN_HEIGHT];

void present_rect(int x, int y, int w, int h)
{
    if (!screen || w <= 0 || h <= 0) return;
    if (x < 0) { w += x; x = 0; }
    if (y < 0) { h += y; y = 0; }
    if (x + w > SCREEN_WIDTH) w = SCREEN_WIDTH - x;
    if (y + h > SCREEN_HEIGHT) h = SCREEN_HEIGHT - y;
    if (w <= 0 || h <= 0) return;
    const SDL_PixelFormat* f = screen->format;
    const Uint32 rm = f->Rmask, gm = f->Gmask, bm = f->Bmask;
    const int rs = f->Rshift, gs = f->Gshift, bs = f->Bshift;
    // SDL's usual 32-bit pixel, X R G B from the top: a swizzle the compiler
    // vectorises, which the general shifts below would not be.
    const bool xrgb = rm == 0xff0000 && gm == 0xff00 && bm == 0xff;
    for (int row = y; row < y + h; ++row) {
        const Uint32* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) + row * screen->pitch) + x;
        uint32_t* to = rgba + row * SCREEN_WIDTH + x;
        if (xrgb) {
            for (int i = 0; i < w; ++i) {
                const Uint32 p = from[i];
                to[i] = 0xff000000u | (p >> 16 & 0xff) | (p & 0xff00) | (p & 0xff) << 16;
            }
        } else {
            for (int i = 0; i < w; ++i) {
                const Uint32 p = from[i];
                to[i] = 0xff000000u | ((p & rm) >> rs) | ((p & gm) >> gs) << 8 | ((p & bm) >> bs) << 16;
            }
        }
    }
    web_present(reinterpret_cast<const uint8_t*>(rgba), x, y, w, h);
}

void present_all() { present_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT); }

static void web_flip() { present_all(); }

static void web_update_rect(int x, int y, int w, int h) { present_rect(x, y, w, h); }

void set_in_game(int playing) { web_set_in_game(playing); }

const PlatformApi WEB_PLATFORM = {web_ticks, web_delay, web_poll_event, web_flip, web_update_rect, set_in_game};

// The page has no desktop: the canvas is the picture's size, and the page
// scales it for full screen.
int init_video() { return SDL_Init(SDL_INIT_VIDEO); }
void note_desktop_size() {}
void desktop_size(int* w, int* h) { *w = *h = 0; }

int open_display(int, int* w, int* h)
{
    *w = SCREEN_WIDTH;
    *h = SCREEN_HEIGHT;
    SDL_Surface* surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_SWSURFACE);
    if (!surface || surface->format->BytesPerPixel != 4) return 0;
    screen = surface;
    return 1;
}

// Only a key press may ask the browser for full screen; the page's F11
// does, and this serves a request from anywhere else.
void toggle_full_screen() { web_toggle_full_screen(); }

// The page's end is the tab's: no signal asks the game to stop.
void install_stop_signals() {}
// A page is closed, never asked to end.
bool stop_requested_now() { return false; }

// --- sound --------------------------------------------------------------------

int open_audio() { return 1; }

// Set-up has no helper thread here: the page loads each file when asked.
void preload_audio(bool (*)()) {}
void settle_audio() {}

int load_sound_file(int index, const char* path)
{
    if (web_sound_load(0, index, path)) return 1;
    SDL_SetError("Couldn't open %s", path);
    return 0;
}

// The browser decodes Ogg Vorbis but no module, so the build ships every
// track rendered beside its module under the same name, ending .ogg.
int load_music_file(int track, const char* path)
{
    char ogg[256];
    const char* dot = std::strrchr(path, '.');
    const size_t stem = dot ? static_cast<size_t>(dot - path) : std::strlen(path);
    if (stem + sizeof(".ogg") > sizeof(ogg)) return 0;
    std::memcpy(ogg, path, stem);
    std::memcpy(ogg + stem, ".ogg", sizeof(".ogg"));
    if (web_sound_load(1, track, ogg)) return 1;
    SDL_SetError("Couldn't open %s", ogg);
    return 0;
}

static int play_channel(int channel, int sound)
{
    if (sound < 0 || sound >= SOUND_COUNT || channel >= CHANNELS) return -1;
    return web_play_channel(channel, sound, CHANNELS);
}

static int channel_playing(int channel) { return channel >= 0 && channel < CHANNELS && web_channel_playing(channel); }
static void halt_channel(int channel) { web_halt_channel(channel, CHANNELS); }
static void set_channel_volume(int volume) { web_set_volumes(volume, -1); }
static void play_music(int track)
{
    if (track >= 0 && track < MUSIC_COUNT) web_play_music(track);
}
static void set_music_volume(int volume) { web_set_volumes(-1, volume); }

const AudioBackend WEB_AUDIO = {
    play_channel, channel_playing, halt_channel, set_channel_volume, play_music,
    web_music_playing, web_halt_music, web_pause_music, web_resume_music, set_music_volume,
};

const PlatformApi* platform = &WEB_PLATFORM;
const AudioBackend* audio = &WEB_AUDIO;
