// SPDX-License-Identifier: GPL-2.0-or-later
// Replays: a recorded game plays back to the same pictures, sounds and
// state on a machine with other timing, settings and leftovers; damaged
// files are refused with their message; --verify passes the golden replays.
#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/random.h"
#include "app/replay.h"
#include "app/settings.h"
#include "platform/sdl/platform_sdl.h"
#include "app/sound.h"
#include "app_support.h"
#include "game/game.h"
#include "render/render.h"
#include "support/bot.h"
#include "support/fakes.h"
#include "world/world.h"

namespace {

// The first four values are the name, the menu choice (0 one player, 1 two players), the
// generator's seed and the frame at which the bot leaves the game; the fifth is the frame of the
// pause, 0 for none.
const BotPlan ONE_PLAYER = {"one", 0, 77, 700, 300, 12, 400};
const BotPlan TWO_PLAYERS = {"two", 1, 5150, 1000, 650, 6, 0};
const BotPlan SHORT_GAME = {"short", 0, 9, 120, 0, 0, 0};
const BotPlan MID_GAME = {"mid", 1, 3, 300, 100, 4, 150};

// What one recording run leaves behind: the file's bytes, the pictures and sounds the machine was
// given, and the end read from the live game. The end in the file can so be compared with one that
// did not pass through the file.
struct Recorded {
    std::string bytes;
    BotMachineLog log;
    ReplayEnd end;
};

// The game's state, the settings and the platform are globals, so a test can leave its changes to
// the next one. The set-up and the tear-down bring back known images, fakes and settings around
// each test.
class Replay : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_test_images();
        dir = make_temp_dir();
    }
    void TearDown() override
    {
        install_fakes();
        set_default_settings();
        remove_tree(dir);
    }

    // The order matters: the seed and the bot must be in place before the recorder opens its file,
    // and the end is read from the globals before another game can overwrite them. A tick_step
    // other than 5 gives the game another timing.
    Recorded record(const BotPlan& plan, uint32_t tick_step)
    {
        Recorded r;
        recording_machine_state(plan.seed);
        install_bot(plan, tick_step, &r.log);
        std::string path = dir + "/game.rep";
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and do
        // not compile in a function that returns one. The same holds in parse().
        EXPECT_TRUE(start_recording(path.c_str()));
        record_game(plan.choice);
        finish_recording();
        // Built from the same globals as the live game used: the frame count, both players' scores
        // and levels, and the hash of the game's state. A later game or a call of
        // unlike_the_recording() would change them.
        r.end = ReplayEnd{session.frame_counter, {players[0].score, players[1].score},
                          {players[0].level, players[1].level}, game_state_hash()};
        r.bytes = read_file(path);
        return r;
    }

    // The name given here is the one the parser puts in its messages; no file of that name is
    // read. After a failure the test is marked failed and goes on with whatever f holds.
    ReplayFile parse(const std::string& bytes)
    {
        ReplayFile f;
        std::string error;
        EXPECT_TRUE(parse_replay(bytes, "game.rep", &f, &error)) << error;
        return f;
    }

    std::string dir;
};

// Everything of the replaying player's that differs from the recording run,
// and garbage in every freed slot of the pools.
void unlike_the_recording()
{
    settings.effects_volume = 1;
    settings.music_volume = 2;
    settings.joy_fire = 3;
    settings.joy_bomb = 0;
    settings.joy_x_axis = 1;
    settings.joy_y_axis = 0;
    settings.hat_no_x = 1;
    settings.high_score = 99999;
    // Odd values that differ between the two players, so that a score or level which is not put
    // back, or is put back to the wrong player, shows when the test compares them after the
    // replay.
    players[0].score = 777;
    players[0].level = 7;
    players[1].score = 888;
    players[1].level = 8;
    sound_enabled = 0;
    joystick_count = 2;
    for (int& o : channel_override) o = 1;
    message_image = IMG_MSG_CATCH;
    message_timer = 9;
    seed_random(31337);
    // Each pool gets its own non-zero byte. The state hash takes in freed slots too, so a replay
    // that starts without clearing this memory would end with another hash than the recording.
    memset(enemy_pools, 0x5a, sizeof enemy_pools);
    memset(bullets, 0x33, sizeof bullets);
    memset(lasers, 0x21, sizeof lasers);
    memset(particles, 0x44, sizeof particles);
    // The fills above also wrote non-zero bytes into the alive flags. Clearing them makes the
    // slots free again, with garbage in the other fields; without this the pools would be full of
    // live objects.
    for (auto& pool : enemy_pools)
        for (Enemy& e : pool) e.alive = 0;
    for (Bullet& b : bullets) b.alive = 0;
    for (Laser& l : lasers) l.alive = 0;
    for (Particle& p : particles) p.alive = 0;
}

