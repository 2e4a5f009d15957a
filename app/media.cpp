// SPDX-License-Identifier: GPL-2.0-or-later
// Media set-up: video, audio and joystick, every asset behind the loading
// screen, and the press-a-key wait. Every fatal failure ends the process.
#include "app/media.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/loader.h"
#include "app/media_platform.h"
#include "app/platform.h"
#include "app/random.h"
#include "app/scale.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/draw.h"
#include "screens/pause.h"
#include "screens/screens.h"

SDL_Surface* screen;
SDL_Surface* images[IMAGE_COUNT];

int sound_enabled = 1;
int fullscreen = 0;
int scale_option = 0;
int joystick_count = 0;
float wave_table[32];

static SDL_Joystick* joysticks[2];

void fill_wave_table()
{
    const double pi = 3.141592653589793;
    for (int i = 0; i < 32; ++i) wave_table[i] = static_cast<float>(cos(i * 11 * pi / 180.0));
}

static void stop_helper();

[[noreturn]] static void fail(const char* what, const char* path)
{
    stop_helper();   // nothing loads on while the program ends
    settle_audio();
    fprintf(stderr, "\nError: %s", what);
    if (path) fprintf(stderr, "%s\n", path);
    fprintf(stderr, "The Simple DirectMedia error that occured was:\n%s\n\n", SDL_GetError());
    // The audio device's thread must end before the program does: over SDL 2
    // the library's own exit handlers unhook what that thread calls into, and
    // a mix running just then crashed the program as it stopped.
    SDL_Quit();
    exit(1);
}

static void warn(const char* what)
{
    fprintf(stderr, "\nWarning: %sThe Simple DirectMedia error that occured was:\n%s\n\n", what, SDL_GetError());
}

// The window's scale, or the full screen's size, comes from the desktop, so
// its size is read before the first mode is set.
static void setup_video()
{
    if (init_video() < 0) fail("I could not initialize video!\n", nullptr);
    note_desktop_size();
    int w, h;
    if (fullscreen && !open_display(1, &w, &h)) {
        fprintf(stderr,
                "\nWarning: I could not set up fullscreen video for %dx%d mode.\n"
                "The Simple DirectMedia error that occured was:\n%s\n\n",
                w, h, SDL_GetError());
        fullscreen = 0;
    }
    if (!fullscreen && !open_display(0, &w, &h)) {
        fprintf(stderr,
                "\nError: I could not set up video for %dx%d mode.\n"
                "The Simple DirectMedia error that occured was:\n%s\n\n",
                w, h, SDL_GetError());
        exit(1);
    }
    char warning[256];
    int desktop_w, desktop_h;
    desktop_size(&desktop_w, &desktop_h);
    if (!fullscreen && oversized_window_warning(scale_option, desktop_w, desktop_h, warning, sizeof warning))
        fputs(warning, stderr);
}

static void setup_audio()
{
    if (sound_enabled && !open_audio()) {
        warn("I could not set up audio for 44100 Hz 16-bit stereo.\n");
        sound_enabled = 0;
    }
    for (int& o : channel_override) o = 0;
    if (sound_enabled) {
        audio->set_channel_volume(settings.effects_volume * 25);
        audio->set_music_volume(settings.music_volume * 25);
    }
}

static void setup_joysticks()
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
        warn("I could not initialize joystick.\n");
        return;
    }
    joystick_count = SDL_NumJoysticks();
    if (joystick_count <= 0) {
        fprintf(stderr, "\nWarning: No joysticks available.\n");
        return;
    }
    joysticks[0] = SDL_JoystickOpen(0);
    if (!joysticks[0])
        warn("Could not open joystick 1.\n");
    else if (SDL_JoystickNumAxes(joysticks[0]) < 2)
        fprintf(stderr, "\nWarning: Joystick doesn't have enough axes!\n");
    else if (SDL_JoystickNumButtons(joysticks[0]) < 2)
        fprintf(stderr, "\nWarning: Joystick doesn't have enough buttons!\n");
    // Player two's turns listen to the second stick; the game's routing
    // already ignores events from a stick whose number is not the player's.
    if (joystick_count >= 2) joysticks[1] = SDL_JoystickOpen(1);
}

