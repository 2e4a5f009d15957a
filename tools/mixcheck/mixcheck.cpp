// SPDX-License-Identifier: GPL-2.0-or-later
// Mix check: the game's own code and mixer, recorded through SDL's disk
// audio driver, measured as a sound engineer would. Run from the build
// directory (it reads data/ like the game):
//   ./ploxitaner_mixcheck [--raw DIR]        loudness of every track, then
//                                            the worst cases and a minute of play
//   ./ploxitaner_mixcheck --loudness         the tracks only
//   ./ploxitaner_mixcheck --effects          every effect's loudness alone
//   ./ploxitaner_mixcheck --cues             also lists the cues each scene started
//   ./ploxitaner_mixcheck --quick            the tracks, the cues and the worst
//                                            cases' full mix only (the test)
// It prints, per track, the integrated RMS through the mixer at the default
// music volume, its quietest and loudest 8 s and how it starts and ends;
// per scene, the peak, the RMS, the effects-to-music RMS ratio and the
// clipped stereo frames; and, per rotation track, how far each cue a player
// must not miss stands above the busy mix of the second before it. It exits
// with status 3 when any capture clipped, a cue stood less than
// CUE_OVER_MIX_LU above the mix, or a track started with a click or stopped
// without fading to silence.
// --raw keeps every capture as 44.1 kHz 16-bit stereo raw files for sox.
//
// The game runs inside the mixer's post-mix hook, one batch of 33 ms frames
// per 2048-frame mixer chunk, on a virtual clock that is the audio stream
// itself. So the capture is the same on every run and on any machine, and
// the disk driver can write as fast as the machine mixes.
#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/media.h"
#include "app/platform.h"
#include "platform/sdl/platform_sdl.h"
#include "app/random.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "world/world.h"

namespace {

const int RATE = 44100;
const int CHUNK_FRAMES = 2048;                  // the game's mixer chunk
const int CHUNK_BYTES = CHUNK_FRAMES * 4;       // 16-bit stereo
const double CHUNK_MS = 1000.0 * CHUNK_FRAMES / RATE;
const int DEFAULT_VOLUME = 5;                   // both volume settings out of the box

std::string capture_file;

// --- scripted input: the scenes queue events, the game drains them --------
InputEvent queue[64];
int queue_head = 0, queue_tail = 0;
uint32_t clock_ms = 0;

void push_key(int type, int key)
{
    int next = (queue_tail + 1) % 64;
    if (next == queue_head) return;
    queue[queue_tail] = {type, key, 0, 0, 0};
    queue_tail = next;
}

void tap(int key)
{
    push_key(INPUT_KEY_DOWN, key);
    push_key(INPUT_KEY_UP, key);
}

uint32_t check_ticks() { return clock_ms; }
void check_delay(uint32_t ms) { clock_ms += ms; }
int check_poll(InputEvent* e)
{
    if (queue_head == queue_tail) return 0;
    *e = queue[queue_head];
    queue_head = (queue_head + 1) % 64;
    return 1;
}
void check_flip() {}
void check_update(int, int, int, int) {}
const PlatformApi CHECK_PLATFORM = {check_ticks, check_delay, check_poll, check_flip, check_update};

// --- the real mixer, counting the cues each capture starts ------------------
// The cues a player must hear over busy play, by what they tell. The same
// sound may tell two things: a penguinoid caught (channel 2) and the level
// bonus counting the survivors (channel 1) both play peng/save.wav.
enum CueKind { CUE_CAPTURE, CUE_SHIP_LOST, CUE_EXTRA_SHIP, CUE_BAITER, CUE_CAUGHT, CUE_LANDED, CUE_LEVEL_CLEARED, CUE_KINDS };
const char* const CUE_NAMES[CUE_KINDS] = {"capture alarm",     "ship lost",         "extra ship",   "baiter warning",
                                          "penguinoid caught", "penguinoid landed", "level cleared"};

int cue_kind(int channel, int sound)
{
    switch (sound) {
    case SND_CAPTURE: return CUE_CAPTURE;
    case SND_DIE1:
    case SND_DIE2: return CUE_SHIP_LOST;
    case SND_ONEUP: return CUE_EXTRA_SHIP;
    case SND_BAITER: return CUE_BAITER;
    case SND_SAVE: return channel == 1 ? CUE_LEVEL_CLEARED : CUE_CAUGHT;
    case SND_DROP0:
    case SND_DROP1:
    case SND_DROP2: return CUE_LANDED;
    default: return -1;
    }
}

int cue_counts[SOUND_COUNT];
long cue_chunk[CUE_KINDS];   // the chunk in which a kind of cue was first heard, or -1
long cue_frames[CUE_KINDS];  // and the length of its sound, in stereo frames
int counting_play(int channel, int sound);
AudioBackend counting_audio;
std::string cue_summary()
{
    std::string out;
    for (int i = 0; i < SOUND_COUNT; ++i)
        if (cue_counts[i]) {
            const char* name = SOUND_PATHS[i] + sizeof("data/sounds/") - 1;
            out += (out.empty() ? "" : ", ") + std::string(name) + " x" + std::to_string(cue_counts[i]);
        }
    return out;
}

// --- scenes ----------------------------------------------------------------
// A scene sets the game up, then gets a call before every frame; it returns
// false when it is over.
struct Scene {
    const char* name;
    void (*setup)();
    bool (*frame)(int n);
    int tail_ms;  // recorded after the last frame, for what still rings out
};

void keep_ship_alive()
{
    PlayerState& p = current_player_state();
    p.shield = 1 << 20;
    p.lives = 1 << 20;
}

// The enemy band the lasers sweep: spread in front of the ship.
void spawn_in_front(int kind, int count, int spacing)
{
    const PlayerState& p = current_player_state();
    for (int i = 0; i < count; ++i)
        spawn_enemy(wrap_world_x(p.ship_x + 150 + i * spacing), p.ship_y + 18 - 8 + (i % 3) * 4, kind,
                    ENEMY_ACTIVE, 0);
}

// A ufo right over a walking penguinoid, about to start beaming it up.
void ufo_over_penguinoid()
{
    Penguinoid* pen = current_penguinoids();
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        if (!pen[i].alive || pen[i].mode != PENGUINOID_WALKING) continue;
        spawn_enemy(pen[i].x, pen[i].y - 60, ENEMY_UFO, ENEMY_ACTIVE, 0);
        Enemy* e = current_enemies();
        for (int s = MAX_ENEMIES - 1; s >= 0; --s)
            if (e[s].alive && e[s].kind == ENEMY_UFO && e[s].x == pen[i].x) {
                e[s].state = UFO_DESCENDING;
                e[s].target = i;
                pen[i].targeted = 1;
                break;
            }
        return;
    }
}

