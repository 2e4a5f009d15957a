// SPDX-License-Identifier: GPL-2.0-or-later
// The title screen: a spinning, streaking starfield, the title reveal, the
// menu and the last scores.
#include "screens/title.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/highscores.h"
#include "app/media.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/draw.h"
#include "render/render.h"
#include "screens/pixels.h"
#include "screens/screens.h"

static const double PI = 3.141592653589793;

// The trail angle a = angle + spin_angle - (spin_speed * j) / 60 stays in
// -2..721 (angle 0..359, spin_angle 0..360, |spin_speed| <= 5). A table over
// a wider span, filled with the very expression the direct call would use,
// saves 30,000 trigonometric calls a frame without changing a single bit.
static const int TRIG_LOW = -360;
static const int TRIG_HIGH = 1080;
static double trail_cos[TRIG_HIGH - TRIG_LOW];
static double trail_sin[TRIG_HIGH - TRIG_LOW];
static bool trig_ready = false;

static void prepare_trig()
{
    if (trig_ready) return;
    for (int a = TRIG_LOW; a < TRIG_HIGH; ++a) {
        trail_cos[a - TRIG_LOW] = std::cos(a * PI / 180);
        trail_sin[a - TRIG_LOW] = std::sin(a * PI / 180);
    }
    trig_ready = true;
}

static void angle_trig(int a, double* c, double* s)
{
    if (a >= TRIG_LOW && a < TRIG_HIGH) {
        *c = trail_cos[a - TRIG_LOW];
        *s = trail_sin[a - TRIG_LOW];
    } else {
        *c = std::cos(a * PI / 180);
        *s = std::sin(a * PI / 180);
    }
}

// The pictures a steady title draws over the stars every frame the same
// way: the title with its year, the menu and the scores. Once the title
// stands, a frame may leave them as the last one left them, if no star
// pixel is written where they lie (they would cover it anyway) and the
// arrow's column, which is cleared every frame, holds none of them.
struct KeptOverlays {
    bool ready;       // worked out for this visit of the screen
    bool keepable;    // nothing of them in the arrow's column
    int w, h;
    Uint32 format[4];   // of the screen they were worked out for
    Uint8 bits[SCREEN_HEIGHT][(SCREEN_WIDTH + 7) / 8];
};
static KeptOverlays kept;

static bool overlay_at(int x, int y) { return (kept.bits[y][x >> 3] >> (x & 7)) & 1; }

static void renew_star(TitleStar& s)
{
    s.radius = static_cast<float>(random_below(400) + 1);
    s.angle = random_below(360);
}

void title_enter(TitleScreen& t)
{
    prepare_trig();
    for (TitleStar& s : t.stars) {
        renew_star(s);
        s.life = random_below(32);
    }
    t.selection = 0;
    t.previous_selection = 0;
    t.frame = 0;
    t.spin_angle = 0;
    t.spin_speed = 0;
    t.spin_accel = 0;
    t.spin_timer = 100 + random_below(100);
    t.visible_stars = 1;
    t.wave_amplitude = 128;
    t.last_axis_value = 0;
    t.impatience_timer = 0;
    t.show_scores = false;
    t.done = false;
    t.trail_count = 0;
    t.full_clear = true;   // the screen still shows what came before
    kept.ready = false;    // the scores may have changed since the last visit
}

static void select_up(TitleScreen& t)
{
    if (t.selection > 0) t.selection -= 1;
}

static void select_down(TitleScreen& t)
{
    if (t.selection <= 2) t.selection += 1;
}

void title_handle_event(TitleScreen& t, const InputEvent& e)
{
    switch (e.type) {
    case INPUT_KEY_DOWN:
        switch (e.key) {
        case KEY_ESCAPE: t.selection = MENU_QUIT; t.show_scores = false; t.done = true; break;
        case KEY_UP: select_up(t); break;
        case KEY_DOWN: select_down(t); break;
        case KEY_SPACE: case KEY_RETURN: case KEY_KP_ENTER: t.done = true; break;
        case KEY_H:
            // Only as the frame's first ending: a choice already made stands.
            if (!t.done) t.show_scores = true;
            t.done = true;
            break;
        default: break;
        }
        break;
    case INPUT_JOY_AXIS:
        if (e.index == settings.joy_y_axis) {
            // A push counts once: it must cross the outer threshold coming
            // from inside the inner one.
            const int p = t.last_axis_value;
            if (e.value < -512 && p >= -256) select_up(t);
            else if (e.value > 512 && p <= 256) select_down(t);
            t.last_axis_value = e.value;
        }
        break;
    case INPUT_JOY_BUTTON_DOWN:
        if (joystick_count < 2 || e.joystick == session.current_player) t.done = true;
        break;
    case INPUT_QUIT:
    case INPUT_STOP:
        t.selection = MENU_QUIT;
        t.show_scores = false;
        t.done = true;
        break;
    default:
        break;
    }
}

