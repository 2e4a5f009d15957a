// SPDX-License-Identifier: GPL-2.0-or-later
// The situations the benchmark measures: every screen, its entry, and the
// game's steady and heaviest moments. Each fills its Samples with one cost
// per frame; set-up done between frames to hold a situation steady is left
// out of the samples.
#include <SDL.h>
#include <unistd.h>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/loader.h"
#include "app/media.h"
#include "app/platform.h"
#include "app/random.h"
#include "app/sound.h"
#include "bench/bench.h"
#include "game/game.h"
#include "render/draw.h"
#include "render/render.h"
#include "screens/highscore_screens.h"
#include "screens/screens.h"
#include "world/world.h"

// A frame's sample runs from its start to the next frame's, the sleep
// between them included, for every frame the benchmark times: the screens'
// own loops are timed from one poll to the next, and the real game from one
// flip to the next. That sleep costs CPU time of its own (the system call,
// the timer, the wake-up; under X11 what the server does meanwhile), the
// same for every frame, the floor's included.
static double paced_frame_end(double t0)
{
    between_frames(FRAME_MS);
    return cost_ms() - t0;
}

static void frame_done(Samples& out, double t0) { out.add(paced_frame_end(t0)); }

void measure_floor(Samples& out, int frames)
{
    // The first frames after another scenario warm the caches up again;
    // they are not the floor.
    const int warm_up = 10;
    for (int i = 0; i < warm_up + frames; ++i) {
        const double t0 = cost_ms();
        SDL_Surface* display = SDL_GetVideoSurface();
        SDL_FillRect(display, nullptr, 0);
        SDL_Flip(display);
        const double ms = paced_frame_end(t0);
        if (i >= warm_up) out.add(ms);
    }
}

static void keep_range(Samples& out, const Samples& all, size_t from, size_t to)
{
    for (size_t i = from; i < to && i < all.ms.size(); ++i) out.add(all.ms[i]);
}

// --- loading and press-a-key -----------------------------------------------

static void loading_picture(Samples& out, int frames)
{
    for (int i = 0; i < frames / 20 + 20; ++i) {
        const double t0 = cost_ms();
        draw_image(IMG_LOADING, 0, 0);
        platform->update_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
        frame_done(out, t0);
    }
}

static void loading_blink(Samples& out, int frames)
{
    reset_loading_blink();
    draw_image(IMG_LOADING, 0, 0);
    for (int i = 0; i < frames; ++i) {
        bench_advance_clock(51);   // every step toggles the text
        const double t0 = cost_ms();
        loading_blink_step();
        frame_done(out, t0);
    }
}

static void press_a_key(Samples& out, int frames)
{
    record_screen(out, frames, KEY_SPACE, [] { run_press_a_key_loop(); });
}

// --- title -------------------------------------------------------------------

static const int TITLE_REVEAL_FRAMES = 127;
static const int TITLE_FULL_FRAMES = 512;   // one star more per frame up to 512

static void run_title() { run_title_screen(); }

// Sample 0 is the entry; sample f is frame f. Keeps samples from..to-1 of
// each run of `length` frames.
static void title_runs(Samples& out, int runs, int length, size_t from, size_t to)
{
    for (int r = 0; r < runs; ++r) {
        Samples all;
        record_screen(all, length, KEY_ESCAPE, run_title);
        keep_range(out, all, from, to);
    }
}

static void title_reveal(Samples& out, int frames)
{
    title_runs(out, 4 + frames / 250, TITLE_REVEAL_FRAMES, 0, TITLE_REVEAL_FRAMES + 1);
}
static void title_arriving(Samples& out, int frames)
{
    title_runs(out, 1 + frames / 1000, TITLE_FULL_FRAMES, TITLE_REVEAL_FRAMES + 1, TITLE_FULL_FRAMES + 1);
}
static void title_steady(Samples& out, int frames)
{
    title_runs(out, 1, TITLE_FULL_FRAMES + frames, TITLE_FULL_FRAMES + 1, TITLE_FULL_FRAMES + frames + 1);
}

