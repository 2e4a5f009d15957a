// SPDX-License-Identifier: GPL-2.0-or-later
// The real machine behind the platform seam: SDL's clock, event queue and
// display updates, and SDL_mixer's channels and music.
#include "platform/sdl/platform_sdl.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <cstring>

#include "app/media.h"
#include "app/platform.h"
#include "platform/sdl/keyboard.h"

Mix_Chunk* sound_chunks[SOUND_COUNT];
Mix_Music* music_tracks[MUSIC_COUNT];

static uint32_t sdl_ticks() { return SDL_GetTicks(); }

// A stop signal ends any wait at once. The signal may be taken by any of
// SDL's threads, so the sleep itself cannot be relied on to be cut short:
// the wait watches the pipe the signal's handler writes to. One wait a
// frame, so the game wakes only when it has work (30 times a second, not
// 120). Without that pipe it sleeps in short slices and checks the flag.
static const uint32_t DELAY_SLICE_MS = 10;

static double monotonic_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void sdl_delay(uint32_t ms)
{
    const int wake = stop_wake_fd();
    if (wake < 0) {
        while (ms > 0 && !stop_requested) {
            const uint32_t step = ms < DELAY_SLICE_MS ? ms : DELAY_SLICE_MS;
            SDL_Delay(step);
            ms -= step;
        }
        return;
    }
    const double end = monotonic_ms() + ms;
    for (;;) {
        if (stop_requested) return;
        const double left = end - monotonic_ms();
        if (left <= 0) return;
        const long ns = static_cast<long>(left * 1e6);
        const timespec wait = {ns / 1000000000L, ns % 1000000000L};
        pollfd p = {wake, POLLIN, 0};
        const int woken = ppoll(&p, 1, &wait, nullptr);
        if (woken == 0) return;   // the time is up
        if (woken > 0) {
            // A stop (its flag is set before the byte is written), seen at
            // the top; the bytes are taken so a flag cleared later does
            // not leave the pipe waking every wait.
            char bytes[64];
            while (read(wake, bytes, sizeof bytes) > 0) {
            }
        } else if (errno != EINTR) {
            SDL_Delay(static_cast<Uint32>(left));
            return;
        }
        // Interrupted by some other signal: the rest is waited out.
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

// --- sounds and music loaded ahead ------------------------------------------

// Set-up's helper thread (app/media.cpp) loads every sound and music file
// here, in the order set-up asks for them, while the main thread loads
// pictures; set-up then takes the results in that same order once the
// thread has ended. A file not loaded ahead is loaded where set-up asks
// for it, so that its failure, and the media library's words for it, come
// exactly where and as they always did: loading ahead stops at its first
// failure, as set-up would. The helper is a thread of SDL's own, so the
// error text it leaves is its own.
struct LoadedAhead {
    Mix_Chunk* chunks[SOUND_COUNT] = {};
    Mix_Music* tracks[MUSIC_COUNT] = {};
};
static LoadedAhead ahead;

static const int MUSIC_LOAD_ORDER[MUSIC_COUNT] = {MUSIC_TITLE, MUSIC_OPTIONS, MUSIC_BOSS, MUSIC_CALM_BOSS,
                                                  MUSIC_ROTATION0, MUSIC_ROTATION0 + 1, MUSIC_ROTATION0 + 2,
                                                  MUSIC_ROTATION0 + 3, MUSIC_ROTATION0 + 4};
static_assert(MUSIC_ROTATION_COUNT == 5 && MUSIC_COUNT == 9);

void preload_audio(bool (*stopped)())
{
    for (int i = 0; i < SOUND_COUNT; ++i) {
        if (stopped()) return;
        if (!(ahead.chunks[i] = load_effect(SOUND_PATHS[i]))) return;
    }
    for (int t : MUSIC_LOAD_ORDER) {
        if (stopped()) return;
        if (!(ahead.tracks[t] = load_music(MUSIC_PATHS[t]))) return;
    }
}

int load_sound_file(int index, const char* path)
{
    Mix_Chunk* c = std::strcmp(path, SOUND_PATHS[index]) == 0 ? ahead.chunks[index] : nullptr;
    ahead.chunks[index] = nullptr;
    sound_chunks[index] = c ? c : load_effect(path);
    return sound_chunks[index] != nullptr;
}

// The mixer's module loader reads a module a byte or a few at a time
// through its stream, which from a file means the C library's stream
// locks and buffer checks, and seeks, for every one of them: half the
// load. From memory each read is a copy. A module is loaded whole (its
// stream is closed once it is read), so its bytes are freed at once. The
// streamed formats, whose stream lives as long as the track, keep to the
// file; so does any file the mixer refuses, loaded again by its name for
// the mixer's own error.
static Mix_Music* load_module_from_memory(const char* path)
{
    const size_t length = strlen(path);
    if (length < 4 || strcmp(path + length - 4, ".mod") != 0) return nullptr;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    Uint8* bytes = nullptr;
    size_t size = 0;
    // A module of the game's is some 60 KB; one far larger is left to the file.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= (off_t{16} << 20)) {
        size = static_cast<size_t>(st.st_size);
        bytes = static_cast<Uint8*>(malloc(size));
        for (size_t done = 0; bytes && done < size;) {
            const ssize_t n = read(fd, bytes + done, size - done);
            if (n <= 0) {
                free(bytes);
                bytes = nullptr;
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (!bytes) return nullptr;
    Mix_Music* music = nullptr;
    if (SDL_RWops* rw = SDL_RWFromConstMem(bytes, static_cast<int>(size))) {
        music = Mix_LoadMUSType_RW(rw, MUS_NONE, 1);
        if (music && Mix_GetMusicType(music) != MUS_MOD && Mix_GetMusicType(music) != MUS_MODPLUG) {
            // Not a module after all: a stream, which would read freed memory.
            Mix_FreeMusic(music);
            music = nullptr;
        }
    }
    free(bytes);
    return music;
}

Mix_Music* load_music(const char* path)
{
    if (Mix_Music* music = load_module_from_memory(path)) return music;
    return Mix_LoadMUS(path);
}

// Where each track was loaded from, for the fresh streams of later plays.
// Plain copies that live to the end: the music worker may still be opening
// one while the program exits.
static char* music_paths[MUSIC_COUNT];
static bool music_played[MUSIC_COUNT];
static bool music_is_ogg[MUSIC_COUNT];
static bool start_music_worker();

int load_music_file(int track, const char* path)
{
    Mix_Music* m = std::strcmp(path, MUSIC_PATHS[track]) == 0 ? ahead.tracks[track] : nullptr;
    ahead.tracks[track] = nullptr;
    music_tracks[track] = m ? m : load_music(path);
    if (!music_tracks[track]) return 0;
    char* copy = strdup(path);
    if (!copy) {
        Mix_FreeMusic(music_tracks[track]);
        music_tracks[track] = nullptr;
        return 0;
    }
    free(music_paths[track]);
    music_paths[track] = copy;
    music_is_ogg[track] = Mix_GetMusicType(music_tracks[track]) == MUS_OGG;
    music_played[track] = false;
    // Started with the set-up, so its thread is there before any frame.
    start_music_worker();
    return 1;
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
// Opening a stream costs a file open and the decoder's set-up, and the
// mixer's start of an Ogg stream sets its decoder up once more: together
// most of a millisecond, which the frame that starts the tune would pay. So
// a worker thread does both: it plays the tunes the game asks for, in the
// order asked, with the volume, pause and resume asked between them, and
// then opens the spare stream of a tune's next play ahead. A play that
// finds no spare (the worker still at work, or a failed open) opens one
// there and then. While a play waits for the worker, the music counts as
// playing, which is what the mixer answers right after a play.

namespace {
enum MusicOp { MUSIC_OP_PLAY, MUSIC_OP_PAUSE, MUSIC_OP_RESUME, MUSIC_OP_VOLUME };
struct MusicCommand {
    int op, value;
};
const int MUSIC_QUEUE = 16;
struct MusicWorker {
    SDL_mutex* lock = nullptr;
    SDL_cond* wake = nullptr;       // work for the worker
    SDL_cond* progress = nullptr;   // a command done, or nothing left to do
    bool busy = false;
    MusicCommand queue[MUSIC_QUEUE] = {};
    int head = 0, count = 0;
    int commands_pending = 0;   // queued or under way
    int plays_pending = 0;
    bool wanted[MUSIC_COUNT] = {};
    Mix_Music* spare[MUSIC_COUNT] = {};
    Mix_Music* retired[MUSIC_COUNT] = {};   // replaced streams to free
};
}   // namespace
static MusicWorker worker;
static bool worker_running = false;
static bool defer_music = true;

static bool worker_has_work()
{
    if (worker.count > 0) return true;
    for (int t = 0; t < MUSIC_COUNT; ++t)
        if (worker.retired[t] || (worker.wanted[t] && !worker.spare[t])) return true;
    return false;
}

// Plays a track on the calling thread; on the worker's, or on the game's
// when commands are not deferred or no worker could be started.
static void play_now(int track, bool on_worker)
{
    Mix_Music* old = nullptr;
    if (music_played[track] && music_is_ogg[track]) {
        Mix_Music* fresh = nullptr;
        if (worker_running) {
            SDL_mutexP(worker.lock);
            fresh = worker.spare[track];
            worker.spare[track] = nullptr;
            SDL_mutexV(worker.lock);
        }
        if (!fresh) fresh = Mix_LoadMUS(music_paths[track]);
        if (fresh) {
            old = music_tracks[track];
            music_tracks[track] = fresh;
        }
    }
    music_played[track] = true;
    Mix_PlayMusic(music_tracks[track], 0);
    if (!music_is_ogg[track]) return;
    // The stream it replaced is no longer the one playing.
    if (!worker_running || on_worker) {
        if (old) Mix_FreeMusic(old);
        if (!worker_running) return;
    }
    SDL_mutexP(worker.lock);
    if (old && !on_worker) {
        if (worker.retired[track]) {
            SDL_mutexV(worker.lock);
            Mix_FreeMusic(old);   // two plays before the worker woke
            SDL_mutexP(worker.lock);
        } else {
            worker.retired[track] = old;
        }
    }
    worker.wanted[track] = true;
    SDL_CondSignal(worker.wake);
    SDL_mutexV(worker.lock);
}

static void run_command(const MusicCommand& c)
{
    switch (c.op) {
    case MUSIC_OP_PLAY: play_now(c.value, true); break;
    case MUSIC_OP_PAUSE: Mix_PauseMusic(); break;
    case MUSIC_OP_RESUME: Mix_ResumeMusic(); break;
    case MUSIC_OP_VOLUME: Mix_VolumeMusic(c.value); break;
    default: break;
    }
}

static int music_worker_thread(void*)
{
    SDL_mutexP(worker.lock);
    for (;;) {
        while (!worker_has_work()) {
            worker.busy = false;
            SDL_CondBroadcast(worker.progress);
            SDL_CondWait(worker.wake, worker.lock);
        }
        worker.busy = true;
        // Commands first: the game waits to hear them; spares only wait
        // for the next play.
        if (worker.count > 0) {
            const MusicCommand c = worker.queue[worker.head];
            worker.head = (worker.head + 1) % MUSIC_QUEUE;
            worker.count -= 1;
            SDL_mutexV(worker.lock);
            run_command(c);
            SDL_mutexP(worker.lock);
            worker.commands_pending -= 1;
            if (c.op == MUSIC_OP_PLAY) worker.plays_pending -= 1;
            SDL_CondBroadcast(worker.progress);
            continue;
        }
        for (int t = 0; t < MUSIC_COUNT && worker.count == 0; ++t) {
            if (Mix_Music* old = worker.retired[t]) {
                worker.retired[t] = nullptr;
                SDL_mutexV(worker.lock);
                Mix_FreeMusic(old);
                SDL_mutexP(worker.lock);
            }
            if (worker.wanted[t] && !worker.spare[t] && worker.count == 0) {
                worker.wanted[t] = false;
                SDL_mutexV(worker.lock);
                Mix_Music* fresh = Mix_LoadMUS(music_paths[t]);
                SDL_mutexP(worker.lock);
                worker.spare[t] = fresh;
            }
        }
    }
}

// Without a thread of its own (one could not be made) the game plays,
// opens and frees the streams in the frame.
static bool start_music_worker()
{
    static bool tried = false;
    if (tried) return worker_running;
    tried = true;
    worker.lock = SDL_CreateMutex();
    worker.wake = SDL_CreateCond();
    worker.progress = SDL_CreateCond();
    worker_running = worker.lock && worker.wake && worker.progress && SDL_CreateThread(music_worker_thread, nullptr);
    return worker_running;
}

void wait_for_music_worker()
{
    if (!worker_running) return;
    SDL_mutexP(worker.lock);
    while (worker.busy || worker_has_work()) SDL_CondWait(worker.progress, worker.lock);
    SDL_mutexV(worker.lock);
}

void settle_audio() { wait_for_music_worker(); }

void defer_music_commands(bool deferred)
{
    wait_for_music_worker();
    defer_music = deferred;
}

// Hands a command to the worker; false when the caller is to run it itself.
// A play always goes to the worker; the others only to keep their order
// behind commands still waiting there.
static bool queue_music(int op, int value)
{
    if (!defer_music || !worker_running) return false;
    SDL_mutexP(worker.lock);
    if (op != MUSIC_OP_PLAY && worker.commands_pending == 0) {
        SDL_mutexV(worker.lock);
        return false;
    }
    while (worker.count == MUSIC_QUEUE) SDL_CondWait(worker.progress, worker.lock);
    worker.queue[(worker.head + worker.count) % MUSIC_QUEUE] = {op, value};
    worker.count += 1;
    worker.commands_pending += 1;
    if (op == MUSIC_OP_PLAY) worker.plays_pending += 1;
    SDL_CondSignal(worker.wake);
    SDL_mutexV(worker.lock);
    return true;
}

static void sdl_play_music(int track)
{
    if (track < 0 || track >= MUSIC_COUNT || !music_paths[track]) return;
    if (!queue_music(MUSIC_OP_PLAY, track)) play_now(track, false);
}

static int sdl_music_playing()
{
    if (worker_running) {
        SDL_mutexP(worker.lock);
        const bool play_waiting = worker.plays_pending > 0;
        SDL_mutexV(worker.lock);
        if (play_waiting) return 1;
    }
    return Mix_PlayingMusic();
}

// A halt waits for the commands before it, so the music is silent when it
// returns (the program may be about to close the mixer).
static void sdl_halt_music()
{
    if (worker_running) {
        SDL_mutexP(worker.lock);
        while (worker.commands_pending > 0) SDL_CondWait(worker.progress, worker.lock);
        SDL_mutexV(worker.lock);
    }
    Mix_HaltMusic();
}

static void sdl_pause_music()
{
    if (!queue_music(MUSIC_OP_PAUSE, 0)) Mix_PauseMusic();
}
static void sdl_resume_music()
{
    if (!queue_music(MUSIC_OP_RESUME, 0)) Mix_ResumeMusic();
}
static void sdl_set_music_volume(int volume)
{
    if (!queue_music(MUSIC_OP_VOLUME, volume)) Mix_VolumeMusic(volume);
}

const AudioBackend SDL_AUDIO = {
    sdl_play_channel, sdl_channel_playing, sdl_halt_channel, sdl_set_channel_volume,
    sdl_play_music, sdl_music_playing, sdl_halt_music, sdl_pause_music, sdl_resume_music,
    sdl_set_music_volume,
};

const PlatformApi* platform = &SDL_PLATFORM;
const AudioBackend* audio = &SDL_AUDIO;