// A channel of 8 bits at a byte boundary: the only kind the fast path below
// moves, by shifting the whole byte.
static bool whole_byte_channel(Uint32 mask, Uint8 loss, Uint8 shift)
{
    return loss == 0 && shift % 8 == 0 && mask == Uint32(0xff) << shift;
}

SDL_Surface* display_format_of(SDL_Surface* raw)
{
    // SDL converts the pictures' 24 bits to the usual 32-bit screen pixel
    // by pixel through its general format code, which took half of the
    // loading time; with whole-byte channels on both sides the conversion
    // is a byte shuffle, done here a row at a time.
    // The video surface's format, as SDL_DisplayFormat takes it.
    const SDL_Surface* video = SDL_GetVideoSurface();
    const SDL_PixelFormat* s = raw ? raw->format : nullptr;
    const SDL_PixelFormat* d = video ? video->format : nullptr;
    const bool simple = s && d && s->BytesPerPixel == 3 && d->BytesPerPixel == 4 && !s->palette && !d->palette &&
                        d->Amask == 0 && !(raw->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA)) &&
                        whole_byte_channel(s->Rmask, s->Rloss, s->Rshift) &&
                        whole_byte_channel(s->Gmask, s->Gloss, s->Gshift) &&
                        whole_byte_channel(s->Bmask, s->Bloss, s->Bshift) &&
                        whole_byte_channel(d->Rmask, d->Rloss, d->Rshift) &&
                        whole_byte_channel(d->Gmask, d->Gloss, d->Gshift) &&
                        whole_byte_channel(d->Bmask, d->Bloss, d->Bshift) && SDL_BYTEORDER == SDL_LIL_ENDIAN;
    if (!simple) return SDL_DisplayFormat(raw);
    SDL_Surface* out = SDL_CreateRGBSurface(SDL_SWSURFACE, raw->w, raw->h, 32, d->Rmask, d->Gmask, d->Bmask, 0);
    if (!out) return nullptr;
    if (SDL_MUSTLOCK(raw) && SDL_LockSurface(raw) < 0) {
        SDL_FreeSurface(out);
        return SDL_DisplayFormat(raw);
    }
    const int rs = s->Rshift / 8, gs = s->Gshift / 8, bs = s->Bshift / 8;
    for (int y = 0; y < raw->h; ++y) {
        const Uint8* from = static_cast<const Uint8*>(raw->pixels) + y * raw->pitch;
        Uint32* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < raw->w; ++x, from += 3)
            to[x] = Uint32(from[rs]) << d->Rshift | Uint32(from[gs]) << d->Gshift | Uint32(from[bs]) << d->Bshift;
    }
    if (SDL_MUSTLOCK(raw)) SDL_UnlockSurface(raw);
    return out;
}

// --- pictures straight into the display's format ----------------------------