// --- options -----------------------------------------------------------------

// Entry frames are one sample a screen visit; at least a few hundred, so the
// 99th percentile is not simply the slowest visit.
static int entry_visits(int frames) { return frames / 4 + 50; }

// One visit's entry frame, with the sleep before it: a frame's span from the
// last flip before it to its own.
static void entry_visit(Samples& out, int key, void (*run)())
{
    const double t0 = cost_ms();
    between_frames(FRAME_MS);
    const double slept = cost_ms() - t0;
    Samples all;
    record_screen(all, 0, key, run);
    if (!all.ms.empty()) out.add(slept + all.ms[0]);
}

static void run_options() { run_options_screen(); }

static void options_entry(Samples& out, int frames)
{
    for (int i = 0; i < entry_visits(frames); ++i) entry_visit(out, KEY_ESCAPE, run_options);
}

static void options_cursor(Samples& out, int frames)
{
    Samples all;
    record_screen(all, frames, KEY_ESCAPE, run_options);
    keep_range(out, all, 1, all.ms.size());
}

// --- pause -------------------------------------------------------------------

static void a_game_picture(uint32_t seed)
{
    seed_random(seed);
    setup_game(0);
    for (int i = 0; i < 60; ++i) run_game_frame();   // the opening wave on screen
}

// A seed whose first draw picks the effect, so run_pause_screen chooses it.
static uint32_t seed_for_effect(int effect)
{
    uint32_t seed = 1;
    for (;; ++seed) {
        seed_random(seed);
        if (random_below(4) == effect) return seed;
    }
}

static void pause_effect(Samples& out, int frames, int effect)
{
    a_game_picture(3);
    seed_random(seed_for_effect(effect));
    Samples all;
    record_screen(all, frames / 2, KEY_P, run_pause_screen);
    keep_range(out, all, 1, all.ms.size());
}

static void pause_ripple(Samples& out, int frames) { pause_effect(out, frames, 0); }
static void pause_rotate(Samples& out, int frames) { pause_effect(out, frames, 1); }
static void pause_swirl(Samples& out, int frames) { pause_effect(out, frames, 2); }
static void pause_spotlight(Samples& out, int frames) { pause_effect(out, frames, 3); }

static void pause_entry(Samples& out, int frames)
{
    a_game_picture(3);
    for (int i = 0; i < entry_visits(frames); ++i) {
        seed_random(seed_for_effect(i % 4));
        entry_visit(out, KEY_P, run_pause_screen);
    }
}

// --- the game ------------------------------------------------------------------

// Runs n game frames; `hold` (outside the samples) keeps the situation up.
static void game_frames(Samples& out, int n, void (*hold)(int frame))
{
    for (int i = 0; i < n; ++i) {
        if (hold) hold(i);
        const double t0 = cost_ms();
        run_game_frame();
        frame_done(out, t0);
    }
}

static void immortal()
{
    PlayerState& p = current_player_state();
    p.lives = 1 << 20;
    p.shield = 0;
    p.dying = 0;
}

static void hold_flight(int) { immortal(); }

static void flight(Samples& out, int frames)
{
    seed_random(7);
    setup_game(0);
    session.controls.thrust = 1;
    game_frames(out, frames, hold_flight);
}

static int live_particles()
{
    int n = 0;
    for (const Particle& p : particles) n += p.alive;
    return n;
}

static void planet_explodes(Samples& out, int frames)
{
    // The worst frame: every land cell explodes at once into a pool that
    // already holds the fragments of a battle, so it fills up half-way.
    seed_random(8);
    setup_game(0);
    for (int r = 0; r < frames / 40 + 20; ++r) {
        build_surface(session.current_player);
        players[0].planet_destroyed = 0;
        clear_effects();
        for (int i = 0; i < MAX_PARTICLES - 1100; ++i)
            spawn_particle(players[0].ship_x + i % 800, 80 + i % 400, i % 7 - 3, i % 5 - 2, IMG_LASERS);
        immortal();
        const double t0 = cost_ms();
        destroy_planet();
        run_game_frame();
        frame_done(out, t0);
    }
}

