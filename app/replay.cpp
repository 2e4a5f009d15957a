// SPDX-License-Identifier: GPL-2.0-or-later
// Recording and playing back games through the platform and audio seams.
#include "app/replay.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/flags.h"
#include "app/media.h"
#include "app/random.h"
#include "app/replay_format.h"
#include "app/settings.h"
#include "app/sound.h"
#include "game/game.h"
#include "render/draw.h"
#include "render/render.h"
#include "screens/screens.h"
#include "world/world.h"

ReplayOptions replay_options;

static bool replaying = false;
static const Settings* kept_player_settings = nullptr;

bool replay_playing() { return replaying; }

const Settings& player_settings() { return kept_player_settings ? *kept_player_settings : settings; }

// The installed launcher starts the game in its data folder and names the
// folder it was started from; a relative file name is taken from there.
static const char* from_start_directory(const char* name, std::string* kept)
{
    const char* dir = getenv("PLOXITANER_START_DIR");
    if (!dir || dir[0] != '/' || name[0] == '/' || name[0] == '\0') return name;
    *kept = dir;
    if (kept->back() != '/') *kept += '/';
    *kept += name;
    return kept->c_str();
}

int scan_replay_option(int argc, char** argv, int* i)
{
    static std::string record_name, replay_name;
    const char* arg = argv[*i];
    if (strcmp(arg, "--verify") == 0) {
        replay_options.verify = 1;
        return 1;
    }
    const char** target = nullptr;
    if (strcmp(arg, "--record") == 0) target = &replay_options.record_path;
    if (strcmp(arg, "--replay") == 0) target = &replay_options.replay_path;
    if (!target) return 0;
    if (*i + 1 >= argc) return -1;
    *i += 1;
    *target = from_start_directory(argv[*i], target == &replay_options.record_path ? &record_name : &replay_name);
    return 1;
}

