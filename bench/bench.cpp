// Frame-cost benchmark: CPU time per frame of every screen and of the game's
// heaviest situations, against the floor of a bare full-screen fill and flip.
// Run from the build directory (it reads data/ like the game):
//   ./ploxitaner_bench [--frames N]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "app/flags.h"
#include "app/highscores.h"
#include "app/media.h"
#include "app/platform.h"
#include "app/random.h"
#include "app/settings.h"
#include "bench/present_bench.h"
#include "game/game.h"
#include "render/render.h"
#include "screens/highscore_screens.h"
#include "screens/screens.h"
#include "world/world.h"

// --- a platform that never sleeps and ends a screen after a set number of frames
static int frames_until_key = -1;
static uint32_t virtual_ms = 0;
static uint32_t bench_ticks() { return virtual_ms; }
static void bench_delay(uint32_t ms) { virtual_ms += ms; }
static int bench_poll(InputEvent* e)
{
    // Each frame drains the queue until it is empty; every empty answer is
    // one frame gone. After the set number of frames comes one Escape.
    if (frames_until_key == 0) {
        frames_until_key = -1;
        *e = {INPUT_KEY_DOWN, KEY_ESCAPE, 0, 0, 0};
        return 1;
    }
    if (frames_until_key > 0) --frames_until_key;
    return 0;
}
static void bench_flip() { SDL_Flip(screen); }
static void bench_update(int x, int y, int w, int h) { SDL_UpdateRect(screen, x, y, w, h); }
static const PlatformApi BENCH_PLATFORM = {bench_ticks, bench_delay, bench_poll, bench_flip, bench_update};

static double cpu_ms()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double wall_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void report(const char* name, double per_frame, double floor_ms)
{
    if (floor_ms > 0)
        printf("%-44s %8.3f ms/frame  (%5.1f x floor)\n", name, per_frame, per_frame / floor_ms);
    else
        printf("%-44s %8.3f ms/frame\n", name, per_frame);
}

// Runs the game's frame (update and drawing) n times.
static double time_game_frames(int n)
{
    double t0 = cpu_ms();
    for (int i = 0; i < n; ++i) run_game_frame();
    return (cpu_ms() - t0) / n;
}

static void fill_enemy_pool_every_kind()
{
    Enemy* pool = current_enemies();
    for (int i = 0; i < MAX_ENEMIES; ++i) pool[i].alive = 0;
    for (int i = 0; i < MAX_ENEMIES; ++i) {
        int kind = i % 7; // every kind but the boss
        int x = players[session.current_player].ship_x + (i * 61) % 900 - 100;
        spawn_enemy(wrap_world_x(x), 100 + (i * 37) % 300, kind, ENEMY_ACTIVE, 40);
    }
}