// The direct path maps files; the web build's file system keeps to the
// general one.
#ifndef __EMSCRIPTEN__
static uint32_t le32(const Uint8* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
static unsigned le16(const Uint8* p) { return p[0] | p[1] << 8; }


// Every picture's pixels in one block: one mapping instead of 164 heap
// blocks. Only what is used is ever touched; the pictures live as long as
// the game. Not in huge pages: where the system compacts memory to find
// them (its usual setting for a region that asks), the first write now and
// then waited 50-550 ms for it, where 4 KB pages cost the same on the
// median start-up and never stall.
// The pause screen's frozen copy of the screen takes its pixels from here
// too. The picture helper (below) fills the second half, from its start.
static const size_t PICTURE_ARENA_BYTES = size_t{64} << 20;
static const size_t HELPER_PART = PICTURE_ARENA_BYTES / 2;
static Uint8* picture_arena;

struct ArenaPart {
    size_t used, end;
};
static ArenaPart main_part = {0, HELPER_PART}, helper_part = {HELPER_PART, PICTURE_ARENA_BYTES};

static bool map_picture_arena()
{
    if (picture_arena) return true;
    void* m = mmap(nullptr, PICTURE_ARENA_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (m == MAP_FAILED) return false;
    picture_arena = static_cast<Uint8*>(m);
    return true;
}

static Uint8* arena_take(ArenaPart& part, size_t bytes)
{
    if (!map_picture_arena()) return nullptr;
    bytes = (bytes + 63) & ~size_t{63};
    if (bytes > part.end - part.used) return nullptr;
    Uint8* p = picture_arena + part.used;
    part.used += bytes;
    return p;
}

Uint8* lasting_pixels(size_t bytes) { return arena_take(main_part, bytes); }

// The file being loaded, read whole into one buffer that every picture
// reuses: mapping and unmapping each of 164 files cost more than the
// copy, and the buffer stays in the cache for the conversion.
struct FileBuffer {
    Uint8* bytes = nullptr;
    size_t capacity = 0;
};
static FileBuffer file_buffer;

static const Uint8* read_whole_file(FileBuffer& buffer, int fd, size_t size)
{
    if (size > buffer.capacity) {
        Uint8* grown = static_cast<Uint8*>(std::realloc(buffer.bytes, size));
        if (!grown) return nullptr;
        buffer = {grown, size};
    }
    for (size_t done = 0; done < size;) {
        const ssize_t n = read(fd, buffer.bytes + done, size - done);
        if (n <= 0) return nullptr;
        done += static_cast<size_t>(n);
    }
    return buffer.bytes;
}

static void release_file_buffer(FileBuffer& buffer)
{
    std::free(buffer.bytes);
    buffer = {};
}

static void release_file_buffer() { release_file_buffer(file_buffer); }

// A file's pixel is blue, green, red: on the usual display (red at bit
// 16, blue at bit 0) the same bytes in the same order, so four pixels are
// three 32-bit words taken apart.
static void convert_row_same_order(const Uint8* from, Uint32* to, int w)
{
    int x = 0;
    for (; x + 4 <= w; x += 4, from += 12) {
        Uint32 a, b, c;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + 4, 4);
        std::memcpy(&c, from + 8, 4);
        to[x] = a & 0xFFFFFF;
        to[x + 1] = (a >> 24 | b << 8) & 0xFFFFFF;
        to[x + 2] = (b >> 16 | c << 16) & 0xFFFFFF;
        to[x + 3] = c >> 8;
    }
    for (; x < w; ++x, from += 3) to[x] = Uint32(from[2]) << 16 | Uint32(from[1]) << 8 | from[0];
}

// The display's channels, where the direct path below can fill them.
struct DirectFormat {
    Uint32 rmask, gmask, bmask;
    Uint8 rshift, gshift, bshift;
};

static bool direct_format(DirectFormat* out)
{
    const SDL_Surface* video = SDL_GetVideoSurface();
    const SDL_PixelFormat* d = video ? video->format : nullptr;
    if (!d || d->BytesPerPixel != 4 || d->palette || d->Amask != 0 || SDL_BYTEORDER != SDL_LIL_ENDIAN ||
        !whole_byte_channel(d->Rmask, d->Rloss, d->Rshift) || !whole_byte_channel(d->Gmask, d->Gloss, d->Gshift) ||
        !whole_byte_channel(d->Bmask, d->Bloss, d->Bshift))
        return false;
    *out = {d->Rmask, d->Gmask, d->Bmask, d->Rshift, d->Gshift, d->Bshift};
    return true;
}

// A picture's pixels in the display's format, with no surface around them.
struct PictureBits {
    Uint8* pixels;
    int w, h;
};

// A 24-bit uncompressed BMP file (as the game's pictures once were, and as
// a picture made with another tool may be), on a display of 32 bits of
// whole-byte channels (the rule), is read
// straight into its final pixels, with no 24-bit surface between, which is
// exactly what the general path below gives (SDL's loader, then
// display_format_of). False for anything else, which then takes that path.
// No SDL call: the picture helper runs it too.
static bool read_bmp_direct(const char* path, const DirectFormat& d, FileBuffer& buffer, ArenaPart& part,
                            PictureBits* out)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const Uint8* f = nullptr;
    size_t size = 0;
    // The game's largest picture is about 1 MB; a file far beyond any
    // picture's size is left to SDL's loader.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 54 && st.st_size <= (off_t{64} << 20)) {
        size = static_cast<size_t>(st.st_size);
        f = read_whole_file(buffer, fd, size);
    }
    close(fd);
    if (!f) return false;
    const uint32_t offset = le32(f + 10), header = le32(f + 14);
    const int32_t w = static_cast<int32_t>(le32(f + 18)), h = static_cast<int32_t>(le32(f + 22));
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    // Bottom-up rows (a positive height), one plane, 24 bits, no compression.
    if (!(f[0] == 'B' && f[1] == 'M' && header >= 40 && w > 0 && h > 0 && w <= 16384 && h <= 16384 &&
          le16(f + 26) == 1 && le16(f + 28) == 24 && le32(f + 30) == 0 && offset <= size &&
          stride * h <= size - offset))
        return false;
    const size_t pitch = static_cast<size_t>(w) * 4;
    Uint8* pixels = arena_take(part, pitch * h);
    if (!pixels) return false;
    const bool same_order = d.rshift == 16 && d.gshift == 8 && d.bshift == 0;
    for (int y = 0; y < h; ++y) {
        const Uint8* from = f + offset + static_cast<size_t>(h - 1 - y) * stride;
        Uint32* to = reinterpret_cast<Uint32*>(pixels + y * pitch);
        if (same_order) {
            convert_row_same_order(from, to, w);
            continue;
        }
        for (int x = 0; x < w; ++x, from += 3)
            to[x] = Uint32(from[2]) << d.rshift | Uint32(from[1]) << d.gshift | Uint32(from[0]) << d.bshift;
    }
    *out = {pixels, w, h};
    return true;
}