TEST_F(Replay, RecordedGamesReplayToTheSamePicturesSoundsAndState)
{
    for (const BotPlan& plan : {ONE_PLAYER, TWO_PLAYERS}) {
        SCOPED_TRACE(plan.name);
        // Recorded at 5 ms per clock reading and replayed below at 23 ms, so the result can agree
        // only if the replayed game takes its timing from the file and not from the machine.
        Recorded rec = record(plan, 5);
        // More pictures than the frame of the bot's Escape means the game ran its planned length;
        // an early end would make the comparison below say little.
        ASSERT_GT(rec.log.pictures.size(), static_cast<size_t>(plan.escape_at));
        // The rules a replay must carry through: kills, a lost ship, a
        // pause, and in two-player games a change of turn.
        EXPECT_GT(rec.end.score[0], 0);
        // bot_stats still describes the recording run here, as the replay has not begun. The
        // checks make sure that the plan met these events, or an equal replay would prove nothing
        // about them.
        EXPECT_GT(bot_stats.ships_lost, 0);
        EXPECT_EQ(bot_stats.pauses, 1);
        if (plan.choice == 1) {
            EXPECT_GT(bot_stats.turns, 0);
        }
        ReplayFile file = parse(rec.bytes);
        ASSERT_EQ(file.games.size(), 1u);
        // Compares the END line as parsed with the end taken from the live game, before any replay
        // has run, so a fault in writing the file is told apart from one in playing it.
        EXPECT_EQ(file.games[0].end, rec.end);

        unlike_the_recording();
        // Copied after unlike_the_recording(), so that the copies hold the replaying player's odd
        // values. These, and not the recorded ones, must be there again once the replay is over.
        const Settings before = settings;
        const uint64_t rng_before = random_state();

        BotMachineLog replayed;
        install_bot(plan, 23, &replayed);   // other timing: 23 ms per clock reading
        ReplayRun run = play_replay_game(file.games[0], &BOT_MACHINE, &BOT_SPEAKERS, false);

        EXPECT_EQ(run.outcome, REPLAY_FINISHED);
        EXPECT_EQ(run.end, rec.end);
        // The loop below indexes both lists with one counter, so unequal lengths must end the test
        // here. Inside the loop ASSERT stops at the first picture that differs, which is where the
        // games parted.
        ASSERT_EQ(replayed.pictures.size(), rec.log.pictures.size());
        for (size_t i = 0; i < replayed.pictures.size(); ++i)
            ASSERT_EQ(replayed.pictures[i], rec.log.pictures[i]) << "picture " << i;
        EXPECT_EQ(replayed.sounds, rec.log.sounds);

        // The replaying player's own values come back untouched.
        EXPECT_EQ(memcmp(&settings, &before, sizeof settings), 0);
        EXPECT_EQ(players[0].score, 777);
        EXPECT_EQ(players[0].level, 7);
        EXPECT_EQ(players[1].score, 888);
        EXPECT_EQ(players[1].level, 8);
        EXPECT_EQ(sound_enabled, 0);
        EXPECT_EQ(joystick_count, 2);
        EXPECT_EQ(message_image, IMG_MSG_CATCH);
        EXPECT_EQ(random_state(), rng_before);
        EXPECT_FALSE(replay_playing());
    }
}

TEST_F(Replay, RecordingLeavesTheGameAsItPlaysWithout)
{
    // The same seed, plan and tick step are played once through run_game() and once through the
    // recorder. Equal hashes, pictures and sounds show that recording does not disturb the game.
    BotMachineLog plain;
    // As a recording does, so the hash of the freed slots compares too.
    clear_game_memory();
    recording_machine_state(MID_GAME.seed);
    install_bot(MID_GAME, 5, &plain);
    run_game(MID_GAME.choice);
    // Read at once, because record() plays another game over the same globals.
    const uint64_t plain_end = game_state_hash();

    Recorded rec = record(MID_GAME, 5);
    EXPECT_EQ(rec.end.state_hash, plain_end);
    EXPECT_EQ(rec.log.pictures, plain.pictures);
    EXPECT_EQ(rec.log.sounds, plain.sounds);
}

TEST_F(Replay, EveryGameOfARunIsRecordedAndReplayedInTurn)
{
    std::string path = dir + "/run.rep";
    // One start_recording() and one finish_recording() enclose both record_game() calls, so both
    // games go into a single file, as GAME 1 and GAME 2.
    ASSERT_TRUE(start_recording(path.c_str()));
    ReplayEnd ends[2];
    const BotPlan plans[2] = {SHORT_GAME, MID_GAME};
    // Set once before the loop and not for each game. Setting it again would wipe out what the
    // first game left, and the second would no longer test that a game's starting state is stored
    // with it.
    recording_machine_state(1);
    for (int i = 0; i < 2; ++i) {
        // The second game starts from what the first left: a status
        // message, sound overrides, the generator's position.
        install_bot(plans[i], 5, nullptr);
        record_game(plans[i].choice);
        ends[i] = ReplayEnd{session.frame_counter, {players[0].score, players[1].score},
                            {players[0].level, players[1].level}, game_state_hash()};
    }
    finish_recording();

    ReplayFile file = parse(read_file(path));
    ASSERT_EQ(file.games.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // Done before each game, so the second replay cannot lean on what the first left in
        // memory: its status message, sound overrides and generator position have to come from its
        // own entry in the file.
        unlike_the_recording();
        install_bot(plans[i], 11, nullptr);
        ReplayRun run = play_replay_game(file.games[i], &BOT_MACHINE, nullptr, false);
        EXPECT_EQ(run.outcome, REPLAY_FINISHED) << i;
        EXPECT_EQ(run.end, ends[i]) << i;
    }
}

// --- damaged files -------------------------------------------------------------

std::string replace_once(std::string s, const std::string& from, const std::string& to)
{
    // When the text is not found the marker comes back and not the unchanged string. A case whose
    // pattern no longer occurs is then seen in the failure's output and is not mistaken for a good
    // file.
    size_t at = s.find(from);
    if (at == std::string::npos) return "(not found: " + from + ")";
    return s.replace(at, from.size(), to);
}

