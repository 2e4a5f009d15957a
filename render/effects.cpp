// SPDX-License-Identifier: GPL-2.0-or-later
// Explosion fragments, points labels and boss flame puffs: fixed pools,
// spawned by the game, moved once per frame, drawn at their places in the
// frame's draw order.
#include <cstring>

#include "app/catalogue.h"
#include "app/random.h"
#include "render/draw.h"
#include "render/render.h"
#include "world/world.h"

static const int PARTICLE_LIFE = 50;
static const int POPUP_LIFE = 30;
static const int FLAME_LIFE = 11;

// The 8 fragment directions, clockwise from straight up: an expanding diamond.
static const int EXPLOSION_XM[8] = {0, 2, 4, 2, 0, -2, -4, -2};
static const int EXPLOSION_YM[8] = {-4, -2, 0, 2, 4, 2, 0, -2};

// Every particle slot below this one is in use, so the search for the
// lowest free slot starts here: a planet's worth of explosions into a full
// pool costs one test each instead of 2,048. Spawning moves it up; the
// update, the only code that frees fragments, and clear_effects put it back
// on the lowest free slot.
static int particle_search_start = 0;

void clear_effects()
{
    std::memset(particles, 0, sizeof particles);
    std::memset(points_popups, 0, sizeof points_popups);
    std::memset(flames, 0, sizeof flames);
    particle_search_start = 0;
}

// Lowest free particle slot at or above `from`, or MAX_PARTICLES when full.
static int free_particle_from(int from)
{
    for (int i = from; i < MAX_PARTICLES; ++i)
        if (!particles[i].alive) return i;
    return MAX_PARTICLES;
}

static void fill_particle(int slot, int x, int y, int xm, int ym, int image)
{
    Particle& p = particles[slot];
    p.alive = 1;
    p.timer = PARTICLE_LIFE;
    p.image = image;
    p.x = x;
    p.y = y;
    p.xm = xm;
    p.ym = ym;
}

void spawn_particle(int x, int y, int xm, int ym, int image)
{
    const int slot = free_particle_from(particle_search_start);
    particle_search_start = slot;
    if (slot == MAX_PARTICLES) return;
    fill_particle(slot, x, y, xm, ym, image);
    particle_search_start = slot + 1;
}

void spawn_explosion(int x, int y, int image)
{
    for (int d = 0; d < 8; ++d) spawn_particle(x, y, EXPLOSION_XM[d], EXPLOSION_YM[d], image);
}

void spawn_points_popup(int x, int y, int image)
{
    int vx = view_x(x);
    // A full pool gives up the label closest to expiry, the earliest on ties.
    int oldest = 0;
    int lowest = 1000;
    int slot = -1;
    for (int i = 0; i < MAX_POINTS_POPUPS; ++i) {
        if (points_popups[i].timer < lowest) {
            lowest = points_popups[i].timer;
            oldest = i;
        }
        if (!points_popups[i].alive) {
            slot = i;
            break;
        }
    }
    if (slot < 0) slot = oldest;
    PointsPopup& p = points_popups[slot];
    p.alive = 1;
    p.x = vx;
    p.y = y;
    p.timer = POPUP_LIFE;
    p.image = image;
}

void spawn_flame(int x, int y)
{
    for (Flame& f : flames) {
        if (f.alive) continue;
        f.alive = 1;
        f.x = x;
        f.y = y;
        f.xm = random_below(10) - 5;
        f.timer = FLAME_LIFE;
        return;
    }
}

void update_effects()
{
    for (PointsPopup& p : points_popups) {
        if (!p.alive) continue;
        p.y -= 2;
        p.timer -= 1;
        if (p.y <= 0 || p.timer <= 0) p.alive = 0;
    }
    for (Flame& f : flames) {
        if (!f.alive) continue;
        f.y -= 4;
        f.x += f.xm;
        f.timer -= 1;
        if (f.y <= 0 || f.timer <= 0) f.alive = 0;
    }
    int lowest_free = MAX_PARTICLES;
    for (int i = 0; i < MAX_PARTICLES; ++i) {
        Particle& p = particles[i];
        if (p.alive) {
            p.x = wrap_world_x(p.x + p.xm);
            p.y += p.ym;
            // Fragments never fly over the status area or below the screen.
            if (p.y < PLAYFIELD_TOP || p.y > SCREEN_HEIGHT - 1) p.alive = 0;
            p.timer -= 1;
            if (p.timer <= 0) p.alive = 0;
        }
        if (!p.alive && lowest_free == MAX_PARTICLES) lowest_free = i;
    }
    particle_search_start = lowest_free;
}

static bool on_screen(int vx) { return vx >= -30 && vx <= SCREEN_WIDTH - 1; }

void draw_particles()
{
    for (const Particle& p : particles) {
        if (!p.alive) continue;
        int vx = view_x(p.x);
        if (!on_screen(vx)) continue;
        // A new spot of the source picture every frame makes the fragment shimmer.
        int sx = random_below(27);
        int sy = random_below(27);
        if (p.image < 0 || p.image >= IMAGE_COUNT) continue;
        draw_image_part(p.image, sx, sy, 4, 4, vx, p.y);
    }
}

void draw_flames()
{
    for (const Flame& f : flames) {
        if (!f.alive) continue;
        int vx = view_x(f.x);
        if (!on_screen(vx)) continue;
        int image = IMG_BOSS_FLAME1 + 2 - f.timer / 4;
        if (image < IMG_BOSS_FLAME1 || image > IMG_BOSS_FLAME1 + 2) continue;
        draw_image(image, vx, f.y);
    }
}

void draw_points_popups()
{
    for (const PointsPopup& p : points_popups) {
        if (!p.alive) continue;
        if (p.image < 0 || p.image >= IMAGE_COUNT) continue;
        draw_image(p.image, p.x, p.y);
    }
}