int main(int argc, char** argv)
{
    int frames = 2000;
    for (int i = 1; i < argc; ++i)
        if (!strcmp(argv[i], "--frames") && i + 1 < argc) frames = atoi(argv[++i]);

    // Start-up: the game's own set-up, from nothing to the press-a-key
    // picture (video, audio, every picture, sound and tune), ended by a key
    // press on its first frame there. Run under SDL's dummy drivers unless
    // the caller chose others.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform = &BENCH_PLATFORM;
    set_default_settings();
    frames_until_key = 0;
    double start0 = wall_ms();
    setup_media();
    double startup = wall_ms() - start0;
    frames_until_key = -1;

    seed_random(12345);

    printf("Ploxitaner frame costs (CPU time, %d frames each; budget 33 ms)\n", frames);
    printf("%-44s %8.1f ms (wall clock)\n", "start-up to the press-a-key picture", startup);

    // Floor: a bare full-screen fill and flip.
    double t0 = cpu_ms();
    for (int i = 0; i < frames; ++i) {
        SDL_FillRect(screen, nullptr, 0);
        SDL_Flip(screen);
    }
    double floor_ms = (cpu_ms() - t0) / frames;
    report("floor: full-screen fill and flip", floor_ms, 0);

    // Title and options screens: run them for `frames` frames, then Escape.
    frames_until_key = frames;
    t0 = cpu_ms();
    run_title_screen();
    report("title screen", (cpu_ms() - t0) / frames, floor_ms);

    frames_until_key = frames;
    t0 = cpu_ms();
    run_options_screen();
    report("options screen", (cpu_ms() - t0) / frames, floor_ms);

    // High-score screens over a full table, ended by Escape; the table ends
    // by itself after ten seconds, so it runs a little less than that.
    for (int i = 0; i < HIGHSCORE_COUNT; ++i) insert_highscore(highscores, "ABC", 900000 - i, 20);
    char initials[INITIALS_LENGTH + 1];
    frames_until_key = frames;
    t0 = cpu_ms();
    run_initials_screen(0, 123456, 20, initials);
    report("initials entry", (cpu_ms() - t0) / frames, floor_ms);
    const int table_frames = frames < SCORE_TABLE_FRAMES - 1 ? frames : SCORE_TABLE_FRAMES - 1;
    frames_until_key = table_frames;
    t0 = cpu_ms();
    run_score_table(1);
    report("high-score table", (cpu_ms() - t0) / table_frames, floor_ms);
    highscores.count = 0;

    // Pause effects: pick each effect by finding a seed whose first draw selects it.
    static const char* const pause_names[4] = {"pause: ripple", "pause: rotate", "pause: swirl", "pause: spotlight"};
    for (int effect = 0; effect < 4; ++effect) {
        uint32_t seed = 1;
        for (;; ++seed) {
            seed_random(seed);
            if (random_below(4) == effect) break;
        }
        setup_game(0);
        run_game_frame();
        seed_random(seed);
        int pause_frames = frames / 4 > 50 ? frames / 4 : 50;
        frames_until_key = pause_frames;
        t0 = cpu_ms();
        run_pause_screen();
        report(pause_names[effect], (cpu_ms() - t0) / pause_frames, floor_ms);
    }

    // A flight frame: one player thrusting to the right over the planet.
    seed_random(7);
    setup_game(0);
    session.controls.thrust = 1;
    report("game: flight frame", time_game_frames(frames), floor_ms);

    // Every particle alive while the whole land explodes.
    seed_random(8);
    setup_game(0);
    double total = 0;
    int runs = frames / 50 > 4 ? frames / 50 : 4;
    for (int r = 0; r < runs; ++r) {
        build_surface(session.current_player);
        for (int i = 0; i < MAX_PARTICLES; ++i) particles[i].alive = 0;
        for (int i = 0; i < MAX_PARTICLES - 1100; ++i)
            spawn_particle(players[0].ship_x + i % 800, 80 + i % 400, i % 7 - 3, i % 5 - 2, IMG_LASERS);
        t0 = cpu_ms();
        destroy_planet();
        run_game_frame();
        total += cpu_ms() - t0;
    }
    report("game: 2048 particles, whole land exploding", total / runs, floor_ms);

    // A full enemy pool of every kind with 64 bullets in flight.
    seed_random(9);
    setup_game(0);
    players[0].level = 12;
    players[0].shield = 1 << 30;
    players[0].lives = 1 << 20;
    total = 0;
    for (int i = 0; i < frames; ++i) {
        if (i % 50 == 0) {
            fill_enemy_pool_every_kind();
            for (int b = 0; b < MAX_BULLETS; ++b) fire_bullet(players[0].ship_x + b * 7 - 200, 100 + b * 5, 0);
        }
        players[0].shield = 1 << 30;
        t0 = cpu_ms();
        run_game_frame();
        total += cpu_ms() - t0;
    }
    report("game: full enemy pool, 64 bullets", total / frames, floor_ms);

    // The boss fight at level 20 with mines and bullets around.
    seed_random(10);
    setup_game(0);
    players[0].level = BOSS_LEVEL;
    players[0].lives = 1 << 20;
    total = 0;
    for (int i = 0; i < frames; ++i) {
        if (i % 200 == 0) {
            for (int s = 0; s < MAX_ENEMIES; ++s) current_enemies()[s].alive = 0;
            spawn_enemy(wrap_world_x(players[0].ship_x + 256), 200, ENEMY_BOSS, ENEMY_ACTIVE, 0);
            for (int b = 0; b < MAX_BULLETS; ++b) fire_bullet(players[0].ship_x + b * 7 - 200, 100 + b * 5, 0);
        }
        players[0].shield = 1 << 30;
        t0 = cpu_ms();
        run_game_frame();
        total += cpu_ms() - t0;
    }
    report("game: boss fight", total / frames, floor_ms);

    bench_present(frames);
    SDL_Quit();
    return 0;
}