// A file whose one game holds `input` as its single, correctly summed chunk.
std::string with_input(const std::string& good, const std::string& input)
{
    // Cuts out all from the first INPUT line up to the END line and puts one chunk there. The
    // header and the recorded end stay as they were, so the new input alone decides how the file
    // behaves.
    size_t start = good.find("INPUT ");
    size_t end = good.find("END ");
    // This is 32-bit FNV-1a: xor the byte in, then multiply, modulo 2 to the 32nd. An input of one
    // zero byte gives 050c5d1f, so the line reads "INPUT 1 050c5d1f". With a right sum the parser
    // cannot refuse the chunk for its checksum, and the test gets through to what the bytes mean.
    uint32_t h = 2166136261u;
    for (unsigned char c : input) h = (h ^ c) * 16777619u;
    char line[64];
    snprintf(line, sizeof line, "INPUT %zu %08x\n", input.size(), h);
    // For an empty input no INPUT line is written at all, and the END line follows the header
    // directly.
    if (input.empty()) return good.substr(0, start) + good.substr(end);
    return good.substr(0, start) + line + input + "\n" + good.substr(end);
}

std::string input_of(const ReplayFile& f)
{
    // Built from iterators, as the input is binary and holds zero bytes. The file must have at
    // least one game; only the first is read.
    return std::string(f.games[0].input.begin(), f.games[0].input.end());
}

TEST_F(Replay, DamagedFilesAreRefusedWithTheirMessage)
{
    // One good recording serves the whole table: each damaged case is made from it by one cut, one
    // replacement or one new input, so the message can be traced to that change.
    const std::string good = record(SHORT_GAME, 5).bytes;
    const std::string input = input_of(parse(good));
    const size_t input_at = good.find("INPUT ");
    const size_t end_at = good.find("END ");
    ASSERT_NE(input_at, std::string::npos);
    const size_t settings_at = good.find("SETTINGS ");
    // The SETTINGS line without its newline. The number after its nine leading characters is the
    // length of the block that follows.
    const std::string settings_line = good.substr(settings_at, good.find('\n', settings_at) - settings_at);
    // The length goes up by one while the block stays the same: "SETTINGS 500" would become
    // "SETTINGS 501". The parser then finds the next line's first character where the block's end
    // should be.
    const std::string shorter_settings_line = "SETTINGS " + std::to_string(std::stoi(settings_line.substr(9)) + 1);
    std::string flipped = good;
    // The newline ends the INPUT line, so adding 10 lands on the tenth byte of the data. One bit
    // changes and the length does not, which leaves the checksum as the thing that no longer fits.
    flipped[good.find('\n', input_at) + 10] ^= 0x40;

    // Some cuts by numbers: the first line with its newline takes 20 bytes, so a cut at 25 falls
    // in the version line. The varint case has four bytes ff and one 7f, five groups of seven
    // bits, so 35 bits where 32 fit. The cases built by with_input() carry a right checksum and
    // must fail on the records themselves.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "is not a Ploxitaner replay"},
        {"some other file", "# Ploxitaner Options File\n\nSCORE_HIGH = 1\n", "is not a Ploxitaner replay"},
        {"newer format", replace_once(good, "REPLAY 1", "REPLAY 2"), "has format version 2, newer than"},
        {"format zero", replace_once(good, "REPLAY 1", "REPLAY 0"), "expected a valid PLOXITANER REPLAY line"},
        {"header only", good.substr(0, good.find("GAME 1")), "holds no games"},
        {"cut in the file header", good.substr(0, 25), "is truncated"},
        {"cut in the settings", good.substr(0, good.find("SCORE_HIGH")), "is truncated in game 1"},
        {"cut in the input", good.substr(0, input_at + 40), "is truncated in game 1"},
        {"no end line", good.substr(0, end_at), "is truncated in game 1"},
        {"end line cut short", good.substr(0, end_at + 10), "is truncated in game 1"},
        {"flipped input byte", flipped, "does not match its checksum"},
        {"control characters in the version", replace_once(good, "VERSION ", "VERSION \x1b[2J"),
         "expected a valid GAME_VERSION line"},
        {"bad seed", replace_once(good, "SEED ", "SEED x"), "expected a valid SEED line"},
        {"three players", replace_once(good, "PLAYERS 1", "PLAYERS 3"), "expected a valid PLAYERS line"},
        {"second game numbered 3", good + good.substr(good.find("GAME 1")).replace(5, 1, "3"),
         "expected a valid GAME line"},
        {"message beyond the catalogue", replace_once(good, "MESSAGE 0 0", "MESSAGE 999 0"),
         "expected a valid MESSAGE line"},
        {"settings block too long", replace_once(good, "SETTINGS ", "SETTINGS 9"), "expected a valid SETTINGS line"},
        {"settings length one too many", replace_once(good, settings_line, shorter_settings_line),
         "a data block does not end where its length says"},
        {"endless header line", good.substr(0, input_at) + std::string(100000, 'A'), "a header line is too long"},
        {"junk after the end line", replace_once(good, "\nEND ", "\nEND x"), "expected a valid END line"},
        {"unknown input record", with_input(good, input + '\x7f'), "unreadable input of game 1"},
        {"event cut short", with_input(good, input + '\x01'), "unreadable input of game 1"},
        {"varint beyond 32 bits", with_input(good, input + "\x06\xff\xff\xff\xff\x7f"),
         "unreadable input of game 1"},
        {"event of type 0", with_input(good, input + std::string("\x01\x00\x00\x00\x00\x00", 6)),
         "unreadable input of game 1"},
    };
    for (const auto& c : cases) {
        ReplayFile f;
        std::string error;
        EXPECT_FALSE(parse_replay(c.bytes, "game.rep", &f, &error)) << c.name;
        // The table holds only the telling part of each message, so find() is used. The next two
        // checks hold for all cases: the message is a single line, even where the file has control
        // characters in it, and it names the file.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        EXPECT_NE(error.find("'game.rep'"), std::string::npos) << c.name;
    }

    ReplayFile f;
    std::string error;
    // Goes through load_replay() with a path, where the operating system's reason is part of the
    // message. The whole text is compared here, not a part of it.
    EXPECT_FALSE(load_replay((dir + "/missing.rep").c_str(), &f, &error));
    EXPECT_EQ(error, "Cannot read replay file '" + dir + "/missing.rep': No such file or directory");
}

