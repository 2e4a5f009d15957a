// SPDX-License-Identifier: GPL-2.0-or-later
// The settings and score file: parse rules, the written layout, the path,
// and saves that fail without harming the old file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/highscores.h"
#include "app/settings.h"
#include "app_support.h"
#include "game/game.h"

// Every fsync of this test program passes through here on its way to the
// kernel, so a test can watch what the save syncs and when.
std::function<void(const std::string& synced_path)> on_fsync;

extern "C" int fsync(int fd)
{
    if (on_fsync) {
        char link[64];
        char target[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n > 0) on_fsync(std::string(target, static_cast<size_t>(n)));
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

// The sixteen lines every version writes, then the key bindings.
const std::string SIXTEEN_LINES =
    "# Ploxitaner Options File\n"
    "\n"
    "CONFIG_EFFECTS_VOLUME = 5\n"
    "CONFIG_MUSIC_VOLUME = 5\n"
    "CONFIG_JOY_FIRE = 0\n"
    "CONFIG_JOY_BOMB = 1\n"
    "CONFIG_JOY_X = 0\n"
    "CONFIG_JOY_Y = 1\n"
    "CONFIG_JOY_THRUST = -1\n"
    "CONFIG_JOY_REVERSE = -1\n"
    "CONFIG_HAT_NO_X = 0\n"
    "SCORE_LAST_1 = -1\n"
    "SCORE_LAST_2 = -1\n"
    "LEVEL_LAST_1 = -1\n"
    "LEVEL_LAST_2 = -1\n"
    "SCORE_HIGH = 12000\n";

const std::string DEFAULT_FILE =
    SIXTEEN_LINES +
    "CONFIG_SCALE = 0\n"
    "CONFIG_KEY_LEFT = 276\n"
    "CONFIG_KEY_RIGHT = 275\n"
    "CONFIG_KEY_UP = 273\n"
    "CONFIG_KEY_DOWN = 274\n"
    "CONFIG_KEY_FIRE = 32\n"
    "CONFIG_KEY_BOMB = 308\n"
    "CONFIG_KEY_THRUST = 49\n"
    "CONFIG_KEY_REVERSE = 50\n"
    "CONFIG_KEY_PAUSE = 112\n"
    "CONFIG_JOY_PAUSE = -1\n"
    "CONFIG_REDUCE_FLASHING = 0\n";

// Every stored value, so a case shows what else a line touched.
struct Stored {
    Settings s;
    int32_t score1, score2, level1, level2;
    KeyBindings k;
};

Stored stored_now()
{
    return {settings, players[0].score, players[1].score, players[0].level, players[1].level, key_bindings};
}

std::string describe(const Stored& v)
{
    char buf[512];
    snprintf(buf, sizeof buf,
             "fx=%d music=%d fire=%d bomb=%d x=%d y=%d thrust=%d reverse=%d hat=%d scale=%d high=%d "
             "reduce=%d s1=%d s2=%d l1=%d l2=%d keys=%d,%d,%d,%d,%d,%d,%d,%d,%d joy_pause=%d",
             v.s.effects_volume, v.s.music_volume, v.s.joy_fire, v.s.joy_bomb, v.s.joy_x_axis, v.s.joy_y_axis,
             v.s.joy_thrust, v.s.joy_reverse, v.s.hat_no_x, v.s.scale, v.s.high_score, v.s.reduce_flashing, v.score1, v.score2,
             v.level1, v.level2, v.k.left, v.k.right, v.k.up, v.k.down, v.k.fire, v.k.bomb, v.k.thrust,
             v.k.reverse, v.k.pause, v.s.joy_pause);
    return buf;
}

Stored defaults()
{
    set_default_settings();
    settings.effects_volume = 5;
    settings.music_volume = 5;
    return stored_now();
}

class SettingsFile : public TempHomeTest {
protected:
    SettingsFile() : TempHomeTest(".ploxitanerrc") {}
    void SetUp() override
    {
        TempHomeTest::SetUp();
        set_default_settings();
    }
};

struct ParseCase {
    const char* name;
    std::string text;
    std::function<void(Stored&)> expect;  // changes from the defaults
};

TEST_F(SettingsFile, ParseRules)
{
    const std::string pad127 = std::string(127 - 19, 'x');  // after a 19-character value line
    const ParseCase cases[] = {
        {"no blanks", "CONFIG_JOY_FIRE=7\n", [](Stored& e) { e.s.joy_fire = 7; }},
        {"blanks and other words", "   CONFIG_JOY_FIRE   =    7 is my button\n", [](Stored& e) { e.s.joy_fire = 7; }},
        {"value begins with a letter", "CONFIG_JOY_FIRE = x7\n", [](Stored&) {}},
        {"no equals sign", "CONFIG_JOY_FIRE 7\n", [](Stored&) {}},
        {"no key", "JOY_FIRE = 7\n", [](Stored&) {}},
        {"keys are case-sensitive", "config_joy_fire = 7\n", [](Stored&) {}},
        {"first key of the search order wins", "CONFIG_JOY_X = 4 CONFIG_EFFECTS_VOLUME\n",
         [](Stored& e) { e.s.effects_volume = 4; }},
        {"score keys after the joystick keys", "SCORE_LAST_1 CONFIG_HAT_NO_X = 3\n", [](Stored& e) { e.s.hat_no_x = 3; }},
        // Written last, but looked for before the last scores and levels.
        {"high score before the last scores", "SCORE_LAST_1 = 9 SCORE_HIGH\n", [](Stored& e) { e.s.high_score = 9; }},
        {"high score before the last levels", "LEVEL_LAST_2 SCORE_HIGH = 8\n", [](Stored& e) { e.s.high_score = 8; }},
        {"key after the equals sign", "= 4 CONFIG_JOY_Y\n", [](Stored& e) { e.s.joy_y_axis = 4; }},
        {"number after the first equals sign only", "CONFIG_JOY_BOMB = = 4\n", [](Stored&) {}},
        {"a hash is no comment", "# CONFIG_HAT_NO_X = 1\n", [](Stored& e) { e.s.hat_no_x = 1; }},
        {"window scale", "CONFIG_SCALE = 3\n", [](Stored& e) { e.s.scale = 3; }},
        // Files written before the scale existed: automatic.
        {"a file without the scale", "# Ploxitaner Options File\n\nCONFIG_HAT_NO_X = 1\nSCORE_HIGH = 500\n",
         [](Stored& e) { e.s.hat_no_x = 1; e.s.high_score = 500; }},
        {"plus sign", "SCORE_LAST_1 = +42\n", [](Stored& e) { e.score1 = 42; }},
        {"negative", "LEVEL_LAST_2 = -7\n", [](Stored& e) { e.level2 = -7; }},
        {"last line without newline", "SCORE_LAST_2 = 300", [](Stored& e) { e.score2 = 300; }},
        {"music volume above 5", "CONFIG_MUSIC_VOLUME = 9\n", [](Stored& e) { e.s.music_volume = 5; }},
        {"effects volume below 0", "CONFIG_EFFECTS_VOLUME = -3\n", [](Stored& e) { e.s.effects_volume = 0; }},
        {"joystick numbers are not clamped", "CONFIG_JOY_THRUST = 99\nCONFIG_JOY_X = -5\n",
         [](Stored& e) { e.s.joy_thrust = 99; e.s.joy_x_axis = -5; }},
        {"largest 32-bit value", "SCORE_HIGH = 2147483647\n", [](Stored& e) { e.s.high_score = 2147483647; }},
        {"smallest 32-bit value", "SCORE_HIGH = -2147483648\n", [](Stored& e) { e.s.high_score = -2147483647 - 1; }},
        {"just beyond 32 bits", "SCORE_HIGH = 2147483648\n", [](Stored&) {}},
        {"far beyond 32 bits", "SCORE_HIGH = 99999999999999999999999\n", [](Stored&) {}},
        {"below 32 bits", "SCORE_HIGH = -2147483649\n", [](Stored&) {}},
        {"later line wins", "CONFIG_JOY_BOMB = 2\nCONFIG_JOY_BOMB = 3\n", [](Stored& e) { e.s.joy_bomb = 3; }},
        {"empty file", "", [](Stored&) {}},
        {"header only", "# Ploxitaner Options File\n\n", [](Stored&) {}},
        {"a file from before the key bindings", SIXTEEN_LINES, [](Stored&) {}},
        {"key bindings", "CONFIG_KEY_THRUST = 38\nCONFIG_KEY_REVERSE = 233\nCONFIG_KEY_PAUSE = -1\n",
         [](Stored& e) { e.k.thrust = 38; e.k.reverse = 233; e.k.pause = -1; }},
        {"pause button", "CONFIG_JOY_PAUSE = 7\n", [](Stored& e) { e.s.joy_pause = 7; }},
        {"reduced flashing", "CONFIG_REDUCE_FLASHING = 1\n", [](Stored& e) { e.s.reduce_flashing = 1; }},
        // A 200-character line is read as 127 characters and then 73, and
        // each piece is a line of its own.
        {"long line in two pieces", "CONFIG_JOY_FIRE = 3" + pad127 + "CONFIG_JOY_BOMB = 8" + std::string(73 - 19, 'y') + "\n",
         [](Stored& e) { e.s.joy_fire = 3; e.s.joy_bomb = 8; }},
        {"key cut by the piece boundary", std::string(120, 'x') + "CONFIG_JOY_FIRE = 5\n", [](Stored&) {}},
        // The 127th character still belongs to the first piece, the 128th
        // begins the next one.
        {"value ends at the 127th character", std::string(108, 'x') + "CONFIG_JOY_FIRE = 3\n",
         [](Stored& e) { e.s.joy_fire = 3; }},
        {"value at the 128th character", "CONFIG_JOY_BOMB =" + std::string(127 - 17, ' ') + "7\n", [](Stored&) {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stored expected = defaults();
        c.expect(expected);
        write_file(file, c.text);
        set_default_settings();
        settings.effects_volume = 2;  // load_settings starts both volumes at 5
        settings.music_volume = 2;
        load_settings();
        EXPECT_EQ(describe(stored_now()), describe(expected));
    }
}

TEST_F(SettingsFile, DefaultsRoundTripAsSixteenLinesAndTheAddedKeys)
{
    defaults();
    save_settings();
    EXPECT_EQ(read_file(file), DEFAULT_FILE);

    settings.joy_fire = 9;
    players[0].score = 77;
    load_settings();
    EXPECT_EQ(describe(stored_now()), describe(defaults()));
    save_settings();
    EXPECT_EQ(read_file(file), DEFAULT_FILE);
    EXPECT_EQ(list_dir(home), std::vector<std::string>{".ploxitanerrc"});
}

TEST_F(SettingsFile, EveryValueRoundTrips)
{
    settings = {0, 3, 7, -1, 2, 5, 11, 12, 1, 4, 2147483647, 6, 1};
    players[0].score = 123450;
    players[1].score = 0;
    players[0].level = 20;
    players[1].level = 1;
    key_bindings = {97, 100, 119, 115, 32, 98, 38, 233, -1};
    Stored written = stored_now();
    save_settings();
    set_default_settings();
    load_settings();
    EXPECT_EQ(describe(stored_now()), describe(written));
}

TEST_F(SettingsFile, MissingFileWarnsAndKeepsDefaults)
{
    settings.joy_bomb = 4;
    testing::internal::CaptureStderr();
    load_settings();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Cannot read config & score file '" + file + "'; using defaults!\n");
    EXPECT_EQ(settings.joy_bomb, 4);
    EXPECT_EQ(settings.effects_volume, 5);
}

TEST_F(SettingsFile, WithoutHomeTheCurrentDirectoryIsUsedAndSaidTwice)
{
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(home.c_str()), 0);
    unsetenv("HOME");
    const std::string notice = "$HOME not set; saving config file to 'ploxitanerrc' in the current directory\n";

    write_file("ploxitanerrc", "SCORE_HIGH = 4321\n");
    testing::internal::CaptureStderr();
    load_settings();
    settings.joy_fire = 6;
    save_settings();
    std::string err = testing::internal::GetCapturedStderr();
    std::string saved = read_file("ploxitanerrc");
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(err, notice + notice);
    EXPECT_EQ(settings.high_score, 4321);
    EXPECT_NE(saved.find("CONFIG_JOY_FIRE = 6\n"), std::string::npos);
    EXPECT_NE(saved.find("SCORE_HIGH = 4321\n"), std::string::npos);
}

TEST_F(SettingsFile, LongHomePathIsUsedWhole)
{
    // Deeper than 2048 characters, in directories of a legal name length.
    std::string deep = home;
    while (deep.size() < 2300) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    setenv("HOME", deep.c_str(), 1);
    char* path = settings_path();
    EXPECT_EQ(std::string(path), deep + "/.ploxitanerrc");
    free(path);

    settings.joy_reverse = 3;
    save_settings();
    EXPECT_NE(read_file(deep + "/.ploxitanerrc").find("CONFIG_JOY_REVERSE = 3\n"), std::string::npos);
    settings.joy_reverse = -1;
    load_settings();
    EXPECT_EQ(settings.joy_reverse, 3);
}

const uid_t NOBODY = 65534;

// Runs a save in a child process, optionally with a file size limit so
// that the write itself fails, or as another user (0: stay) so that file
// modes and owners bind; returns what the child printed. An alarm ends a
// save that hangs.
std::string save_in_child(const std::string& err_path, rlim_t size_limit, uid_t user, void (*save)() = save_settings)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        if (!freopen(err_path.c_str(), "w", stderr)) _exit(2);
        if (user && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0))
            _exit(3);
        if (size_limit) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim = {size_limit, size_limit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        save();
        fflush(stderr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return read_file(err_path);
}

void save_scores() { save_highscores(); }

// The settings file and the high-score table share one save; each of these
// failures leaves either file as it was.
TEST_F(SettingsFile, FailedSaveKeepsTheOldFile)
{
    struct Saver {
        const char* name;     // in the home directory
        const char* message;  // before the quoted path
        void (*save)();
    };
    const Saver savers[] = {
        {"/.ploxitanerrc", "Could not write to config & score file '", save_settings},
        {"/.ploxitaner-scores", "Could not write to high-score file '", save_scores},
    };
    // Longer than the size limit below, as the settings are.
    highscores.count = 0;
    for (int i = 0; i < HIGHSCORE_COUNT; ++i) insert_highscore(highscores, "ABC", 1000000 + i, 20);

    const std::string old_text = "# Ploxitaner Options File\n\nSCORE_HIGH = 31337\n";
    const std::string err_path = make_temp_dir();
    struct FailCase {
        const char* name;
        // Given the home directory and the file's name in it, returns the
        // file that must survive.
        std::function<std::string(const std::string&, const std::string&)> prepare;
        rlim_t size_limit;
        bool as_user;
    };
    const FailCase cases[] = {
        {"the write runs out of space",
         [&](const std::string& h, const std::string& leaf) {
             write_file(h + leaf, old_text);
             return h + leaf;
         },
         100, false},
        {"the path is a directory",
         [](const std::string& h, const std::string& leaf) {
             mkdir((h + leaf).c_str(), 0700);
             write_file(h + leaf + "/inside", "kept");
             return h + leaf + "/inside";
         },
         0, false},
        {"home is below a regular file",
         [&](const std::string& h, const std::string&) {
             write_file(h + "/plain", old_text);
             setenv("HOME", (h + "/plain/home").c_str(), 1);
             return h + "/plain";
         },
         0, false},
        // Its owner may replace the directory entry, but a file he made
        // read-only could not be opened for writing, and stays as it is.
        {"the file is read-only",
         [&](const std::string& h, const std::string& leaf) {
             std::string rc = h + leaf;
             write_file(rc, old_text);
             chmod(rc.c_str(), 0444);
             if (geteuid() == 0) {
                 EXPECT_EQ(chown(h.c_str(), NOBODY, NOBODY), 0);
                 EXPECT_EQ(chown(rc.c_str(), NOBODY, NOBODY), 0);
             }
             return rc;
         },
         0, true},
    };
    for (const Saver& saver : savers) {
        for (const FailCase& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + ": " + c.name);
            std::string h = make_temp_dir();
            setenv("HOME", h.c_str(), 1);
            std::string keep = c.prepare(h, saver.name);
            std::string before = read_file(keep);
            std::string expected_err = saver.message + std::string(getenv("HOME")) + saver.name + "'!\n";

            EXPECT_EQ(save_in_child(err_path + "/err", c.size_limit, c.as_user ? NOBODY : 0, saver.save), expected_err);
            EXPECT_EQ(read_file(keep), before);
            // No temporary file is left beside it.
            for (const std::string& left : list_dir(h)) EXPECT_EQ(left.find(".tmp-"), std::string::npos) << left;
            remove_tree(h);
        }
    }
    remove_tree(err_path);
    highscores.count = 0;
}

TEST_F(SettingsFile, ReplacementKeepsModeAndLink)
{
    struct stat st;
    mode_t old_mask = umask(022);
    save_settings();
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "a new file gets the mode fopen gives";

    chmod(file.c_str(), 0600);
    save_settings();
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "an existing file keeps its mode";
    umask(old_mask);

    // A linked settings file is rewritten at its target; the link stays.
    std::string real_dir = home + "/dotfiles";
    ASSERT_EQ(mkdir(real_dir.c_str(), 0700), 0);
    unlink(file.c_str());
    ASSERT_EQ(symlink((real_dir + "/rc").c_str(), file.c_str()), 0);
    save_settings();
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(real_dir + "/rc"), DEFAULT_FILE);
    EXPECT_EQ(list_dir(real_dir), std::vector<std::string>{"rc"});
}

// What a load in a child process printed and read; an alarm turns a load
// that hangs or runs on for ever into a failure instead of a stalled test.
struct LoadResult {
    bool finished;
    std::string err;
    std::string values;
};

LoadResult load_in_child(const std::string& out_dir)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(5);
        if (!freopen((out_dir + "/err").c_str(), "w", stderr)) _exit(2);
        set_default_settings();
        load_settings();
        write_file(out_dir + "/values", describe(stored_now()));
        fflush(stderr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    LoadResult r;
    r.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.err = read_file(out_dir + "/err");
    r.values = read_file(out_dir + "/values");
    return r;
}

TEST_F(SettingsFile, OddFilesAreReadWithoutHanging)
{
    const std::string at_limit_tail = "SCORE_HIGH = 4242\n";
    std::string at_limit(SETTINGS_FILE_MAX - at_limit_tail.size(), '\n');
    at_limit += at_limit_tail;
    int pty = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(grantpt(pty), 0);
    ASSERT_EQ(unlockpt(pty), 0);
    const std::string terminal = ptsname(pty);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);

    struct OddCase {
        const char* name;
        std::function<void(const std::string& file)> prepare;
        bool readable;
        std::function<void(Stored&)> expect;
    };
    const OddCase cases[] = {
        {"a regular file", [](const std::string& f) { write_file(f, "SCORE_HIGH = 777\n"); }, true,
         [](Stored& e) { e.s.high_score = 777; }},
        {"an empty file", [](const std::string& f) { write_file(f, ""); }, true, [](Stored&) {}},
        {"no file", [](const std::string&) {}, false, [](Stored&) {}},
        {"a file at the size limit", [&](const std::string& f) { write_file(f, at_limit); }, true,
         [](Stored& e) { e.s.high_score = 4242; }},
        {"a file one byte over the limit", [&](const std::string& f) { write_file(f, "\n" + at_limit); }, false,
         [](Stored&) {}},
        {"a link to /dev/null", [](const std::string& f) { ASSERT_EQ(symlink("/dev/null", f.c_str()), 0); }, true,
         [](Stored&) {}},
        {"a link to an endless stream", [](const std::string& f) { ASSERT_EQ(symlink("/dev/zero", f.c_str()), 0); },
         false, [](Stored&) {}},
        {"a link to a terminal", [&](const std::string& f) { ASSERT_EQ(symlink(terminal.c_str(), f.c_str()), 0); },
         false, [](Stored&) {}},
        {"a FIFO nobody writes", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, false,
         [](Stored&) {}},
        {"a socket",
         [&](const std::string& f) {
             sockaddr_un addr = {};
             addr.sun_family = AF_UNIX;
             snprintf(addr.sun_path, sizeof addr.sun_path, "%s", f.c_str());
             ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         },
         false, [](Stored&) {}},
        {"a directory", [](const std::string& f) { ASSERT_EQ(mkdir(f.c_str(), 0700), 0); }, false, [](Stored&) {}},
    };
    const std::string out_dir = make_temp_dir();
    for (const OddCase& c : cases) {
        SCOPED_TRACE(c.name);
        remove_tree(file);
        c.prepare(file);
        Stored expected = defaults();
        c.expect(expected);
        LoadResult r = load_in_child(out_dir);
        EXPECT_TRUE(r.finished) << "the load hung or crashed";
        if (!r.finished) continue;
        EXPECT_EQ(r.err, c.readable ? "" : "Cannot read config & score file '" + file + "'; using defaults!\n");
        EXPECT_EQ(r.values, describe(expected));
    }
    remove_tree(out_dir);
    close(sock);
    close(pty);
}

