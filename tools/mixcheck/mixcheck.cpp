// SPDX-License-Identifier: GPL-2.0-or-later
// Mix check: the game's own code and mixer, recorded through SDL's disk
// audio driver, measured as a sound engineer would. Run from the build
// directory (it reads data/ like the game):
//   ./ploxitaner_mixcheck [--raw DIR]        loudness of every track, then
//                                            the worst cases and a minute of play
//   ./ploxitaner_mixcheck --loudness         the tracks only
//   ./ploxitaner_mixcheck --cues             also lists the cues each scene started
//   ./ploxitaner_mixcheck --quick            the worst cases' full mix only (a test)
// It prints, per track, the integrated RMS through the mixer at the default
// music volume and its quietest and loudest 8 s; per scene, the peak, the
// RMS, the effects-to-music RMS ratio and the clipped stereo frames. It
// exits with status 3 when any capture clipped.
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
int cue_counts[SOUND_COUNT];
int counting_play(int channel, int sound)
{
    int used = SDL_AUDIO.play_channel(channel, sound);
    if (used >= 0 && sound >= 0 && sound < SOUND_COUNT) ++cue_counts[sound];
    return used;
}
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

}  // namespace

int main(int argc, char** argv)
{
    bool loudness_only = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--loudness")) loudness_only = true;
        else if (!strcmp(argv[i], "--raw") && i + 1 < argc) raw_dir = argv[++i];
        else if (!strcmp(argv[i], "--cues")) verbose = true;
        else if (!strcmp(argv[i], "--quick")) quick = true;
        else {
            fprintf(stderr, "usage: %s [--loudness | --quick] [--cues] [--raw DIR]\n", argv[0]);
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

    printf("Music through the mixer at volume %d (RMS, dBFS)\n", DEFAULT_VOLUME);
    double loud_at[MUSIC_COUNT];
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        begin(TRACK, t, nullptr, 0, (long)(200 * 1000 / CHUNK_MS));
        std::vector<int16_t> s = finish_capture(0);
        end();
        Figures f = measure(s);
        const char* name = MUSIC_PATHS[t] + sizeof("data/music/") - 1;
        keep_raw(std::string("track-") + name, s);
        printf("%-28s %6.1f s  integrated %6.2f  quietest 8 s %6.2f  loudest 8 s %6.2f (at %5.1f s)  peak %6.2f\n",
               name, f.seconds, f.rms_db, f.quiet8_db, f.loud8_db, f.loud8_at, f.peak_db);
        loud_at[t] = f.loud8_at;
    }
    if (loudness_only) {
        Mix_CloseAudio();
        return 0;
    }

    // Every rotation track (and the boss's own at level 20) at its loudest.
    printf("\nWorst cases at the default volumes, each over the loudest 8 s of a track\n");
    long total_clipped = 0;
    double worst_peak = -200;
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
    return total_clipped == 0 ? 0 : 3;
}