TEST_F(Replay, AGameOutOfStepWithItsFileEndsWithoutHanging)
{
    const std::string good = record(SHORT_GAME, 5).bytes;
    const std::string input = input_of(parse(good));
    // The last answer is the end-of-game wait finding channel 0 idle.
    ASSERT_EQ(input.back(), '\x02');
    // All four inputs have a right checksum and parse without error, so the mismatch can be
    // noticed only while the game is played: an answer is missing, some are unread at the end, or
    // one is of the wrong kind.
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"the last answer missing", input.substr(0, input.size() - 1)},
        {"answers left over", input + std::string(50, '\0')},
        {"nothing at all", ""},
        {"a mixer answer where the queue belongs", "\x04" + input},
    };
    for (const auto& c : cases) {
        ReplayFile f = parse(with_input(good, c.input));
        install_bot(SHORT_GAME, 5, nullptr);
        ReplayRun run = play_replay_game(f.games[0], &BOT_MACHINE, &BOT_SPEAKERS, false);
        // The test also passes only if the call returns at all: a game waiting for an answer that
        // the file lacks must not wait for ever. The frame may be at most 121, one past the bot's
        // Escape at 120.
        EXPECT_EQ(run.outcome, REPLAY_OUT_OF_STEP) << c.name;
        EXPECT_LE(run.out_of_step_frame, SHORT_GAME.escape_at + 1) << c.name;
    }
}

// --- the replaying window's own keys ------------------------------------------

int escape_frame = 0;
bool playing_seen = false;
// Remembers which key was given last, so that each is given once though the queue is polled many
// times in a frame: -1 for none yet, -2 after P, and the frame's number after Escape.
int given_at = -1;
// With escape_frame 200 it gives P at frame 195 and Escape at frame 200. Only the Escape may have
// an effect; if P got through to the game, it would no longer follow the file.
int machine_poll(InputEvent* out)
{
    // Keeps the answer once it has been true, as replay_playing() is false again by the time the
    // test can look.
    playing_seen = playing_seen || replay_playing();
    if (session.frame_counter == escape_frame && given_at != escape_frame) {
        given_at = escape_frame;
        *out = key_down(KEY_ESCAPE);
        return 1;
    }
    // Focus and the like on the replaying machine must not reach the game.
    if (session.frame_counter == escape_frame - 5 && given_at != -2) {
        given_at = -2;
        *out = key_down(KEY_P);
        return 1;
    }
    return 0;
}

TEST_F(Replay, EscapeOnTheReplayingMachineEndsTheReplay)
{
    Recorded rec = record(MID_GAME, 5);
    ReplayFile f = parse(rec.bytes);
    // Frame 100 of MID_GAME is paused: Escape there must end the pause too.
    for (int frame : {200, MID_GAME.pause_at}) {
        install_bot(MID_GAME, 5, nullptr);
        // A copy of the bot's machine with one function exchanged. The rest of the calls still go
        // to the bot, and the shared BOT_MACHINE stays as it is for the other tests.
        PlatformApi machine = BOT_MACHINE;
        machine.poll_event = machine_poll;
        escape_frame = frame;
        playing_seen = false;
        given_at = -1;
        ReplayRun run = play_replay_game(f.games[0], &machine, &BOT_SPEAKERS, true);
        EXPECT_EQ(run.outcome, REPLAY_STOPPED) << frame;
        // The replay must stop in the very frame of the Escape. Both frames lie before the bot's
        // own Escape at 300, so the recorded one cannot be what ended it.
        EXPECT_EQ(run.end.frames, frame);
        EXPECT_TRUE(playing_seen);
        EXPECT_FALSE(replay_playing());
    }
}

// Reduced flashing only changes the look: a watcher who asks for it gets it
// in a replay of a game recorded without, and the game ends as recorded.
bool flips_reduced = true;
// Stands in for the machine's flip and looks at the setting each time a picture is shown. Because
// of the &&, one picture without reduced flashing leaves the flag false for the rest of the
// replay.
void reduced_checking_flip()
{
    flips_reduced = flips_reduced && settings.reduce_flashing == 1;
    BOT_MACHINE.flip();
}

