// SPDX-License-Identifier: GPL-2.0-or-later
// Long stretches of random play through the real frame function, every
// level and both game sizes, with the whole game state checked after every
// frame and the heap watched while the frames run.
//
// The input and audio doubles here are allocation-free on purpose: the
// recording fakes keep vectors, and the soak must be able to tell the
// game's own heap use from the harness's.
#include "game_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "app/catalogue.h"
#include "app/media.h"
#include "heap_watch.h"

namespace {

// --- virtual clock, scripted events, quiet audio ----------------------------

uint32_t soak_clock_ms = 0;

const int MAX_FRAME_EVENTS = 16;
InputEvent frame_events[MAX_FRAME_EVENTS];
int frame_event_count = 0;
int frame_event_next = 0;

void queue_event(const InputEvent& e)
{
    if (frame_event_count < MAX_FRAME_EVENTS) frame_events[frame_event_count++] = e;
}

void clear_events()
{
    frame_event_count = 0;
    frame_event_next = 0;
}

uint32_t soak_ticks() { return soak_clock_ms; }
void soak_delay(uint32_t ms) { soak_clock_ms += ms; }
int soak_poll(InputEvent* out)
{
    if (frame_event_next >= frame_event_count) return 0;
    *out = frame_events[frame_event_next++];
    return 1;
}
int flips = 0;
void soak_flip() { ++flips; }
void soak_update_rect(int, int, int, int) {}

// A played sound keeps its channel busy for a while of virtual time, so the
// override rules, the thrust-sound halt and the end-of-game wait all see
// channels that finish on their own.
const int SOAK_CHANNELS = 8;
uint32_t channel_busy_until[SOAK_CHANNELS] = {};
uint32_t music_until = 0;
int music_starts = 0;

int soak_play(int channel, int sound)
{
    int c = channel;
    if (c < 0) {
        c = -1;
        for (int i = 0; i < SOAK_CHANNELS && c < 0; ++i)
            if (channel_busy_until[i] <= soak_clock_ms) c = i;
        if (c < 0) return -1;
    }
    if (c >= SOAK_CHANNELS) return -1;
    channel_busy_until[c] = soak_clock_ms + 150 + static_cast<uint32_t>(sound % 9) * 90;
    return c;
}
int soak_playing(int channel)
{
    return channel >= 0 && channel < SOAK_CHANNELS && channel_busy_until[channel] > soak_clock_ms;
}
void soak_halt(int channel)
{
    for (int c = 0; c < SOAK_CHANNELS; ++c)
        if (channel < 0 || channel == c) channel_busy_until[c] = 0;
}
void soak_volume(int) {}
void soak_music(int track)
{
    ++music_starts;
    music_until = soak_clock_ms + 20000 + static_cast<uint32_t>(track) * 1500;
}
int soak_music_playing() { return music_until > soak_clock_ms; }
void soak_halt_music() { music_until = 0; }
void soak_nothing() {}

const PlatformApi SOAK_PLATFORM = {soak_ticks, soak_delay, soak_poll, soak_flip, soak_update_rect};
const AudioBackend SOAK_AUDIO = {soak_play, soak_playing, soak_halt, soak_volume, soak_music,
                                 soak_music_playing, soak_halt_music, soak_nothing, soak_nothing,
                                 soak_volume};

// Puts the recording fakes and the settings back when a soak ends, for the
// tests that run after it in the same process.
struct RestoreAfterSoak {
    Settings saved = settings;
    ~RestoreAfterSoak()
    {
        settings = saved;
        install_fakes();
    }
};

void install_soak_doubles()
{
    soak_clock_ms = 0;
    flips = 0;
    music_until = 0;
    music_starts = 0;
    for (uint32_t& b : channel_busy_until) b = 0;
    clear_events();
    platform = &SOAK_PLATFORM;
    audio = &SOAK_AUDIO;
}

// --- the invariants ---------------------------------------------------------

// The first broken rule, kept in a fixed buffer: formatting a std::string
// would itself touch the heap inside the watched stretch.
char violation[256];
bool violated = false;

void fail_rule(const char* format, ...)
{
    if (violated) return;
    violated = true;
    va_list args;
    va_start(args, format);
    std::vsnprintf(violation, sizeof violation, format, args);
    va_end(args);
}

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool flag(int v) { return v == 0 || v == 1; }

// Spawn points are stored unwrapped: the boss up to 256 px either side of
// the ship, and what a carried or gathering penguinoid reaches lies within
// the same band.
const int X_LOW = -256;
const int X_HIGH = WORLD_WIDTH - 1 + 256;

void check_player(int index)
{
    const PlayerState& p = players[index];
    if (!in(p.ship_x, 0, WORLD_WIDTH - 1)) fail_rule("player %d ship_x %d", index, p.ship_x);
    if (!in(p.ship_y, PLAYFIELD_TOP, 448)) fail_rule("player %d ship_y %d", index, p.ship_y);
    // Only the victory sink leaves the 16-pixel steps.
    if (p.victory == 0 && (p.ship_y - PLAYFIELD_TOP) % 16 != 0)
        fail_rule("player %d ship_y %d off its steps", index, p.ship_y);
    if (!in(p.x_speed, -17, 17)) fail_rule("player %d x_speed %d", index, p.x_speed);
    if (!in(p.screen_x, 128, 608) || (p.screen_x - 128) % 16 != 0)
        fail_rule("player %d screen_x %d", index, p.screen_x);
    if (!flag(p.facing)) fail_rule("player %d facing %d", index, p.facing);
    if (!in(p.shield, 0, 50)) fail_rule("player %d shield %d", index, p.shield);
    if (p.dying < 0) fail_rule("player %d dying %d", index, p.dying);
    if (!in(p.victory, 0, 1000)) fail_rule("player %d victory %d", index, p.victory);
    if (p.lives < -1) fail_rule("player %d lives %d", index, p.lives);
    if (p.smart_bombs < 0) fail_rule("player %d smart_bombs %d", index, p.smart_bombs);
    if (p.score < 0) fail_rule("player %d score %d", index, p.score);
    if (p.score > settings.high_score) fail_rule("player %d score %d above high score %d", index, p.score, settings.high_score);
    if (!in(p.level, 1, BOSS_LEVEL)) fail_rule("player %d level %d", index, p.level);
    if (!flag(p.planet_destroyed)) fail_rule("player %d planet_destroyed %d", index, p.planet_destroyed);
    if (p.wave_timer < 0) fail_rule("player %d wave_timer %d", index, p.wave_timer);
    if (!in(p.bonus_timer, 0, 169)) fail_rule("player %d bonus_timer %d", index, p.bonus_timer);
}

void check_world(int index)
{
    for (int i = 0; i < MAX_ENEMIES; ++i) {
        const Enemy& e = enemy_pools[index][i];
        if (!flag(e.alive)) fail_rule("player %d enemy %d alive %d", index, i, e.alive);
        if (!e.alive) continue;
        if (!in(e.kind, ENEMY_UFO, ENEMY_BOSS)) fail_rule("player %d enemy %d kind %d", index, i, e.kind);
        if (!in(e.state, ENEMY_MATERIALISING, BOSS_DYING))
            fail_rule("player %d enemy %d state %d", index, i, e.state);
        if (!in(e.x, X_LOW, X_HIGH)) fail_rule("player %d enemy %d (kind %d) x %d", index, i, e.kind, e.x);
        // A burst swarmer may start 64 px beyond the field and a boss mine
        // 48 px under the boss; a falling boss is freed once past 479.
        if (!in(e.y, PLAYFIELD_TOP - 64, 448 + 64))
            fail_rule("player %d enemy %d (kind %d) y %d", index, i, e.kind, e.y);
        if (!in(e.beam, 0, 32) && (e.state == UFO_BEAMING || e.state == UFO_RISING))
            fail_rule("player %d enemy %d beam %d", index, i, e.beam);
        if (e.kind == ENEMY_UFO && in(e.state, UFO_DESCENDING, UFO_RISING) && !in(e.target, 0, MAX_PENGUINOIDS - 1))
            fail_rule("player %d ufo %d target %d", index, i, e.target);
        if (!in(e.hit_points, 0, 20)) fail_rule("player %d enemy %d hit_points %d", index, i, e.hit_points);
    }
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        const Penguinoid& pg = penguinoid_tables[index][i];
        if (!flag(pg.alive)) fail_rule("player %d penguinoid %d alive %d", index, i, pg.alive);
        if (!pg.alive) continue;
        if (!in(pg.mode, PENGUINOID_WALKING, PENGUINOID_CARRIED))
            fail_rule("player %d penguinoid %d mode %d", index, i, pg.mode);
        if (!flag(pg.targeted)) fail_rule("player %d penguinoid %d targeted %d", index, i, pg.targeted);
        if (!in(pg.x, X_LOW, X_HIGH)) fail_rule("player %d penguinoid %d (mode %d) x %d", index, i, pg.mode, pg.x);
        // Walkers stay at 448 or above; one carried under a ship at 448
        // hangs at 480, and at level 20 it may hop a few pixels from there.
        if (!in(pg.y, PLAYFIELD_TOP, 488)) fail_rule("player %d penguinoid %d (mode %d) y %d", index, i, pg.mode, pg.y);
        if (pg.mode == PENGUINOID_WALKING && players[index].level != BOSS_LEVEL && !in(pg.x, 0, WORLD_WIDTH - 1))
            fail_rule("player %d walking penguinoid %d x %d", index, i, pg.x);
    }
}