// The game's own pictures are stored as the usual display holds them (32
// bits, top row first, red, green and blue masks after a 40-byte header):
// on such a display a picture is its file's own pages, mapped. Nothing is
// read, converted or freshly allocated for it at start-up (a fresh page
// cost some 2.5 us here, and the pictures take 850), and each page comes
// in from the file cache when the picture is first drawn. The mapping is
// private and writable: nothing done to a picture reaches the file. False
// for any other file, which then takes the paths below. No SDL call: the
// picture helper runs it too.
static bool map_bmp_direct(const char* path, const DirectFormat& d, PictureBits* out)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    void* map = MAP_FAILED;
    size_t size = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 66 && st.st_size <= (off_t{64} << 20)) {
        size = static_cast<size_t>(st.st_size);
        map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    }
    close(fd);
    if (map == MAP_FAILED) return false;
    Uint8* f = static_cast<Uint8*>(map);
    const uint32_t offset = le32(f + 10);
    // The height negated in 64 bits: a stored -2^31 must not overflow.
    const int64_t w = static_cast<int32_t>(le32(f + 18)), h = -int64_t{static_cast<int32_t>(le32(f + 22))};
    // Top-down rows (a negative height), one plane, 32 bits, BI_BITFIELDS
    // with the display's masks, every row whole, the pixels 4-byte aligned.
    if (!(f[0] == 'B' && f[1] == 'M' && le32(f + 14) == 40 && w > 0 && h > 0 && w <= 16384 && h <= 16384 &&
          le16(f + 26) == 1 && le16(f + 28) == 32 && le32(f + 30) == 3 && le32(f + 54) == d.rmask &&
          le32(f + 58) == d.gmask && le32(f + 62) == d.bmask && offset >= 66 && offset % 4 == 0 && offset <= size &&
          static_cast<size_t>(w) * 4 * static_cast<size_t>(h) <= size - offset)) {
        munmap(map, size);
        return false;
    }
    *out = {f + offset, static_cast<int>(w), static_cast<int>(h)};   // kept for the whole run, like every picture
    return true;
}

