// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/bot.h"

#include <SDL.h>

#include <cstring>

#include "app/flags.h"
#include "app/media.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/render.h"
#include "world/world.h"

// Plays the game by itself on a clock that moves on only when it is read or slept on. install_bot
// resets the state below and points the platform and audio tables at this code. From then on the
// game's event polls reach bot_poll, which plans key events once for each new
// session.frame_counter and hands them out one at a time. Sounds and screen hashes go to the log
// if one was given. The state is shared by the whole file, so one game runs at a time, with
// install_bot called before it.
BotStats bot_stats;

namespace {

BotPlan plan;
BotMachineLog* machine_log = nullptr;
uint32_t clock_ms = 0;
uint32_t tick_step = 0;

// --- the mixer: a played sound keeps its channel busy for a while ----------

const int CHANNELS = 8;
// Clock value at which each channel falls free. It is busy only while this is above clock_ms, so 0
// means free.
uint32_t busy_until[CHANNELS];
uint32_t music_until = 0;

int bot_play(int channel, int sound)
{
    // Logged before a channel is chosen, so the entry keeps the channel asked for and is there
    // even when the play fails.
    if (machine_log) machine_log->sounds.push_back({sound, channel});
    int c = channel;
    if (c < 0)
        for (int i = 0; i < CHANNELS && c < 0; ++i)
            if (busy_until[i] <= clock_ms) c = i;
    // Still negative here when a free channel was wanted and all eight are busy.
    if (c < 0 || c >= CHANNELS) return -1;
    // Lengths depend only on the sound number: sound 9 gives 9 % 7 = 2, so 120 + 220 = 340 ms. A
    // channel asked for by number is taken over even while busy.
    busy_until[c] = clock_ms + 120 + static_cast<uint32_t>(sound % 7) * 110;
    return c;
}
int bot_playing(int channel) { return channel >= 0 && channel < CHANNELS && busy_until[channel] > clock_ms; }
void bot_halt(int channel)
{
    for (int c = 0; c < CHANNELS; ++c)
        if (channel < 0 || channel == c) busy_until[c] = 0;
}
void bot_volume(int) {}
void bot_music(int track) { music_until = clock_ms + 15000 + static_cast<uint32_t>(track) * 2000; }
int bot_music_playing() { return music_until > clock_ms; }
void bot_halt_music() { music_until = 0; }
void bot_nothing() {}

// --- the clock and the display ----------------------------------------------

uint32_t bot_ticks()
{
    // Each reading costs tick_step ms, so time depends on how often the game asks and not on the
    // speed of the host.
    clock_ms += tick_step;
    return clock_ms;
}
void bot_delay(uint32_t ms) { clock_ms += ms; }
void bot_flip()
{
    if (machine_log) machine_log->pictures.push_back(screen_hash());
}
void bot_update_rect(int, int, int, int) {}
int no_events(InputEvent*) { return 0; }

// --- the player -------------------------------------------------------------

const int MAX_FRAME_EVENTS = 16;
InputEvent events[MAX_FRAME_EVENTS];
int event_count = 0;
int event_next = 0;
int32_t planned_frame = -1;
bool held[512];
int pause_drains = -1;   // -1: not paused

// Events beyond the sixteenth are dropped. A plan needs at most 11: four held keys, three taps of
// two events and P. Raise the limit when adding more, since hold() marks a key as changed even if
// its event is lost.
void push(const InputEvent& e)
{
    if (event_count < MAX_FRAME_EVENTS) events[event_count++] = e;
}

// Sends an event only when the wanted state differs from held, so a key kept down over many frames
// gives one press and, at the end, one release. The key must be below 512.
void hold(int key, bool want)
{
    if (want == held[key]) return;
    held[key] = want;
    push(want ? InputEvent{INPUT_KEY_DOWN, key, 0, 0, 0} : InputEvent{INPUT_KEY_UP, key, 0, 0, 0});
}

void tap(int key)
{
    push(InputEvent{INPUT_KEY_DOWN, key, 0, 0, 0});
    push(InputEvent{INPUT_KEY_UP, key, 0, 0, 0});
}

// Signed shortest way round the wrapping world, from -WORLD_WIDTH / 2 up to just under WORLD_WIDTH
// / 2. The remainder can be negative in C++, hence both corrections. Were the width 1000, going
// from 900 to 100 would give -800, then 200: to the right across the seam.
int world_dx(int from, int to)
{
    int d = (to - from) % WORLD_WIDTH;
    if (d < -WORLD_WIDTH / 2) d += WORLD_WIDTH;
    if (d >= WORLD_WIDTH / 2) d -= WORLD_WIDTH;
    return d;
}

int32_t seen_modes[2][MAX_PENGUINOIDS];
int32_t seen_level[2];
int32_t seen_dying[2];
int32_t seen_player = 0;

// Counts events by comparing this frame with what was last seen of the same player, so it has to
// run once in each planned frame, before the early return for Escape.
void watch_game()
{
    int c = session.current_player;
    if (c != seen_player) bot_stats.turns += 1;
    seen_player = c;
    const PlayerState& p = players[c];
    if (p.dying == 1 && seen_dying[c] != 1) bot_stats.ships_lost += 1;
    seen_dying[c] = p.dying;
    if (p.level > seen_level[c]) bot_stats.levels_done += 1;
    seen_level[c] = p.level;
    const Penguinoid* pens = penguinoid_tables[c];
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        // An empty slot reads as -1, so a penguinoid that dies while carried is not counted as set
        // down.
        int32_t mode = pens[i].alive ? pens[i].mode : -1;
        if (mode == PENGUINOID_CARRIED && seen_modes[c][i] == PENGUINOID_FALLING) bot_stats.catches += 1;
        if (mode == PENGUINOID_WALKING && seen_modes[c][i] == PENGUINOID_CARRIED) bot_stats.set_downs += 1;
        seen_modes[c][i] = mode;
    }
}