void title_update(TitleScreen& t)
{
    for (TitleStar& s : t.stars) {
        s.radius += (32 - s.life) / 2;
        s.life -= 1;
        if (s.life <= 0) {
            renew_star(s);
            s.life = 32;
        }
    }

    // A still spin flips 360 to 0 and back; both aim the same way.
    t.spin_angle += t.spin_speed;
    if (t.spin_angle > 359) t.spin_angle -= 360;
    else if (t.spin_angle < 1) t.spin_angle += 360;

    if (t.frame % 4 == 0) t.spin_speed += t.spin_accel;

    t.spin_timer -= 1;
    if (t.spin_timer <= 0 || t.spin_speed < -5 || t.spin_speed > 5) {
        if (t.spin_speed < -5) {
            t.spin_speed = -5;
            t.spin_accel = random_below(2);
        } else if (t.spin_speed > 5) {
            t.spin_speed = 5;
            t.spin_accel = -random_below(2);
        } else {
            t.spin_accel = random_below(4) - 2;
        }
        t.spin_timer = random_below(100) + 100;
    }

    if (t.visible_stars <= TITLE_STAR_COUNT - 1) t.visible_stars += 1;
}

// The starfield image's first column as screen colours; transparent rows
// (the colour key) are skipped, as a keyed one-pixel blit would skip them.
static const int RAMP_MAX = 1024;
struct ColourRamp {
    int rows;
    Uint32 colour[RAMP_MAX];
    bool opaque[RAMP_MAX];
};

static void read_ramp(ColourRamp& ramp)
{
    ramp.rows = 0;
    SDL_Surface* img = images[IMG_STARFIELD];
    if (!img || img->w < 1 || !screen) return;
    SurfaceLock lock(img);
    if (!lock.ok) return;
    ramp.rows = img->h < RAMP_MAX ? img->h : RAMP_MAX;
    const bool keyed = (img->flags & SDL_SRCCOLORKEY) != 0;
    for (int row = 0; row < ramp.rows; ++row) {
        const Uint32 p = read_pixel(img, 0, row);
        ramp.opaque[row] = !(keyed && p == img->format->colorkey);
        Uint8 r, g, b;
        SDL_GetRGB(p, img->format, &r, &g, &b);
        ramp.colour[row] = SDL_MapRGB(screen->format, r, g, b);
    }
}

static void draw_stars(TitleScreen& t, bool skip_overlays);

void title_draw_stars(TitleScreen& t) { draw_stars(t, false); }

static void draw_stars(TitleScreen& t, bool skip_overlays)
{
    t.trail_count = 0;
    static ColourRamp ramp;
    read_ramp(ramp);
    if (ramp.rows == 0) return;
    SurfaceLock lock(screen);
    if (!lock.ok) return;
    const int w = screen->w, h = screen->h;
    for (int i = 0; i < t.visible_stars; ++i) {
        const TitleStar& s = t.stars[i];
        for (int j = 0; j < TITLE_TRAIL; ++j) {
            const int row = s.life + j;
            if (row < 0 || row >= ramp.rows) continue;
            const int a = s.angle + t.spin_angle - (t.spin_speed * j) / 60;
            const float d = s.radius - j;
            double c, sn;
            angle_trig(a, &c, &sn);
            const double fx = c * d + 400;
            const double fy = 240 - sn * d;
            // Range check before the conversion: far-off points stay defined.
            if (!(fx > -1.0 && fx < w) || !(fy > -1.0 && fy < h)) continue;
            const int x = static_cast<int>(fx);
            const int y = static_cast<int>(fy);
            if (x < 0 || y < 0 || !ramp.opaque[row]) continue;
            if (skip_overlays && overlay_at(x, y)) continue;
            write_pixel(screen, x, y, ramp.colour[row]);
            t.trail_pixels[t.trail_count++] = static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x);
        }
    }
}