static void hold_particles(int frame)
{
    // Fresh explosions across the view until about 1,900 fragments fly.
    immortal();
    const PlayerState& p = current_player_state();
    for (int k = 0; live_particles() < 1900 && k < 400; ++k)
        spawn_explosion(wrap_world_x(p.ship_x - p.screen_x + (frame * 37 + k * 53) % 800),
                        120 + (frame * 11 + k * 29) % 320, IMG_LASERS);
}

static void many_particles(Samples& out, int frames)
{
    seed_random(8);
    setup_game(0);
    game_frames(out, frames, hold_particles);
}

static void fill_bullets()
{
    const PlayerState& p = current_player_state();
    for (int b = 0; b < MAX_BULLETS; ++b)
        if (!bullets[b].alive) fire_bullet(wrap_world_x(p.ship_x - p.screen_x + 20 + b * 12), 100 + b * 5, 0);
}

static void fill_enemies(int state, int timer)
{
    Enemy* pool = current_enemies();
    for (int i = 0; i < MAX_ENEMIES; ++i) pool[i].alive = 0;
    const PlayerState& p = current_player_state();
    for (int i = 0; i < MAX_ENEMIES; ++i)
        spawn_enemy(wrap_world_x(p.ship_x - p.screen_x + (i * 61) % 760), 100 + (i * 37) % 300, i % 7, state, timer);
}

static void hold_enemy_pool(int frame)
{
    immortal();
    if (frame % 50 == 0) fill_enemies(ENEMY_ACTIVE, 40);
    fill_bullets();
}

static void enemy_pool(Samples& out, int frames)
{
    seed_random(9);
    setup_game(0);
    players[0].level = 12;
    game_frames(out, frames, hold_enemy_pool);
}

static void hold_warping(int frame)
{
    immortal();
    // Warping in takes `timer` frames; renew the pool before any settles.
    if (frame % 30 == 0) fill_enemies(ENEMY_MATERIALISING, 40);
}

static void warping(Samples& out, int frames)
{
    seed_random(9);
    setup_game(0);
    players[0].level = 12;
    game_frames(out, frames, hold_warping);
}

static void hold_boss(int)
{
    immortal();
    PlayerState& p = current_player_state();
    p.victory = 0;
    Enemy* pool = current_enemies();
    int boss = -1;
    for (int i = 0; i < MAX_ENEMIES; ++i)
        if (pool[i].alive && pool[i].kind == ENEMY_BOSS) boss = i;
    if (boss < 0) {
        spawn_enemy(wrap_world_x(p.ship_x + 256), 200, ENEMY_BOSS, ENEMY_ACTIVE, 0);
    } else {
        // Kept in view, wherever its flight takes it.
        pool[boss].hit_points = 20;
        const int v = view_x(pool[boss].x);
        if (v < 0 || v > SCREEN_WIDTH - 128) pool[boss].x = wrap_world_x(p.ship_x - p.screen_x + 400);
    }
    fill_bullets();
}

static void boss_fight(Samples& out, int frames)
{
    seed_random(10);
    setup_game(0);
    players[0].level = BOSS_LEVEL;
    game_frames(out, frames, hold_boss);
}

static void hold_game_over(int)
{
    current_player_state().lives = -1;
    current_player_state().dying = 0;
}

static void game_over(Samples& out, int frames)
{
    seed_random(11);
    setup_game(0);
    for (int i = 0; i < 60; ++i) run_game_frame();
    game_frames(out, frames, hold_game_over);
}

static void level_bonus(Samples& out, int frames)
{
    seed_random(12);
    setup_game(0);
    for (int done = 0; done < frames;) {
        // An empty pool after the reinforcements: the bonus is counted out.
        Enemy* pool = current_enemies();
        for (int i = 0; i < MAX_ENEMIES; ++i) pool[i].alive = 0;
        current_player_state().wave_timer = 1001;
        current_player_state().bonus_timer = 0;
        for (int f = 0; f < 170; ++f, ++done) {
            immortal();
            const double t0 = cost_ms();
            run_game_frame();
            frame_done(out, t0);
        }
    }
}

