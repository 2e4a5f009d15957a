// SPDX-License-Identifier: GPL-2.0-or-later
// The pause screen: one of four animations made from a frozen copy of the
// game picture, until a key or button is pressed.
#include "screens/pause.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/media.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/draw.h"
#include "screens/pixels.h"
#include "screens/screens.h"

static const double PI = 3.141592653589793;

static double deg_cos(int a) { return std::cos(a * PI / 180); }
static double deg_sin(int a) { return std::sin(a * PI / 180); }

// The copy lives from set-up (prepare_pause_copy) to the end of the
// process: making 1.5 MB at a pause cost the entry frame its zeroing and
// page faults, and play allocates nothing.
static SDL_Surface* frozen_store;

static bool fits_screen(const SDL_Surface* s)
{
    const SDL_PixelFormat* a = s->format;
    const SDL_PixelFormat* b = screen->format;
    return s->w == screen->w && s->h == screen->h && a->BitsPerPixel == b->BitsPerPixel && a->Rmask == b->Rmask &&
           a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == b->Amask;
}

// The store for the screen's copy, made once (again only if the screen's
// format changed).
static SDL_Surface* frozen_store_for_screen()
{
    if (!screen) return nullptr;
    if (frozen_store && !fits_screen(frozen_store)) {
        SDL_FreeSurface(frozen_store);
        frozen_store = nullptr;
    }
    if (!frozen_store) {
        // From the pictures' block where it has room: the end of a page
        // the pictures already faulted in, rather than 1.5 MB of fresh ones.
        const SDL_PixelFormat* f = screen->format;
        const int pitch = screen->w * f->BytesPerPixel;
        if (Uint8* pixels = lasting_pixels(static_cast<size_t>(pitch) * screen->h))
            frozen_store = SDL_CreateRGBSurfaceFrom(pixels, screen->w, screen->h, f->BitsPerPixel, pitch, f->Rmask,
                                                    f->Gmask, f->Bmask, f->Amask);
        else
            frozen_store = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, f->BitsPerPixel, f->Rmask,
                                                f->Gmask, f->Bmask, f->Amask);
        if (!frozen_store) return nullptr;
        SDL_SetAlpha(frozen_store, 0, SDL_ALPHA_OPAQUE);   // a plain copy, also when blitted back
    }
    return frozen_store;
}

static SDL_Surface* copy_screen()
{
    SDL_Surface* store = frozen_store_for_screen();
    if (!store) return nullptr;
    if (screen->format->palette)
        SDL_SetColors(store, screen->format->palette->colors, 0, screen->format->palette->ncolors);
    if (SDL_BlitSurface(screen, nullptr, store, nullptr) != 0) return nullptr;
    return store;
}

void prepare_pause_copy()
{
    SDL_Surface* store = frozen_store_for_screen();
    if (!store || SDL_MUSTLOCK(store)) return;
    // One write a page faults in what is not there yet; the copy itself
    // waits for the pause.
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    Uint8* pixels = static_cast<Uint8*>(store->pixels);
    const size_t bytes = static_cast<size_t>(store->pitch) * store->h;
    for (size_t at = 0; at < bytes; at += static_cast<size_t>(page)) reinterpret_cast<volatile Uint8*>(pixels)[at] = 0;
}

void pause_enter(PauseScreen& p)
{
    p.frozen_picture = copy_screen();
    fill_screen_rect(0, 0, 800, 480, 0, 0, 0);
    if (sound_enabled) {
        audio->pause_music();
        play_sound(SND_PAUSE, 0, 1);
    }
    p.t = 0;
    p.done = false;
    p.effect = random_below(4);
    p.spot_x = random_below(768);
    p.spot_y = random_below(448);
    p.spot_dx = random_below(20) - 10;
    p.spot_dy = random_below(20) - 10;
}

