// SPDX-License-Identifier: GPL-2.0-or-later
// One complete picture of the game in progress, painted back to front.
// Only the current player's world is drawn; the game-wide pools are drawn
// whichever turn spawned them.
#include <cmath>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/random.h"
#include "app/settings.h"
#include "game/game.h"
#include "render/draw.h"
#include "render/render.h"
#include "world/world.h"

static const int SPRITE_MARGIN = 30;     // penguinoids and bullets: drawn from view x -30
static const int ENEMY_MARGIN = 32;
static const int BOSS_MARGIN = 128;      // the boss is 128 wide

static bool sprite_visible(int vx) { return vx >= -SPRITE_MARGIN && vx <= SCREEN_WIDTH - 1; }

static int ship_draw_x(const PlayerState& pl) { return pl.screen_x + 8 * pl.x_speed; }

static int ship_image(const PlayerState& pl)
{
    return IMG_SHIP_LEFT + 2 * session.current_player + (pl.facing ? 1 : 0);
}

void place_stars()
{
    for (Star& s : stars) {
        s.x = random_below(STAR_FIELD_WIDTH);
        s.y = random_below(400) + PLAYFIELD_TOP;
    }
}

// The reduced-flashing fade, in thousandths of relative luminance: it swells
// while a flash runs and ebbs after, at most FADE_STEP a frame, so that even
// the full swing takes well over a third of a second and the big flashes of
// the planet and the boss become one slow glow instead of a strobe.
static const int FADE_STEP = 9;
static const int FADE_PEAK = 270;
static int fade_level = 0;

void reset_screen_fade() { fade_level = 0; }

// The grey whose relative luminance is `level` thousandths.
static Uint8 fade_grey(int level)
{
    const double lum = level / 1000.0;
    const double v = lum <= 0.0031308 ? 12.92 * lum : 1.055 * std::pow(lum, 1 / 2.4) - 0.055;
    return static_cast<Uint8>(std::lround(v * 255));
}

static void draw_background()
{
    const bool flash = session.flash_frames > 0 && session.frame_counter % 2 != 0;
    if (settings.reduce_flashing == 1) {
        const bool running = session.flash_frames > 0;
        // The flash's bookkeeping and its draws from the generator stay as
        // they are, so the game runs the same with or without the fade.
        if (flash) {
            if (session.flash_colours == 1)
                for (int i = 0; i < 3; ++i) random_below(256);
            session.flash_frames -= 1;
            if (session.flash_frames <= 0) session.flash_colours = 0;
        }
        fade_level += running ? FADE_STEP : -FADE_STEP;
        if (fade_level > FADE_PEAK) fade_level = FADE_PEAK;
        if (fade_level < 0) fade_level = 0;
        const Uint8 grey = fade_grey(fade_level);
        fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, grey, grey, grey);
        return;
    }
    if (flash) {
        if (session.flash_colours == 1) {
            int b = random_below(256);
            int g = random_below(256);
            int r = random_below(256);
            fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, static_cast<Uint8>(r), static_cast<Uint8>(g),
                             static_cast<Uint8>(b));
        } else {
            fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 255, 255, 255);
        }
        session.flash_frames -= 1;
        if (session.flash_frames <= 0) session.flash_colours = 0;
    } else {
        fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0);
    }
}

static void draw_stars()
{
    const PlayerState& pl = current_player_state();
    // Streaks stretch behind the ship as it speeds up.
    int len = pl.x_speed / 2;
    if (len < 0) len = -len;
    if (len == 0) len = 1;
    // The star field scrolls at half the ground's speed.
    int camera_left = pl.ship_x - pl.screen_x;
    int offset = camera_left / 2 + len;
    for (const Star& star : stars) {
        int s = star.x - offset;
        if (s < -31) s += STAR_FIELD_WIDTH;
        while (s > STAR_FIELD_WIDTH - 1) s -= STAR_FIELD_WIDTH;
        if (!sprite_visible(s)) continue;
        draw_image_part(IMG_LASERS, 0, random_below(32), len, 1, s, star.y);
    }
}

static void draw_land()
{
    const PlayerState& pl = current_player_state();
    const SurfaceGrid& grid = current_surface();
    int camera_left = pl.ship_x - pl.screen_x;
    int first = camera_left / CELL_SIZE;
    int shift = camera_left % CELL_SIZE;
    for (int r = 0; r < SURFACE_ROWS; ++r) {
        for (int e = -1; e <= 25; ++e) {
            int k = first + e;
            if (k < 0)
                k += SURFACE_COLUMNS;
            else if (k > SURFACE_COLUMNS - 1)
                k -= SURFACE_COLUMNS;
            if (k < 0 || k > SURFACE_COLUMNS - 1) continue;
            int cell = grid.cells[k][r];
            if (cell < IMG_LAND_LEFT || cell > IMG_LAND_RIGHT) continue;
            int sx = CELL_SIZE * e - shift;
            // A tile at -31 still shows its last column; without it the land
            // would open a one-pixel gap at the left edge at this scroll offset.
            if (sx < -31 || sx > SCREEN_WIDTH - 1) continue;
            draw_image(cell, sx, CELL_SIZE * r);
        }
    }
}

