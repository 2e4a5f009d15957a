// The settings and score file: parse rules, the written layout, the path,
// and saves that fail without harming the old file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/highscores.h"
#include "app/settings.h"
#include "app_support.h"
#include "game/game.h"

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
    "CONFIG_KEY_PAUSE = 112\n";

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
             "s1=%d s2=%d l1=%d l2=%d keys=%d,%d,%d,%d,%d,%d,%d,%d,%d",
             v.s.effects_volume, v.s.music_volume, v.s.joy_fire, v.s.joy_bomb, v.s.joy_x_axis, v.s.joy_y_axis,
             v.s.joy_thrust, v.s.joy_reverse, v.s.hat_no_x, v.s.scale, v.s.high_score, v.score1, v.score2,
             v.level1, v.level2, v.k.left, v.k.right, v.k.up, v.k.down, v.k.fire, v.k.bomb, v.k.thrust,
             v.k.reverse, v.k.pause);
    return buf;
}

Stored defaults()
{
    set_default_settings();
    settings.effects_volume = 5;
    settings.music_volume = 5;
    return stored_now();
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* h = getenv("HOME");
        had_home = h != nullptr;
        if (h) old_home = h;
        home = make_temp_dir();
        setenv("HOME", home.c_str(), 1);
        file = home + "/.ploxitanerrc";
        set_default_settings();
    }
    void TearDown() override
    {
        if (had_home) setenv("HOME", old_home.c_str(), 1);
        else unsetenv("HOME");
        remove_tree(home);
    }
    std::string home, file, old_home;
    bool had_home = false;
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
    settings = {0, 3, 7, -1, 2, 5, 11, 12, 1, 4, 2147483647};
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

// Runs a save in a child process, optionally with a file size limit
// so that the write itself fails, or as an ordinary user so that file modes
// bind; returns what the child printed.
std::string save_in_child(const std::string& err_path, rlim_t size_limit, bool as_user, void (*save)())
{
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(err_path.c_str(), "w", stderr)) _exit(2);
        if (as_user && geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(3);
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

            EXPECT_EQ(save_in_child(err_path + "/err", c.size_limit, c.as_user, saver.save), expected_err);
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

} // namespace