TEST_F(Replay, TheWatchersReducedFlashingHoldsInAReplay)
{
    Recorded rec = record(ONE_PLAYER, 5);
    ReplayFile f = parse(rec.bytes);
    // Set after record() has returned, so it belongs to the watcher and is not what the game was
    // recorded with.
    settings.reduce_flashing = 1;
    install_bot(ONE_PLAYER, 5, nullptr);
    PlatformApi machine = BOT_MACHINE;
    machine.flip = reduced_checking_flip;
    flips_reduced = true;
    ReplayRun run = play_replay_game(f.games[0], &machine, &BOT_SPEAKERS, false);
    EXPECT_EQ(run.outcome, REPLAY_FINISHED);
    // Frames, scores, levels and hash must match although the setting differs from the recorded
    // one, so it must not reach anything the game's rules depend on.
    EXPECT_EQ(run.end, rec.end);
    EXPECT_TRUE(flips_reduced);
    EXPECT_EQ(settings.reduce_flashing, 1);
    settings.reduce_flashing = 0;
}

// A stop signal in a recorded game reaches the game as an event like any
// other, so the game it ended replays to the same end; on the replaying
// machine a stop ends the replay, as a window close does.
const PlatformApi* bot_platform = nullptr;
int stop_frame = 0;
bool stop_sent = false;
// Gives a stop as the first event of each emptying of the queue, then passes on to bot_platform.
// stop_sent keeps it from answering with a stop for ever, which would keep a loop that polls until
// 0 from ending; the 0 at the queue's end clears it, and the next round starts with a stop again.
int stopping_poll(InputEvent* out)
{
    if (session.frame_counter >= stop_frame && !stop_sent) {
        stop_sent = true;
        *out = InputEvent{INPUT_STOP, 0, 0, 0, 0};
        return 1;
    }
    int got = bot_platform->poll_event(out);
    if (!got) stop_sent = false;
    return got;
}

TEST_F(Replay, AStopEndsTheGameItWasRecordedInAndEndsAReplay)
{
    recording_machine_state(MID_GAME.seed);
    install_bot(MID_GAME, 5, nullptr);
    // Saved before platform is turned to the copy below. Taken afterwards, it would point at the
    // copy, and stopping_poll() would call itself without end.
    bot_platform = platform;
    PlatformApi stopping = *platform;
    stopping.poll_event = stopping_poll;
    platform = &stopping;
    // Frame 180 lies before the bot's Escape at 300, so it is the stop that ends this game. The
    // equality with recorded.frames below confirms it.
    stop_frame = 180;
    stop_sent = false;
    std::string path = dir + "/stopped.rep";
    ASSERT_TRUE(start_recording(path.c_str()));
    EXPECT_EQ(1, record_game(MID_GAME.choice)) << "ended as by a window close";
    finish_recording();
    const ReplayEnd recorded = {session.frame_counter, {players[0].score, players[1].score},
                                {players[0].level, players[1].level}, game_state_hash()};
    EXPECT_EQ(recorded.frames, stop_frame);
    ReplayFile f = parse(read_file(path));
    ASSERT_EQ(f.games.size(), 1u);

    install_bot(MID_GAME, 5, nullptr);
    // This machine gives no stop of its own, so the one that ends the game can come only from the
    // file. That is why the outcome is a finished replay and not a closed window.
    ReplayRun run = play_replay_game(f.games[0], &BOT_MACHINE, &BOT_SPEAKERS, true);
    EXPECT_EQ(run.outcome, REPLAY_FINISHED);
    EXPECT_EQ(run.end, recorded);

    install_bot(MID_GAME, 5, nullptr);
    PlatformApi machine = BOT_MACHINE;
    // The bot's machine itself is now behind stopping_poll(), not the platform saved for the
    // recording run.
    bot_platform = &BOT_MACHINE;
    machine.poll_event = stopping_poll;
    // Frame 50 comes before the recorded stop at 180, so the machine's stop ends this replay, and
    // the outcome is another one than above.
    stop_frame = 50;
    stop_sent = false;
    run = play_replay_game(f.games[0], &machine, &BOT_SPEAKERS, true);
    EXPECT_EQ(run.outcome, REPLAY_WINDOW_CLOSED);
    EXPECT_FALSE(replay_playing());
}

// --- the game-over wait of a replayed game ---------------------------------------

// The replaying machine's sleep, summed, and an Escape it gives once the
// replayed game has been in its game-over wait for a while.
uint32_t machine_slept = 0;
uint32_t slept_at_escape = 0;
int32_t wait_frame = -1;    // the game's last frame, -1: no Escape
uint32_t wait_began = 0;    // machine_slept when the last frame began
uint32_t escape_after = 0;  // ms into the wait

// Notes the time slept so far at the first sleep in the last frame, before adding that sleep. A
// wait_began of 0 means that the wait has not begun, which works because the frames before it have
// already slept.
void counting_delay(uint32_t ms)
{
    if (wait_frame >= 0 && session.frame_counter >= wait_frame && wait_began == 0) wait_began = machine_slept;
    machine_slept += ms;
    BOT_MACHINE.delay(ms);
}

int escape_in_wait_poll(InputEvent* out)
{
    // Gives one Escape, at the first poll after the wait has lasted escape_after ms. If the wait
    // began at 2000 ms slept and escape_after is 1500, that is the first poll with machine_slept
    // at 3500 or more.
    if (wait_frame < 0 || wait_began == 0 || slept_at_escape || machine_slept - wait_began < escape_after) return 0;
    slept_at_escape = machine_slept;
    *out = key_down(KEY_ESCAPE);
    return 1;
}