static int penguinoid_image(const Penguinoid& p, int slot)
{
    const PlayerState& pl = current_player_state();
    int fc = session.frame_counter;
    if (pl.level == BOSS_LEVEL) return p.dx < 0 ? IMG_TUX_LFLAG : IMG_TUX_RFLAG;
    if (p.mode == PENGUINOID_CARRIED) return pl.facing == 0 ? IMG_TUX_L0 : IMG_TUX_R0;
    if (p.mode == PENGUINOID_ABDUCTED || p.mode == PENGUINOID_FALLING) return IMG_TUX_FALL0 + (fc / 4) % 2;
    return (p.dx < 0 ? IMG_TUX_L0 : IMG_TUX_R0) + ((slot + fc) / 4) % 8;
}

static void draw_penguinoids()
{
    const Penguinoid* pengs = current_penguinoids();
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        const Penguinoid& p = pengs[i];
        if (!p.alive) continue;
        int v = view_x(p.x);
        if (!sprite_visible(v)) continue;
        draw_image(penguinoid_image(p, i), v, p.y);
    }
}

static int ufo_image(const Enemy& e, int slot)
{
    int set;
    if (e.x_speed == 0)
        set = IMG_UFO_CTR00;
    else if ((e.x_speed < 0 && e.y_speed <= 0) || (e.x_speed > 0 && e.y_speed > 0))
        set = IMG_UFO_LFT00;
    else
        set = IMG_UFO_RGT00;
    int f = (session.frame_counter + slot) % 12;
    return e.x_speed < 0 ? set + 11 - f : set + f;
}

static int mine_image(const Enemy& e)
{
    if (e.timer <= 3) return IMG_MINE_POP;
    const PlayerState& pl = current_player_state();
    // Plain world differences: a ship just across the seam does not count as near.
    int dx = e.x - pl.ship_x;
    int dy = e.y - pl.ship_y;
    bool near = dx >= -99 && dx <= 99 && dy >= -99 && dy <= 99;
    if (near && session.frame_counter % 4 <= 1) return IMG_MINE_FLASH;
    return IMG_MINE;
}

static int enemy_image(const Enemy& e, int slot)
{
    int fc = session.frame_counter;
    switch (e.kind) {
    case ENEMY_UFO: return ufo_image(e, slot);
    case ENEMY_MUTANT: return IMG_MUTANT0 + (fc / 4) % 2;
    case ENEMY_BOMBER:
        // Swells just before laying a mine.
        if (e.state == ENEMY_ACTIVE && e.timer <= 99) {
            int t = e.timer % 33;
            if (t >= 0 && t <= 4) return IMG_BOMBER_BULGE1;
            if (t >= 5 && t <= 9) return IMG_BOMBER_BULGE0;
        }
        return IMG_BOMBER;
    case ENEMY_MINE: return mine_image(e);
    case ENEMY_POD: return IMG_POD0 + (fc / 4) % 3;
    case ENEMY_SWARMER: return IMG_SWARMER;
    case ENEMY_BAITER: return IMG_BAITER0 + fc % 5;
    case ENEMY_BOSS:
        if (e.state == BOSS_HURT || (e.state == BOSS_DYING && (fc / 4) % 2 == 0)) return IMG_BOSS_HURT;
        return IMG_BOSS00 + (fc / 4) % 12;
    default: return -1;
    }
}

// View x by the enemy rule: the margin depends on the sprite's width, so
// the wide boss stays drawn while most of it is left of the screen.
static int enemy_view_x(int x, int margin)
{
    const PlayerState& pl = current_player_state();
    int v = x + pl.screen_x - pl.ship_x;
    if (v <= -margin) v += WORLD_WIDTH;
    while (v > WORLD_WIDTH - 1) v -= WORLD_WIDTH;
    return v;
}

static int wave_index(int i) { return ((i % 32) + 32) % 32; }

// Warping in: every other row of the picture, rippling sideways with an
// amplitude of half the remaining countdown.
static void draw_warp_in(int image, int v, int y, int timer)
{
    int w = image_width(image);
    int h = image_height(image);
    int amplitude = timer / 2;
    for (int r = session.frame_counter % 2; r < h; r += 2) {
        int x = static_cast<int>(v + wave_table[wave_index(timer + r)] * amplitude);
        draw_image_part(image, 0, r, w, 1, x, y + r);
    }
}