// Fire held (a shot every other frame) with thrust and a smart bomb, while
// a ufo starts beaming a penguinoid up and shot enemies explode.
void busy_setup()
{
    setup_game(0);
    keep_ship_alive();
    push_key(INPUT_KEY_DOWN, KEY_1);
}
bool busy_frame(int n)
{
    keep_ship_alive();
    if (n % 2 == 0) tap(KEY_SPACE);
    if (n % 25 == 0) spawn_in_front(n % 50 ? ENEMY_BOMBER : ENEMY_UFO, 3, 90);
    if (n == 40 || n == 140) ufo_over_penguinoid();
    if (n == 44 || n == 150) {
        spawn_in_front(ENEMY_POD, 4, 120);
        spawn_in_front(ENEMY_MUTANT, 4, 140);
        tap(KEY_LALT);
    }
    if (n == 230) push_key(INPUT_KEY_UP, KEY_1);
    return n < 240;
}

// The planet exploding under a busy sky.
void planet_setup()
{
    setup_game(0);
    keep_ship_alive();
    push_key(INPUT_KEY_DOWN, KEY_1);
}
bool planet_frame(int n)
{
    keep_ship_alive();
    if (n % 2 == 0) tap(KEY_SPACE);
    if (n % 20 == 0) spawn_in_front(ENEMY_MUTANT, 3, 100);
    if (n == 15) destroy_planet();
    if (n == 20) tap(KEY_LALT);
    return n < 150;
}

// The boss's final destruction, lasers still firing.
void boss_setup()
{
    setup_game(0);
    players[0].level = BOSS_LEVEL;
    keep_ship_alive();
    const PlayerState& p = current_player_state();
    spawn_enemy(wrap_world_x(p.ship_x + 220), p.ship_y - 40, ENEMY_BOSS, ENEMY_ACTIVE, 0);
    Enemy* e = current_enemies();
    for (int s = 0; s < MAX_ENEMIES; ++s)
        if (e[s].alive && e[s].kind == ENEMY_BOSS) e[s].hit_points = 3;
}
bool boss_frame(int n)
{
    PlayerState& p = current_player_state();
    p.lives = 1 << 20;
    if (p.victory == 0) p.shield = 1 << 20;
    if (n % 2 == 0 && n < 60) tap(KEY_SPACE);
    // Lasers hit the boss on its way down; the last hit kills it.
    Enemy* e = current_enemies();
    for (int s = 0; s < MAX_ENEMIES; ++s)
        if (e[s].alive && e[s].kind == ENEMY_BOSS && e[s].state != BOSS_DYING && n % 10 == 5) destroy_enemy(s);
    return n < 150;
}