static bool picture_bits_direct(const char* path, const DirectFormat& d, FileBuffer& buffer, ArenaPart& part,
                                PictureBits* out)
{
    return map_bmp_direct(path, d, out) || read_bmp_direct(path, d, buffer, part, out);
}

static SDL_Surface* surface_of(const PictureBits& b, const DirectFormat& d)
{
    return SDL_CreateRGBSurfaceFrom(b.pixels, b.w, b.h, 32, b.w * 4, d.rmask, d.gmask, d.bmask, 0);
}

static SDL_Surface* load_bmp_direct(const char* path)
{
    DirectFormat d;
    PictureBits b;
    if (!direct_format(&d) || !picture_bits_direct(path, d, file_buffer, main_part, &b)) return nullptr;
    return surface_of(b, d);
}

// --- set-up's helper thread --------------------------------------------------

// A thread of SDL's own loads, beside set-up's main thread, first every
// sound and music file (see preload_audio), then pictures from the end of
// the catalogue backwards while set-up loads them from the start, until
// the two meet: each picture is claimed by one of them. Set-up takes a
// helper's picture in its turn, making its surface itself (the helper makes
// no SDL video call); one the helper could not read is loaded again in its
// turn, so a failure comes where and as it always did. One helper, not a
// thread for each: on two cores a third thread would take its time from
// set-up's own.
enum PictureClaim { UNCLAIMED, BY_SETUP, BY_HELPER, HELPER_DONE, HELPER_FAILED };

struct Helper {
    SDL_Thread* thread = nullptr;
    bool with_audio = false;
    std::atomic<bool> stop{false};
    std::atomic<int> claim[IMAGE_COUNT];
    PictureBits bits[IMAGE_COUNT];
    DirectFormat format;
    FileBuffer buffer;
};
static Helper helper;

static bool helper_stopped() { return helper.stop.load(); }

static int help_with_loading(void*)
{
    if (helper.with_audio) preload_audio(helper_stopped);
    for (int i = IMAGE_COUNT - 1; i > 0 && !helper_stopped(); --i) {
        int expected = UNCLAIMED;
        if (!helper.claim[i].compare_exchange_strong(expected, BY_HELPER)) break;
        const bool ok =
            picture_bits_direct(IMAGE_PATHS[i], helper.format, helper.buffer, helper_part, &helper.bits[i]);
        helper.claim[i].store(ok ? HELPER_DONE : HELPER_FAILED);
    }
    release_file_buffer(helper.buffer);
    return 0;
}

// With the audio device open (or sound off): nothing the helper loads
// needs anything more of set-up.
static void start_helper(bool with_audio)
{
    if (helper.thread) return;
    for (auto& c : helper.claim) c.store(UNCLAIMED);
    helper.stop = false;
    helper.with_audio = with_audio;
    // Without the direct path's display format the pictures are set-up's alone.
    if (!direct_format(&helper.format) || !map_picture_arena())
        for (auto& c : helper.claim) c.store(BY_SETUP);
    if (with_audio || helper.claim[IMAGE_COUNT - 1].load() == UNCLAIMED)
        helper.thread = SDL_CreateThread(help_with_loading, nullptr);
}

// Waits for the helper to end: it ends once the pictures meet, or, when
// it is still loading sound, once that is done.
static void finish_helper()
{
    if (!helper.thread) return;
    SDL_WaitThread(helper.thread, nullptr);
    helper.thread = nullptr;
}

static void stop_helper()
{
    helper.stop = true;
    finish_helper();
}