static void turn_change(Samples& out, int frames)
{
    // Two players: each lost ship runs its 100 frames, bursts, and passes
    // the turn to the other player's world.
    seed_random(13);
    setup_game(1);
    for (int done = 0; done < frames;) {
        for (int p = 0; p < 2; ++p) players[p].lives = 1 << 20;
        lose_ship();
        for (int f = 0; f < 110; ++f, ++done) {
            const double t0 = cost_ms();
            run_game_frame();
            frame_done(out, t0);
        }
    }
}

// --- high-score screens -----------------------------------------------------

// Both over a full table; each ends by Escape. The table ends by itself
// after ten seconds, so it runs a little less than that.
static void run_initials()
{
    char initials[INITIALS_LENGTH + 1];
    run_initials_screen(0, 123456, 20, initials);
}

static void fill_score_table()
{
    highscores.count = 0;
    for (int i = 0; i < HIGHSCORE_COUNT; ++i) insert_highscore(highscores, "ABC", 900000 - i, 20);
}

static void initials_entry(Samples& out, int frames)
{
    fill_score_table();
    record_screen(out, frames, KEY_ESCAPE, run_initials);
    highscores.count = 0;
}

static void run_table() { run_score_table(1); }

static void score_table(Samples& out, int frames)
{
    fill_score_table();
    record_screen(out, frames < SCORE_TABLE_FRAMES - 1 ? frames : SCORE_TABLE_FRAMES - 1, KEY_ESCAPE, run_table);
    highscores.count = 0;
}

// --- music -------------------------------------------------------------------

// The mixer thread's CPU time per 33 ms of playing time: decoding runs
// beside the game, on the player's machine as much as the frame itself.
static void music(Samples& out, int frames, int track)
{
    if (!sound_enabled) return;
    stop_music();
    start_music(track);
    usleep(100000);   // past the device's first fills
    double before = other_threads_ms();
    const int periods = frames / 20 + 30;
    for (int i = 0; i < periods; ++i) {
        usleep(FRAME_MS * 1000);
        const double now = other_threads_ms();
        out.add(now - before);
        before = now;
    }
    stop_music();
}

static void music_ogg(Samples& out, int frames) { music(out, frames, MUSIC_TITLE); }
static void music_module(Samples& out, int frames) { music(out, frames, MUSIC_ROTATION0); }

const Scenario SCENARIOS[] = {
    {"loading: first picture", loading_picture},
    {"loading: text blink", loading_blink},
    {"press-a-key screen", press_a_key},
    {"title: entry and reveal (frames 0-127)", title_reveal},
    {"title: stars arriving (frames 128-512)", title_arriving},
    {"title: steady, 512 stars", title_steady},
    {"options: entry frame", options_entry},
    {"options: blinking cursor", options_cursor},
    {"pause: entry frame", pause_entry},
    {"pause: ripple", pause_ripple},
    {"pause: rotate", pause_rotate},
    {"pause: swirl", pause_swirl},
    {"pause: spotlight", pause_spotlight},
    {"game: flight, thrusting", flight},
    {"game: whole planet explodes (one frame)", planet_explodes},
    {"game: ~1900 particles on screen", many_particles},
    {"game: 32 enemies of every kind, 64 bullets", enemy_pool},
    {"game: 32 enemies warping in", warping},
    {"game: boss on screen, 64 bullets", boss_fight},
    {"game: game over", game_over},
    {"game: level bonus count", level_bonus},
    {"game: two players, ship lost, turn passes", turn_change},
    {"initials entry", initials_entry},
    {"high-score table", score_table},
    {"music: Ogg track (mixer thread, per 33 ms)", music_ogg},
    {"music: module (mixer thread, per 33 ms)", music_module},
};
const int SCENARIO_COUNT = sizeof SCENARIOS / sizeof SCENARIOS[0];