static void draw_title_image(TitleScreen& t)
{
    const int title_w = image_width(IMG_TITLE);
    const int title_h = image_height(IMG_TITLE);
    if (t.wave_amplitude > 1) {
        const int step = t.wave_amplitude / 2;
        for (int r = t.frame % step; r < title_h; r += step) {
            const int x = static_cast<int>((800 - title_w) / 2 + wave_table[(t.frame + r) % 32] * t.wave_amplitude);
            draw_image_part(IMG_TITLE, 0, r, title_w, 1, x, r);
        }
        t.wave_amplitude -= 1;
    } else {
        draw_image(IMG_TITLE, (800 - title_w) / 2, 0);
        draw_score((800 + title_w) / 2 - 6 * (image_width(IMG_NUMBERS) / 10),
                   title_h - image_height(IMG_NUMBERS), 2023);
    }
}

static void draw_player_block(int col, const char* label, const PlayerState& p)
{
    if (p.score == -1) return;
    draw_text(col, 45, label);
    draw_number(col, 46, p.level);
    draw_number(col, 47, p.score);
}

// Frame step 8 without its cost: once the title stands still, everything
// but the star trails and the arrow is drawn the same way every frame, onto
// black or onto last frame's trails, so blacking out those trails and the
// arrow's column leaves the screen exactly as a full clear would under what
// this frame draws.
static bool clear_title_screen(TitleScreen& t)
{
    const bool revealing = t.wave_amplitude > 1;
    bool partial = false;
    // A screen that flips between two buffers does not keep the last frame.
    if (t.full_clear || revealing || !screen || (screen->flags & SDL_DOUBLEBUF)) {
        fill_screen_rect(0, 0, 800, 480, 0, 0, 0);
    } else {
        {
            SurfaceLock lock(screen);
            if (!lock.ok) return false;
            const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
            for (int i = 0; i < t.trail_count; ++i)
                write_pixel(screen, static_cast<int>(t.trail_pixels[i] & 0xffff),
                            static_cast<int>(t.trail_pixels[i] >> 16), black);
        }
        int arrow_w = 0, arrow_h = 0;
        for (int i = 0; i < 3; ++i) {
            if (image_width(IMG_ARROW0 + i) > arrow_w) arrow_w = image_width(IMG_ARROW0 + i);
            if (image_height(IMG_ARROW0 + i) > arrow_h) arrow_h = image_height(IMG_ARROW0 + i);
        }
        fill_screen_rect(192, image_height(IMG_TITLE) + 96, arrow_w, 32 * 3 + arrow_h, 0, 0, 0);
        partial = true;
    }
    t.trail_count = 0;
    // The last reveal frame's rows must go too.
    t.full_clear = revealing;
    return partial;
}

static void arrow_column(int* x, int* y, int* w, int* h)
{
    int arrow_w = 0, arrow_h = 0;
    for (int i = 0; i < 3; ++i) {
        if (image_width(IMG_ARROW0 + i) > arrow_w) arrow_w = image_width(IMG_ARROW0 + i);
        if (image_height(IMG_ARROW0 + i) > arrow_h) arrow_h = image_height(IMG_ARROW0 + i);
    }
    *x = 192;
    *y = image_height(IMG_TITLE) + 96;
    *w = arrow_w;
    *h = 32 * 3 + arrow_h;
}

static void draw_menu()
{
    const int title_h = image_height(IMG_TITLE);
    for (int i = 0; i < 4; ++i) draw_image(IMG_ONE_PLAYER + i, 224, title_h + 96 + 32 * i);
}

static void draw_scores()
{
    // The frame's flip shows the texts; they need no pushes of their own.
    set_text_pushes(false);
    draw_player_block(0, "PLAYER 1", players[0]);
    draw_text(45, 45, "HIGH SCORE");
    // A table copied from another machine may hold better games than
    // SCORE_HIGH has seen; the best of both is the high score.
    const int32_t best = highscores.count > 0 ? highscores.entries[0].score : 0;
    draw_number(45, 46, best > settings.high_score ? best : settings.high_score);
    draw_player_block(92, "PLAYER 2", players[1]);
    set_text_pushes(true);
}

static bool same_format(const SDL_Surface* a, const SDL_Surface* b)
{
    return a->w == b->w && a->h == b->h && a->format->BitsPerPixel == b->format->BitsPerPixel &&
           a->format->Rmask == b->format->Rmask && a->format->Gmask == b->format->Gmask &&
           a->format->Bmask == b->format->Bmask && a->format->Amask == b->format->Amask;
}