// A minute of ordinary play at level 1: the real wave schedule, flying to
// and fro with bursts of fire, climbing and diving, one smart bomb.
void ordinary_setup()
{
    setup_game(0);
    players[0].lives = 1 << 20;
}
bool ordinary_frame(int n)
{
    players[0].lives = 1 << 20;
    int second = n / 30;
    if (n % 150 == 0) push_key(INPUT_KEY_DOWN, KEY_1);
    if (n % 150 == 100) push_key(INPUT_KEY_UP, KEY_1);
    if (n % 240 == 120) tap(KEY_2);
    if (second % 3 != 2 && n % 5 == 0) tap(KEY_SPACE);
    if (n % 90 == 0) push_key(INPUT_KEY_DOWN, (second / 3) % 2 ? KEY_UP : KEY_DOWN);
    if (n % 90 == 20) push_key(INPUT_KEY_UP, (second / 3) % 2 ? KEY_UP : KEY_DOWN);
    if (n == 900) tap(KEY_LALT);
    return n < 60 * 1000 / FRAME_MS;
}

// Busy play at level 1 with every cue that must stand out, each some three
// seconds after the one before, each over lasers, the engine and enemies
// exploding in front of the ship: a baiter's warning, a ufo beaming a
// penguinoid up, another caught as it falls and set down on land, an extra
// ship, the ship lost, and the level cleared with the survivors counted
// while the player still fires.
PlayerState& player() { return current_player_state(); }

void drop_penguinoid_onto_ship()
{
    PlayerState& p = player();
    Penguinoid* pen = current_penguinoids();
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        if (!pen[i].alive || pen[i].mode != PENGUINOID_WALKING || pen[i].targeted) continue;
        pen[i].mode = PENGUINOID_FALLING;
        pen[i].x = p.ship_x + 8 * p.x_speed;
        pen[i].y = p.ship_y;
        pen[i].y_speed = 1;
        return;
    }
}

// Brings the ship down to the land under the penguinoid it carries.
void lower_ship_to_land()
{
    PlayerState& p = player();
    const Penguinoid* pen = current_penguinoids();
    for (int i = 0; i < MAX_PENGUINOIDS; ++i) {
        if (!pen[i].alive || pen[i].mode != PENGUINOID_CARRIED) continue;
        for (int y = CELL_SIZE * 3; y < CELL_SIZE * SURFACE_ROWS; ++y)
            if (surface_is_land(pen[i].x, y)) {
                p.ship_y = y - 32 + 4;
                return;
            }
        return;
    }
}

const int CUES_SHIP_LOST = 630, CUES_LEVEL_END = 780;  // clear of the second baiter, at 560

void cues_setup()
{
    setup_game(0);
    keep_ship_alive();
    push_key(INPUT_KEY_DOWN, KEY_1);
}
bool cues_frame(int n)
{
    PlayerState& p = player();
    p.lives = 1 << 20;
    if (n != CUES_SHIP_LOST) p.shield = 1 << 20;
    // Fire five times a second, a busy player's pace, but not while low over
    // the penguinoids.
    if (n % 6 == 0 && (n < 330 || n >= 400)) tap(KEY_SPACE);
    if (n < CUES_LEVEL_END && n % 25 == 0) spawn_in_front(n % 50 ? ENEMY_BOMBER : ENEMY_MUTANT, 3, 90);
    if (n == 59) p.wave_timer = 1499;  // the baiter comes in the next frame
    if (n == 130) ufo_over_penguinoid();
    if (n == 240) drop_penguinoid_onto_ship();
    if (n >= 330 && n < 400) lower_ship_to_land();
    if (n == 400) p.ship_y = 240;  // and up again, clear of the penguinoids
    if (n == 420) p.score = 9990;  // the next points bring an extra ship
    if (n == CUES_SHIP_LOST) lose_ship();
    if (n == CUES_LEVEL_END - 20) p.score = 10000;  // no second extra ship during the bonus
    if (n == CUES_LEVEL_END) {
        // Every enemy gone at once, quietly: the level ends in the next frame
        // and the bonus counts the survivors some five seconds later.
        Enemy* e = current_enemies();
        for (int s = 0; s < MAX_ENEMIES; ++s) e[s].alive = 0;
        if (p.wave_timer <= 1000) p.wave_timer = 1001;
    }
    return n < CUES_LEVEL_END + 200;
}
const Scene CUES = {"cues over busy play", cues_setup, cues_frame, 1500};

const Scene SCENES[] = {
    {"fire, thrust, smart bomb, capture, kills", busy_setup, busy_frame, 1500},
    {"planet exploding", planet_setup, planet_frame, 2000},
    {"boss's final destruction", boss_setup, boss_frame, 2000},
};
const Scene ORDINARY = {"a minute of ordinary play", ordinary_setup, ordinary_frame, 0};

// --- the capture, driven from the post-mix hook ------------------------------
enum Mode { IDLE, TRACK, SCENE };

struct Capture {
    std::atomic<int> mode{IDLE};
    std::atomic<bool> done{false};
    long chunk = 0;        // chunks mixed since the hook was installed
    long base_bytes = -1;  // capture file size at the first chunk the hook saw
    long first = 0, last = 0;  // the capture's chunks, first inclusive, last exclusive
    const Scene* scene = nullptr;
    int track = 0;
    long lead_chunks = 0;  // music only before the scene's first frame
    int frame = 0;
    double frame_ms = 0.0;  // scene time of the next frame
    bool frames_over = false;
    long tail_left = 0;
    long max_chunks = 0;
};
Capture cap;