void check_game_wide()
{
    const GameSession& s = session;
    if (!in(s.num_players, 1, 2)) fail_rule("num_players %d", s.num_players);
    if (!in(s.current_player, 0, s.num_players - 1)) fail_rule("current_player %d", s.current_player);
    const ControlState& c = s.controls;
    if (!flag(c.left) || !flag(c.right) || !flag(c.up) || !flag(c.down) || !flag(c.thrust))
        fail_rule("controls %d %d %d %d %d", c.left, c.right, c.up, c.down, c.thrust);
    if (!in(s.flash_frames, 0, 50)) fail_rule("flash_frames %d", s.flash_frames);
    if (!flag(s.flash_colours)) fail_rule("flash_colours %d", s.flash_colours);
    if (!in(s.extra_life_flash_timer, 0, 32) || s.extra_life_flash_timer % 2 != 0)
        fail_rule("extra_life_flash_timer %d", s.extra_life_flash_timer);
    if (!in(s.extra_life_flashes, 0, 3)) fail_rule("extra_life_flashes %d", s.extra_life_flashes);
    if (!in(s.live_enemies, 0, MAX_ENEMIES)) fail_rule("live_enemies %d", s.live_enemies);
    if (!in(s.live_penguinoids, 0, MAX_PENGUINOIDS)) fail_rule("live_penguinoids %d", s.live_penguinoids);
    if (!in(message_timer, 0, MESSAGE_FRAMES)) fail_rule("message_timer %d", message_timer);
    if (message_timer > 0 && !in(message_image, IMG_MSG_GET_READY, IMG_MSG_PLANET_DESTROYED))
        fail_rule("message_image %d", message_image);

    for (int i = 0; i < MAX_LASERS; ++i) {
        const Laser& l = lasers[i];
        if (!flag(l.alive)) fail_rule("laser %d alive %d", i, l.alive);
        if (!l.alive) continue;
        // Every beam has made its first step in the frame it was fired.
        if (l.edge_x == SCREEN_WIDTH) {
            if (!in(l.tail_x, 24, 799)) fail_rule("laser %d running right tail_x %d", i, l.tail_x);
        } else if (l.edge_x == 0) {
            if (!in(l.tail_x, 1, 776)) fail_rule("laser %d running left tail_x %d", i, l.tail_x);
        } else {
            fail_rule("laser %d edge_x %d", i, l.edge_x);
        }
        if (!in(l.y, PLAYFIELD_TOP + 18, 448 + 24)) fail_rule("laser %d y %d", i, l.y);
    }

    for (int i = 0; i < MAX_BULLETS; ++i) {
        const Bullet& b = bullets[i];
        if (!flag(b.alive)) fail_rule("bullet %d alive %d", i, b.alive);
        if (!b.alive) continue;
        if (!in(b.life, 1, 50)) fail_rule("bullet %d life %d", i, b.life);
        if (b.life < 50) {
            if (!in(b.x, 0, WORLD_WIDTH - 1) || !in(b.y, PLAYFIELD_TOP, SCREEN_HEIGHT - 1))
                fail_rule("bullet %d (life %d) at %d,%d", i, b.life, b.x, b.y);
        } else if (!in(b.x, 0, WORLD_WIDTH - 1 + 64) || !in(b.y, PLAYFIELD_TOP, 448 + 64)) {
            // Fired in this frame's enemy pass, from the shooter's muzzle.
            fail_rule("bullet %d fired at %d,%d", i, b.x, b.y);
        }
    }

    for (int i = 0; i < MAX_PARTICLES; ++i) {
        const Particle& p = particles[i];
        if (!flag(p.alive)) fail_rule("particle %d alive %d", i, p.alive);
        if (!p.alive) continue;
        if (!in(p.timer, 1, 50)) fail_rule("particle %d timer %d", i, p.timer);
        if (!in(p.image, 0, IMAGE_COUNT - 1)) fail_rule("particle %d image %d", i, p.image);
        // Fragments spawned after the effects update have not moved yet.
        if (p.timer < 50 && (!in(p.x, 0, WORLD_WIDTH - 1) || !in(p.y, PLAYFIELD_TOP, SCREEN_HEIGHT - 1)))
            fail_rule("particle %d (timer %d) at %d,%d", i, p.timer, p.x, p.y);
    }
    for (int i = 0; i < MAX_POINTS_POPUPS; ++i) {
        const PointsPopup& p = points_popups[i];
        if (!flag(p.alive)) fail_rule("popup %d alive %d", i, p.alive);
        if (p.alive && (!in(p.timer, 1, 30) || !in(p.image, IMG_POINTS_100, IMG_POINTS_1000) || !in(p.x, -31, WORLD_WIDTH - 1)))
            fail_rule("popup %d timer %d image %d x %d", i, p.timer, p.image, p.x);
    }
    for (int i = 0; i < MAX_FLAMES; ++i) {
        const Flame& f = flames[i];
        if (!flag(f.alive)) fail_rule("flame %d alive %d", i, f.alive);
        if (f.alive && !in(f.timer, 1, 11)) fail_rule("flame %d timer %d", i, f.timer);
    }
}

