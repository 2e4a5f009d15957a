// SPDX-License-Identifier: GPL-2.0-or-later
// The real machine behind the platform seam: SDL's clock, event queue and
// display updates, and SDL_mixer's channels and music.
#include "platform/sdl/platform_sdl.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/media.h"
#include "app/platform.h"
#include "platform/sdl/keyboard.h"

Mix_Chunk* sound_chunks[SOUND_COUNT];
Mix_Music* music_tracks[MUSIC_COUNT];

static uint32_t sdl_ticks() { return SDL_GetTicks(); }

// In short slices, so that a stop signal ends any wait within a few
// milliseconds; the signal may be taken by any of SDL's threads, so the
// sleep itself cannot be relied on to be cut short.
static const uint32_t DELAY_SLICE_MS = 10;

static void sdl_delay(uint32_t ms)
{
    while (ms > 0 && !stop_requested) {
        const uint32_t step = ms < DELAY_SLICE_MS ? ms : DELAY_SLICE_MS;
        SDL_Delay(step);
        ms -= step;
    }
}

static int sdl_interrupted() { return stop_requested ? 1 : 0; }

// Once a stop signal has come, every drain of the queue begins with a stop.
static bool stop_sent_in_this_drain;

static AltHold alt_hold;
// The second event the Alt hold-back gave for one of the library's.
static InputEvent pending_event;
static bool event_pending;

// The keyboard focus gone or the window iconified; the mouse merely
// leaving the window is no reason to pause.
static bool looked_away(const SDL_ActiveEvent& a)
{
    return !a.gain && (a.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE));
}

// Under X both libraries report the X key code as the scancode; elsewhere
// it means something else, and the symbol is all there is.
static bool keys_by_place()
{
    static int known = -1;
    if (known < 0) {
        char name[32] = "";
        known = SDL_VideoDriverName(name, sizeof name) && strcmp(name, "x11") == 0;
    }
    return known == 1;
}

// The library's event as the game's; *away tells of any focus lost, the
// pointer's included.
static InputEvent translate(const SDL_Event& e, bool* away)
{
    InputEvent out{INPUT_OTHER, 0, 0, 0, 0};
    *away = false;
    switch (e.type) {
    case SDL_ACTIVEEVENT:
        *away = !e.active.gain;
        if (looked_away(e.active)) out.type = INPUT_FOCUS_LOST;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        out.type = e.type == SDL_KEYDOWN ? INPUT_KEY_DOWN : INPUT_KEY_UP;
        const int place = keys_by_place() ? us_key_at(e.key.keysym.scancode) : 0;
        out.key = place ? place : e.key.keysym.sym;
        out.index = e.key.keysym.sym;
        break;
    }
    case SDL_JOYAXISMOTION:
        out.type = INPUT_JOY_AXIS;
        out.joystick = e.jaxis.which;
        out.index = e.jaxis.axis;
        out.value = e.jaxis.value;
        break;
    case SDL_JOYHATMOTION:
        out.type = INPUT_JOY_HAT;
        out.joystick = e.jhat.which;
        out.index = e.jhat.hat;
        out.value = e.jhat.value;
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        out.type = e.type == SDL_JOYBUTTONDOWN ? INPUT_JOY_BUTTON_DOWN : INPUT_JOY_BUTTON_UP;
        out.joystick = e.jbutton.which;
        out.index = e.jbutton.button;
        break;
    case SDL_QUIT:
        out.type = INPUT_QUIT;
        break;
    default:
        break;
    }
    return out;
}

static int sdl_poll_event(InputEvent* out)
{
    if (stop_requested && !stop_sent_in_this_drain) {
        stop_sent_in_this_drain = true;
        *out = InputEvent{INPUT_STOP, 0, 0, 0, 0};
        return 1;
    }
    if (event_pending) {
        event_pending = false;
        *out = pending_event;
        return 1;
    }
    SDL_Event e;
    for (;;) {
        if (!SDL_PollEvent(&e)) {
            // A held Alt is let go only once the queue holds nothing that
            // came before its time was up.
            if (alt_held(alt_hold) && keyboard_taken_elsewhere()) alt_hold_cancel(alt_hold);
            if (alt_hold_due(alt_hold, SDL_GetTicks(), out)) return 1;
            stop_sent_in_this_drain = false;
            follow_window_manager();
            return 0;
        }
        // F11 belongs to the display on every screen; the game never sees it.
        if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_F11) {
            if (e.type == SDL_KEYDOWN) {
                alt_hold_cancel(alt_hold);
                toggle_full_screen();
            }
            continue;
        }
        bool away = false;
        InputEvent given[2];
        int n = alt_hold_feed(alt_hold, translate(e, &away), away, SDL_GetTicks(), given);
        if (n == 0) continue;
        *out = given[0];
        if (n == 2) {
            pending_event = given[1];
            event_pending = true;
        }
        return 1;
    }
}

static void sdl_flip() { present_all(); }