int counting_play(int channel, int sound)
{
    int used = SDL_AUDIO.play_channel(channel, sound);
    if (used >= 0 && sound >= 0 && sound < SOUND_COUNT) {
        ++cue_counts[sound];
        int kind = cue_kind(used, sound);
        // The game runs in the hook after a chunk: it is heard from the next.
        if (kind >= 0 && cue_chunk[kind] < 0) {
            cue_chunk[kind] = cap.chunk;
            cue_frames[kind] = (long)(sound_chunks[sound]->alen / 4);
        }
    }
    return used;
}

long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
}

void postmix(void*, Uint8*, int)
{
    if (cap.base_bytes < 0) cap.base_bytes = file_size(capture_file);
    long k = cap.chunk++;
    int mode = cap.mode.load();
    if (mode == IDLE || cap.done.load()) return;
    if (cap.first == 0) {
        // Starts with the next chunk: what happens here is heard there.
        cap.first = k + 1;
        // A game's set-up stops the music, so the track starts after it.
        if (mode == SCENE) cap.scene->setup();
        start_music(cap.track);
        return;
    }
    long since = k + 1 - cap.first;  // the chunk about to be mixed, counted from the start
    bool over;
    if (mode == TRACK) {
        over = !Mix_PlayingMusic() || since >= cap.max_chunks;
    } else {
        double until = (double)(since - cap.lead_chunks + 1) * CHUNK_MS;
        while (!cap.frames_over && since >= cap.lead_chunks && cap.frame_ms < until) {
            clock_ms = (uint32_t)cap.frame_ms;
            if (!cap.scene->frame(cap.frame)) {
                cap.frames_over = true;
                cap.tail_left = (long)(cap.scene->tail_ms / CHUNK_MS) + 1;
                break;
            }
            run_game_frame();
            ++cap.frame;
            cap.frame_ms += FRAME_MS;
        }
        over = cap.frames_over && cap.tail_left-- <= 0;
    }
    if (over) {
        cap.last = k + 1;
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        cap.done = true;
    }
}

// Waits for the capture and reads its samples back from the driver's file.
std::vector<int16_t> finish_capture(long skip_chunks)
{
    while (!cap.done.load()) SDL_Delay(1);
    long from = cap.base_bytes + (cap.first + skip_chunks) * CHUNK_BYTES;
    long to = cap.base_bytes + cap.last * CHUNK_BYTES;
    while (file_size(capture_file) < to) SDL_Delay(1);
    std::vector<int16_t> s;
    FILE* f = fopen(capture_file.c_str(), "rb");
    if (!f || to <= from) {
        if (f) fclose(f);
        return s;
    }
    fseek(f, from, SEEK_SET);
    s.resize((size_t)(to - from) / 2);
    size_t got = fread(s.data(), 2, s.size(), f);
    s.resize(got);
    fclose(f);
    // The driver keeps writing at its own offset: emptying the file leaves
    // a sparse one, so hours of mixing take no disk space and the offsets hold.
    if (truncate(capture_file.c_str(), 0) != 0) perror("truncate");
    return s;
}

void begin(int mode, int track, const Scene* scene, long lead_chunks, long max_chunks)
{
    cap.first = 0;
    cap.last = 0;
    cap.scene = scene;
    cap.track = track;
    cap.lead_chunks = lead_chunks;
    cap.max_chunks = max_chunks;
    cap.frame = 0;
    cap.frame_ms = 0.0;
    cap.frames_over = false;
    cap.tail_left = 0;
    cap.done = false;
    seed_random(20261221);
    for (int& c : cue_counts) c = 0;
    for (long& c : cue_chunk) c = -1;
    queue_head = queue_tail = 0;
    cap.mode = mode;
}

void end()
{
    cap.mode = IDLE;
    SDL_Delay(5);
}

// --- measures ------------------------------------------------------------------
double to_db(double x) { return x > 0 ? 20.0 * log10(x) : -200.0; }

double rms(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += (double)s[i] * s[i];
    return to > from ? sqrt(sum / (double)(to - from)) / 32768.0 : 0.0;
}

struct Figures {
    double peak_db = -200, rms_db = -200, quiet8_db = 0, loud8_db = 0, loud8_at = 0, seconds = 0;
    long clipped = 0, clipped_worst_second = 0;
};