void pause_handle_event(PauseScreen& p, const InputEvent& e)
{
    // Any key counts, modifiers included; a window close is swallowed so
    // that the game does not see it after the pause. A stop ends the pause,
    // and the game sees the next one.
    if (e.type == INPUT_KEY_DOWN || e.type == INPUT_STOP) p.done = true;
    else if (e.type == INPUT_JOY_BUTTON_DOWN && (joystick_count < 2 || e.joystick == session.current_player))
        p.done = true;
}

// Copies the rectangle (sx, sy, w, h) of the frozen picture to (x, y) on the
// screen, clipped like SDL_BlitSurface: first to the source, then to the
// screen. The effects make thousands of these a frame, so the common case
// of matching formats copies rows directly into the locked screen.
struct BlockCopier {
    SDL_Surface* src;
    bool direct;
    int bpp;
};

template <int BYTES>
static void copy_rows(const Uint8* from, int from_pitch, Uint8* to, int to_pitch, int h)
{
    for (int row = 0; row < h; ++row, from += from_pitch, to += to_pitch) std::memcpy(to, from, BYTES);
}

static void copy_rows_of(int bytes, const Uint8* from, int from_pitch, Uint8* to, int to_pitch, int h)
{
    for (int row = 0; row < h; ++row, from += from_pitch, to += to_pitch)
        std::memcpy(to, from, static_cast<size_t>(bytes));
}

static void copy_block(const BlockCopier& c, int sx, int sy, int w, int h, int x, int y)
{
    if (!c.src) return;
    if (!c.direct) {
        blit_surface(c.src, sx, sy, w, h, x, y);
        return;
    }
    if (sx < 0) { w += sx; x -= sx; sx = 0; }
    if (sy < 0) { h += sy; y -= sy; sy = 0; }
    if (sx + w > c.src->w) w = c.src->w - sx;
    if (sy + h > c.src->h) h = c.src->h - sy;
    if (x < 0) { w += x; sx -= x; x = 0; }
    if (y < 0) { h += y; sy -= y; y = 0; }
    if (x + w > screen->w) w = screen->w - x;
    if (y + h > screen->h) h = screen->h - y;
    if (w <= 0 || h <= 0) return;
    const Uint8* from = static_cast<const Uint8*>(c.src->pixels) + sy * c.src->pitch + sx * c.bpp;
    Uint8* to = static_cast<Uint8*>(screen->pixels) + y * screen->pitch + x * c.bpp;
    const int bytes = w * c.bpp;
    // The turning effects' whole 8- and 10-pixel blocks at 32 bits: rows
    // of a width known here compile to a few wide moves, not a call each.
    if (bytes == 32) copy_rows<32>(from, c.src->pitch, to, screen->pitch, h);
    else if (bytes == 40) copy_rows<40>(from, c.src->pitch, to, screen->pitch, h);
    else copy_rows_of(bytes, from, c.src->pitch, to, screen->pitch, h);
}

// One block of a turning effect. Neighbouring angles of an inner ring often
// land on the very same source and target pixels; copying the same block to
// the same place again right after changes nothing, so it is skipped.
struct LastBlock {
    int sx = -100000, sy = 0, x = 0, y = 0;
};

static void copy_turning_block(const BlockCopier& c, LastBlock& last, int sx, int sy, int size, int x, int y)
{
    if (sx == last.sx && sy == last.sy && x == last.x && y == last.y) return;
    last = {sx, sy, x, y};
    copy_block(c, sx, sy, size, size, x, y);
}

// A frame of a turning effect: its blocks' places, worked out first, then
// copied in the same order. After the sleep between two pause frames the
// frozen picture and the screen have left the caches, and each block's
// rows would be fetched only when its copy needs them, one after the
// other; asking for the rows of the block a few places ahead lets those
// fetches overlap the copies.
struct TurningBlock {
    int sx, sy, x, y;
};
static const int MAX_TURNING_BLOCKS = 48 * 180;
static TurningBlock turning[MAX_TURNING_BLOCKS];
static const int FETCH_AHEAD = 8;