static uint64_t fnv64_add(uint64_t h, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t game_state_hash()
{
    // The frame's clock reading only paces; it differs on every machine.
    GameSession s = session;
    s.frame_start = 0;
    uint64_t rng = random_state();
    uint64_t h = 14695981039346656037ull;
    h = fnv64_add(h, &s, sizeof s);
    h = fnv64_add(h, players, sizeof players);
    h = fnv64_add(h, lasers, sizeof lasers);
    h = fnv64_add(h, enemy_pools, sizeof enemy_pools);
    h = fnv64_add(h, penguinoid_tables, sizeof penguinoid_tables);
    h = fnv64_add(h, surfaces, sizeof surfaces);
    h = fnv64_add(h, bullets, sizeof bullets);
    h = fnv64_add(h, stars, sizeof stars);
    h = fnv64_add(h, particles, sizeof particles);
    h = fnv64_add(h, points_popups, sizeof points_popups);
    h = fnv64_add(h, flames, sizeof flames);
    h = fnv64_add(h, &message_image, sizeof message_image);
    h = fnv64_add(h, &message_timer, sizeof message_timer);
    h = fnv64_add(h, &rng, sizeof rng);
    h = fnv64_add(h, channel_override, sizeof channel_override);
    return h;
}

// Slots a game has freed keep their old values until reused, and a new
// occupant need not overwrite every field; clearing them before a recorded
// or replayed game makes both start from the same memory. The screen is
// cleared too: a pause on the first frame freezes whatever it shows.
void clear_game_memory()
{
    memset(lasers, 0, sizeof lasers);
    memset(enemy_pools, 0, sizeof enemy_pools);
    memset(penguinoid_tables, 0, sizeof penguinoid_tables);
    memset(surfaces, 0, sizeof surfaces);
    memset(bullets, 0, sizeof bullets);
    memset(stars, 0, sizeof stars);
    clear_effects();
    if (screen) fill_screen_rect(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0);
}

static ReplayEnd current_end()
{
    ReplayEnd e;
    e.frames = session.frame_counter;
    for (int p = 0; p < 2; ++p) {
        e.score[p] = players[p].score;
        e.level[p] = players[p].level;
    }
    e.state_hash = game_state_hash();
    return e;
}

// --- recording ----------------------------------------------------------------

static FILE* record_file = nullptr;
static const char* record_name = nullptr;
static bool record_failed = false;
static int recorded_games = 0;

// Filled during play and written out whenever full, so a long game needs
// no memory beyond this.
const size_t RECORD_CHUNK = 65536;
static uint8_t record_chunk[RECORD_CHUNK];
static size_t record_used = 0;

static const PlatformApi* recorded_platform;
static const AudioBackend* recorded_audio;
static PlatformApi recording_platform;
static AudioBackend recording_audio;

static void record_write_failed()
{
    if (!record_failed)
        fprintf(stderr, "Could not write to replay file '%s'; the recording stops here!\n", record_name);
    record_failed = true;
}

static void flush_chunk()
{
    if (record_used == 0 || record_failed) {
        record_used = 0;
        return;
    }
    bool ok = fprintf(record_file, "INPUT %zu %08x\n", record_used, fnv32(record_chunk, record_used)) > 0 &&
              fwrite(record_chunk, 1, record_used, record_file) == record_used && fputc('\n', record_file) != EOF;
    if (!ok) record_write_failed();
    record_used = 0;
}

static uint8_t* token_space()
{
    if (record_used + TOKEN_MAX_BYTES > RECORD_CHUNK) flush_chunk();
    return record_chunk + record_used;
}

static void put_token(uint8_t token)
{
    *token_space() = token;
    record_used += 1;
}

static int recording_poll(InputEvent* out)
{
    for (;;) {
        if (!recorded_platform->poll_event(out)) {
            put_token(TOKEN_QUEUE_EMPTY);
            return 0;
        }
        // Mouse motion and the like: nothing in the game reacts to them,
        // and they would fill the file.
        if (out->type == INPUT_OTHER) continue;
        uint8_t* p = token_space();
        size_t n = 0;
        p[n++] = TOKEN_EVENT;
        n += put_varint(p + n, out->type);
        n += put_varint(p + n, out->key);
        n += put_varint(p + n, out->joystick);
        n += put_varint(p + n, out->index);
        n += put_varint(p + n, out->value);
        record_used += n;
        return 1;
    }
}

static int recording_play_channel(int channel, int sound)
{
    int used = recorded_audio->play_channel(channel, sound);
    uint8_t* p = token_space();
    p[0] = TOKEN_PLAYED_ON;
    record_used += 1 + put_varint(p + 1, used);
    return used;
}

static int recording_channel_playing(int channel)
{
    int playing = recorded_audio->channel_playing(channel);
    put_token(playing ? TOKEN_CHANNEL_BUSY : TOKEN_CHANNEL_IDLE);
    return playing;
}

static int recording_music_playing()
{
    int playing = recorded_audio->music_playing();
    put_token(playing ? TOKEN_MUSIC_ON : TOKEN_MUSIC_OFF);
    return playing;
}

bool start_recording(const char* path)
{
    record_name = path;
    record_failed = false;
    recorded_games = 0;
    record_used = 0;
    record_file = fopen(path, "wb");
    if (!record_file) {
        fprintf(stderr, "Cannot write replay file '%s': %s\n", path, strerror(errno));
        return false;
    }
    if (fprintf(record_file, "PLOXITANER REPLAY %d\nGAME_VERSION %s\n", REPLAY_FORMAT_VERSION, PLOX_VERSION) < 0 ||
        fflush(record_file) != 0) {
        fprintf(stderr, "Cannot write replay file '%s': %s\n", path, strerror(errno));
        fclose(record_file);
        record_file = nullptr;
        return false;
    }
    return true;
}

static bool write_game_header(int choice)
{
    char* lines = nullptr;
    size_t size = 0;
    FILE* mem = open_memstream(&lines, &size);
    if (!mem) return false;
    bool ok = write_settings_lines(mem);
    ok = fclose(mem) == 0 && ok;
    ok = ok && fprintf(record_file,
                       "GAME %d\nPLAYERS %d\nSEED %016llx\nSOUND %d\nJOYSTICKS %d\nOVERRIDES %d %d %d %d\n"
                       "MESSAGE %d %d\nSETTINGS %zu\n",
                       recorded_games + 1, choice == 0 ? 1 : 2, static_cast<unsigned long long>(random_state()),
                       sound_enabled, joystick_count, channel_override[0], channel_override[1],
                       channel_override[2], channel_override[3], static_cast<int>(message_image),
                       static_cast<int>(message_timer), size) > 0;
    ok = ok && fwrite(lines, 1, size, record_file) == size && fputc('\n', record_file) != EOF;
    free(lines);
    return ok;
}

int record_game(int choice)
{
    if (!record_file || record_failed) return run_game(choice);
    clear_game_memory();
    if (!write_game_header(choice)) record_write_failed();

    recorded_platform = platform;
    recorded_audio = audio;
    // Copies, so whatever else the seams offer passes straight through.
    recording_platform = *platform;
    recording_platform.poll_event = recording_poll;
    recording_audio = *audio;
    recording_audio.play_channel = recording_play_channel;
    recording_audio.channel_playing = recording_channel_playing;
    recording_audio.music_playing = recording_music_playing;
    platform = &recording_platform;
    audio = &recording_audio;

    int closed = run_game(choice);

    platform = recorded_platform;
    audio = recorded_audio;
    flush_chunk();
    if (!record_failed) {
        ReplayEnd e = current_end();
        if (fprintf(record_file, "END %d %d %d %d %d %016llx\n", e.frames, e.score[0], e.level[0], e.score[1],
                    e.level[1], static_cast<unsigned long long>(e.state_hash)) < 0 ||
            fflush(record_file) != 0)
            record_write_failed();
    }
    ++recorded_games;
    return closed;
}

void finish_recording()
{
    if (!record_file) return;
    if (fclose(record_file) != 0) record_write_failed();
    record_file = nullptr;
}

const ModeScreens RECORDING_SCREENS = {run_title_screen, record_game, run_options_screen, run_high_score_entry,
                                       show_high_scores};

// --- playback ---------------------------------------------------------------------

namespace {

struct Playback {
    const ReplayGame* game;
    size_t pos;
    const PlatformApi* machine;
    const AudioBackend* speakers;
    bool watch_keys;
    int outcome;
    int32_t out_of_step_frame;
    bool escape_sent;   // a stopped replay alternates Escape and an empty queue
};

Playback playback;
PlatformApi playback_platform;
AudioBackend playback_audio;

void stop_playback(int outcome)
{
    if (playback.outcome != REPLAY_FINISHED) return;
    playback.outcome = outcome;
    if (outcome == REPLAY_OUT_OF_STEP) playback.out_of_step_frame = session.frame_counter;
}

// The next recorded answer, which must be of one of the two kinds the
// caller expects; anything else means the game and the file disagree.
bool next_token(int want_a, int want_b, int* kind, InputEvent* event, int32_t* channel)
{
    if (playback.outcome != REPLAY_FINISHED) return false;
    const std::vector<uint8_t>& in = playback.game->input;
    size_t p = playback.pos;
    if (!get_token(in.data(), in.size(), &p, kind, event, channel) || (*kind != want_a && *kind != want_b)) {
        stop_playback(REPLAY_OUT_OF_STEP);
        return false;
    }
    playback.pos = p;
    return true;
}

// Escape, a window close and a stop on the replaying machine; nothing else of its
// input (a lost focus included) reaches the replayed game.
void watch_machine()
{
    if (!playback.watch_keys) return;
    InputEvent e;
    while (playback.machine->poll_event(&e)) {
        if (e.type == INPUT_KEY_DOWN && e.key == KEY_ESCAPE) stop_playback(REPLAY_STOPPED);
        // A stop signal ends the program here as a window close does.
        if (e.type == INPUT_QUIT || e.type == INPUT_STOP) playback.outcome = REPLAY_WINDOW_CLOSED;
    }
}

int playback_poll(InputEvent* out)
{
    int kind;
    int32_t channel;
    if (playback.outcome == REPLAY_FINISHED &&
        next_token(TOKEN_QUEUE_EMPTY, TOKEN_EVENT, &kind, out, &channel)) {
        if (kind == TOKEN_EVENT) return 1;
        watch_machine();
        if (playback.outcome == REPLAY_FINISHED) return 0;
    }
    // Stopped: an Escape per drain ends a pause and then the game.
    watch_machine();
    playback.escape_sent = !playback.escape_sent;
    if (!playback.escape_sent) return 0;
    *out = InputEvent{INPUT_KEY_DOWN, KEY_ESCAPE, 0, 0, 0};
    return 1;
}

// The replaying machine's sleep, in slices with a look at its Escape, close
// and stop between them, so that no wait of the replayed game (a frame, the
// game-over jingle) keeps them waiting.
const uint32_t WATCH_SLICE_MS = 10;

void playback_delay(uint32_t ms)
{
    if (!playback.watch_keys) {
        playback.machine->delay(ms);
        return;
    }
    while (ms > 0 && playback.outcome == REPLAY_FINISHED) {
        const uint32_t step = ms < WATCH_SLICE_MS ? ms : WATCH_SLICE_MS;
        playback.machine->delay(step);
        ms -= step;
        watch_machine();
    }
}

// The game-over wait of a replayed game ends when the replay was stopped,
// and where the recorded one did: a recorded wait that a stop signal cut
// short holds the event queue's answers where the mixer's would follow.
int playback_interrupted()
{
    watch_machine();
    if (playback.outcome != REPLAY_FINISHED) return 1;
    const std::vector<uint8_t>& in = playback.game->input;
    size_t p = playback.pos;
    int kind;
    InputEvent e;
    int32_t channel;
    return get_token(in.data(), in.size(), &p, &kind, &e, &channel) &&
           (kind == TOKEN_QUEUE_EMPTY || kind == TOKEN_EVENT);
}

int playback_play_channel(int channel, int sound)
{
    // A stopped replay makes no more sound (its game-over jingle would
    // play on over the title screen).
    if (playback.speakers && playback.outcome == REPLAY_FINISHED) playback.speakers->play_channel(channel, sound);
    int kind;
    InputEvent e;
    int32_t used = -1;
    if (next_token(TOKEN_PLAYED_ON, TOKEN_PLAYED_ON, &kind, &e, &used)) return used;
    return -1;
}

int playback_channel_playing(int channel)
{
    int kind;
    InputEvent e;
    int32_t c;
    if (next_token(TOKEN_CHANNEL_IDLE, TOKEN_CHANNEL_BUSY, &kind, &e, &c)) return kind == TOKEN_CHANNEL_BUSY;
    return playback.speakers ? playback.speakers->channel_playing(channel) : 0;
}

int playback_music_playing()
{
    int kind;
    InputEvent e;
    int32_t c;
    if (next_token(TOKEN_MUSIC_OFF, TOKEN_MUSIC_ON, &kind, &e, &c)) return kind == TOKEN_MUSIC_ON;
    return playback.speakers ? playback.speakers->music_playing() : 0;
}

int silent_play_channel(int, int) { return -1; }
int silent_channel_playing(int) { return 0; }
void silent_channel(int) {}
void silent_track(int) {}
int silent_music_playing() { return 0; }
void silent() {}
void silent_volume(int) {}
const AudioBackend SILENT_AUDIO = {
    silent_play_channel, silent_channel_playing, silent_channel, silent_volume, silent_track,
    silent_music_playing, silent, silent, silent, silent_volume,
};

uint32_t headless_ticks() { return 0; }
void headless_delay(uint32_t) {}
int headless_poll(InputEvent*) { return 0; }
void headless_flip() {}
void headless_update_rect(int, int, int, int) {}

// Everything of the player's that a replayed game reads or changes.
struct PlayerSide {
    Settings settings;
    KeyBindings keys;
    int32_t score[2];
    int32_t level[2];
    int sound_enabled;
    int joystick_count;
    int overrides[4];
    int32_t message_image;
    int32_t message_timer;
    uint64_t rng;
};

PlayerSide keep_player_side()
{
    PlayerSide s;
    s.settings = settings;
    s.keys = key_bindings;
    for (int p = 0; p < 2; ++p) {
        s.score[p] = players[p].score;
        s.level[p] = players[p].level;
    }
    s.sound_enabled = sound_enabled;
    s.joystick_count = joystick_count;
    for (int i = 0; i < 4; ++i) s.overrides[i] = channel_override[i];
    s.message_image = message_image;
    s.message_timer = message_timer;
    s.rng = random_state();
    return s;
}

void restore_player_side(const PlayerSide& s)
{
    settings = s.settings;
    key_bindings = s.keys;
    for (int p = 0; p < 2; ++p) {
        players[p].score = s.score[p];
        players[p].level = s.level[p];
    }
    sound_enabled = s.sound_enabled;
    joystick_count = s.joystick_count;
    for (int i = 0; i < 4; ++i) channel_override[i] = s.overrides[i];
    message_image = s.message_image;
    message_timer = s.message_timer;
    set_random_state(s.rng);
}

int32_t clamp_volume(int32_t v) { return v < 0 ? 0 : v > 5 ? 5 : v; }

// The recorded settings over the built-in defaults, as load_settings reads
// a file: keys the recording did not know keep their defaults.
void apply_recorded_settings(const std::string& text)
{
    set_default_settings();
    settings.effects_volume = 5;
    settings.music_volume = 5;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        for (size_t p = start; p < nl; p += SETTINGS_LINE_MAX) {
            size_t len = nl - p < static_cast<size_t>(SETTINGS_LINE_MAX) ? nl - p : SETTINGS_LINE_MAX;
            std::string piece = text.substr(p, len);
            read_settings_line(piece.c_str());
        }
        start = nl + 1;
    }
    settings.effects_volume = clamp_volume(settings.effects_volume);
    settings.music_volume = clamp_volume(settings.music_volume);
}

} // namespace