// Picture `index` if the helper has it, in set-up's turn; null when set-up
// is to load it itself.
static SDL_Surface* helper_picture(int index)
{
    if (!helper.thread) return nullptr;
    int expected = UNCLAIMED;
    if (helper.claim[index].compare_exchange_strong(expected, BY_SETUP)) return nullptr;
    int c;
    while ((c = helper.claim[index].load()) == BY_HELPER) SDL_Delay(0);
    return c == HELPER_DONE ? surface_of(helper.bits[index], helper.format) : nullptr;
}

#else
Uint8* lasting_pixels(size_t) { return nullptr; }
static SDL_Surface* load_bmp_direct(const char*) { return nullptr; }
static void start_helper(bool) {}
static void finish_helper() {}
static void stop_helper() {}
static SDL_Surface* helper_picture(int) { return nullptr; }
static void release_file_buffer() {}
#endif

SDL_Surface* load_picture(const char* path)
{
    if (SDL_Surface* direct = load_bmp_direct(path)) return direct;
    SDL_RWops* rw = SDL_RWFromFile(path, "rb");
    SDL_Surface* raw = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!raw) return nullptr;
    SDL_Surface* converted = display_format_of(raw);
    SDL_FreeSurface(raw);
    return converted;
}

static void load_image(int index)
{
    const char* path = IMAGE_PATHS[index];
    SDL_Surface* converted = helper_picture(index);
    if (!converted) converted = load_bmp_direct(path);
    if (!converted) {
        SDL_RWops* rw = SDL_RWFromFile(path, "rb");
        SDL_Surface* raw = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
        if (!raw) fail("I couldn't load a graphics file:\n", path);
        converted = display_format_of(raw);
        if (!converted) fail("I couldn't convert a file to the display format:\n", path);
        SDL_FreeSurface(raw);
    }
    if (index != IMG_LOADING &&
        SDL_SetColorKey(converted, SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_MapRGB(converted->format, 255, 255, 255)) < 0)
        fail("I could not set the color key for the file:\n", path);
    images[index] = converted;
    prepare_part_source(index);
}


static void load_sound(int index)
{
    const char* path = SOUND_PATHS[index];
    if (!load_sound_file(index, path)) fail("I could not load the sound file:\n", path);
}

static void load_music(int track)
{
    const char* path = MUSIC_PATHS[track];
    if (!load_music_file(track, path)) fail("I could not load the music file:\n", path);
}

// --- loading indicator -----------------------------------------------------

static uint32_t last_blink;
static int blink_on;

static void loading_text_area(int* x, int* y, int* w, int* h)
{
    *w = image_width(IMG_LOADING_TEXT);
    *h = image_height(IMG_LOADING_TEXT);
    *x = (SCREEN_WIDTH - *w) / 2;
    *y = SCREEN_HEIGHT - *h;
}

void reset_loading_blink()
{
    last_blink = 0;
    blink_on = 0;
}

void restore_loading_text_area()
{
    int x, y, w, h;
    loading_text_area(&x, &y, &w, &h);
    draw_image_part(IMG_LOADING, x, y, w, h, x, y);
    platform->update_rect(x, y, w, h);
}

void loading_blink_step()
{
    uint32_t now = platform->ticks();
    if (now <= last_blink + 50) return;
    last_blink = now;
    blink_on = !blink_on;
    if (!blink_on) {
        restore_loading_text_area();
        return;
    }
    int x, y, w, h;
    loading_text_area(&x, &y, &w, &h);
    draw_image(IMG_LOADING_TEXT, x, y);
    platform->update_rect(x, y, w, h);
}

// --- press-a-key -------------------------------------------------------------