static void fetch_block_rows(const BlockCopier& c, const TurningBlock& b, int size)
{
    if (b.sx < 0 || b.sy < 0 || b.sx + size > c.src->w || b.sy + size > c.src->h || b.x < 0 || b.y < 0 ||
        b.x + size > screen->w || b.y + size > screen->h)
        return;
    const Uint8* from = static_cast<const Uint8*>(c.src->pixels) + b.sy * c.src->pitch + b.sx * c.bpp;
    const Uint8* to = static_cast<const Uint8*>(screen->pixels) + b.y * screen->pitch + b.x * c.bpp;
    for (int row = 0; row < size; ++row) {
        __builtin_prefetch(from + row * c.src->pitch);
        __builtin_prefetch(to + row * screen->pitch, 1);
    }
}

static void copy_turning_blocks(const BlockCopier& c, int count, int size)
{
    LastBlock last;
    for (int i = 0; i < count; ++i) {
        if (c.direct && i + FETCH_AHEAD < count) fetch_block_rows(c, turning[i + FETCH_AHEAD], size);
        const TurningBlock& b = turning[i];
        copy_turning_block(c, last, b.sx, b.sy, size, b.x, b.y);
    }
}

static void ripple(const BlockCopier& c, int t)
{
    for (int y = t % 2; y < 480; y += 2) {
        const int x = static_cast<int>(wave_table[(2 * y) % 32] * wave_table[t % 32] * 10);
        const int y2 = static_cast<int>(y + 2 * wave_table[(t + y) % 32]);
        copy_block(c, 0, y, 800, 1, x, y2);
    }
}

// How far from the centre (400, 240) the turning effects' blocks reach.
static const int ROTATE_RADIUS = 235, ROTATE_BLOCK = 8;
static const int SWIRL_RADIUS = 230, SWIRL_BLOCK = 10;

static void rotate(const BlockCopier& c, int t)
{
    // Source and target directions depend on a alone within a frame, so
    // each is evaluated once per frame with the exact expression.
    static double src_cos[180], src_sin[180], dst_cos[180], dst_sin[180];
    static bool src_ready = false;
    for (int k = 0; k < 180; ++k) {
        const int a = 2 * k;
        if (!src_ready) {
            src_cos[k] = deg_cos(a);
            src_sin[k] = deg_sin(a);
        }
        dst_cos[k] = deg_cos(a + 5 * t);
        dst_sin[k] = deg_sin(a + 5 * t);
    }
    src_ready = true;
    int n = 0;
    for (int r = 0; r <= ROTATE_RADIUS; r += 5)
        for (int k = 0; k < 180; ++k)
            turning[n++] = {static_cast<int>(src_cos[k] * r + 400), static_cast<int>(240 - src_sin[k] * r),
                            static_cast<int>(dst_cos[k] * r + 400), static_cast<int>(240 - dst_sin[k] * r)};
    copy_turning_blocks(c, n, ROTATE_BLOCK);
}

// The swirl's target angles are whole degrees from 0 up to 3599 * 230 / 100
// + 355; a table of the exact expression spares 3,456 calls a frame.
static const int SWIRL_ANGLES = 3599 * 230 / 100 + 356;
static double swirl_cos[SWIRL_ANGLES], swirl_sin[SWIRL_ANGLES];

static void swirl(const BlockCopier& c, int t)
{
    static bool ready = false;
    if (!ready) {
        for (int b = 0; b < SWIRL_ANGLES; ++b) {
            swirl_cos[b] = deg_cos(b);
            swirl_sin[b] = deg_sin(b);
        }
        ready = true;
    }
    int n = 0;
    for (int r = 0; r <= SWIRL_RADIUS; r += 10)
        for (int k = 0; k < 72; ++k) {
            // t never drops below 0, so b stays within the table.
            const int b = (t % 3600) * r / 100 + 5 * k;
            turning[n++] = {static_cast<int>(swirl_cos[5 * k] * r + 400), static_cast<int>(240 - swirl_sin[5 * k] * r),
                            static_cast<int>(swirl_cos[b] * r + 400), static_cast<int>(240 - swirl_sin[b] * r)};
        }
    copy_turning_blocks(c, n, SWIRL_BLOCK);
}