// A file whose recorded mixer answers "still playing" for ever cannot make
// a game's wait longer than the longest jingle, and the replaying
// machine's Escape ends such a wait within a tenth of a second.
TEST_F(Replay, RecordedAnswersCannotHoldThePlayerInTheGameOverWait)
{
    Recorded rec = record(SHORT_GAME, 5);
    const std::string good = rec.bytes;
    std::string input = input_of(parse(good));
    ASSERT_EQ(input.back(), '\x02');  // the wait's last answer: channel 0 idle
    // The idle answer is taken off and put back behind 100000 answers of "still playing", so the
    // file claims a jingle that goes on far beyond any real one.
    input.pop_back();
    ReplayFile f = parse(with_input(good, input + std::string(100000, '\x03') + '\x02'));  // about 3 hours

    PlatformApi machine = BOT_MACHINE;
    machine.delay = counting_delay;
    machine.poll_event = escape_in_wait_poll;
    for (uint32_t escape : {0u, 1500u}) {
        SCOPED_TRACE(escape ? "Escape during the wait" : "no Escape");
        install_bot(SHORT_GAME, 5, nullptr);
        machine_slept = 0;
        slept_at_escape = 0;
        // The recorded game's last frame is where its game-over wait takes place. In the round
        // without Escape, -1 keeps both counting_delay() and escape_in_wait_poll() from acting on
        // the wait.
        wait_frame = escape ? rec.end.frames : -1;
        wait_began = 0;
        escape_after = escape;
        ReplayRun run = play_replay_game(f.games[0], &machine, &BOT_SPEAKERS, true);
        EXPECT_EQ(run.end.frames, rec.end.frames);
        // One frame more than the count, since the last frame sleeps as well. The bound is on the
        // sum of all sleeps, so it covers the game and the wait together.
        const uint32_t game_time = static_cast<uint32_t>(rec.end.frames + 1) * FRAME_MS;
        EXPECT_LE(machine_slept, game_time + JINGLE_WAIT_MAX_MS);
        if (escape) {
            EXPECT_EQ(run.outcome, REPLAY_STOPPED);
            // Without an Escape slept_at_escape would be 0, and the difference below would be all
            // the sleep of the run and tell nothing about the wait. The test therefore ends here
            // in that case.
            ASSERT_GT(slept_at_escape, 0u);
            EXPECT_LE(machine_slept - slept_at_escape, 100u);
        } else {
            EXPECT_EQ(run.outcome, REPLAY_OUT_OF_STEP) << "the answers beyond the longest jingle are left over";
        }
    }
}

// A stop signal that cut a recorded game's wait short leaves the queue's
// answers where the mixer's would follow; the replay ends its wait there
// and finishes as recorded, while a file cut in the wait is out of step.
int interrupt_after_delays = 0;
int wait_delays = 0;
// The && leaves wait_delays alone until the game has been asked to end, so calls during play do
// not count. With interrupt_after_delays at 3 the first three calls after that answer 0 and the
// fourth answers 1, which gives the three "still playing" answers checked below.
int interrupted_in_wait()
{
    return session.abort_requested && ++wait_delays > interrupt_after_delays ? 1 : 0;
}

TEST_F(Replay, AWaitCutShortByAStopReplaysAsRecorded)
{
    recording_machine_state(SHORT_GAME.seed);
    install_bot(SHORT_GAME, 5, nullptr);
    PlatformApi stopping = *platform;
    stopping.interrupted = interrupted_in_wait;
    platform = &stopping;
    interrupt_after_delays = 3;
    wait_delays = 0;
    const std::string path = dir + "/cut.rep";
    ASSERT_TRUE(start_recording(path.c_str()));
    record_game(SHORT_GAME.choice);
    finish_recording();
    const ReplayEnd recorded = {session.frame_counter, {players[0].score, players[1].score},
                                {players[0].level, players[1].level}, game_state_hash()};
    const std::string bytes = read_file(path);
    const std::string input = input_of(parse(bytes));
    // Three "still playing" answers, then the drain of the stop.
    ASSERT_GE(input.size(), 4u);
    // The last four bytes are the whole wait. The zero byte is added as a string of length 1,
    // because a literal with a zero in it would be cut off there when turned into a std::string.
    EXPECT_EQ(input.substr(input.size() - 4), "\x03\x03\x03" + std::string(1, '\0'));

    install_bot(SHORT_GAME, 5, nullptr);
    ReplayRun run = play_replay_game(parse(bytes).games[0], &BOT_MACHINE, &BOT_SPEAKERS, false);
    EXPECT_EQ(run.outcome, REPLAY_FINISHED);
    EXPECT_EQ(run.end, recorded);

    install_bot(SHORT_GAME, 5, nullptr);
    // Only the final zero byte is gone. The wait then ends neither with an idle channel nor with
    // the queue's answer that marks a stop, so the replay must not count as finished.
    run = play_replay_game(parse(with_input(bytes, input.substr(0, input.size() - 1))).games[0], &BOT_MACHINE,
                           &BOT_SPEAKERS, false);
    EXPECT_EQ(run.outcome, REPLAY_OUT_OF_STEP);
}

// F11 during a replay: the window the display opens is the player's, at
// the player's scale, not at the recorded settings' (scale 3 here).
int f11_frame_poll(InputEvent*)
{
    // Both switches happen in the same frame: to full screen and back, which opens the window
    // anew. The static value keeps this to one time, as the queue can be polled more than once in
    // frame 10.
    static int toggled_at = -1;
    if (session.frame_counter == 10 && toggled_at != 10) {
        toggled_at = 10;
        toggle_full_screen();
        toggle_full_screen();
    }
    return 0;
}