const PlatformApi HEADLESS_PLATFORM = {headless_ticks, headless_delay, headless_poll, headless_flip,
                                       headless_update_rect};

ReplayRun play_replay_game(const ReplayGame& game, const PlatformApi* machine, const AudioBackend* speakers,
                           bool watch_keys)
{
    PlayerSide player = keep_player_side();
    kept_player_settings = &player.settings;
    const PlatformApi* old_platform = platform;
    const AudioBackend* old_audio = audio;

    playback = Playback{&game, 0, machine, speakers, watch_keys, REPLAY_FINISHED, 0, false};
    playback_platform = *machine;
    playback_platform.poll_event = playback_poll;
    playback_platform.delay = playback_delay;
    playback_platform.interrupted = playback_interrupted;
    playback_audio = speakers ? *speakers : SILENT_AUDIO;
    playback_audio.play_channel = playback_play_channel;
    playback_audio.channel_playing = playback_channel_playing;
    playback_audio.music_playing = playback_music_playing;

    // The title track is the player's, not the recorded game's.
    if (speakers && sound_enabled) speakers->halt_music();

    apply_recorded_settings(game.settings);
    // The look of the flashes is the watcher's own choice: it changes
    // nothing in the game, and a recording made with them must not strobe
    // at someone who turned them off.
    if (player.settings.reduce_flashing == 1) settings.reduce_flashing = 1;
    sound_enabled = game.sound;
    joystick_count = game.joysticks;
    for (int i = 0; i < 4; ++i) channel_override[i] = game.overrides[i];
    message_image = game.message_image;
    message_timer = game.message_timer;
    if (speakers) speakers->set_channel_volume(settings.effects_volume * 25);
    clear_game_memory();
    set_random_state(game.seed);

    platform = &playback_platform;
    audio = &playback_audio;
    replaying = true;
    run_game(game.players == 1 ? 0 : 1);
    replaying = false;
    platform = old_platform;
    audio = old_audio;

    ReplayRun run;
    run.end = current_end();
    // Answers left over mean the recorded game went on where this one ended.
    if (playback.outcome == REPLAY_FINISHED && playback.pos != game.input.size()) {
        playback.outcome = REPLAY_OUT_OF_STEP;
        playback.out_of_step_frame = session.frame_counter;
    }
    run.outcome = playback.outcome;
    run.out_of_step_frame = playback.out_of_step_frame;

    restore_player_side(player);
    kept_player_settings = nullptr;
    if (speakers && player.sound_enabled) {
        speakers->set_channel_volume(settings.effects_volume * 25);
        speakers->set_music_volume(settings.music_volume * 25);
    }
    return run;
}