static void spotlight(PauseScreen& p)
{
    fill_screen_rect(0, 0, 800, 480, 0, 0, 0);
    p.spot_x += p.spot_dx;
    p.spot_y += p.spot_dy;
    // 672 and 352: the screen less the 128-pixel window.
    if (p.spot_x <= 0) {
        p.spot_x = 0;
        p.spot_dx = random_below(10);
    } else if (p.spot_x > 671) {
        p.spot_x = 672;
        p.spot_dx = -random_below(10);
    }
    if (p.spot_y <= 0) {
        p.spot_y = 0;
        p.spot_dy = random_below(10);
    } else if (p.spot_y > 351) {
        p.spot_y = 352;
        p.spot_dy = -random_below(10);
    }
    blit_surface(p.frozen_picture, p.spot_x, p.spot_y, 128, 128, p.spot_x, p.spot_y);
    draw_image(IMG_CIRCLE, p.spot_x, p.spot_y);
}

void pause_draw(PauseScreen& p)
{
    p.t += 1;
    if (p.effect == PAUSE_SPOTLIGHT) {
        spotlight(p);
        return;
    }
    BlockCopier c = {p.frozen_picture, false, 0};
    if (!c.src || !screen) return;   // no copy: the screen stays black
    c.direct = c.src->format->BytesPerPixel == screen->format->BytesPerPixel &&
               c.src->format->Rmask == screen->format->Rmask && c.src->format->Gmask == screen->format->Gmask &&
               c.src->format->Bmask == screen->format->Bmask && c.src->format->palette == nullptr;
    c.bpp = c.src->format->BytesPerPixel;
    SurfaceLock src_lock(c.direct ? c.src : nullptr);
    SurfaceLock dst_lock(c.direct ? screen : nullptr);
    if (c.direct && (!src_lock.ok || !dst_lock.ok)) return;
    switch (p.effect) {
    case PAUSE_RIPPLE: ripple(c, p.t); break;
    case PAUSE_ROTATE: rotate(c, p.t); break;
    case PAUSE_SWIRL: swirl(c, p.t); break;
    default: break;
    }
}

// The turning effects change nothing outside the square around their disc
// once the first frame has shown the entry's black screen: only that square
// goes to the display then (60 % of the picture for the rotation), which
// spares the display's side of every later frame the rest.
static void present_pause_frame(const PauseScreen& p)
{
    int reach = 0;
    if (p.effect == PAUSE_ROTATE) reach = ROTATE_RADIUS;
    else if (p.effect == PAUSE_SWIRL) reach = SWIRL_RADIUS;
    const int block = p.effect == PAUSE_ROTATE ? ROTATE_BLOCK : SWIRL_BLOCK;
    if (reach == 0 || p.t <= 1) {
        platform->flip();
        return;
    }
    // One pixel more on each side: the block corners are truncated sums of
    // doubles.
    const int side = 2 * reach + block + 2;
    platform->update_rect(400 - reach - 1, 240 - reach - 1, side, side);
}

void pause_run_frame(PauseScreen& p)
{
    const uint32_t start = platform->ticks();
    InputEvent e;
    while (platform->poll_event(&e)) pause_handle_event(p, e);
    pause_draw(p);
    present_pause_frame(p);
    const uint32_t elapsed = platform->ticks() - start;
    if (elapsed < PAUSE_FRAME_MS) platform->delay(PAUSE_FRAME_MS - elapsed);
}

void pause_leave(PauseScreen& p)
{
    p.frozen_picture = nullptr;   // kept for the next pause
    if (sound_enabled) {
        audio->resume_music();
        audio->set_music_volume(settings.music_volume * 25);
    }
}

void run_pause_screen()
{
    PauseScreen p;
    pause_enter(p);
    do {
        pause_run_frame(p);
    } while (!p.done);
    pause_leave(p);
}