void run_press_a_key_loop(void (*after_first_picture)())
{
    const int w = image_width(IMG_PRESS_A_KEY);
    const int h = image_height(IMG_PRESS_A_KEY);
    const int band_y = SCREEN_HEIGHT - h;
    const int left = (SCREEN_WIDTH - w) / 2;
    int amplitude = 0;
    int direction = 1;
    int counter = 0;
    bool pressed = false;
    while (!pressed) {
        uint32_t frame_start = platform->ticks();

        InputEvent e;
        while (platform->poll_event(&e)) {
            if (e.type == INPUT_KEY_DOWN) pressed = true;
            // With several sticks attached only player one's counts here.
            if (e.type == INPUT_JOY_BUTTON_DOWN && (joystick_count <= 1 || e.joystick == 0)) pressed = true;
            // Not a window close, but a signal: the title screen then ends the program.
            if (e.type == INPUT_STOP) pressed = true;
        }

        draw_image_part(IMG_LOADING, 0, band_y, SCREEN_WIDTH, h, 0, band_y);

        amplitude += direction;
        if (amplitude == 0) direction = 1;
        if (amplitude == 64) direction = -1;

        for (int r = counter % 2; r < h; r += 2) {
            int x = static_cast<int>(left + wave_table[(counter + r) % 32] * amplitude);
            draw_image_part(IMG_PRESS_A_KEY, 0, r, w, 1, x, band_y + r);
        }

        ++counter;
        if (counter <= 14)
            draw_image(IMG_PRESS_A_KEY, left, band_y);
        else if (counter == 30)
            counter = 0;

        platform->update_rect(0, band_y, SCREEN_WIDTH, h);
        if (after_first_picture) {
            after_first_picture();
            after_first_picture = nullptr;
        }

        uint32_t now = platform->ticks();
        if (now < frame_start + FRAME_MS) platform->delay(frame_start + FRAME_MS - now);

        if (sound_enabled && !audio->music_playing()) start_music(MUSIC_TITLE);
    }
}

// --- set-up ------------------------------------------------------------------

void setup_media()
{
    setup_video();
    setup_audio();
    // Sounds, music and the last pictures load beside the pictures; the
    // steps below take them in their order.
    start_helper(sound_enabled != 0);
    setup_joysticks();
    install_stop_signals();
    SDL_WM_SetCaption("Ploxitaner", "Ploxitaner");

    reset_loading_blink();
    for (int i = 0; i < IMAGE_COUNT; ++i) {
        load_image(i);
        if (i == IMG_LOADING) {
            draw_image(IMG_LOADING, 0, 0);
            platform->update_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        } else {
            loading_blink_step();
        }
    }
    finish_helper();
    release_file_buffer();

    if (sound_enabled) {
        for (int i = 0; i < SOUND_COUNT; ++i) {
            load_sound(i);
            loading_blink_step();
        }
        load_music(MUSIC_TITLE);
        start_music(MUSIC_TITLE);
        load_music(MUSIC_OPTIONS);
        load_music(MUSIC_BOSS);
        load_music(MUSIC_CALM_BOSS);
        for (int i = 0; i < MUSIC_ROTATION_COUNT; ++i) load_music(MUSIC_ROTATION0 + i);
    }

    restore_loading_text_area();
    seed_random(platform->ticks());
    fill_wave_table();
    draw_text_centered(33, "RELEASE " PLOX_VERSION);
    // The pause's copy is faulted in once the player sees the press-a-key
    // picture, in the idle rest of that first frame, not before it.
    run_press_a_key_loop(prepare_pause_copy);
}

void setup_media_headless()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    fullscreen = 0;
    setup_video();
    // After SDL's initialisation, whose handlers would turn the signals
    // into a window close that nobody reads here.
    install_stop_signals();
    for (int i = 0; i < IMAGE_COUNT; ++i) load_image(i);
    release_file_buffer();
    fill_wave_table();
}

bool stop_signal_pending() { return stop_requested_now(); }

void shutdown_media()
{
    if (sound_enabled) {
        audio->halt_music();
        audio->halt_channel(-1);
        settle_audio();   // a spare stream may still be opening
    }
    SDL_Quit();
}