// Where the overlays lie: they are drawn onto a black and then onto a white
// copy of the screen, and every pixel that differs from its ground in either
// is theirs (no value equals both). Kept for the rest of the visit; the
// copy lives on, as the pause's does, so a later visit allocates nothing.
static void find_overlays(TitleScreen& t)
{
    static SDL_Surface* ground;
    kept.ready = true;
    kept.keepable = false;
    if (!screen || screen->w > SCREEN_WIDTH || screen->h > SCREEN_HEIGHT || screen->format->palette) return;
    if (ground && !same_format(ground, screen)) {
        SDL_FreeSurface(ground);
        ground = nullptr;
    }
    if (!ground) {
        const SDL_PixelFormat* f = screen->format;
        ground = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w, screen->h, f->BitsPerPixel, f->Rmask, f->Gmask,
                                      f->Bmask, f->Amask);
        if (!ground) return;
    }
    kept.w = screen->w;
    kept.h = screen->h;
    kept.format[0] = screen->format->Rmask;
    kept.format[1] = screen->format->Gmask;
    kept.format[2] = screen->format->Bmask;
    kept.format[3] = screen->format->BitsPerPixel;
    std::memset(kept.bits, 0, sizeof kept.bits);
    SDL_Surface* const shown = screen;
    for (const Uint8 level : {Uint8(0), Uint8(255)}) {
        const Uint32 colour = SDL_MapRGB(ground->format, level, level, level);
        SDL_FillRect(ground, nullptr, colour);
        screen = ground;
        draw_title_image(t);   // the title stands: drawing it changes nothing
        draw_menu();
        draw_scores();
        screen = shown;
        SurfaceLock lock(ground);
        if (!lock.ok) return;
        for (int y = 0; y < kept.h; ++y)
            for (int x = 0; x < kept.w; ++x)
                if (read_pixel(ground, x, y) != colour) kept.bits[y][x >> 3] |= Uint8(1 << (x & 7));
    }
    int ax, ay, aw, ah;
    arrow_column(&ax, &ay, &aw, &ah);
    for (int y = ay < 0 ? 0 : ay; y < ay + ah && y < kept.h; ++y)
        for (int x = ax < 0 ? 0 : ax; x < ax + aw && x < kept.w; ++x)
            if (overlay_at(x, y)) return;
    kept.keepable = true;
}

static bool overlays_fit_screen()
{
    return kept.keepable && screen && screen->w == kept.w && screen->h == kept.h &&
           screen->format->Rmask == kept.format[0] && screen->format->Gmask == kept.format[1] &&
           screen->format->Bmask == kept.format[2] && screen->format->BitsPerPixel == kept.format[3];
}

void title_draw(TitleScreen& t)
{
    const bool standing = t.wave_amplitude <= 1;
    if (standing && !kept.ready) find_overlays(t);
    const bool skip_overlays = standing && overlays_fit_screen();
    const bool keep_overlays = clear_title_screen(t) && skip_overlays;
    draw_stars(t, skip_overlays);
    if (!keep_overlays) {
        draw_title_image(t);
        draw_menu();
    }

    if (t.selection != t.previous_selection) {
        t.previous_selection = t.selection;
        play_sound(SND_SELECT, -1, 0);
    }

    t.frame += 1;

    draw_image(IMG_ARROW0 + (t.frame / 10) % 3, 192, image_height(IMG_TITLE) + 96 + 32 * t.selection);

    if (!keep_overlays) draw_scores();
}

void title_run_frame(TitleScreen& t)
{
    const uint32_t start = platform->ticks();
    InputEvent e;
    while (platform->poll_event(&e)) title_handle_event(t, e);

    title_update(t);
    title_draw(t);
    platform->flip();

    // Checked every frame, so the tune repeats while the screen stays.
    if (sound_enabled && !audio->music_playing()) start_music(MUSIC_TITLE);

    // Not reset by input: the sound nags every 600 frames regardless.
    t.impatience_timer += 1;
    if (t.impatience_timer > 599) {
        t.impatience_timer = 0;
        play_sound(SND_IMPATIENCE, 0, 1);
    }

    const uint32_t elapsed = platform->ticks() - start;
    if (elapsed < TITLE_FRAME_MS) platform->delay(TITLE_FRAME_MS - elapsed);
}

static TitleScreen title_screen;

int run_title_screen()
{
    TitleScreen& t = title_screen;
    title_enter(t);
    do {
        title_run_frame(t);
    } while (!t.done);
    play_sound(SND_CONFIRM, 0, 1);
    platform->delay(TITLE_EXIT_MS);
    return t.show_scores ? MENU_HIGH_SCORES : t.selection;
}