void plan_frame()
{
    const int frame = session.frame_counter;
    const PlayerState& p = current_player_state();
    watch_game();
    event_count = 0;
    event_next = 0;
    // From this frame on Escape is sent every frame and nothing else is planned.
    if (frame >= plan.escape_at) {
        push(InputEvent{INPUT_KEY_DOWN, KEY_ESCAPE, 0, 0, 0});
        return;
    }

    // What to go for: a penguinoid in the air, the ground while carrying
    // one, else the nearest enemy.
    int tx = p.ship_x;
    // With the ship's own position as the default target, no direction key is held when there is
    // nothing to go for.
    int ty = p.ship_y;
    bool shoot = false;
    bool carrying = false;
    bool falling = false;
    const Penguinoid* pens = current_penguinoids();
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        if (!pens[i].alive) continue;
        if (pens[i].mode == PENGUINOID_CARRIED) carrying = true;
        if (pens[i].mode == PENGUINOID_FALLING && !falling) {
            falling = true;
            tx = pens[i].x - 16;
            ty = pens[i].y;
        }
    }
    // Carrying overrides a falling target chosen above. The 200 ahead is beyond the 160 dead band
    // below, so the ship keeps flying forward while it descends.
    if (carrying) {
        ty = 448;
        tx = p.ship_x + (p.facing ? 200 : -200);
    } else if (!falling) {
        // No distance from world_dx exceeds half the width, so the first live enemy always
        // replaces this. Height plays no part in the choice.
        int best = WORLD_WIDTH;
        const Enemy* e = current_enemies();
        for (int i = 0; i < MAX_ENEMIES; ++i) {
            if (!e[i].alive) continue;
            int d = world_dx(p.ship_x, e[i].x);
            if (d < 0) d = -d;
            if (d < best) {
                best = d;
                tx = e[i].x;
                ty = e[i].y;
            }
        }
        shoot = best < 700;
    }

    int dx = world_dx(p.ship_x, tx);
    bool far = dx > 160 || dx < -160;
    bool want_right = dx > 0;
    hold(KEY_RIGHT, far && want_right);
    hold(KEY_LEFT, far && !want_right);
    // Turn round without flying off: a tap of the reverse key.
    if (!far && (p.facing == 1) != want_right && frame % 8 == 0) tap(KEY_2);
    // The margin of 8 keeps the ship from bobbing around the target height.
    hold(KEY_UP, ty < p.ship_y - 8);
    hold(KEY_DOWN, ty > p.ship_y + 8);
    if (shoot && frame % 3 == 0 && ty - p.ship_y < 40 && p.ship_y - ty < 40) tap(KEY_SPACE);
    // The test for 0 must come first, as it guards the remainder. A value of 50 bombs on frames 0,
    // 50, 100 and so on.
    if (plan.bomb_every > 0 && frame % plan.bomb_every == 0) tap(KEY_LALT);
    // Last, since the pause screen takes over the queue at once.
    if (frame == plan.pause_at) bot_stats.pauses += 1;
    if (frame == plan.pause_at) push(InputEvent{INPUT_KEY_DOWN, KEY_P, 0, 0, 0});
}