static void draw_enemies()
{
    const Enemy* enemies = current_enemies();
    int fc = session.frame_counter;
    for (int i = 0; i < MAX_ENEMIES; ++i) {
        const Enemy& e = enemies[i];
        if (!e.alive) continue;
        int margin = e.kind == ENEMY_BOSS ? BOSS_MARGIN : ENEMY_MARGIN;
        int v = enemy_view_x(e.x, margin);
        if (v <= -margin || v > SCREEN_WIDTH - 1) continue;
        int image = enemy_image(e, i);
        if (image < 0) continue;
        if (e.state == ENEMY_MATERIALISING) {
            draw_warp_in(image, v, e.y, e.timer);
            continue;
        }
        draw_image(image, v, e.y);
        if (e.state == UFO_BEAMING) draw_image_part(IMG_UFO_BEAM0 + fc % 4, 0, 0, 32, e.beam, v, e.y + 32);
    }
}

static void draw_ship()
{
    const PlayerState& pl = current_player_state();
    int fc = session.frame_counter;
    int x = ship_draw_x(pl);
    int facing = pl.facing ? 1 : 0;
    if (pl.victory == 0) {
        if (pl.dying == 0) {
            // The ship blinks while its spawn shield lasts.
            if (pl.shield != 0 && fc % 2 != 0) return;
            draw_image(ship_image(pl), x, pl.ship_y);
        } else if (pl.dying > 0 && pl.dying < 20) {
            draw_image(IMG_SHIP_LEFT_DYING + facing, x, pl.ship_y);
        }
        // From dying 20 on the ship has burst into fragments.
        return;
    }
    if (pl.victory < 20) {
        draw_image(IMG_SHIP_WIN0, x, pl.ship_y);
        return;
    }
    draw_image(IMG_SHIP_WIN0 + 1 + (fc / 10) % 2, x, pl.ship_y);
    if (pl.victory > 200) {
        // The disco ball slides down from the top of the play field, a row a frame.
        int full = image_height(IMG_DISCO1);
        int h = pl.victory - 200 < full ? pl.victory - 200 : full;
        draw_image_part(IMG_DISCO1 + (fc / 5) % 2, 0, full - h, 32, h, 384, PLAYFIELD_TOP);
    }
}

// After an extra ship, 128 blocks of the ship picture rush in from afar.
static void draw_extra_ship_effect()
{
    const PlayerState& pl = current_player_state();
    int t = session.extra_life_flash_timer;
    if (t <= 0) return;
    int image = ship_image(pl);
    int cx = ship_draw_x(pl) + 32;
    int cy = pl.ship_y + 16;
    for (int py = 0; py <= 28; py += 4)
        for (int px = 0; px <= 60; px += 4)
            draw_image_part(image, px, py, 4, 4, cx + (px - 32) * t, cy + (py - 16) * t);
}

static void draw_bullets()
{
    int fc = session.frame_counter;
    for (int i = 0; i < MAX_BULLETS; ++i) {
        const Bullet& b = bullets[i];
        if (!b.alive) continue;
        int v = view_x(b.x);
        if (!sprite_visible(v)) continue;
        draw_image(IMG_BULLET0 + (fc + i) % 5, v, b.y);
    }
}

static void draw_lasers()
{
    for (const Laser& l : lasers) {
        if (!l.alive) continue;
        // One colour per beam and frame: a random row of the laser picture.
        int row = random_below(32);
        int lo = l.tail_x < l.edge_x ? l.tail_x : l.edge_x;
        int hi = l.tail_x < l.edge_x ? l.edge_x : l.tail_x;
        for (int x = lo; x < hi; x += 8) draw_image_part(IMG_LASERS, 0, row, 8, 1, x, l.y);
    }
}

static void draw_thrust_flame()
{
    const PlayerState& pl = current_player_state();
    const ControlState& c = session.controls;
    int fc = session.frame_counter;
    int x = ship_draw_x(pl);
    if ((c.right || c.thrust) && pl.facing == 1) draw_image(IMG_FLAME_RIGHT0 + fc % 2, x - 32, pl.ship_y);
    if ((c.left || c.thrust) && pl.facing == 0) draw_image(IMG_FLAME_LEFT0 + fc % 2, x + 64, pl.ship_y);
}

void draw_frame()
{
    draw_background();
    draw_status_area();
    draw_stars();
    draw_land();
    draw_particles();
    draw_penguinoids();
    draw_enemies();
    draw_ship();
    draw_extra_ship_effect();
    draw_bullets();
    draw_lasers();
    draw_thrust_flame();
    draw_flames();
    draw_points_popups();
    draw_overlays();
}
