// SPDX-License-Identifier: GPL-2.0-or-later
// Painting a game frame: the play field, the status area and the effect
// pools. Drawing goes to the SDL surface `screen` (app/media.h).
#pragma once
#include <cstdint>

const int STAR_COUNT = 128;
const int STAR_FIELD_WIDTH = 1120;
const int MAX_PARTICLES = 2048;
const int MAX_POINTS_POPUPS = 16;
const int MAX_FLAMES = 8;
const int MESSAGE_FRAMES = 50;

struct Star {
    int32_t x;          // 0..1119 in the half-speed star field
    int32_t y;          // 80..479
};

struct Particle {
    int32_t alive;
    int32_t timer;
    int32_t image;
    int32_t x;          // world x
    int32_t y;
    int32_t xm;
    int32_t ym;
};

struct PointsPopup {
    int32_t alive;
    int32_t timer;
    int32_t image;
    int32_t x;          // view (screen) x, fixed at spawn
    int32_t y;
};

struct Flame {
    int32_t alive;
    int32_t timer;
    int32_t x;          // world x
    int32_t y;
    int32_t xm;
};

extern Star stars[STAR_COUNT];
// Only the effect code frees a particle (update_effects, clear_effects):
// the spawn search relies on knowing where the lowest free slot can be.
extern Particle particles[MAX_PARTICLES];
extern PointsPopup points_popups[MAX_POINTS_POPUPS];
extern Flame flames[MAX_FLAMES];

extern int32_t message_image;
extern int32_t message_timer;

// --- play field (playfield.cpp) ---
void place_stars();
void reset_screen_fade();        // at set-up: no glow left from the last game
void draw_frame();

// --- status area (status.cpp) ---
void show_message(int image);
void update_message_timer();     // phase 4
void draw_score(int x, int y, int value);
int scanner_x(int x);
void draw_status_area();
void draw_overlays();

// --- effect pools (effects.cpp) ---
void clear_effects();            // frees every particle, popup and flame
void spawn_particle(int x, int y, int xm, int ym, int image);
void spawn_explosion(int x, int y, int image);
void spawn_points_popup(int x, int y, int image);
void spawn_flame(int x, int y);
void update_effects();           // phase 10
void draw_particles();
void draw_flames();
void draw_points_popups();