// Runs in a child process and reports through its exit status: 0 is right, 3 means the window did
// not open at scale 1 to begin with, 4 that full screen stayed on. Anything from 10 up carries the
// wrong scale, so 13 means the recorded scale 3 was used.
int check_f11_during_replay(const ReplayGame& game)
{
    note_desktop_size();
    scale_option = 0;
    fullscreen = 0;
    settings.scale = 1;
    int w, h;
    if (!open_display(0, &w, &h) || display.scale != 1) return 3;
    install_bot(SHORT_GAME, 5, nullptr);
    PlatformApi machine = BOT_MACHINE;
    machine.poll_event = f11_frame_poll;
    play_replay_game(game, &machine, nullptr, true);
    if (fullscreen) return 4;
    return display.scale == 1 && display.surface->w == SCREEN_WIDTH ? 0 : 10 + display.scale;
}

TEST_F(Replay, F11DuringAReplayOpensThePlayersWindow)
{
    recording_machine_state(SHORT_GAME.seed);
    // Must come before record_game(), so that the file carries scale 3, and after
    // recording_machine_state(), which prepares the settings for a recording.
    settings.scale = 3;
    install_bot(SHORT_GAME, 5, nullptr);
    const std::string path = dir + "/scaled.rep";
    ASSERT_TRUE(start_recording(path.c_str()));
    record_game(SHORT_GAME.choice);
    finish_recording();
    ReplayFile f = parse(read_file(path));
    // Makes sure the file really holds the other scale. If it did not, the check in the child
    // could pass without showing anything.
    ASSERT_NE(f.games[0].settings.find("CONFIG_SCALE = 3\n"), std::string::npos);
    // In a child: the display it opens is its own.
    EXPECT_EXIT(_exit(check_f11_during_replay(f.games[0])), ::testing::ExitedWithCode(0), "");
}

// --- the program ------------------------------------------------------------------

class ReplayProgram : public ::testing::Test {
protected:
    // Each test runs the program with a fresh, empty home directory, so the settings and scores of
    // whoever runs the tests play no part. Files the tests write are put there too and go away
    // with it.
    void SetUp() override { home = make_temp_dir(); }
    void TearDown() override { remove_tree(home); }
    RunResult run(const std::vector<std::string>& args) { return run_program(args, home, PLOX_BUILD_DIR); }
    std::string home;
};

// The empty home makes the program warn about its settings file first; this drops that one line
// when it is there. rfind() from position 0 compares the beginning only. A warning without a
// newline would come back whole, since npos + 1 is 0.
std::string after_settings_warning(const std::string& err)
{
    size_t nl = err.find('\n');
    return err.rfind("Cannot read config & score file", 0) == 0 ? err.substr(nl + 1) : err;
}

TEST_F(ReplayProgram, GoldenReplaysVerify)
{
    for (const char* name : {"one-player.rep", "two-players.rep"}) {
        std::string path = std::string(PLOX_SOURCE_DIR) + "/tests/replays/" + name;
        RunResult r = run({"--replay", path, "--verify"});
        // Status 0 is the program's word that the replay matched; on a failure its output is
        // printed, as the run took place in another process.
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("Game 1, "), std::string::npos) << name;
        EXPECT_NE(r.out.find(": as recorded\n"), std::string::npos) << name << "\n" << r.out;
    }
}