// --- the program's entry points ------------------------------------------------------

static ReplayFile loaded_replay;

static void describe(const ReplayEnd& e, int players_in_game)
{
    if (players_in_game == 1)
        printf("score %d, level %d, state %016llx", e.score[0], e.level[0],
               static_cast<unsigned long long>(e.state_hash));
    else
        printf("scores %d and %d, levels %d and %d, state %016llx", e.score[0], e.score[1], e.level[0], e.level[1],
               static_cast<unsigned long long>(e.state_hash));
}

// The headless machine of --verify, whose only event is a stop signal.
static int verify_poll(InputEvent* out)
{
    static bool sent;
    if (stop_signal_pending() && !sent) {
        sent = true;
        *out = InputEvent{INPUT_STOP, 0, 0, 0, 0};
        return 1;
    }
    sent = false;
    return 0;
}

static int run_verify()
{
    setup_media_headless();
    PlatformApi machine = HEADLESS_PLATFORM;
    machine.poll_event = verify_poll;
    int status = 0;
    for (size_t i = 0; i < loaded_replay.games.size(); ++i) {
        const ReplayGame& g = loaded_replay.games[i];
        ReplayRun run = play_replay_game(g, &machine, nullptr, true);
        if (run.outcome == REPLAY_WINDOW_CLOSED) {
            // Never "as recorded": the game was not played to its end.
            printf("Game %zu, %d player%s: stopped by a signal before its end; the check ends here\n", i + 1,
                   g.players, g.players == 1 ? "" : "s");
            status = 1;
            break;
        }
        bool same = run.outcome == REPLAY_FINISHED && run.end == g.end;
        printf("Game %zu, %d player%s: ", i + 1, g.players, g.players == 1 ? "" : "s");
        describe(run.end, g.players);
        if (same) {
            printf(": as recorded\n");
            continue;
        }
        status = 1;
        if (run.outcome == REPLAY_OUT_OF_STEP) printf(": out of step from frame %d", run.out_of_step_frame);
        printf(": DIFFERS from the recording (");
        describe(g.end, g.players);
        printf(")\n");
    }
    fflush(stdout);
    SDL_Quit();
    return status;
}