Figures measure(const std::vector<int16_t>& s)
{
    Figures f;
    int peak = 0;
    std::vector<long> clip_per_second(s.size() / 2 / RATE + 1, 0);
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int a = std::abs((int)s[i]), b = std::abs((int)s[i + 1]);
        peak = std::max(peak, std::max(a, b));
        if (a >= 32767 || b >= 32767) {
            ++f.clipped;
            ++clip_per_second[i / 2 / RATE];
        }
    }
    for (long c : clip_per_second) f.clipped_worst_second = std::max(f.clipped_worst_second, c);
    f.peak_db = to_db(peak / 32768.0);
    f.rms_db = to_db(rms(s, 0, s.size()));
    f.seconds = (double)s.size() / 2 / RATE;
    // 8-second stretches, every half second.
    size_t win = (size_t)8 * RATE * 2, step = (size_t)RATE;
    f.quiet8_db = 0;
    f.loud8_db = -200;
    for (size_t at = 0; at + win <= s.size(); at += step) {
        double d = to_db(rms(s, at, at + win));
        if (at == 0 || d < f.quiet8_db) f.quiet8_db = d;
        if (d > f.loud8_db) {
            f.loud8_db = d;
            f.loud8_at = (double)at / 2 / RATE;
        }
    }
    return f;
}