void check_invariants()
{
    check_game_wide();
    for (int p = 0; p < session.num_players; ++p) {
        check_player(p);
        check_world(p);
    }
}

// --- what the soak saw --------------------------------------------------------

struct Seen {
    long frames = 0;
    int games = 0;
    int ships_lost = 0;
    int turns_passed = 0;
    int game_overs = 0;
    int levels_completed = 0;
    int planets_destroyed = 0;
    int boss_hits = 0;
    int victories = 0;
    int extra_ships = 0;
    int smart_bombs = 0;
    int scoring_frames = 0;
};

// --- the random player ------------------------------------------------------

struct SoakCase {
    const char* name;
    int players;       // 1 or 2
    int level_one;     // start levels set right after set-up
    int level_two;
    int joysticks;     // what the game believes is attached
    long frames;
    uint32_t seed;     // for the game's generator and the player's
    bool hunter;       // steady aimed fire on top of the random input
    bool close_window; // end with a window close instead of Escape
};

const int MOVE_KEYS[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_1, KEY_2};
const int BOMB_KEYS[] = {KEY_RSHIFT, KEY_LSHIFT, KEY_RCTRL, KEY_LCTRL, KEY_RALT, KEY_LALT};

class RandomPlayer {
public:
    explicit RandomPlayer(uint32_t seed) : rng_(seed) {}