bool is_temp_file_name(const std::string& name) { return name.find(".tmp-") != std::string::npos; }

// A settings file that is no regular file is written through, never
// replaced by a regular file, and no temporary file is made beside it.
TEST_F(SettingsFile, NonRegularTargetsAreWrittenInPlace)
{
    const std::string err_path = make_temp_dir() ;
    const std::string nodes = make_temp_dir();
    const std::string expected_err = "Could not write to config & score file '" + file + "'!\n";

    // As root a private null device stands in for /dev/null, which a
    // replacement would turn into a regular file for the whole machine.
    std::string null_device = "/dev/null";
    if (geteuid() == 0) {
        null_device = nodes + "/null";
        ASSERT_EQ(mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    {
        SCOPED_TRACE("a link to the null device");
        ASSERT_EQ(symlink(null_device.c_str(), file.c_str()), 0);
        EXPECT_EQ(save_in_child(err_path + "/err", 0, 0), "");
        struct stat st;
        ASSERT_EQ(stat(null_device.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        for (const std::string& name : list_dir(nodes)) EXPECT_FALSE(is_temp_file_name(name)) << name;
        unlink(file.c_str());
    }
    {
        SCOPED_TRACE("a FIFO that somebody reads");
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        // The reader is open before the save starts (a reader process might
        // not be yet on a busy machine); the file fits the FIFO's buffer.
        int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(save_in_child(err_path + "/err", 0, 0), "");
        std::string got;
        char buf[4096];
        for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
        close(reader);
        EXPECT_EQ(got, DEFAULT_FILE);
        struct stat st;
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    {
        SCOPED_TRACE("a FIFO nobody reads");
        EXPECT_EQ(save_in_child(err_path + "/err", 0, 0), expected_err) << "reported, without hanging";
        struct stat st;
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    for (const std::string& name : list_dir(home)) EXPECT_FALSE(is_temp_file_name(name)) << name;
    remove_tree(nodes);
    remove_tree(err_path);
}

// A save as root (sudo keeping HOME) must not take the file from its owner;
// where the owner cannot be kept the file is written in place.
TEST_F(SettingsFile, ReplacementKeepsOwnerAndGroup)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    const uid_t PLAYER = 1234, OTHER = 5678;
    const std::string err_path = make_temp_dir();
    struct stat st;

    write_file(file, "SCORE_HIGH = 1\n");
    ASSERT_EQ(chown(file.c_str(), PLAYER, PLAYER), 0);
    settings.high_score = 22222;
    EXPECT_EQ(save_in_child(err_path + "/err", 0, 0), "");
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, PLAYER);
    EXPECT_EQ(st.st_gid, PLAYER);
    EXPECT_NE(read_file(file).find("SCORE_HIGH = 22222\n"), std::string::npos);

    // The player may write the file but may not give a new one to its
    // owner: the old file is rewritten and keeps owner and group.
    ASSERT_EQ(chown(home.c_str(), PLAYER, PLAYER), 0);
    ASSERT_EQ(chown(file.c_str(), OTHER, OTHER), 0);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ino_t inode = 0;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    inode = st.st_ino;
    settings.high_score = 33333;
    EXPECT_EQ(save_in_child(err_path + "/err", 0, PLAYER), "");
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, OTHER);
    EXPECT_EQ(st.st_gid, OTHER);
    EXPECT_EQ(st.st_ino, inode) << "written in place";
    EXPECT_NE(read_file(file).find("SCORE_HIGH = 33333\n"), std::string::npos);
    EXPECT_EQ(list_dir(home), std::vector<std::string>{".ploxitanerrc"});
    remove_tree(err_path);
}

// A home the player may not write to, holding a settings file the player
// may: no temporary file can be made beside it, so it is written in place.
TEST_F(SettingsFile, ReadOnlyDirectoryWritesAWritableFileInPlace)
{
    const std::string err_path = make_temp_dir();
    write_file(file, "SCORE_HIGH = 1\n");
    const uid_t user = geteuid() == 0 ? NOBODY : 0;  // root would write anyway
    if (user) {
        ASSERT_EQ(chown(home.c_str(), user, user), 0);
        ASSERT_EQ(chown(file.c_str(), user, user), 0);
    }
    ASSERT_EQ(chmod(home.c_str(), 0555), 0);
    settings.high_score = 44444;
    EXPECT_EQ(save_in_child(err_path + "/err", 0, user), "");
    EXPECT_NE(read_file(file).find("SCORE_HIGH = 44444\n"), std::string::npos);
    // A missing file in such a directory still cannot be made: a failure.
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(unlink(file.c_str()), 0);
    ASSERT_EQ(chmod(home.c_str(), 0555), 0);
    EXPECT_EQ(save_in_child(err_path + "/err", 0, user),
              "Could not write to config & score file '" + file + "'!\n");
    ASSERT_EQ(chmod(home.c_str(), 0755), 0);
    remove_tree(err_path);
}

std::string with_high_score(int score)
{
    std::string text = DEFAULT_FILE;
    return text.replace(text.find("SCORE_HIGH = 12000"), 18, "SCORE_HIGH = " + std::to_string(score));
}

// Two games saving one file at once (both ended by a logout): every save
// of either succeeds, and the file is always one whole version.
TEST_F(SettingsFile, ConcurrentSavesFromTwoProcessesAllSucceed)
{
    const int SAVES = 300;
    const std::string err_path = make_temp_dir();
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        if (children[c] == 0) {
            alarm(60);
            if (!freopen((err_path + "/err" + std::to_string(c)).c_str(), "w", stderr)) _exit(2);
            settings.high_score = 100000 * (c + 1);
            for (int i = 0; i < SAVES; ++i) save_settings();
            fflush(stderr);
            _exit(0);
        }
    }
    // Meanwhile every read finds a whole file of one of the two.
    int seen = 0;
    for (int alive = 2; alive > 0;) {
        const std::string text = read_file(file);
        if (!text.empty()) {
            ++seen;
            ASSERT_TRUE(text == with_high_score(100000) || text == with_high_score(200000)) << text;
        }
        alive = 0;
        for (pid_t child : children) alive += child > 0 && waitpid(child, nullptr, WNOHANG) == 0;
    }
    for (pid_t child : children) waitpid(child, nullptr, 0);
    EXPECT_GT(seen, 0);
    for (int c = 0; c < 2; ++c) {
        const std::string err = read_file(err_path + "/err" + std::to_string(c));
        EXPECT_TRUE(err.empty()) << "process " << c << ": " << std::count(err.begin(), err.end(), '\n')
                                 << " saves failed, the first with: " << err.substr(0, err.find('\n'));
    }
    EXPECT_EQ(list_dir(home), std::vector<std::string>{".ploxitanerrc"});
    remove_tree(err_path);
}

TEST_F(SettingsFile, LeftoversOfKilledSavesAreRemovedAndNothingElse)
{
    // What a save killed between creating and renaming its file leaves.
    for (int i = 0; i < 3; ++i) {
        std::string name = file + ".tmp-XXXXXX";
        int fd = mkstemp(name.data());
        ASSERT_GE(fd, 0);
        close(fd);
    }
    const std::vector<std::string> kept = {".ploxitanerrc.tmp-abc", ".ploxitanerrc.tmp-abcdefg",
                                           ".ploxitanerrc.tmp-ab_de!", "x.ploxitanerrc.tmp-abcdef",
                                           ".ploxitanerrc.tmp-dir123", ".ploxitanerrc.tmp-lnk123",
                                           "notes.tmp-abcdef"};
    for (const std::string& name : kept) {
        std::string path = home + "/" + name;
        if (name.find("dir") != std::string::npos) ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        else if (name.find("lnk") != std::string::npos) ASSERT_EQ(symlink(file.c_str(), path.c_str()), 0);
        else write_file(path, "mine");
    }
    save_settings();
    std::vector<std::string> expected = kept;
    expected.push_back(".ploxitanerrc");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> now = list_dir(home);
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, expected);
    EXPECT_EQ(read_file(file), DEFAULT_FILE);
}

// A home that leaves room for the settings path but not for the temporary
// name beside it (11 characters longer) still gets its file.
TEST_F(SettingsFile, TemporaryNameTooLongForAPathWritesInPlace)
{
    const size_t want = PATH_MAX - 1 - std::string("/.ploxitanerrc").size();
    std::string deep = home;
    while (deep.size() < want) {
        size_t part = std::min<size_t>(200, want - deep.size() - 1);
        if (part == 0) part = 1;
        deep += "/" + std::string(part, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep.size();
    }
    ASSERT_EQ(deep.size(), want);
    setenv("HOME", deep.c_str(), 1);
    settings.joy_bomb = 6;
    testing::internal::CaptureStderr();
    save_settings();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    settings.joy_bomb = 1;
    load_settings();
    EXPECT_EQ(settings.joy_bomb, 6);
}

// After the rename the directory is synced, so the new entry is on disk.
TEST_F(SettingsFile, DirectoryIsSyncedAfterTheRename)
{
    char real_home[PATH_MAX];
    ASSERT_NE(realpath(home.c_str(), real_home), nullptr);
    write_file(file, "SCORE_HIGH = 1\n");
    std::vector<std::string> synced;
    std::string at_directory_sync;
    on_fsync = [&](const std::string& path) {
        synced.push_back(path);
        if (path == real_home) at_directory_sync = read_file(file);
    };
    save_settings();
    on_fsync = nullptr;
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_NE(synced[0], real_home) << "the file itself first";
    EXPECT_EQ(synced[1], real_home);
    EXPECT_EQ(at_directory_sync, DEFAULT_FILE) << "synced after the rename";
}

} // namespace