// Returns 1 with an event, or 0 once the frame's queue is used up. The first poll of a new frame
// makes the plan; later polls go on through it.
int bot_poll(InputEvent* out)
{
    if (pause_drains >= 0) {
        // Each call is one frame of the pause screen's drain.
        pause_drains += 1;
        // With pause_frames at 3, two polls after P return nothing and the third gives Return. It
        // must be at least 1, since the count is already 1 at the first comparison.
        if (pause_drains == plan.pause_frames) {
            pause_drains = -1;
            *out = InputEvent{INPUT_KEY_DOWN, KEY_RETURN, 0, 0, 0};
            return 1;
        }
        return 0;
    }
    if (session.frame_counter != planned_frame) {
        planned_frame = session.frame_counter;
        plan_frame();
    }
    if (event_next >= event_count) return 0;
    *out = events[event_next++];
    if (out->type == INPUT_KEY_DOWN && out->key == KEY_P) pause_drains = 0;
    return 1;
}

const PlatformApi BOT_PLATFORM = {bot_ticks, bot_delay, bot_poll, bot_flip, bot_update_rect};

} // namespace

const PlatformApi BOT_MACHINE = {bot_ticks, bot_delay, no_events, bot_flip, bot_update_rect};
const AudioBackend BOT_SPEAKERS = {bot_play, bot_playing, bot_halt, bot_volume, bot_music,
                                   bot_music_playing, bot_halt_music, bot_nothing, bot_nothing, bot_volume};

// The plan is copied but the log is kept as a pointer, so it must outlive the game. It may be
// null.
void install_bot(const BotPlan& p, uint32_t step, BotMachineLog* log)
{
    plan = p;
    machine_log = log;
    clock_ms = 0;
    tick_step = step;
    music_until = 0;
    for (uint32_t& b : busy_until) b = 0;
    for (bool& h : held) h = false;
    event_count = 0;
    event_next = 0;
    planned_frame = -1;
    pause_drains = -1;
    bot_stats = BotStats{};
    for (int c = 0; c < 2; ++c) {
        // Starting at 1 keeps a game's first level from counting as one done.
        seen_level[c] = 1;
        seen_dying[c] = 0;
        for (int32_t& m : seen_modes[c]) m = -1;
    }
    seen_player = 0;
    platform = &BOT_PLATFORM;
    audio = &BOT_SPEAKERS;
}

// FNV-1a fed with eight bytes at a time, so values differ from the usual bytewise hash. Rows are
// found through pitch, which leaves any padding out of the result. Without a screen it returns 0.
uint64_t screen_hash()
{
    if (!screen) return 0;
    SDL_LockSurface(screen);
    uint64_t h = 14695981039346656037ull;
    const int row_bytes = screen->w * screen->format->BytesPerPixel;
    for (int y = 0; y < screen->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(screen->pixels) + y * screen->pitch;
        for (int x = 0; x + 8 <= row_bytes; x += 8) {
            uint64_t w;
            memcpy(&w, row + x, 8);
            h = (h ^ w) * 1099511628211ull;
        }
    }
    SDL_UnlockSurface(screen);
    return h;
}

void recording_machine_state(uint32_t seed)
{
    set_default_settings();
    settings.effects_volume = 5;
    settings.music_volume = 5;
    sound_enabled = 1;
    joystick_count = 0;
    for (int& o : channel_override) o = 0;
    message_image = 0;
    message_timer = 0;
    seed_random(seed);
}