    int below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    // This frame's events: presses and releases of the game keys, a few
    // keys the game ignores, and joystick axis, hat and button events from
    // either stick. Pause, Escape and window close stay out.
    void queue_frame(bool hunter)
    {
        int events = below(10) < 6 ? 0 : 1 + below(3);
        for (int i = 0; i < events; ++i) queue_one();
        if (hunter) hunt();
    }

private:
    void queue_one()
    {
        int r = below(100);
        int joystick = below(2);
        if (r < 30) {
            queue_event(key_down(MOVE_KEYS[below(6)]));
        } else if (r < 55) {
            queue_event(key_up(MOVE_KEYS[below(6)]));
        } else if (r < 65) {
            queue_event(key_down(KEY_SPACE));
        } else if (r < 67) {
            queue_event(key_down(BOMB_KEYS[below(6)]));
        } else if (r < 69) {
            int k = below(3) == 0 ? KEY_RETURN : 'a' + below(26);
            if (k == KEY_P) k = 'q';
            queue_event(below(2) ? key_down(k) : key_up(k));
        } else if (r < 80) {
            // Centre, the dead-zone edges and full deflection all matter.
            static const int values[] = {-32768, -513, -512, 0, 512, 513, 32767, -20000, 20000};
            queue_event(joy_axis(joystick, below(3), values[below(9)]));
        } else if (r < 86) {
            queue_event(joy_hat(joystick, 0, below(16)));
        } else if (r < 93) {
            queue_event(joy_button_down(joystick, below(4)));
        } else if (r < 98) {
            queue_event(joy_button_up(joystick, below(4)));
        } else {
            queue_event({INPUT_OTHER, 0, 0, 0, 0});
        }
    }