// SDL_UpdateRect wants a rectangle inside the surface, and reads a zero
// width as "everything", so clip to the picture here and skip what is left
// empty.
static void sdl_update_rect(int x, int y, int w, int h)
{
    if (!screen) return;
    int x1 = x < 0 ? 0 : x;
    int y1 = y < 0 ? 0 : y;
    long x2 = static_cast<long>(x) + w;
    long y2 = static_cast<long>(y) + h;
    if (x2 > screen->w) x2 = screen->w;
    if (y2 > screen->h) y2 = screen->h;
    if (x2 <= x1 || y2 <= y1) return;
    present_rect(x1, y1, static_cast<int>(x2 - x1), static_cast<int>(y2 - y1));
}

const PlatformApi SDL_PLATFORM = {sdl_ticks,       sdl_delay,   sdl_poll_event, sdl_flip,
                                  sdl_update_rect, set_in_game, sdl_interrupted};

int open_audio() { return Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) == 0; }

static uint32_t le32(const Uint8* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
static unsigned le16(const Uint8* p) { return p[0] | p[1] << 8; }

// Where the samples of a WAVE file of `size` bytes lie, if they are plain
// PCM in the audio device's own format; false otherwise.
static bool device_format_samples(const Uint8* file, size_t size, size_t* offset, size_t* length)
{
    int rate, channels;
    Uint16 format;
    if (!Mix_QuerySpec(&rate, &format, &channels)) return false;
    const unsigned bits = format == AUDIO_S16LSB ? 16 : format == AUDIO_U8 ? 8 : 0;
    if (bits == 0 || size < 12 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0) return false;
    bool format_ok = false;
    for (size_t at = 12; at + 8 <= size;) {
        const size_t chunk = le32(file + at + 4), body = at + 8;
        if (memcmp(file + at, "fmt ", 4) == 0) {
            if (chunk < 16 || body + 16 > size) return false;
            format_ok = le16(file + body) == 1 && le16(file + body + 2) == unsigned(channels) &&
                        le32(file + body + 4) == uint32_t(rate) && le16(file + body + 14) == bits;
            if (!format_ok) return false;
        } else if (memcmp(file + at, "data", 4) == 0) {
            if (!format_ok) return false;
            // As the mixer's own loader: what the file holds, in whole
            // sample frames.
            const size_t frame = bits / 8 * channels;
            size_t n = chunk < size - body ? chunk : size - body;
            n -= n % frame;
            *offset = body;
            *length = n;
            return n > 0;
        }
        at = body + chunk + (chunk & 1);
    }
    return false;
}

Mix_Chunk* load_effect(const char* path)
{
    // An effect already in the device's format is played from the file's
    // own pages, mapped rather than read: loading then copies nothing and
    // touches no fresh memory, and a page is read in when first played.
    // The mapping is private and writable, so nothing the mixer might do
    // to a chunk reaches the file. Any other file the mixer converts.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        close(fd);
        if (map != MAP_FAILED) {
            size_t offset, length;
            Uint8* bytes = static_cast<Uint8*>(map);
            if (device_format_samples(bytes, size, &offset, &length)) {
                // Kept for the whole run, like every effect.
                if (Mix_Chunk* c = Mix_QuickLoad_RAW(bytes + offset, static_cast<Uint32>(length))) return c;
            }
            munmap(map, size);
        }
    } else if (fd >= 0) {
        close(fd);
    }
    SDL_RWops* rw = SDL_RWFromFile(path, "rb");
    return rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
}

int load_sound_file(int index, const char* path)
{
    sound_chunks[index] = load_effect(path);
    return sound_chunks[index] != nullptr;
}

// Where each track was loaded from, for the fresh streams of later plays.
static std::string music_paths[MUSIC_COUNT];
static bool start_music_loader();

int load_music_file(int track, const char* path)
{
    music_paths[track] = path;
    music_tracks[track] = Mix_LoadMUS(path);
    // Started with the set-up, so its thread is there before any frame.
    if (music_tracks[track] && Mix_GetMusicType(music_tracks[track]) == MUS_OGG) start_music_loader();
    return music_tracks[track] != nullptr;
}

static int sdl_play_channel(int channel, int sound)
{
    if (sound < 0 || sound >= SOUND_COUNT || !sound_chunks[sound]) return -1;
    return Mix_PlayChannelTimed(channel, sound_chunks[sound], 0, -1);
}

static int sdl_channel_playing(int channel) { return Mix_Playing(channel); }
static void sdl_halt_channel(int channel) { Mix_HaltChannel(channel); }
static void sdl_set_channel_volume(int volume) { Mix_Volume(-1, volume); }

// The mixer plays a halted Ogg stream on from where it stopped, even when
// asked to play it again, and a rewind still plays out what it had decoded:
// the title tune after the options screen would come back mid-phrase with a
// click. So every later play of an Ogg track plays a stream opened afresh
// (the first play uses the stream that set-up loaded). Modules start over.
//
// Opening one costs a file open and the decoder's set-up, most of a
// millisecond, which the frame that starts the tune would pay. So a loader
// thread opens the spare stream of a track ahead, once its first play has
// begun, and frees the streams it replaces; a play swaps the spare in. A
// play that finds no spare (the loader still at work, or a failed open)
// opens one itself, as before.
static bool music_played[MUSIC_COUNT];