TEST_F(ReplayProgram, VerifyFailsWhenTheEndDiffers)
{
    std::string golden = read_file(std::string(PLOX_SOURCE_DIR) + "/tests/replays/one-player.rep");
    size_t end = golden.rfind("END ");
    ASSERT_NE(end, std::string::npos);
    // The file ends with a newline, so the last character of the END line is at size - 2. A 0
    // becomes 1 and anything else becomes 0: it is certain to change and still reads as a digit,
    // so the file parses and only the comparison fails.
    size_t last_digit = golden.size() - 2;
    golden[last_digit] = golden[last_digit] == '0' ? '1' : '0';
    write_file(home + "/changed.rep", golden);
    RunResult r = run({"--replay", home + "/changed.rep", "--verify"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("DIFFERS from the recording"), std::string::npos) << r.out;
}

// True once the program started as `pid` (not the test's own copy before
// it) catches `sig`.
bool catches(pid_t pid, int sig)
{
    // Between fork() and exec the child still has the test's own command line, and its signal
    // handlers would say nothing about the program.
    if (read_file("/proc/" + std::to_string(pid) + "/cmdline").find("--verify") == std::string::npos) return false;
    std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    // Linux lists the caught signals as 16 hex digits after this label, which is 8 characters long
    // with its tab. Signal n is bit n - 1: SIGHUP, number 1, is the lowest bit, and SIGTERM,
    // number 15, is 4000 in hex.
    size_t at = status.find("SigCgt:\t");
    if (at == std::string::npos) return false;
    return (std::stoull(status.substr(at + 8, 16), nullptr, 16) >> (sig - 1)) & 1;
}

// Ctrl-C or SIGTERM during a long --verify: it ends with a line saying so
// and status 1, never with the games' "as recorded".
TEST_F(ReplayProgram, VerifyIsStoppedBySignals)
{
    const std::string golden = read_file(std::string(PLOX_SOURCE_DIR) + "/tests/replays/one-player.rep");
    const size_t first_game = golden.find("GAME 1\n");
    ASSERT_NE(first_game, std::string::npos);
    std::string many = golden.substr(0, first_game);
    const int GAMES = 60;
    // The golden game is repeated under rising numbers, as the parser refuses a number out of
    // turn. "GAME 1" has 6 characters, so what is appended begins with the newline: for g = 2 it
    // gives "GAME 2" and then the rest of the game.
    for (int g = 1; g <= GAMES; ++g) many += "GAME " + std::to_string(g) + golden.substr(first_game + 6);
    write_file(home + "/many.rep", many);
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const std::string out = home + "/out";
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int null = open("/dev/null", O_WRONLY);
            // The child leaves by _exit(), so it does not run the test program's own clean-up. 125
            // and 126 differ from the expected status 1, so a failed start is not taken for a
            // stopped check.
            if (fd < 0 || null < 0 || chdir(PLOX_BUILD_DIR) != 0) _exit(125);
            dup2(fd, 1);
            dup2(null, 2);
            setenv("HOME", home.c_str(), 1);
            // As from a shell: whatever earlier tests (and SDL in this
            // process) did to the three signals is not handed on.
            sigset_t none;
            sigemptyset(&none);
            // The signal mask and ignored signals are kept across exec, while handlers are not.
            // Both are therefore reset here, or the program might never receive the signal that
            // the test sends.
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
            // An alarm that is set stays set across exec. If the program hangs, SIGALRM kills it
            // after 60 seconds, waitpid() returns and WIFEXITED is false, so the test fails and
            // does not block.
            alarm(60);
            execl(PLOX_BUILD_DIR "/ploxitaner", "ploxitaner", "--replay", (home + "/many.rep").c_str(), "--verify",
                  static_cast<char*>(nullptr));
            _exit(126);
        }
        // The game's handlers are in: SDL's own, which turn SIGINT and
        // SIGTERM into a window close nobody reads here, never catch SIGHUP.
        for (int i = 0; i < 2000 && !catches(pid, SIGHUP); ++i) usleep(5000);
        // The wait above lasts at most 2000 times 5 ms, so 10 seconds; after that the signal is
        // sent whether or not the handlers are in.
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A program killed by the signal itself would not count as exited. This shows that it
        // caught the signal and ended in its own way.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string printed = read_file(out);
        EXPECT_NE(printed.find(" player: stopped by a signal before its end; the check ends here\n"),
                  std::string::npos)
            << printed;
        // The line of the last game must be missing, or the signal came too late and the run shows
        // nothing about stopping.
        EXPECT_EQ(printed.find("Game " + std::to_string(GAMES) + ","), std::string::npos) << "ran to its end";
    }
}

TEST_F(ReplayProgram, ARecordingOfAnotherVersionIsWarnedAboutAndStillPlays)
{
    std::string golden = read_file(std::string(PLOX_SOURCE_DIR) + "/tests/replays/one-player.rep");
    write_file(home + "/old.rep", replace_once(golden, "GAME_VERSION " PLOX_VERSION, "GAME_VERSION 0.0.12"));
    RunResult r = run({"--replay", home + "/old.rep", "--verify"});
    // Another version leads to a warning and not to a failure: the replay still runs, and the
    // comparison of its end decides the status.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_settings_warning(r.err), "Replay file '" + home +
                                                 "/old.rep' was recorded by Ploxitaner 0.0.12; this is " PLOX_VERSION
                                                 ", so it may not replay exactly\n");
}

TEST_F(ReplayProgram, BadCommandsAndFilesEndBeforeAnyWindow)
{
    // The file breaks off in the middle of the word PLAYERS, after a complete GAME line, so the
    // message can name game 1.
    write_file(home + "/cut.rep", "PLOXITANER REPLAY 1\nGAME_VERSION 0.0.13\nGAME 1\nPLAY");
    // The error text is compared whole, with its newline, so one more line of output from any
    // later stage of the start-up makes a case fail.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--replay", home + "/none.rep"},
         "Cannot read replay file '" + home + "/none.rep': No such file or directory\n"},
        {{"--replay", home + "/cut.rep", "--verify"}, "Replay file '" + home + "/cut.rep' is truncated in game 1\n"},
        {{"--verify"}, "--verify needs --replay FILE\n"},
        {{"--record", home + "/a.rep", "--replay", home + "/cut.rep"},
         "--record and --replay cannot be used together\n"},
        {{"--record", home + "/no/such/dir/a.rep"},
         "Cannot write replay file '" + home + "/no/such/dir/a.rep': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        // Nothing else: no media set-up message, no joystick warning.
        EXPECT_EQ(after_settings_warning(r.err), c.err);
        EXPECT_EQ(r.out, "");
    }
    // A FIFO nobody writes to is refused at once instead of blocking.
    ASSERT_EQ(mkfifo((home + "/pipe.rep").c_str(), 0600), 0);
    for (const auto& args : {std::vector<std::string>{"--replay", home + "/pipe.rep"},
                             std::vector<std::string>{"--replay", home + "/pipe.rep", "--verify"}}) {
        // Opening a FIFO for reading normally waits for a writer, so the program has to find out
        // what kind of file it is without such a wait.
        RunResult r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(after_settings_warning(r.err), "Cannot read replay file '" + home + "/pipe.rep': not a regular file\n");
    }
    // Both options need a file name. Given alone, they must lead to the usage text and status 1.
    for (const char* option : {"--record", "--replay"}) {
        RunResult r = run({option});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_NE(r.err.find("Usage: ploxitaner"), std::string::npos) << option;
    }
}

} // namespace