    // A player who goes after what is on screen: the boss first, else the
    // enemy nearest ahead or behind; face it, climb or dive to its row and
    // keep firing. Mines are left alone (lasers pass through them).
    void hunt()
    {
        const PlayerState& p = current_player_state();
        const Enemy* pool = current_enemies();
        int best = -1;
        int best_distance = 0;
        for (int i = 0; i < MAX_ENEMIES; ++i) {
            const Enemy& e = pool[i];
            if (!e.alive || e.kind == ENEMY_MINE) continue;
            int v = view_x(e.x);
            if (v > 850) continue;
            int distance = v > p.screen_x ? v - p.screen_x : p.screen_x - v;
            if (e.kind == ENEMY_BOSS) distance = -1;
            if (best < 0 || distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
        if (best < 0) return;
        const Enemy& e = pool[best];
        int v = view_x(e.x);
        bool ahead = p.facing ? v > p.screen_x + 32 : v < p.screen_x;
        if (!ahead && below(4) == 0) queue_event(key_down(KEY_2));
        int row = e.y + (e.kind == ENEMY_BOSS ? 48 : 0);
        if (row < p.ship_y - 8) {
            queue_event(key_up(KEY_DOWN));
            queue_event(key_down(KEY_UP));
        } else if (row > p.ship_y + 16) {
            queue_event(key_up(KEY_UP));
            queue_event(key_down(KEY_DOWN));
        } else {
            queue_event(key_up(KEY_UP));
            queue_event(key_up(KEY_DOWN));
        }
        if (below(3) != 0) queue_event(key_down(KEY_SPACE));
    }

    std::mt19937 rng_;
};

// A fresh process-wide state for one case: fakes, test pictures, sound on,
// the case's joysticks and seed.
void prepare_case(const SoakCase& c)
{
    reset_game_state();
    install_test_images();
    install_soak_doubles();
    sound_enabled = 1;
    joystick_count = c.joysticks;
    seed_random(c.seed);
}

void start_game(const SoakCase& c)
{
    setup_game(c.players == 1 ? 0 : 1);
    players[0].level = c.level_one;
    if (c.players == 2) players[1].level = c.level_two;
}

// Drawing is nearly all of a frame's cost, so the soak updates every frame
// and draws one in DRAW_EVERY.
const int DRAW_EVERY = 4;

// One pass of run_game's loop body.
void play_frame(bool draw)
{
    if (draw) run_game_frame();
    else update_game();
    pace_frame();
    update_game_music();
}

// Runs the case's frames, game after game, and returns what it saw.
Seen soak(const SoakCase& c)
{
    RestoreAfterSoak restore;
    prepare_case(c);
    settings.music_volume = 3;
    RandomPlayer player(c.seed * 7919u + 17u);
    violated = false;
    violation[0] = 0;

    Seen seen;
    start_game(c);
    ++seen.games;

    heap_watch_start();

    int out_frames = 0;
    int drawn = 0;
    while (seen.frames < c.frames && !violated) {
        // Snapshots for counting what happened in the frame.
        const int player_before = session.current_player;
        const PlayerState was = current_player_state();
        int boss_hp = -1;
        for (const Enemy& e : enemy_pools[player_before])
            if (e.alive && e.kind == ENEMY_BOSS) boss_hp = e.hit_points;
        const int score_before = players[0].score + (c.players == 2 ? players[1].score : 0);
        const int frame_before = session.frame_counter;

        clear_events();
        const bool game_over = current_player_state().lives < 0;
        if (game_over && ++out_frames > 120) {
            // Let the game-over picture run a while, then leave as a player would.
            queue_event(key_down(KEY_ESCAPE));
        } else {
            player.queue_frame(c.hunter);
        }

        const bool draw = seen.frames % DRAW_EVERY == 0;
        play_frame(draw);
        drawn += draw;
        ++seen.frames;
        check_invariants();
        if (session.frame_counter != frame_before + 1) fail_rule("frame_counter %d after %d", session.frame_counter, frame_before);

        const PlayerState& then = players[player_before];
        // Points are only ever added, and levels only go up.
        if (then.score < was.score) fail_rule("player %d score fell from %d to %d", player_before, was.score, then.score);
        if (then.level < was.level) fail_rule("player %d level fell from %d to %d", player_before, was.level, then.level);
        if (was.dying == 0 && then.dying > 0) ++seen.ships_lost;
        if (session.current_player != player_before) ++seen.turns_passed;
        if (was.lives >= 0 && then.lives < 0) ++seen.game_overs;
        if (then.level > was.level) ++seen.levels_completed;
        if (!was.planet_destroyed && then.planet_destroyed) ++seen.planets_destroyed;
        if (then.lives > was.lives && then.dying == 0) ++seen.extra_ships;
        if (then.smart_bombs < was.smart_bombs) ++seen.smart_bombs;
        if (was.victory == 0 && then.victory > 0) ++seen.victories;
        if (boss_hp > 0) {
            int hp = 0;
            for (const Enemy& e : enemy_pools[player_before])
                if (e.alive && e.kind == ENEMY_BOSS) hp = e.hit_points;
            if (hp < boss_hp) seen.boss_hits += boss_hp - hp;
        }
        if (players[0].score + (c.players == 2 ? players[1].score : 0) > score_before) ++seen.scoring_frames;

        if (session.abort_requested || session.quit_requested) {
            end_game();
            out_frames = 0;
            start_game(c);
            ++seen.games;
        }
    }

    // The very end: the player leaves, by Escape or by closing the window.
    if (!violated) {
        clear_events();
        queue_event(c.close_window ? quit_event() : key_down(KEY_ESCAPE));
        play_frame(true);
        ++drawn;
        ++seen.frames;
        check_invariants();
        if (c.close_window ? session.quit_requested != 1 : session.abort_requested != 1)
            fail_rule("the closing %s did not end the game", c.close_window ? "window close" : "Escape");
        end_game();
    }

    const long heap_calls = heap_watch_stop();

    EXPECT_FALSE(violated) << c.name << ", frame " << seen.frames << " of the case, game frame "
                           << session.frame_counter << ": " << violation;
    EXPECT_EQ(0, heap_calls) << c.name << ": heap allocations during play";
    // The game's frame flips once; the update alone never does.
    EXPECT_EQ(drawn, flips) << c.name;
    return seen;
}

void PrintTo(const SoakCase& c, std::ostream* os) { *os << c.name; }

class SoakTest : public ::testing::TestWithParam<SoakCase> {};

// One player from every start level (every other one with aimed fire, so
// that levels are finished and bonuses counted), the boss alone, and
// two-player games that mix levels, both players at the boss included. The
// frames add up to a little over 200,000; the cases are separate so that
// they run side by side.
const SoakCase CASES[] = {
    {"one_player_level_1", 1, 1, 1, 0, 6000, 101, false, false},
    {"one_player_level_2", 1, 2, 1, 1, 6000, 102, true, true},
    {"one_player_level_3", 1, 3, 1, 2, 6000, 103, false, false},
    {"one_player_level_4", 1, 4, 1, 0, 6000, 104, true, false},
    {"one_player_level_5", 1, 5, 1, 1, 6000, 105, false, true},
    {"one_player_level_6", 1, 6, 1, 2, 6000, 106, true, false},
    {"one_player_level_7", 1, 7, 1, 0, 6000, 107, false, false},
    {"one_player_level_8", 1, 8, 1, 1, 6000, 108, true, false},
    {"one_player_level_9", 1, 9, 1, 2, 6000, 109, false, true},
    {"one_player_level_10", 1, 10, 1, 0, 6000, 110, true, false},
    {"one_player_level_11", 1, 11, 1, 1, 6000, 111, false, false},
    {"one_player_level_12", 1, 12, 1, 2, 6000, 112, true, false},
    {"one_player_level_13", 1, 13, 1, 0, 6000, 113, false, true},
    {"one_player_level_14", 1, 14, 1, 1, 6000, 114, true, false},
    {"one_player_level_15", 1, 15, 1, 2, 6000, 115, false, false},
    {"one_player_level_16", 1, 16, 1, 0, 6000, 116, true, false},
    {"one_player_level_17", 1, 17, 1, 1, 6000, 117, false, true},
    {"one_player_level_18", 1, 18, 1, 2, 6000, 118, true, false},
    {"one_player_level_19", 1, 19, 1, 0, 6000, 119, true, false},
    {"one_player_boss_a", 1, 20, 1, 0, 8000, 201, true, false},
    {"one_player_boss_b", 1, 20, 1, 1, 8000, 202, true, true},
    {"one_player_boss_c", 1, 20, 1, 2, 8000, 203, true, false},
    {"one_player_boss_unaimed", 1, 20, 1, 0, 8000, 204, false, false},
    {"two_players_level_1", 2, 1, 1, 0, 10000, 301, false, false},
    {"two_players_levels_5_12", 2, 5, 12, 2, 10000, 302, true, true},
    {"two_players_levels_9_19", 2, 9, 19, 1, 10000, 303, false, false},
    {"two_players_levels_19_20", 2, 19, 20, 2, 10000, 304, true, false},
    {"two_players_boss", 2, 20, 20, 0, 10000, 305, true, true},
    {"two_players_levels_14_3", 2, 14, 3, 1, 10000, 306, true, false},
};

TEST_P(SoakTest, RandomPlayKeepsEveryRule)
{
    const SoakCase& c = GetParam();
    Seen seen = soak(c);
    std::printf("%s: %ld frames, %d games, %d ships lost, %d turns passed, %d game overs, %d levels, "
                "%d planets, %d boss hits, %d victories, %d extra ships, %d bombs, %d scoring frames\n",
                c.name, seen.frames, seen.games, seen.ships_lost, seen.turns_passed, seen.game_overs,
                seen.levels_completed, seen.planets_destroyed, seen.boss_hits, seen.victories,
                seen.extra_ships, seen.smart_bombs, seen.scoring_frames);

    // The soak has to reach what it is meant to cover.
    EXPECT_GT(seen.ships_lost, 0) << c.name;
    if (c.players == 2) {
        EXPECT_GT(seen.turns_passed, 0) << c.name;
    }
    if (c.hunter && (c.level_one == BOSS_LEVEL || c.level_two == BOSS_LEVEL)) {
        EXPECT_GT(seen.boss_hits, 0) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SoakTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<SoakCase>& param) { return std::string(param.param.name); });

// The soak's bound on a penguinoid's y, in a case random play reaches only
// rarely: a ufo homing on a penguinoid the ship carries over the world's
// seam (its x then lies outside 0..2239) is blown up by a smart bomb, and
// the penguinoid drops where it hangs. It has to come down somewhere, on
// land or in a splash, not fall on below the screen for ever while still
// counting as alive.
TEST_F(GameTest, PenguinoidShakenOffTheShipAtTheSeamComesDown)
{
    install_test_images();
    setup_game(0);
    install_fakes();
    PlayerState& p = ship();
    p.ship_x = 10;
    p.x_speed = -12;
    p.facing = 0;
    p.screen_x = 608;
    p.shield = 0;
    p.wave_timer = 200;
    for (Penguinoid& other : penguinoid_tables[0]) other.alive = 0;
    Penguinoid& pg = current_penguinoids()[0];
    // Where the last frame's carry put it: 16 px into the ship's body,
    // whose left edge leads the ship by 8 x speed.
    pg = Penguinoid{1, PENGUINOID_CARRIED, 1, 10 - 96 + 16, p.ship_y + 32, 1, 0};
    spawn_enemy(2200, 200, ENEMY_UFO, UFO_DESCENDING, 30);
    Enemy& e = current_enemies()[0];
    e.target = 0;
    e.beam = 0;

    push_event(key_down(KEY_LSHIFT));
    run_game_frame();
    ASSERT_EQ(0, e.alive);
    ASSERT_EQ(PENGUINOID_FALLING, pg.mode);
    EXPECT_LT(pg.x, 0);

    int frames = 1;
    while (pg.alive && pg.mode == PENGUINOID_FALLING && frames < 100) {
        run_game_frame();
        ++frames;
        ASSERT_LE(pg.y, SCREEN_HEIGHT - 1) << "still falling after " << frames << " frames, at x " << pg.x;
    }
    EXPECT_TRUE(!pg.alive || pg.mode == PENGUINOID_WALKING) << "mode " << pg.mode;
}

// The watch must see what it is meant to see, or a quiet soak proves nothing.
TEST(SoakHarnessTest, HeapWatchSeesAnAllocation)
{
    ASSERT_TRUE(heap_watch_available());
    void* (*volatile c_alloc)(size_t) = std::malloc;
    heap_watch_start();
    void* block = c_alloc(1 << 20);
    const long calls = heap_watch_stop();
    std::free(block);
    EXPECT_EQ(1, calls);
}

// Everything a frame can change, for comparing two runs.
struct GameImage {
    GameSession session;
    PlayerState players[2];
    Laser lasers[MAX_LASERS];
    Enemy enemies[2][MAX_ENEMIES];
    Penguinoid penguinoids[2][MAX_PENGUINOIDS];
    SurfaceGrid surfaces[2];
    Bullet bullets[MAX_BULLETS];
    Particle particles[MAX_PARTICLES];
    PointsPopup popups[MAX_POINTS_POPUPS];
    Flame flames[MAX_FLAMES];
    Star stars[STAR_COUNT];
    int32_t message[2];
    int next_random;
};

void take_image(GameImage& g)
{
    std::memcpy(&g.session, &session, sizeof session);
    std::memcpy(g.players, players, sizeof players);
    std::memcpy(g.lasers, lasers, sizeof lasers);
    std::memcpy(g.enemies, enemy_pools, sizeof enemy_pools);
    std::memcpy(g.penguinoids, penguinoid_tables, sizeof penguinoid_tables);
    std::memcpy(g.surfaces, surfaces, sizeof surfaces);
    std::memcpy(g.bullets, bullets, sizeof bullets);
    std::memcpy(g.particles, particles, sizeof particles);
    std::memcpy(g.popups, points_popups, sizeof points_popups);
    std::memcpy(g.flames, flames, sizeof flames);
    std::memcpy(g.stars, stars, sizeof stars);
    g.message[0] = message_image;
    g.message[1] = message_timer;
    g.next_random = random_int();
}

// Plays a hunting two-player game from levels 19 and 20 (waves, level end,
// the boss, turns), drawn every frame, and returns the final state and picture.
void play_twin(GameImage& image, std::vector<uint32_t>& picture)
{
    const SoakCase c = {"twin", 2, 19, 20, 1, 3000, 77, true, false};
    RestoreAfterSoak restore;
    prepare_case(c);
    RandomPlayer player(c.seed);
    start_game(c);
    for (int i = 0; i < c.frames; ++i) {
        clear_events();
        player.queue_frame(c.hunter);
        run_game_frame();
        pace_frame();
        update_game_music();
    }
    take_image(image);
    SDL_LockSurface(screen);
    picture.assign(static_cast<uint32_t*>(screen->pixels),
                   static_cast<uint32_t*>(screen->pixels) + screen->pitch / 4 * screen->h);
    SDL_UnlockSurface(screen);
}

// One generator and fixed draw orders: the same seed and the same input
// replay a game exactly, state, random stream and picture.
TEST(SoakHarnessTest, SeededGameReplaysExactly)
{
    static GameImage own;
    static GameImage split;
    std::vector<uint32_t> own_picture;
    std::vector<uint32_t> split_picture;
    play_twin(own, own_picture);
    const int flips_own = flips;
    play_twin(split, split_picture);

    EXPECT_EQ(3000, own.session.frame_counter);
    EXPECT_EQ(flips_own, flips);
    EXPECT_EQ(0, std::memcmp(&own.session, &split.session, sizeof own.session));
    EXPECT_EQ(0, std::memcmp(own.players, split.players, sizeof own.players));
    EXPECT_EQ(0, std::memcmp(own.enemies, split.enemies, sizeof own.enemies));
    EXPECT_EQ(0, std::memcmp(own.penguinoids, split.penguinoids, sizeof own.penguinoids));
    EXPECT_EQ(0, std::memcmp(&own, &split, sizeof own)) << "some other part of the state differs";
    EXPECT_TRUE(own_picture == split_picture);
}

// Pause keys stay out of the random stream because the pause screen waits
// for a press; here each one comes with the press that ends it, mid-game,
// and play goes on under the same checks.
TEST(SoakHarnessTest, PauseInTheMiddleOfPlay)
{
    struct PauseCase {
        int key;
        InputEvent resume;
    };
    const PauseCase cases[] = {
        {KEY_P, key_down('a')},
        {KEY_TAB, joy_button_down(0, 3)},
    };
    for (const PauseCase& pc : cases) {
        SCOPED_TRACE(pc.key);
        const SoakCase c = {"pause", 2, 6, 6, 1, 400, 55, true, false};
        RestoreAfterSoak restore;
        prepare_case(c);
        RandomPlayer player(c.seed);
        violated = false;
        start_game(c);
        int hold_frame = -1;
        int paused = 0;
        for (int i = 0; i < c.frames; ++i) {
            clear_events();
            const bool pause_now = hold_frame >= 0 && i == hold_frame + 1;
            if (hold_frame < 0 && i >= c.frames / 2 && !ship_blocked()) {
                // Thrust and climb held going into the pause; a flying ship
                // takes both.
                hold_frame = i;
                queue_event(key_down(KEY_1));
                queue_event(key_down(KEY_UP));
            } else if (pause_now) {
                queue_event(key_down(pc.key));
                queue_event(pc.resume);
            } else {
                player.queue_frame(c.hunter);
            }
            const int flips_before = flips;
            const int frame_before = session.frame_counter;
            play_frame(true);
            check_invariants();
            if (pause_now) {
                ++paused;
                // The pause screen drew frames of its own, the game one.
                EXPECT_GT(flips - flips_before, 1);
                EXPECT_EQ(frame_before + 1, session.frame_counter);
                EXPECT_EQ(1, session.controls.thrust);
                EXPECT_EQ(0, session.controls.up);
                EXPECT_EQ(0, session.abort_requested);
            }
        }
        EXPECT_EQ(1, paused);
        EXPECT_FALSE(violated) << violation;
    }
}

}  // namespace