int start_replay_mode()
{
    const ReplayOptions& o = replay_options;
    if (o.verify && !o.replay_path) {
        fputs("--verify needs --replay FILE\n", stderr);
        return 1;
    }
    if (o.record_path && o.replay_path) {
        fputs("--record and --replay cannot be used together\n", stderr);
        return 1;
    }
    if (o.replay_path) {
        std::string error;
        if (!load_replay(o.replay_path, &loaded_replay, &error)) {
            fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (loaded_replay.game_version != PLOX_VERSION)
            fprintf(stderr, "Replay file '%s' was recorded by Ploxitaner %s; this is %s, so it may not replay exactly\n",
                    o.replay_path, loaded_replay.game_version.c_str(), PLOX_VERSION);
        if (o.verify) return run_verify();
    }
    if (o.record_path && !start_recording(o.record_path)) return 1;
    return -1;
}

int run_window_replay()
{
    if (!replay_options.replay_path) return 0;
    const AudioBackend* speakers = sound_enabled ? audio : nullptr;
    for (size_t i = 0; i < loaded_replay.games.size(); ++i) {
        const ReplayGame& g = loaded_replay.games[i];
        ReplayRun run = play_replay_game(g, platform, speakers, true);
        if (run.outcome == REPLAY_WINDOW_CLOSED) return 1;
        if (run.outcome == REPLAY_STOPPED) break;
        if (run.outcome == REPLAY_OUT_OF_STEP) {
            fprintf(stderr, "Replay file '%s': game %zu went out of step at frame %d; the replay ends here\n",
                    replay_options.replay_path, i + 1, run.out_of_step_frame);
            break;
        }
        if (!(run.end == g.end))
            fprintf(stderr, "Replay file '%s': game %zu did not end as recorded\n", replay_options.replay_path,
                    i + 1);
    }
    // A second Escape pressed while the replay ended is not the title
    // screen's answer.
    return discard_typed_ahead();
}