namespace {
struct MusicLoader {
    SDL_mutex* lock = nullptr;
    SDL_cond* wake = nullptr;   // work for the loader
    SDL_cond* idle = nullptr;   // the loader has nothing left to do
    bool busy = false;
    bool wanted[MUSIC_COUNT] = {};
    Mix_Music* spare[MUSIC_COUNT] = {};
    Mix_Music* retired[MUSIC_COUNT] = {};   // played-out streams to free
};
}   // namespace
static MusicLoader loader;

static bool loader_has_work()
{
    for (int t = 0; t < MUSIC_COUNT; ++t)
        if (loader.retired[t] || (loader.wanted[t] && !loader.spare[t])) return true;
    return false;
}

static int music_loader_thread(void*)
{
    SDL_mutexP(loader.lock);
    for (;;) {
        while (!loader_has_work()) {
            loader.busy = false;
            SDL_CondBroadcast(loader.idle);
            SDL_CondWait(loader.wake, loader.lock);
        }
        loader.busy = true;
        for (int t = 0; t < MUSIC_COUNT; ++t) {
            if (Mix_Music* old = loader.retired[t]) {
                loader.retired[t] = nullptr;
                SDL_mutexV(loader.lock);
                Mix_FreeMusic(old);
                SDL_mutexP(loader.lock);
            }
            if (loader.wanted[t] && !loader.spare[t]) {
                loader.wanted[t] = false;
                SDL_mutexV(loader.lock);
                Mix_Music* fresh = Mix_LoadMUS(music_paths[t].c_str());
                SDL_mutexP(loader.lock);
                loader.spare[t] = fresh;
            }
        }
    }
}

// Without a thread of its own (one could not be made) the game opens and
// frees the streams in the frame, as if the loader had never caught up.
static bool start_music_loader()
{
    static bool tried = false, running = false;
    if (tried) return running;
    tried = true;
    loader.lock = SDL_CreateMutex();
    loader.wake = SDL_CreateCond();
    loader.idle = SDL_CreateCond();
    running = loader.lock && loader.wake && loader.idle && SDL_CreateThread(music_loader_thread, nullptr);
    return running;
}

void wait_for_music_loader()
{
    if (!start_music_loader()) return;
    SDL_mutexP(loader.lock);
    while (loader.busy || loader_has_work()) SDL_CondWait(loader.idle, loader.lock);
    SDL_mutexV(loader.lock);
}

static void sdl_play_music(int track)
{
    if (track < 0 || track >= MUSIC_COUNT || !music_tracks[track]) return;
    const bool ogg = Mix_GetMusicType(music_tracks[track]) == MUS_OGG;
    const bool threaded = ogg && start_music_loader();
    Mix_Music* old = nullptr;
    if (music_played[track] && ogg) {
        Mix_Music* fresh = nullptr;
        if (threaded) {
            SDL_mutexP(loader.lock);
            fresh = loader.spare[track];
            loader.spare[track] = nullptr;
            SDL_mutexV(loader.lock);
        }
        if (!fresh) fresh = Mix_LoadMUS(music_paths[track].c_str());
        if (fresh) {
            old = music_tracks[track];
            music_tracks[track] = fresh;
        }
    }
    music_played[track] = true;
    Mix_PlayMusic(music_tracks[track], 0);
    if (!ogg) return;
    if (!threaded) {
        if (old) Mix_FreeMusic(old);
        return;
    }
    // The stream it replaced is no longer the one playing.
    SDL_mutexP(loader.lock);
    if (old) {
        if (loader.retired[track]) {
            SDL_mutexV(loader.lock);
            Mix_FreeMusic(old);   // two plays before the loader woke
            SDL_mutexP(loader.lock);
        } else {
            loader.retired[track] = old;
        }
    }
    loader.wanted[track] = true;
    SDL_CondSignal(loader.wake);
    SDL_mutexV(loader.lock);
}

static int sdl_music_playing() { return Mix_PlayingMusic(); }
static void sdl_halt_music() { Mix_HaltMusic(); }
static void sdl_pause_music() { Mix_PauseMusic(); }
static void sdl_resume_music() { Mix_ResumeMusic(); }
static void sdl_set_music_volume(int volume) { Mix_VolumeMusic(volume); }

const AudioBackend SDL_AUDIO = {
    sdl_play_channel, sdl_channel_playing, sdl_halt_channel, sdl_set_channel_volume,
    sdl_play_music, sdl_music_playing, sdl_halt_music, sdl_pause_music, sdl_resume_music,
    sdl_set_music_volume,
};

const PlatformApi* platform = &SDL_PLATFORM;
const AudioBackend* audio = &SDL_AUDIO;