// Loudness as broadcasters measure it: each channel through the two-stage
// K-weighting (a shelf that counts the presence region some 4 dB up, and a
// high pass below 40 Hz), the mean square of both channels summed, in LUFS.
// Differences of it are LU: what a listener hears as louder, where RMS
// would let a bass-heavy rumble count as much as an alarm.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;
    double run(double x)
    {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

Biquad presence_shelf()
{
    const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    double k = tan(M_PI * f0 / RATE), vh = pow(10.0, gain_db / 20.0), vb = pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad low_cut()
{
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    double k = tan(M_PI * f0 / RATE);
    double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Running sums of the weighted power per stereo frame, so that the loudness
// of any stretch is two look-ups.
struct Loudness {
    std::vector<double> sum;  // sum[i]: weighted power of frames 0..i-1
    explicit Loudness(const std::vector<int16_t>& s)
    {
        Biquad shelf[2] = {presence_shelf(), presence_shelf()}, cut[2] = {low_cut(), low_cut()};
        size_t frames = s.size() / 2;
        sum.assign(frames + 1, 0.0);
        for (size_t i = 0; i < frames; ++i) {
            double power = 0.0;
            for (int c = 0; c < 2; ++c) {
                double y = cut[c].run(shelf[c].run(s[2 * i + (size_t)c] / 32768.0));
                power += y * y;
            }
            sum[i + 1] = sum[i] + power;
        }
    }
    size_t frames() const { return sum.size() - 1; }
    double lufs(long from, long to) const
    {
        from = std::max(0L, from);
        to = std::min((long)frames(), to);
        if (to <= from) return -200.0;
        double mean = (sum[(size_t)to] - sum[(size_t)from]) / (double)(to - from);
        return mean > 1e-20 ? -0.691 + 10.0 * log10(mean) : -200.0;
    }
};

std::string raw_dir;
bool verbose = false;

void keep_raw(const std::string& name, const std::vector<int16_t>& s)
{
    if (raw_dir.empty()) return;
    std::string path = raw_dir + "/" + name + ".raw";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(s.data(), 2, s.size(), f);
    fclose(f);
}

struct SceneResult {
    Figures mix;
    double fx_db = 0, music_db = 0, fx_peak_db = 0, music_peak_db = 0;
};

// One scene three times: the full mix, the effects alone, the music alone
// (quick: the full mix only).
bool quick = false;
SceneResult run_scene(const Scene& scene, int track, double lead_s, const std::string& tag)
{
    SceneResult r;
    long lead = (long)(lead_s * 1000.0 / CHUNK_MS);
    const int volumes[3][2] = {{DEFAULT_VOLUME, DEFAULT_VOLUME}, {DEFAULT_VOLUME, 0}, {0, DEFAULT_VOLUME}};
    for (int pass = 0; pass < (quick ? 1 : 3); ++pass) {
        settings.effects_volume = volumes[pass][0];
        settings.music_volume = volumes[pass][1];
        Mix_Volume(-1, settings.effects_volume * 25);
        begin(SCENE, track, &scene, lead, 0);
        std::vector<int16_t> s = finish_capture(lead);
        end();
        if (pass == 0) {
            r.mix = measure(s);
            keep_raw(tag, s);
        } else {
            Figures f = measure(s);
            (pass == 1 ? r.fx_db : r.music_db) = f.rms_db;
            (pass == 1 ? r.fx_peak_db : r.music_peak_db) = f.peak_db;
        }
    }
    settings.effects_volume = settings.music_volume = DEFAULT_VOLUME;
    Mix_Volume(-1, DEFAULT_VOLUME * 25);
    return r;
}

void print_scene(const char* name, const SceneResult& r)
{
    if (quick) {
        printf("%-60s %6.1f s  peak %6.2f  RMS %6.2f  clipped %ld\n", name, r.mix.seconds, r.mix.peak_db,
               r.mix.rms_db, r.mix.clipped);
        return;
    }
    printf("%-60s %6.1f s  peak %6.2f  RMS %6.2f  fx %6.2f  music %6.2f  fx/music %+6.2f dB  clipped %ld (worst second %ld)\n",
           name, r.mix.seconds, r.mix.peak_db, r.mix.rms_db, r.fx_db, r.music_db, r.fx_db - r.music_db,
           r.mix.clipped, r.mix.clipped_worst_second);
    if (verbose) printf("    peaks alone: effects %.2f, music %.2f; cues: %s\n", r.fx_peak_db, r.music_peak_db, cue_summary().c_str());
}

// How far a cue stands above the mix: its own momentary loudness (its
// loudest 400 ms, or the whole of a shorter sound) against the loudness of
// the full mix in the second before it started. The cue's own loudness
// comes from a second pass of the same scene in which every other sound and
// the music play at volume 0: the game gets the same replies from the
// mixer, so it plays the same frames and the cue is heard exactly as in
// the mix, cut short where the mix cuts it.
const double CUE_OVER_MIX_LU = 6.0;
const long MOMENT_FRAMES = RATE * 4 / 10;

struct CueResult {
    double over_mix[CUE_KINDS];
    double cue_lufs[CUE_KINDS], before_lufs[CUE_KINDS];
    bool heard[CUE_KINDS];
    long clipped = 0;
    double peak_db = -200;
    bool in_step = true;  // both passes heard every cue at the same moment
};

void set_only_cues_audible(bool only)
{
    for (int i = 0; i < SOUND_COUNT; ++i) {
        bool cue = cue_kind(1, i) >= 0 || cue_kind(2, i) >= 0;
        Mix_VolumeChunk(sound_chunks[i], only && !cue ? 0 : MIX_MAX_VOLUME);
    }
}

CueResult run_cue_scene(int track, double lead_s, const std::string& tag)
{
    CueResult r;
    long lead = (long)(lead_s * 1000.0 / CHUNK_MS);
    long chunk[CUE_KINDS], frames[CUE_KINDS];
    std::vector<int16_t> mix, alone;
    for (int pass = 0; pass < 2; ++pass) {
        settings.effects_volume = DEFAULT_VOLUME;
        settings.music_volume = pass == 0 ? DEFAULT_VOLUME : 0;
        set_only_cues_audible(pass == 1);
        begin(SCENE, track, &CUES, lead, 0);
        (pass == 0 ? mix : alone) = finish_capture(lead);
        end();
        // Counted from the chunk at which the capture starts.
        for (int k = 0; k < CUE_KINDS; ++k) {
            long from_start = cue_chunk[k] < 0 ? -1 : cue_chunk[k] - (cap.first + lead);
            if (pass == 0) {
                chunk[k] = from_start;
                frames[k] = cue_frames[k];
            } else if (chunk[k] != from_start) {
                r.in_step = false;
            }
        }
    }
    set_only_cues_audible(false);
    settings.effects_volume = settings.music_volume = DEFAULT_VOLUME;
    keep_raw(tag, mix);
    keep_raw(tag + "-cues-alone", alone);
    Figures f = measure(mix);
    r.clipped = f.clipped;
    r.peak_db = f.peak_db;
    Loudness mix_l(mix), alone_l(alone);
    for (int k = 0; k < CUE_KINDS; ++k) {
        r.heard[k] = chunk[k] >= (long)(1000.0 / CHUNK_MS);  // with a second of mix before it
        r.over_mix[k] = -200.0;
        if (!r.heard[k]) continue;
        long at = chunk[k] * CHUNK_FRAMES;
        long window = std::min(MOMENT_FRAMES, frames[k]);
        double loudest = -200.0;
        for (long from = at; from + window <= at + std::max(window, frames[k]); from += RATE / 100)
            loudest = std::max(loudest, alone_l.lufs(from, from + window));
        r.cue_lufs[k] = loudest;
        r.before_lufs[k] = mix_l.lufs(at - RATE, at);
        r.over_mix[k] = loudest - r.before_lufs[k];
    }
    return r;
}

// Every effect's own loudest moment at the default effects volume, the
// figure the cue levels are set by.
void print_effect_loudness()
{
    printf("\nEffects alone at volume %d: loudest 400 ms (or the whole sound), LUFS; peak, dBFS\n", DEFAULT_VOLUME);
    for (int i = 0; i < SOUND_COUNT; ++i) {
        const Mix_Chunk* c = sound_chunks[i];
        std::vector<int16_t> s(c->alen / 2);
        for (size_t k = 0; k < s.size(); ++k)
            s[k] = (int16_t)(((const int16_t*)c->abuf)[k] * DEFAULT_VOLUME * 25 / MIX_MAX_VOLUME);
        Loudness l(s);
        long frames = (long)l.frames(), window = std::min(MOMENT_FRAMES, frames), loudest_at = 0;
        double loudest = -200.0;
        for (long from = 0; from + window <= frames; from += RATE / 100) {
            double v = l.lufs(from, from + window);
            if (v > loudest) {
                loudest = v;
                loudest_at = from;
            }
        }
        printf("%-24s %6.1f LUFS (from %4.2f s)  peak %6.2f  %4.2f s\n", SOUND_PATHS[i] + sizeof("data/sounds/") - 1,
               loudest, (double)loudest_at / RATE, measure(s).peak_db, (double)frames / RATE);
    }
}

// A track starts from silence when its first sample is all but zero and
// its first millisecond rises without a step a speaker would click on; it ends
// when its last 1.5 s fall, a quarter second at a time, to silence. The
// capture is cut where the sound ends, so its last 10 ms are the fade's
// last step: a tracker's smallest volume, some 48 dB down, is silence here.
struct Edges {
    int first_sample = 0;
    double first_step = 0.0;   // largest sample-to-sample step in the first 1 ms, of full scale
    double tail_db[6] = {};    // RMS of each quarter second of the last 1.5 s
    double last_peak_db = 0.0;  // peak of the last 10 ms
    bool clean() const
    {
        bool falls = tail_db[0] >= tail_db[5] + 15.0;  // a fade, not a gap
        for (int i = 1; i < 6; ++i) falls = falls && tail_db[i] <= tail_db[i - 1] + 1.0;
        return first_sample <= 64 && first_step <= 0.02 && falls && tail_db[5] <= -50.0 && last_peak_db <= -45.0;
    }
};

Edges track_edges(const std::vector<int16_t>& s)
{
    Edges e;
    // The capture runs to the end of the chunk in which the track stopped.
    size_t end = s.size();
    while (end >= 2 && s[end - 1] == 0 && s[end - 2] == 0) end -= 2;
    if (end < (size_t)RATE * 4) return e;
    e.first_sample = std::max(std::abs((int)s[0]), std::abs((int)s[1]));
    for (size_t i = 2; i < (size_t)RATE / 1000 * 2; ++i)
        e.first_step = std::max(e.first_step, std::abs((int)s[i] - (int)s[i - 2]) / 32768.0);
    size_t quarter = (size_t)RATE / 4 * 2, from = end - 6 * quarter;
    for (int i = 0; i < 6; ++i) e.tail_db[i] = to_db(rms(s, from + (size_t)i * quarter, from + (size_t)(i + 1) * quarter));
    int peak = 0;
    for (size_t i = end - (size_t)RATE / 100 * 2; i < end; ++i) peak = std::max(peak, std::abs((int)s[i]));
    e.last_peak_db = to_db(peak / 32768.0);
    return e;
}

}  // namespace

int main(int argc, char** argv)
{
    bool loudness_only = false, effects_only = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--loudness")) loudness_only = true;
        else if (!strcmp(argv[i], "--raw") && i + 1 < argc) raw_dir = argv[++i];
        else if (!strcmp(argv[i], "--cues")) verbose = true;
        else if (!strcmp(argv[i], "--quick")) quick = true;
        else if (!strcmp(argv[i], "--effects")) effects_only = true;
        else {
            fprintf(stderr, "usage: %s [--loudness | --effects | --quick] [--cues] [--raw DIR]\n", argv[0]);
            return 2;
        }
    }
    char dir[] = "/tmp/plox-mixcheck-XXXXXX";
    if (!mkdtemp(dir)) {
        perror("mkdtemp");
        return 1;
    }
    capture_file = std::string(dir) + "/capture.raw";
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_file.c_str(), 1);
    // No wait between chunks: the recording runs on the stream's own clock.
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    platform = &CHECK_PLATFORM;
    set_default_settings();
    settings.effects_volume = settings.music_volume = DEFAULT_VOLUME;
    tap(KEY_SPACE);  // past the press-a-key picture at once
    // The game runs inside the post-mix hook here: a tune it starts must
    // start with the next chunk, not whenever the music worker gets to it.
    defer_music_commands(false);
    setup_media();
    if (!sound_enabled) {
        fprintf(stderr, "mixcheck: no audio device\n");
        return 1;
    }
    Mix_HaltMusic();
    counting_audio = SDL_AUDIO;
    counting_audio.play_channel = counting_play;
    audio = &counting_audio;
    Mix_SetPostMix(postmix, nullptr);

    if (effects_only) {
        print_effect_loudness();
        Mix_CloseAudio();
        return 0;
    }
    printf("Music through the mixer at volume %d (RMS, dBFS)\n", DEFAULT_VOLUME);
    double loud_at[MUSIC_COUNT];
    bool failed = false;
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        begin(TRACK, t, nullptr, 0, (long)(200 * 1000 / CHUNK_MS));
        std::vector<int16_t> s = finish_capture(0);
        end();
        Figures f = measure(s);
        const char* name = MUSIC_PATHS[t] + sizeof("data/music/") - 1;
        keep_raw(std::string("track-") + name, s);
        printf("%-28s %6.1f s  integrated %6.2f  quietest 8 s %6.2f  loudest 8 s %6.2f (at %5.1f s)  peak %6.2f\n",
               name, f.seconds, f.rms_db, f.quiet8_db, f.loud8_db, f.loud8_at, f.peak_db);
        Edges e = track_edges(s);
        printf("%-28s first sample %d, largest step in 1 ms %.4f; last 1.5 s %.1f %.1f %.1f %.1f %.1f %.1f dB, last 10 ms peak %.1f%s\n",
               "", e.first_sample, e.first_step, e.tail_db[0], e.tail_db[1], e.tail_db[2], e.tail_db[3], e.tail_db[4],
               e.tail_db[5], e.last_peak_db, e.clean() ? "" : "  FAIL: a click at the start or no fade to silence");
        failed |= !e.clean();
        loud_at[t] = f.loud8_at;
    }
    if (loudness_only) {
        Mix_CloseAudio();
        return failed ? 3 : 0;
    }

    // The cues over the loudest 8 s of every rotation track.
    printf("\nCues over busy play, LU above the mix of the second before (at least %.1f)\n%-24s", CUE_OVER_MIX_LU, "");
    for (const char* n : CUE_NAMES) printf(" %9.9s", n);
    printf("\n");
    double worst_cue[CUE_KINDS];
    for (double& w : worst_cue) w = 200.0;
    // The first game after start-up plays a little differently from every
    // later one (something a game leaves to the next), so one unmeasured
    // game first: every measured pass then plays alike.
    begin(SCENE, MUSIC_ROTATION0, &CUES, 0, 0);
    finish_capture(0);
    end();
    long total_clipped = 0;
    double worst_peak = -200;
    for (int t = MUSIC_ROTATION0; t < MUSIC_ROTATION0 + MUSIC_ROTATION_COUNT; ++t) {
        CueResult r = run_cue_scene(t, loud_at[t], "cues-" + std::to_string(t - MUSIC_ROTATION0));
        printf("%-24s", MUSIC_PATHS[t] + sizeof("data/music/") - 1);
        for (int k = 0; k < CUE_KINDS; ++k) {
            if (r.heard[k]) printf(" %+9.1f", r.over_mix[k]);
            else printf(" %9s", "unheard");
            worst_cue[k] = std::min(worst_cue[k], r.heard[k] ? r.over_mix[k] : -200.0);
        }
        printf("   peak %6.2f  clipped %ld%s\n", r.peak_db, r.clipped, r.in_step ? "" : "  FAIL: the two passes went apart");
        failed |= !r.in_step;
        total_clipped += r.clipped;
        worst_peak = std::max(worst_peak, r.peak_db);
        if (verbose) {
            printf("%-24s", "  cue, mix before (LUFS)");
            for (int k = 0; k < CUE_KINDS; ++k) printf(" %4.0f %4.0f", r.cue_lufs[k], r.before_lufs[k]);
            printf("\n    cues: %s\n", cue_summary().c_str());
        }
    }
    for (int k = 0; k < CUE_KINDS; ++k)
        if (worst_cue[k] < CUE_OVER_MIX_LU) {
            printf("FAIL: %s stands %+.1f LU over the mix at worst\n", CUE_NAMES[k], worst_cue[k]);
            failed = true;
        }

    // Every rotation track (and the boss's own at level 20) at its loudest.
    printf("\nWorst cases at the default volumes, each over the loudest 8 s of a track\n");
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        bool rotation = t >= MUSIC_ROTATION0 && t < MUSIC_ROTATION0 + MUSIC_ROTATION_COUNT;
        if (!rotation && t != MUSIC_BOSS) continue;
        int n = 0;
        for (const Scene& scene : SCENES) {
            SceneResult r = run_scene(scene, t, loud_at[t], "scene" + std::to_string(++n) + "-" + std::to_string(t));
            print_scene((std::string(scene.name) + " / " + (MUSIC_PATHS[t] + sizeof("data/music/") - 1)).c_str(), r);
            total_clipped += r.mix.clipped;
            worst_peak = std::max(worst_peak, r.mix.peak_db);
        }
    }
    if (!quick) printf("\nOrdinary play, one minute per rotation track\n");
    for (int t = MUSIC_ROTATION0; t < MUSIC_ROTATION0 + MUSIC_ROTATION_COUNT && !quick; ++t) {
        SceneResult r = run_scene(ORDINARY, t, 0.0, "ordinary-" + std::to_string(t - MUSIC_ROTATION0));
        print_scene(MUSIC_PATHS[t] + sizeof("data/music/") - 1, r);
        total_clipped += r.mix.clipped;
    }
    printf("\nworst-case peak %.2f dBFS; clipped stereo frames in all captures: %ld\n", worst_peak, total_clipped);
    Mix_CloseAudio();
    remove(capture_file.c_str());
    rmdir(dir);
    return total_clipped == 0 && !failed ? 0 : 3;
}
