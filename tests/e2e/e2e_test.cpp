// SPDX-License-Identifier: GPL-2.0-or-later
// End to end: the real game binary in a real X server (Xvfb), driven with
// real key presses (xdotool), judged by screenshots of its window and by the
// settings file it writes on the way out.
#include <gtest/gtest.h>

#include "support/tools.h"
#include "support/xserver.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string run_output(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

bool path_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env_extra,
            const std::string& dir, const std::string& log)
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
    }
    for (const std::string& kv : env_extra) putenv(strdup(kv.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    bool ok() const { return w > 0 && static_cast<int>(rgb.size()) == w * h * 3; }
    int r(int x, int y) const { return rgb[(y * w + x) * 3]; }
    int g(int x, int y) const { return rgb[(y * w + x) * 3 + 1]; }
    int b(int x, int y) const { return rgb[(y * w + x) * 3 + 2]; }
    bool lit(int x, int y) const { return r(x, y) + g(x, y) + b(x, y) > 0; }
    // Share of non-black pixels in a rectangle.
    double coverage(int x0, int y0, int x1, int y1) const
    {
        int on = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                on += lit(x, y);
                ++all;
            }
        return all ? static_cast<double>(on) / all : 0.0;
    }
};

class GameUnderX : public ::testing::Test {
protected:
    virtual const char* screen_geometry() const { return "1024x768x24"; }
    virtual std::vector<std::string> server_args() const { return {"-screen", "0", screen_geometry()}; }
    // What the desktop needs before the game starts (monitors, a window
    // manager); runs once the X server is up.
    virtual void prepare_desktop() {}
    XServer x;
    std::string tmp, home, display;
    pid_t game = -1;
    int exit_status = -1;  // of the last game reaped, -1 while it runs
    std::string window;
    // Off: the game picks its video driver itself, as a player's does.
    bool name_video_driver = true;

    void SetUp() override
    {
        PLOX_NEED_TOOLS("Xvfb", "xdotool", "import");
        char tmpl[] = "/tmp/plox-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp = tmpl;
        home = tmp + "/home";
        mkdir(home.c_str(), 0755);
        // A full table of scores no short game reaches, so every game here
        // ends straight on the title screen, without the initials entry.
        {
            std::ofstream scores(home + "/.ploxitaner-scores");
            scores << "# Ploxitaner high scores\n";
            for (int i = 0; i < 10; ++i) scores << "ZZZ 999999 20\n";
        }
        ASSERT_TRUE(x.start_with(server_args(), tmp + "/xvfb.log")) << "no X server could be started";
        display = x.display;
        prepare_desktop();
    }

    void TearDown() override
    {
        if (game > 0) {
            kill(-game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
        // Keep the logs and screenshots of a failed run for a look; tidy up otherwise.
        if (!tmp.empty() && !HasFailure() && system(("rm -rf '" + tmp + "'").c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", tmp.c_str());
    }

    std::string xdo(const std::string& args)
    {
        return run_output("DISPLAY=" + display + " xdotool " + args + " 2>/dev/null");
    }

    void start_game(const std::vector<std::string>& extra_args = {},
                    std::string program = game_dir() + "/ploxitaner",
                    std::string dir = game_dir())
    {
        exit_status = -1;
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), extra_args.begin(), extra_args.end());
        std::vector<std::string> env = {"DISPLAY=" + display, "HOME=" + home, "SDL_AUDIODRIVER=disk",
                                        "SDL_DISKAUDIOFILE=" + tmp + "/audio.raw"};
        if (name_video_driver) env.push_back("SDL_VIDEODRIVER=x11");
        else unsetenv("SDL_VIDEODRIVER");
        game = spawn(argv, env, dir, tmp + "/game.log");
        for (int i = 0; i < 200 && window.empty(); ++i) {
            std::string found = xdo("search --name '^Ploxitaner$'");
            if (!found.empty()) window = found.substr(0, found.find('\n'));
            else std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(window.empty()) << "the game window never appeared; log:\n" << log();
        xdo("mousemove --window " + window + " 400 240");
        xdo("windowfocus " + window);
    }

    // The game's visible window, found afresh after a switch of mode.
    // The game's window after a mode switch, given the pointer and the
    // keyboard as a window manager would: without one the X server may
    // leave the focus on nothing once the full-screen window is gone.
    void find_window()
    {
        window.clear();
        for (int i = 0; i < 40 && window.empty(); ++i) {
            std::string found = xdo("search --onlyvisible --name '^Ploxitaner$'");
            if (!found.empty()) window = found.substr(0, found.find('\n'));
            else std::this_thread::sleep_for(50ms);
        }
        if (window.empty()) return;
        xdo("mousemove --window " + window + " 400 240");
        xdo("windowfocus " + window);
        std::this_thread::sleep_for(200ms);
    }

    std::string log()
    {
        std::ifstream f(tmp + "/game.log");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    void key(const std::string& k, std::chrono::milliseconds settle = 150ms)
    {
        xdo("key --delay 60 " + k);
        std::this_thread::sleep_for(settle);
    }

    void hold(const std::string& k, std::chrono::milliseconds how_long)
    {
        xdo("keydown " + k);
        std::this_thread::sleep_for(how_long);
        xdo("keyup " + k);
    }

    // The next screenshot of the window that differs from `before`, taken
    // every 300 ms for up to about two seconds: a busy machine may let the
    // game miss a few frames of an animation. The last one if none differs.
    Shot changed_shot(const Shot& before)
    {
        Shot s;
        for (int i = 0; i < 7; ++i) {
            std::this_thread::sleep_for(300ms);
            s = shot();
            if (s.ok() && s.rgb != before.rgb) break;
        }
        return s;
    }

    // Screenshots of the window (or "root") every 250 ms until `ready`
    // holds of one, or `limit` has gone; the last one either way. A fixed
    // wait before a single shot is too short on a busy machine (a game
    // under the sanitizers draws its first frames late) and too long on
    // an idle one.
    template <class Ready>
    Shot shot_when(Ready ready, std::chrono::milliseconds limit, const std::string& target = "")
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        Shot s = shot(target);
        while (!(s.ok() && ready(s)) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(250ms);
            s = shot(target);
        }
        return s;
    }

    // A screenshot of the game's window, or of the whole screen ("root").
    Shot shot(const std::string& target = "")
    {
        Shot s;
        std::string file = tmp + "/shot.ppm";
        // Bounded: import waits on a window that went away with its game
        // (a crash), which would hold the test to the run's time limit.
        std::string cmd = "DISPLAY=" + display + " timeout 20 import -window " + (target.empty() ? window : target) +
                          " -depth 8 ppm:" + file + " 2>/dev/null";
        if (system(cmd.c_str()) != 0) return s;
        std::ifstream f(file, std::ios::binary);
        std::string magic;
        int w = 0, h = 0, max = 0;
        f >> magic >> w >> h >> max;
        f.get();
        if (magic != "P6" || max != 255) return s;
        s.rgb.assign(std::istreambuf_iterator<char>(f), {});
        s.w = w;
        s.h = h;
        return s;
    }

    bool showing(std::initializer_list<const Shot*> sprites);
    std::string turn_and_thrust(const std::string& thrust, const std::string& reverse);

    // The last shot under a name of its own, for a look after a failure.
    void keep_shot(const std::string& name)
    {
        std::rename((tmp + "/shot.ppm").c_str(), (tmp + "/" + name + ".ppm").c_str());
    }

    // Escape to end the game in play, then to quit the title. With sound
    // the game-over jingle plays out first, and keys typed during it are
    // dropped: under classic SDL's disk audio, three times slower than it
    // plays, that is some five seconds, more on a busy machine (and the
    // game's picture stays up meanwhile, so a screenshot cannot tell). So
    // an Escape every 2 s until the program ends: the first one the title
    // sees quits it. The exit status, or -1.
    int quit_from_game()
    {
        key("Escape");
        int status = -1;
        for (int i = 0; i < 20 && (status = wait_exit(2s)) < 0; ++i) key("Escape");
        return status;
    }

    // Window size as the X server has it.
    std::pair<int, int> window_size()
    {
        std::string geometry = xdo("getwindowgeometry " + window);
        size_t at = geometry.find("Geometry: ");
        int w = 0, h = 0;
        if (at != std::string::npos) sscanf(geometry.c_str() + at, "Geometry: %dx%d", &w, &h);
        return {w, h};
    }

    // The window's top-left corner on the screen, as the X server has it.
    std::pair<int, int> window_position()
    {
        std::string geometry = xdo("getwindowgeometry " + window);
        size_t at = geometry.find("Position: ");
        int x0 = -1, y0 = -1;
        if (at != std::string::npos) sscanf(geometry.c_str() + at, "Position: %d,%d", &x0, &y0);
        return {x0, y0};
    }

    // The game's exit status, or -1 if it still runs after `limit`. A game
    // already reaped by an earlier call keeps its status: asked again, we
    // must not wait on pid -1, which means any child (the X server).
    int wait_exit(std::chrono::seconds limit)
    {
        if (game <= 0) return exit_status;
        auto until = std::chrono::steady_clock::now() + limit;
        // Looked at once at least, so a limit of 0 asks whether it has ended.
        for (;;) {
            int status;
            if (waitpid(game, &status, WNOHANG) == game) {
                game = -1;
                exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exit_status;
            }
            if (std::chrono::steady_clock::now() >= until) return -1;
            std::this_thread::sleep_for(50ms);
        }
    }

    std::string settings_file()
    {
        std::ifstream f(home + "/.ploxitanerrc");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// The 800 x 480 picture out of a screenshot that shows it at `scale` with
// its top-left corner at (x0, y0); the count of blocks that are not one
// colour throughout goes to *mixed.
Shot picture_in(const Shot& s, int x0, int y0, int scale, int* mixed)
{
    Shot p;
    p.w = 800;
    p.h = 480;
    p.rgb.assign(800 * 480 * 3, 0);
    *mixed = 0;
    if (x0 < 0 || y0 < 0 || x0 + 800 * scale > s.w || y0 + 480 * scale > s.h) {
        *mixed = 800 * 480;
        return p;
    }
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x) {
            const int sx = x0 + x * scale, sy = y0 + y * scale;
            bool same = true;
            for (int dy = 0; dy < scale && same; ++dy)
                for (int dx = 0; dx < scale && same; ++dx)
                    for (int c = 0; c < 3; ++c)
                        same = same && s.rgb[((sy + dy) * s.w + sx + dx) * 3 + c] == s.rgb[(sy * s.w + sx) * 3 + c];
            *mixed += !same;
            for (int c = 0; c < 3; ++c) p.rgb[(y * 800 + x) * 3 + c] = s.rgb[(sy * s.w + sx) * 3 + c];
        }
    return p;
}

// Share of lit pixels of a screenshot outside the rectangle of the picture.
double lit_outside(const Shot& s, int x0, int y0, int w, int h)
{
    int on = 0, all = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) continue;
            on += s.lit(x, y);
            ++all;
        }
    return all ? static_cast<double>(on) / all : 0.0;
}

int title_height()
{
    SDL_Surface* s = SDL_LoadBMP((game_dir() + "/data/images/title/title.bmp").c_str());
    int h = s ? s->h : 0;
    if (s) SDL_FreeSurface(s);
    return h;
}

// How much of the title screen's menu column is lit: its words stand 96
// rows under the title picture.
double menu_coverage(const Shot& title)
{
    const int th = title_height();
    return title.coverage(224, th + 96, 480, th + 96 + 128);
}

// Whether a screenshot shows the title as expect_title_shown wants it.
bool title_shown(const Shot& s, int x0, int y0, int scale)
{
    if (!s.ok()) return false;
    int mixed = 0;
    Shot title = picture_in(s, x0, y0, scale, &mixed);
    const int th = title_height();
    return mixed == 0 && th > 0 && title.coverage(0, 0, 800, th) > 0.05 &&
           menu_coverage(title) > 0.05 && lit_outside(s, x0, y0, 800 * scale, 480 * scale) == 0.0;
}

// Two shots of the pause screen a moment apart: every pause animation
// changes the picture but the spotlight when it stands still (a spotlight
// drawn with no speed, one pause in 400) or passes over nothing but black
// sky in both shots; the spotlight's screen is black but for at most its
// 128 x 128 window of the 800 x 480 picture.
bool pause_animation_shown(const Shot& a, const Shot& b)
{
    return a.rgb != b.rgb || a.coverage(0, 0, a.w, a.h) <= 128.0 * 128.0 / (800 * 480);
}

TEST_F(GameUnderX, LoadingTitleOptionsGameAndQuit)
{
    start_game();
    if (HasFatalFailure()) return;

    // Loading ends on the press-a-key picture: the loading screen is drawn.
    std::this_thread::sleep_for(1500ms);
    Shot loading = shot();
    ASSERT_TRUE(loading.ok());
    EXPECT_GT(loading.coverage(0, 0, 800, 480), 0.05) << "the loading screen is blank";

    key("space", 600ms);

    // Title: after the 127-frame reveal the menu and its arrow stand still
    // (with room for a busy machine).
    std::this_thread::sleep_for(6500ms);
    Shot title = shot();
    ASSERT_TRUE(title.ok());
    int th = title_height();
    ASSERT_GT(th, 0);
    EXPECT_GT(menu_coverage(title), 0.05) << "no menu items";
    EXPECT_GT(title.coverage(192, th + 96, 224, th + 128), 0.05) << "no arrow at the first item";
    EXPECT_GT(title.coverage(0, 0, 800, th), 0.05) << "no title picture";

    // Options: the editor window's grey frame; lower the music volume twice.
    key("Down");
    key("Down");
    key("Return");
    // Awaited: a busy machine may take longer than a fixed wait.
    Shot options = shot_when([](const Shot& s) { return s.r(100, 200) == 128; }, 15s);
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options.r(100, 200), 128);
    EXPECT_EQ(options.g(100, 200), 128);
    EXPECT_EQ(options.b(100, 200), 128);
    EXPECT_EQ(options.r(104, 300) + options.g(104, 300) + options.b(104, 300), 0) << "window inside not black";
    key("Down");
    key("Left");
    key("Left");
    key("Escape", 600ms);

    // A one-player game (the title starts on "one player" again): the ship
    // at its start position once the game has drawn its first frames.
    key("Return");
    Shot play = shot_when([](const Shot& s) { return s.coverage(128, 240, 192, 272) > 0.1; }, 15s);
    ASSERT_TRUE(play.ok());
    EXPECT_GT(play.coverage(0, 0, 800, 80), 0.2) << "no status area";
    EXPECT_GT(play.coverage(128, 240, 192, 272), 0.1) << "no ship at its start position";
    // The bottom row of the planet is land in every column.
    EXPECT_GT(play.coverage(0, 448, 800, 480), 0.5) << "no land";

    // Fly: thrust, climb, fire, reverse; pause and resume.
    hold("1", 700ms);
    key("Up");
    key("space");
    key("space");
    key("2");
    hold("Right", 400ms);
    key("p", 700ms);
    Shot paused1 = shot();
    Shot paused2 = changed_shot(paused1);
    ASSERT_TRUE(paused1.ok() && paused2.ok());
    EXPECT_TRUE(pause_animation_shown(paused1, paused2)) << "the pause animation stands still";
    key("a", 500ms);
    Shot resumed = shot();
    ASSERT_TRUE(resumed.ok());
    EXPECT_GT(resumed.coverage(0, 0, 800, 80), 0.2) << "the game did not come back after the pause";

    // Escape leaves the game after the game-over jingle, back to the title;
    // Escape there quits and writes the settings file.
    EXPECT_EQ(quit_from_game(), 0) << log();

    std::string rc = settings_file();
    EXPECT_NE(rc.find("# Ploxitaner Options File\n\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("CONFIG_MUSIC_VOLUME = 3\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("CONFIG_EFFECTS_VOLUME = 5\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("LEVEL_LAST_1 = 1\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("SCORE_LAST_2 = -1\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("LEVEL_LAST_2 = -1\n"), std::string::npos) << rc;

    // The mixer really played something.
    std::ifstream raw(tmp + "/audio.raw", std::ios::binary);
    std::vector<char> pcm((std::istreambuf_iterator<char>(raw)), {});
    size_t loud = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        int v = static_cast<int16_t>((static_cast<unsigned char>(pcm[i + 1]) << 8) | static_cast<unsigned char>(pcm[i]));
        loud += v > 1000 || v < -1000;
    }
    EXPECT_GT(loud, 1000u) << "no audible output in " << pcm.size() << " bytes";
}

// What the installed launcher prints on standard error for --version when
// started without HOME from `dir`, as the user `uid` (0: stay who we are).
std::string launcher_err_without_home(const std::string& launcher, const std::string& dir, uid_t uid,
                                      const std::string& err_file)
{
    pid_t pid = fork();
    if (pid == 0) {
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out = open("/dev/null", O_WRONLY);
        if (err < 0 || out < 0) _exit(126);
        dup2(err, 2);
        dup2(out, 1);
        if (uid && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) _exit(125);
        if (chdir(dir.c_str()) != 0) _exit(124);
        unsetenv("HOME");
        execl(launcher.c_str(), launcher.c_str(), "--version", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream f(err_file);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The installed game: a launcher under any prefix that runs from any
// working directory.
TEST_F(GameUnderX, InstalledLauncherRunsFromAnyDirectory)
{
    std::string prefix = tmp + "/prefix with space";
    std::string install = "cmake --install '" + game_dir() + "' --prefix '" + prefix + "' >'" +
                          tmp + "/install.log' 2>&1";
    ASSERT_EQ(system(install.c_str()), 0) << "cmake --install failed, see " << tmp << "/install.log";
    // In the layout the tree was configured with (a packager's games
    // layout puts the launcher and the data elsewhere).
    std::string launcher = prefix + "/" PLOX_INSTALL_BINDIR "/ploxitaner";
    const std::string share = PLOX_INSTALL_DATAROOTDIR;
    for (const std::string& f : {share + "/applications/" PLOX_APP_ID ".desktop",
                                share + "/metainfo/" PLOX_APP_ID ".metainfo.xml",
                                std::string(PLOX_INSTALL_MANDIR "/man6/ploxitaner.6"),
                                share + "/icons/hicolor/16x16/apps/ploxitaner.png",
                                share + "/icons/hicolor/64x64/apps/ploxitaner.png",
                                share + "/icons/hicolor/256x256/apps/ploxitaner.png",
                                std::string(PLOX_INSTALL_DATA_DIR "/data/images/ship/lasers.bmp")})
        EXPECT_EQ(access((prefix + "/" + f).c_str(), R_OK), 0) << f;

    // From here on nothing under the prefix may change: the settings file
    // goes to HOME, never beside the data.
    const std::string marker = tmp + "/installed";
    ASSERT_EQ(system(("touch '" + marker + "'").c_str()), 0);

    std::string version = run_output("cd / && HOME='" + home + "' '" + launcher + "' --version 2>/dev/null");
    EXPECT_EQ(version, "Ploxitaner " PLOX_VERSION);

    // Without HOME the settings file is the one in the home directory of
    // the password database, never one in the data folder; the load at
    // start-up names it.
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const std::string pw_rc = std::string(pw->pw_dir) + "/.ploxitanerrc";
    std::string err = launcher_err_without_home(launcher, "/", 0, tmp + "/err");
    EXPECT_EQ(err.find("$HOME not set"), std::string::npos) << err;
    if (access(pw_rc.c_str(), F_OK) != 0) {
        EXPECT_EQ(err, "Cannot read config & score file '" + pw_rc + "'; using defaults!\n");
    }
    // A user the password database does not know: the directory the game
    // was started from.
    const uid_t STRANGER = 54321;
    if (geteuid() == 0 && !getpwuid(STRANGER)) {
        const std::string start = tmp + "/start";
        ASSERT_EQ(chmod(tmp.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(start.c_str(), 0755), 0);
        ASSERT_EQ(chown(start.c_str(), STRANGER, STRANGER), 0);
        EXPECT_EQ(launcher_err_without_home(launcher, start, STRANGER, tmp + "/err"),
                  "Cannot read config & score file '" + start + "/.ploxitanerrc'; using defaults!\n");
    }

    // File names on the command line mean what they mean in the folder
    // the player typed them in, though the launcher runs the game from its
    // data folder.
    const std::string work = tmp + "/work";
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    ASSERT_EQ(system(("cp '" + std::string(PLOX_SOURCE_DIR) + "/tests/replays/one-player.rep' '" + work +
                      "/game1.rep'").c_str()),
              0);
    std::string verify = run_output("cd '" + work + "' && HOME='" + home + "' '" + launcher +
                                    "' --replay game1.rep --verify 2>&1");
    EXPECT_NE(verify.find(": as recorded"), std::string::npos) << verify;

    start_game({"--nosound", "--record", "mine.rep"}, launcher, work);
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1200ms);
    key("space", 7000ms);  // past the title's reveal, also on a busy machine
    Shot title = shot();
    ASSERT_TRUE(title.ok());
    EXPECT_GT(menu_coverage(title), 0.05) << "no menu on the title screen";
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
    EXPECT_NE(settings_file(), "") << "no settings file in HOME";
    EXPECT_EQ(run_output("find '" + prefix + "' -newer '" + marker + "'"), "") << "written under the prefix";
    std::ifstream recorded(work + "/mine.rep");
    std::string first_line;
    std::getline(recorded, first_line);
    EXPECT_EQ(first_line, "PLOXITANER REPLAY 1") << "no recording where the player asked for it";
}

// The game pushes nothing to its first window before the loading picture:
// the window must be black by itself meanwhile, on either library, not show
// what lies beneath it. The loading picture here is a pipe nobody writes
// to, so the game waits on it with its window up.
TEST_F(GameUnderX, TheWindowIsBlackBeforeTheLoadingPicture)
{
    const std::string images = game_dir() + "/data/images", dir = tmp + "/game";
    for (const std::string& d : {dir, dir + "/data", dir + "/data/images", dir + "/data/images/loader"})
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    for (const char* d : {"sounds", "music"})
        ASSERT_EQ(symlink((game_dir() + "/data/" + d).c_str(), (dir + "/data/" + d).c_str()), 0);
    auto names_in = [](const std::string& path) {
        std::vector<std::string> names;
        if (DIR* d = opendir(path.c_str())) {
            while (const dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    };
    for (const std::string& name : names_in(images)) {
        if (name == "loader") continue;
        ASSERT_EQ(symlink((images + "/" + name).c_str(), (dir + "/data/images/" + name).c_str()), 0);
    }
    for (const std::string& name : names_in(images + "/loader")) {
        if (name == "loading.bmp") continue;
        ASSERT_EQ(symlink((images + "/loader/" + name).c_str(), (dir + "/data/images/loader/" + name).c_str()), 0);
    }
    ASSERT_EQ(mkfifo((dir + "/data/images/loader/loading.bmp").c_str(), 0644), 0);
    // The root is grey, so that a window showing what is beneath it shows.
    ASSERT_EQ(system(("DISPLAY=" + display + " xsetroot -solid '#808080' 2>/dev/null").c_str()), 0);

    start_game({}, game_dir() + "/ploxitaner", dir);
    const Shot s = shot();
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.w, 800);
    EXPECT_EQ(s.h, 480);
    EXPECT_EQ(s.coverage(0, 0, s.w, s.h), 0.0) << "the window shows something before any picture";
    EXPECT_EQ(wait_exit(0s), -1) << "the game did not wait on its loading picture; log:\n" << log();
}

// A game recorded on the real machine (real events, a real mixer) replays
// exactly: --verify agrees with it, and playing it back in the window shows
// a game and leaves the player's scores and high score as they were.
TEST_F(GameUnderX, RecordedGameVerifiesAndItsReplayLeavesTheScores)
{
    const std::string replay = tmp + "/run.rep";
    start_game({"--record", replay});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1500ms);
    key("space", 600ms);
    key("Return", 1500ms);
    hold("Right", 500ms);
    key("space");
    key("Up");
    key("space");
    key("p", 600ms);
    key("a", 300ms);
    hold("Left", 400ms);
    key("space");
    ASSERT_EQ(quit_from_game(), 0) << log();

    std::string verify = run_output("cd '" + game_dir() + "' && HOME='" + home +
                                    "' ./ploxitaner --replay '" + replay + "' --verify 2>/dev/null");
    EXPECT_NE(verify.find("Game 1, 1 player: score "), std::string::npos) << verify;
    EXPECT_NE(verify.find(": as recorded"), std::string::npos) << verify;

    std::string rc = settings_file();
    rc.replace(rc.find("SCORE_HIGH = 12000"), 18, "SCORE_HIGH = 54321");
    rc.replace(rc.find("SCORE_LAST_2 = -1"), 17, "SCORE_LAST_2 = 777");
    {
        std::ofstream out(home + "/.ploxitanerrc");
        out << rc;
    }
    window.clear();
    start_game({"--replay", replay});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1500ms);
    key("space", 1500ms);
    Shot replaying = shot();
    ASSERT_TRUE(replaying.ok());
    EXPECT_GT(replaying.coverage(0, 0, 800, 80), 0.2) << "no game picture while replaying";
    // The recorded game lasted about four seconds and its jingle two more
    // where the disk audio keeps real time (sdl12-compat); classic SDL's
    // writes a buffer every 150 ms, over three times slower than it plays,
    // so there the jingle, and the replay paced by its recorded answers,
    // take some ten seconds.
    std::this_thread::sleep_for(7000ms);
    // So the first Escape may stop the replay or quit the title screen
    // after it; the second is only sent to a game still running.
    key("Escape", 1000ms);
    if (wait_exit(1s) < 0) key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
    EXPECT_EQ(log().find("out of step"), std::string::npos) << log();
    EXPECT_EQ(log().find("did not end as recorded"), std::string::npos) << log();
    EXPECT_EQ(settings_file(), rc);
}

// The initials screen as a player sees it: a black picture with a few
// lines of text, "NEW HIGH SCORE" in row 12.
bool initials_shown(const Shot& s)
{
    return s.ok() && s.coverage(0, 0, 800, 480) < 0.05 && s.coverage(330, 120, 470, 130) > 0.05;
}

// Keys pressed during the game-over jingle (here Escape, as impatient as a
// tap of fire) answer neither the initials nor the table: the initials
// screen waits for the player. A game that scored nothing ends on the
// title screen, which quits on that Escape, and is played again.
TEST_F(GameUnderX, KeysTypedDuringTheJingleSignNothing)
{
    ASSERT_EQ(unlink((home + "/.ploxitaner-scores").c_str()), 0);
    bool shown = false;
    for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
        SCOPED_TRACE(attempt);
        window.clear();
        start_game({});
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(1500ms);
        key("space", 1000ms);
        key("Return", 1000ms);
        // Fire and smart bombs: points, on most starts.
        for (int i = 0; i < 6; ++i) {
            hold("space", 800ms);
            key("Alt_L", 400ms);
        }
        key("Escape", 300ms);
        key("Escape");
        for (int i = 0; i < 60 && !shown && wait_exit(0s) < 0; ++i) {
            std::this_thread::sleep_for(250ms);
            shown = initials_shown(shot());
        }
        if (!shown) {
            ASSERT_EQ(wait_exit(20s), 0) << "neither the initials nor the end of the program\n" << log();
            EXPECT_FALSE(path_exists(home + "/.ploxitaner-scores")) << "signed without the initials screen";
        }
    }
    ASSERT_TRUE(shown) << "no game scored";
    EXPECT_FALSE(path_exists(home + "/.ploxitaner-scores")) << "signed before the player answered";
    key("Up");
    key("Return", 1000ms);
    key("q", 1000ms);  // ends the table
    key("Escape");     // quits the title
    EXPECT_EQ(wait_exit(20s), 0) << log();
    const std::string table = read_file(home + "/.ploxitaner-scores");
    EXPECT_NE(table.find("\nBAA "), std::string::npos) << table;
}

// A replay file whose game ends at once and whose mixer answers then say
// "still playing" for hours: one Escape in the wait returns to the title
// screen (and no second one is needed, or taken as the title's answer),
// and a stop signal ends the program.
TEST_F(GameUnderX, AReplayCannotHoldThePlayerInItsGameOverWait)
{
    const std::string golden = read_file(std::string(PLOX_SOURCE_DIR) + "/tests/replays/one-player.rep");
    // The first frame's answers: Escape, the empty queue, a channel idle,
    // the music off; then the jingle on channel 0, playing 100,000 times.
    std::string input = {1, 2, 54, 0, 0, 0, 0, 2, 4, 6, 0};
    input += std::string(100000, '\x03') + '\x02';
    uint32_t hash = 2166136261u;
    for (unsigned char c : input) hash = (hash ^ c) * 16777619u;
    char line[64];
    snprintf(line, sizeof line, "INPUT %zu %08x\n", input.size(), hash);
    const std::string file = tmp + "/hostage.rep";
    {
        std::ofstream out(file, std::ios::binary);
        out << golden.substr(0, golden.find("INPUT ")) << line << input << "\nEND 1 0 1 -1 -1 0000000000000000\n";
    }

    start_game({"--nosound", "--replay", file});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1500ms);
    key("space", 1000ms);  // the press-a-key picture; the replay begins
    key("Escape", 7000ms);  // then past the title's reveal
    EXPECT_EQ(wait_exit(1s), -1) << "one Escape ended the program\n" << log();
    Shot title = shot();
    ASSERT_TRUE(title.ok());
    EXPECT_GT(menu_coverage(title), 0.05) << "no menu on the title screen";
    // The title screen's own Escape quits.
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();

    // A stop signal in the wait itself.
    window.clear();
    start_game({"--nosound", "--replay", file});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1500ms);
    key("space", 1000ms);
    kill(game, SIGTERM);
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// --- the display on desktops of other sizes ----------------------------------

// The X server shows a new full-screen mode when it gets to it; on a busy
// machine the window under it can still show for a moment, and the title
// its first frames late. A shot of the whole screen is taken again until
// it shows the title, or twenty seconds have gone (a sanitized game on a
// loaded machine is slow).
class FullScreenUnderX : public GameUnderX {
protected:
    Shot settled_root_shot(int x0, int y0, int scale)
    {
        return shot_when([&](const Shot& s) { return title_shown(s, x0, y0, scale); }, 20s, "root");
    }
    Shot title_in_window(int scale)
    {
        return shot_when([&](const Shot& s) { return title_shown(s, 0, 0, scale); }, 20s);
    }
};

class GameOnFullHd : public FullScreenUnderX {
protected:
    const char* screen_geometry() const override { return "1920x1080x24"; }
};

class GameOn1280x800 : public FullScreenUnderX {
protected:
    const char* screen_geometry() const override { return "1280x800x24"; }
};

// The title with its logo: whole and block-exact at `scale` from (x0, y0)
// of a screenshot, black around it.
void expect_title_shown(const Shot& s, int x0, int y0, int scale)
{
    ASSERT_TRUE(s.ok());
    int mixed = 0;
    Shot title = picture_in(s, x0, y0, scale, &mixed);
    EXPECT_EQ(mixed, 0) << "blocks of " << scale << " x " << scale << " that are not one pixel";
    int th = title_height();
    ASSERT_GT(th, 0);
    EXPECT_GT(title.coverage(0, 0, 800, th), 0.05) << "no title picture";
    EXPECT_GT(menu_coverage(title), 0.05) << "no menu items";
    EXPECT_EQ(lit_outside(s, x0, y0, 800 * scale, 480 * scale), 0.0) << "not black around the picture";
}

// A play picture: status panel, land, and early in a game the ship at its
// start (later it may have been lost and placed afresh).
bool play_shown(const Shot& play, bool ship_at_start = true)
{
    return play.coverage(0, 0, 800, 80) > 0.2 && (!ship_at_start || play.coverage(128, 240, 192, 272) > 0.1) &&
           play.coverage(0, 448, 800, 480) > 0.5;
}

void expect_play_shown(const Shot& play, bool ship_at_start = true)
{
    EXPECT_GT(play.coverage(0, 0, 800, 80), 0.2) << "no status area";
    if (ship_at_start) {
        EXPECT_GT(play.coverage(128, 240, 192, 272), 0.1) << "no ship at its start position";
    }
    EXPECT_GT(play.coverage(0, 448, 800, 480), 0.5) << "no land";
}

TEST_F(GameOnFullHd, WindowTakesTheLargestScaleWithin90Percent)
{
    start_game({"--nosound"});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1200ms);
    key("space", 7000ms);  // past the title's reveal, also on a busy machine
    EXPECT_EQ(window_size(), (std::pair<int, int>{1600, 960}));
    Shot s = title_in_window(2);
    ASSERT_EQ(s.w, 1600);
    expect_title_shown(s, 0, 0, 2);
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// Full screen at the desktop's resolution: on 1920 x 1080 the picture at
// scale 2, centred; F11 goes back to the window of the automatic scale and
// then to full screen again, with the title running on throughout.
TEST_F(GameOnFullHd, FullScreenAtScaleTwoCentredAndF11Switches)
{
    start_game({"--nosound", "--fullscreen"});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1200ms);
    key("space", 7000ms);  // past the title's reveal, also on a busy machine
    {
        SCOPED_TRACE("full screen at start");
        expect_title_shown(settled_root_shot(160, 60, 2), 160, 60, 2);
    }

    key("F11", 2000ms);
    find_window();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window_size(), (std::pair<int, int>{1600, 960}));
    {
        SCOPED_TRACE("window after F11");
        expect_title_shown(title_in_window(2), 0, 0, 2);
    }

    key("F11", 2000ms);
    {
        SCOPED_TRACE("full screen after F11 again");
        Shot s = settled_root_shot(160, 60, 2);
        if (!title_shown(s, 160, 60, 2)) {
            // Without a window manager the X server now and then drops the
            // key press that reaches a window just made; a player's would
            // not. The second press must then switch.
            find_window();
            key("F11", 2000ms);
            s = settled_root_shot(160, 60, 2);
        }
        expect_title_shown(s, 160, 60, 2);
    }
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// On 1280 x 800 only scale 1 fits: centred, the logo on the title and the
// whole status panel in play.
TEST_F(GameOn1280x800, FullScreenShowsTheWholePictureCentred)
{
    start_game({"--nosound", "-f"});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1200ms);
    key("space", 7000ms);  // past the title's reveal, also on a busy machine
    expect_title_shown(settled_root_shot(240, 160, 1), 240, 160, 1);

    key("Return");
    int mixed = 0;
    Shot s = shot_when(
        [&](const Shot& root) {
            return lit_outside(root, 240, 160, 800, 480) == 0.0 && play_shown(picture_in(root, 240, 160, 1, &mixed));
        },
        15s, "root");
    ASSERT_TRUE(s.ok());
    Shot play = picture_in(s, 240, 160, 1, &mixed);
    expect_play_shown(play);
    EXPECT_EQ(lit_outside(s, 240, 160, 800, 480), 0.0) << "not black around the picture";

    // F11 in play: a window, and the game goes on unpaused, so Escape ends
    // it (a pause would take the Escape) and the title comes back.
    key("F11", 2000ms);
    find_window();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window_size(), (std::pair<int, int>{800, 480}));
    Shot windowed = shot();
    ASSERT_TRUE(windowed.ok());
    expect_play_shown(windowed, false);
    key("Escape", 5000ms);
    expect_title_shown(title_in_window(1), 0, 0, 1);
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// --- desktops of several monitors, and a window manager ----------------------


// Screens of many pixels take a busy machine a while to fill: the title is
// looked for until it shows, for up to twenty seconds.
class DesktopUnderX : public FullScreenUnderX {
protected:
    Shot title_root_shot(int x0, int y0, int scale) { return title_shot("root", x0, y0, scale); }
    Shot title_window_shot(int scale) { return title_shot("", 0, 0, scale); }
    Shot title_shot(const std::string& target, int x0, int y0, int scale)
    {
        Shot s;
        for (int i = 0; i < 40; ++i) {
            s = shot(target);
            if (title_shown(s, x0, y0, scale)) break;
            std::this_thread::sleep_for(500ms);
        }
        return s;
    }
};

// A wide X screen cut into monitors with xrandr, as a desktop of several
// monitors shows itself; the first monitor keeps the screen's output.
class GameOnMonitors : public DesktopUnderX {
protected:
    struct Monitor { int w, h, x, y; };
    virtual std::vector<Monitor> monitors() const = 0;

    std::vector<std::string> server_args() const override
    {
        int w = 0, h = 0;
        for (const Monitor& m : monitors()) {
            w = std::max(w, m.x + m.w);
            h = std::max(h, m.y + m.h);
        }
        return {"-screen", "0", std::to_string(w) + "x" + std::to_string(h) + "x24"};
    }

    void prepare_desktop() override
    {
        PLOX_NEED_TOOLS("xrandr");
        const std::string xrandr = "DISPLAY=" + display + " xrandr";
        const std::string output = run_output(xrandr + " | awk '/ connected/ { print $1; exit }'");
        ASSERT_FALSE(output.empty()) << "the X server names no output";
        const std::vector<Monitor> all = monitors();
        for (size_t i = 0; i < all.size(); ++i) {
            const Monitor& m = all[i];
            char geometry[96];
            snprintf(geometry, sizeof geometry, "%d/%dx%d/%d+%d+%d", m.w, m.w / 4, m.h, m.h / 4, m.x, m.y);
            run_output(xrandr + " --setmonitor plox" + std::to_string(i) + " " + geometry + " " +
                       (i == 0 ? output : "none") + " >/dev/null 2>&1");
        }
        ASSERT_EQ(run_output(xrandr + " --listmonitors | head -1"), "Monitors: " + std::to_string(all.size()));
    }

    // F11 to full screen with the picture at (x0, y0): a press the X
    // server dropped (see FullScreenAtScaleTwoCentredAndF11Switches) is
    // made once more.
    Shot switch_to_full_screen(int x0, int y0, int scale)
    {
        key("F11", 2000ms);
        Shot s = title_root_shot(x0, y0, scale);
        if (!title_shown(s, x0, y0, scale)) {
            find_window();
            key("F11", 2000ms);
            s = title_root_shot(x0, y0, scale);
        }
        return s;
    }

    // Full screen, a window, the window moved to the second monitor by the
    // player, full screen and a window again: every time the picture whole
    // on the monitor it belongs to, black on the rest.
    struct Trip {
        int first_x, first_y, first_scale;     // full screen at the start
        int window_x, window_y, window_scale;  // the window after F11
        int move_x, move_y;                    // where the player puts it
        int second_x, second_y, second_scale;  // full screen from there
        int back_x, back_y;                    // the window after F11 again
    };
    void round_trip(const Trip& t)
    {
        start_game({"--nosound", "--fullscreen"});
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(1200ms);
        key("space", 7000ms);  // past the title's reveal, also on a busy machine
        {
            SCOPED_TRACE("full screen at the start");
            expect_title_shown(title_root_shot(t.first_x, t.first_y, t.first_scale), t.first_x, t.first_y,
                               t.first_scale);
        }
        key("F11", 2000ms);
        find_window();
        ASSERT_FALSE(window.empty());
        const std::pair<int, int> window_px = {800 * t.window_scale, 480 * t.window_scale};
        EXPECT_EQ(window_size(), window_px);
        EXPECT_EQ(window_position(), (std::pair<int, int>{t.window_x, t.window_y}));
        {
            SCOPED_TRACE("the window after F11");
            expect_title_shown(title_window_shot(t.window_scale), 0, 0, t.window_scale);
        }

        xdo("windowmove " + window + " " + std::to_string(t.move_x) + " " + std::to_string(t.move_y));
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(window_position(), (std::pair<int, int>{t.move_x, t.move_y})) << "the window did not move";
        {
            SCOPED_TRACE("full screen from the moved window");
            expect_title_shown(switch_to_full_screen(t.second_x, t.second_y, t.second_scale), t.second_x,
                               t.second_y, t.second_scale);
        }
        key("F11", 2000ms);
        find_window();
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(window_size(), window_px);
        EXPECT_EQ(window_position(), (std::pair<int, int>{t.back_x, t.back_y})) << "not back on that monitor";
        key("Escape");
        EXPECT_EQ(wait_exit(20s), 0) << log();
    }
};

class GameOnTwoEqualMonitors : public GameOnMonitors {
protected:
    std::vector<Monitor> monitors() const override { return {{1920, 1080, 0, 0}, {1920, 1080, 1920, 0}}; }
};

// The picture never straddles the seam at x = 1920.
TEST_F(GameOnTwoEqualMonitors, FullScreenAndWindowStayWholeOnOneMonitor)
{
    round_trip({160, 60, 2, 160, 60, 2, 2000, 50, 2080, 60, 2, 2080, 60});
}

// 2560 x 1440 beside 1920 x 1080: the bottom 360 rows of the right half
// of the screen are on no monitor.
class GameOnUnequalMonitors : public GameOnMonitors {
protected:
    std::vector<Monitor> monitors() const override { return {{2560, 1440, 0, 0}, {1920, 1080, 2560, 0}}; }
};

TEST_F(GameOnUnequalMonitors, EachMonitorGetsItsOwnScale)
{
    round_trip({80, 0, 3, 480, 240, 2, 2700, 100, 2720, 60, 2, 2720, 60});
}

// The automatic window scale comes from the monitor, not the desktop: on
// 1366 x 768 beside 1920 x 1080 only scale 1 fits, centred on the first.
class GameOnSmallAndLargeMonitor : public GameOnMonitors {
protected:
    std::vector<Monitor> monitors() const override { return {{1366, 768, 0, 0}, {1920, 1080, 1366, 0}}; }
};

TEST_F(GameOnSmallAndLargeMonitor, AutomaticWindowFitsTheFirstMonitor)
{
    start_game({"--nosound"});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1200ms);
    key("space", 7000ms);
    EXPECT_EQ(window_size(), (std::pair<int, int>{800, 480}));
    EXPECT_EQ(window_position(), (std::pair<int, int>{283, 144}));
    expect_title_shown(title_window_shot(1), 0, 0, 1);
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// Xinerama heads instead of XRandR monitors. Xvfb puts all its screens at
// the corner, so the 1366 x 768 head lies over the 1920 x 1080 one, as a
// small monitor mirroring a large one would: the picture fits the small one.
class GameOnXineramaHeads : public DesktopUnderX {
protected:
    std::vector<std::string> server_args() const override
    {
        return {"+xinerama", "-screen", "0", "1366x768x24", "-screen", "1", "1920x1080x24"};
    }
};

TEST_F(GameOnXineramaHeads, FullScreenFitsTheFirstHead)
{
    start_game({"--nosound", "--fullscreen"});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1200ms);
    key("space", 7000ms);
    expect_title_shown(title_root_shot(283, 144, 1), 283, 144, 1);
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// A desktop with a window manager (openbox) on one 1920 x 1080 monitor.
class GameUnderWindowManager : public DesktopUnderX {
protected:
    pid_t manager = -1;
    const char* screen_geometry() const override { return "1920x1080x24"; }

    void prepare_desktop() override
    {
        PLOX_NEED_TOOLS("openbox", "wmctrl", "xprop", "xmessage");
        manager = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display}, "", tmp + "/openbox.log");
        // It has taken over once it names itself on the root window.
        const std::string check = "DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
        for (int i = 0; i < 200 && run_output(check).find("window id") == std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_NE(run_output(check).find("window id"), std::string::npos) << "openbox did not start";
        // It names itself before it manages windows: one mapped in the first
        // moments now and then stays unmapped for good (1 start in 20 or so),
        // and the game's video set-up waits for ever for its window. A probe
        // window that it takes (WM_STATE set), made afresh until one is
        // taken, shows it ready.
        const std::string managed = "DISPLAY=" + display + " xprop -name plox-probe WM_STATE 2>/dev/null";
        bool ready = false;
        for (int attempt = 0; attempt < 5 && !ready; ++attempt) {
            pid_t probe = spawn({"xmessage", "-name", "plox-probe", "-title", "plox-probe", "probe"},
                                {"DISPLAY=" + display}, "", tmp + "/probe.log");
            for (int i = 0; i < 40 && !ready; ++i) {
                ready = run_output(managed).find("window state") != std::string::npos;
                if (!ready) std::this_thread::sleep_for(50ms);
            }
            kill(-probe, SIGTERM);
            waitpid(probe, nullptr, 0);
        }
        ASSERT_TRUE(ready) << "openbox never took a window";
    }

    void TearDown() override
    {
        if (manager > 0) {
            kill(-manager, SIGTERM);
            waitpid(manager, nullptr, 0);
        }
        FullScreenUnderX::TearDown();
    }

    std::string wmctrl(const std::string& args)
    {
        return run_output("DISPLAY=" + display + " wmctrl -i -r " + window + " " + args + " 2>&1");
    }
};

// The icon is on the window for taskbars; the window manager's own request
// for full screen gives the game's full screen, and its request back the
// window, each as F11 would.
TEST_F(GameUnderWindowManager, IconAndFullScreenRequests)
{
    start_game({"--nosound"});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1200ms);
    key("space", 7000ms);
    EXPECT_NE(run_output("DISPLAY=" + display + " xprop -id " + window + " _NET_WM_ICON | head -2")
                  .find("Icon (32 x 32)"),
              std::string::npos)
        << "no icon on the window";

    wmctrl("-b add,fullscreen");
    {
        SCOPED_TRACE("after the request for full screen");
        expect_title_shown(title_root_shot(160, 60, 2), 160, 60, 2);
    }
    wmctrl("-b remove,fullscreen");
    // The window is back once the game has followed the request: a busy
    // machine may take a few seconds.
    std::pair<int, int> size;
    for (int i = 0; i < 40; ++i) {
        find_window();
        if (!window.empty() && (size = window_size()) == std::pair<int, int>{1600, 960}) break;
        std::this_thread::sleep_for(500ms);
    }
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(size, (std::pair<int, int>{1600, 960}));
    {
        SCOPED_TRACE("after the request back");
        expect_title_shown(title_window_shot(2), 0, 0, 2);
    }
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// Native Wayland: weston shows its output as a window on the X server
// (its X11 backend), which takes xdotool's keys and import's screenshots.
// Only sdl12-compat has a Wayland video driver.
class GameUnderWeston : public DesktopUnderX {
protected:
    pid_t compositor = -1;
    std::string runtime_dir, socket = "plox-wayland";
    const char* screen_geometry() const override { return "1280x800x24"; }

    void prepare_desktop() override
    {
        if (SDL_Linked_Version()->patch < 50) GTEST_SKIP() << "classic SDL 1.2 has no Wayland video driver";
        PLOX_NEED_TOOLS("weston", "xwininfo");
        runtime_dir = tmp + "/run";
        ASSERT_EQ(mkdir(runtime_dir.c_str(), 0700), 0);
        compositor = spawn({"weston", "--backend=x11-backend.so", "--width=1280", "--height=800", "--use-pixman",
                            "--idle-time=0", "--socket=" + socket},
                           {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime_dir}, "", tmp + "/weston.log");
        // Up once its output window is on the X server and its socket is there.
        const std::string output_window =
            "DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null | grep -c 'Weston Compositor'";
        const std::string socket_path = runtime_dir + "/" + socket;
        auto up = [&] { return access(socket_path.c_str(), F_OK) == 0 && run_output(output_window) != "0"; };
        for (int i = 0; i < 200 && !up(); ++i) std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(up()) << "weston did not start";
    }

    void TearDown() override
    {
        if (compositor > 0) {
            kill(-compositor, SIGTERM);
            waitpid(compositor, nullptr, 0);
        }
        DesktopUnderX::TearDown();
    }

    // The game as a Wayland client, with an empty DISPLAY so that it
    // cannot end up on the X server instead.
    void start_wayland_game(const std::vector<std::string>& extra_args)
    {
        std::vector<std::string> argv = {game_dir() + "/ploxitaner"};
        argv.insert(argv.end(), extra_args.begin(), extra_args.end());
        game = spawn(argv,
                     {"DISPLAY=", "HOME=" + home, "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + tmp + "/audio.raw",
                      "SDL_VIDEODRIVER=wayland", "XDG_RUNTIME_DIR=" + runtime_dir, "WAYLAND_DISPLAY=" + socket},
                     game_dir(), tmp + "/game.log");
        xdo("mousemove 640 400");
    }
};

// The first full screen centres the picture; after F11 to a window and
// back it is centred just the same, every round.
TEST_F(GameUnderWeston, FullScreenRoundTripsLandCentred)
{
    start_wayland_game({"--nosound", "--fullscreen"});
    std::this_thread::sleep_for(3000ms);
    key("space", 7000ms);
    {
        SCOPED_TRACE("the first full screen");
        expect_title_shown(title_root_shot(240, 160, 1), 240, 160, 1);
    }
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(testing::Message() << "full screen after window and back, round " << round);
        key("F11", 3000ms);
        EXPECT_FALSE(title_shown(shot("root"), 240, 160, 1)) << "F11 made no window";
        key("F11", 3000ms);
        expect_title_shown(title_root_shot(240, 160, 1), 240, 160, 1);
    }
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// Another window taking the focus during play brings up the pause screen,
// which stays when the focus comes back: the Escape that follows only ends
// the pause (in play it would end the game), and the game goes on.
TEST_F(GameUnderX, LosingTheFocusDuringPlayPauses)
{
    PLOX_NEED_TOOLS("xmessage");
    start_game({"--nosound"});
    if (HasFatalFailure()) return;
    std::this_thread::sleep_for(1200ms);
    key("space", 1500ms);
    // On the title a lost focus changes nothing.
    pid_t other = spawn({"xmessage", "-name", "plox-other", "-title", "plox-other", "look away"},
                        {"DISPLAY=" + display}, "", tmp + "/xmessage.log");
    std::string other_window;
    for (int i = 0; i < 100 && other_window.empty(); ++i) {
        std::string found = xdo("search --name '^plox-other$'");
        if (!found.empty()) other_window = found.substr(0, found.find('\n'));
        else std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(other_window.empty()) << "no other window to give the focus to";
    xdo("windowfocus " + other_window);
    std::this_thread::sleep_for(300ms);
    xdo("windowfocus " + window);
    key("Return");
    Shot play = shot_when([](const Shot& s) { return play_shown(s); }, 15s);
    ASSERT_TRUE(play.ok());
    expect_play_shown(play);

    xdo("windowfocus " + other_window);
    std::this_thread::sleep_for(700ms);
    Shot paused1 = shot();
    Shot paused2 = changed_shot(paused1);
    ASSERT_TRUE(paused1.ok() && paused2.ok());
    EXPECT_TRUE(pause_animation_shown(paused1, paused2)) << "no pause animation";

    xdo("windowfocus " + window);
    std::this_thread::sleep_for(500ms);
    key("Escape", 1000ms);
    Shot resumed = shot();
    ASSERT_TRUE(resumed.ok());
    expect_play_shown(resumed, false);
    EXPECT_EQ(waitpid(game, nullptr, WNOHANG), 0) << "the game ended";

    key("Escape", 800ms);
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
    kill(other, SIGTERM);
    waitpid(other, nullptr, 0);
}

// --- the edges of a real desktop: a window manager, other keyboard layouts,
// no display at all

// A picture of data/images, or an empty shot.
Shot load_picture(const std::string& name)
{
    Shot p;
    SDL_Surface* raw = SDL_LoadBMP((game_dir() + "/data/images/" + name).c_str());
    if (!raw) return p;
    SDL_PixelFormat rgb = {};
    rgb.BitsPerPixel = 24;
    rgb.BytesPerPixel = 3;
    rgb.Rmask = 0x0000ff;
    rgb.Gmask = 0x00ff00;
    rgb.Bmask = 0xff0000;
    SDL_Surface* s = SDL_ConvertSurface(raw, &rgb, SDL_SWSURFACE);
    SDL_FreeSurface(raw);
    if (!s) return p;
    p.w = s->w;
    p.h = s->h;
    for (int y = 0; y < s->h; ++y) {
        const unsigned char* row = static_cast<const unsigned char*>(s->pixels) + y * s->pitch;
        p.rgb.insert(p.rgb.end(), row, row + 3 * s->w);
    }
    SDL_FreeSurface(s);
    return p;
}

// The pixels of a sprite that are not white, the transparent colour.
std::vector<int> opaque_pixels(const Shot& sprite)
{
    std::vector<int> opaque;
    for (int i = 0; i < sprite.w * sprite.h; ++i)
        if (sprite.rgb[i * 3] != 255 || sprite.rgb[i * 3 + 1] != 255 || sprite.rgb[i * 3 + 2] != 255) opaque.push_back(i);
    return opaque;
}

// Whether nine in ten of the sprite's opaque pixels are in place at (x, y)
// of a shot at scale 1, so that a laser or a small enemy across it does
// not hide it.
bool sprite_at(const Shot& shot, const Shot& sprite, const std::vector<int>& opaque, int x, int y)
{
    if (!shot.ok() || !sprite.ok() || opaque.empty() || x < 0 || y < 0 || x + sprite.w > shot.w ||
        y + sprite.h > shot.h)
        return false;
    auto missed = [&](int i) {
        const unsigned char* p = &sprite.rgb[i * 3];
        const unsigned char* q = &shot.rgb[((y + i / sprite.w) * shot.w + x + i % sprite.w) * 3];
        return p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    };
    // Twenty pixels spread over the sprite first: where it is not, most of
    // them miss, and the search moves on at once.
    const size_t step = opaque.size() / 20 + 1;
    int sampled_misses = 0, sampled = 0;
    for (size_t k = 0; k < opaque.size(); k += step, ++sampled) sampled_misses += missed(opaque[k]);
    if (sampled_misses * 4 > sampled) return false;
    const size_t allowed = opaque.size() / 10;
    size_t misses = 0;
    for (size_t k = 0; k < opaque.size() && misses <= allowed; ++k) misses += missed(opaque[k]);
    return misses <= allowed;
}

// Whether the sprite shows anywhere with its top between rows y0 and y1.
bool sprite_shown(const Shot& shot, const Shot& sprite, int y0, int y1)
{
    const std::vector<int> opaque = opaque_pixels(sprite);
    for (int y = y0; y < y1 && y + sprite.h <= shot.h; ++y)
        for (int x = 0; x + sprite.w <= shot.w; ++x)
            if (sprite_at(shot, sprite, opaque, x, y)) return true;
    return false;
}

// The smart bombs the status area shows for player one (up to five).
int bombs_shown(const Shot& s)
{
    static const Shot bomb = load_picture("status/smart-bomb.bmp");
    static const std::vector<int> opaque = opaque_pixels(bomb);
    int n = 0;
    while (n < 5 && sprite_at(s, bomb, opaque, 144, 60 - 13 * n)) ++n;
    return n;
}

// The window manager's desktop at a size where the game's window takes
// scale 1, with a second window to switch to.
class GameBesideAnotherWindow : public GameUnderWindowManager {
protected:
    pid_t other = -1;
    std::string other_window;
    const char* screen_geometry() const override { return "1024x768x24"; }

    void prepare_desktop() override
    {
        GameUnderWindowManager::prepare_desktop();
        if (HasFatalFailure()) return;
        PLOX_NEED_TOOLS("xmessage");
        other = spawn({"xmessage", "-name", "plox-other", "-title", "plox-other", "look away"},
                      {"DISPLAY=" + display}, "", tmp + "/xmessage.log");
        for (int i = 0; i < 100 && other_window.empty(); ++i) {
            std::string found = xdo("search --name '^plox-other$'");
            if (!found.empty()) other_window = found.substr(0, found.find('\n'));
            else std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(other_window.empty()) << "no other window to switch to";
    }

    void TearDown() override
    {
        if (other > 0) {
            kill(other, SIGTERM);
            waitpid(other, nullptr, 0);
        }
        GameUnderWindowManager::TearDown();
    }
};

// Alt is a bomb key, but Alt-Tab leaves the game: the switch costs no bomb
// and the game pauses. Alt pressed and let go alone still detonates.
TEST_F(GameBesideAnotherWindow, AltTabCostsNoBombAndPauses)
{
    start_game({"--nosound"});
    if (HasFatalFailure()) return;
    xdo("windowactivate --sync " + window);
    std::this_thread::sleep_for(1200ms);
    key("space", 1500ms);
    key("Return", 2000ms);
    Shot before = shot();
    ASSERT_TRUE(before.ok());
    expect_play_shown(before, false);
    ASSERT_EQ(bombs_shown(before), 3) << "not the three bombs of a start";

    // As a player does it: Alt, a moment later Tab, and Alt let go once
    // the window manager has the switch.
    xdo("keydown Alt_L");
    std::this_thread::sleep_for(100ms);
    xdo("keydown Tab");
    std::this_thread::sleep_for(80ms);
    xdo("keyup Tab");
    std::this_thread::sleep_for(300ms);
    xdo("keyup Alt_L");
    // The window manager switches once it has seen Alt let go: a busy
    // machine may keep it a while.
    std::string active = xdo("getactivewindow");
    for (int i = 0; i < 100 && active == window; ++i) {
        std::this_thread::sleep_for(50ms);
        active = xdo("getactivewindow");
    }
    ASSERT_NE(active, window) << "Alt-Tab did not switch windows";
    std::this_thread::sleep_for(300ms);
    Shot paused1 = shot();
    Shot paused2 = changed_shot(paused1);
    ASSERT_TRUE(paused1.ok() && paused2.ok());
    EXPECT_TRUE(pause_animation_shown(paused1, paused2)) << "the game did not pause";

    xdo("windowactivate --sync " + window);
    xdo("windowfocus --sync " + window);
    std::this_thread::sleep_for(300ms);
    key("x", 800ms);  // ends the pause
    Shot after = shot();
    keep_shot("after-alt-tab");
    ASSERT_TRUE(after.ok());
    expect_play_shown(after, false);
    EXPECT_EQ(bombs_shown(after), 3) << "Alt-Tab cost a smart bomb";

    // A ship an enemy has just taken detonates nothing; the next one does.
    // Each press is given 3 s to show: a busy machine may keep the picture
    // behind, and a second press then took a second bomb.
    int bombs = 3;
    for (int i = 0; i < 4 && bombs == 3; ++i) {
        key("Alt_L", 400ms);
        for (int look = 0; look < 13 && (bombs = bombs_shown(shot())) == 3; ++look)
            std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(bombs, 2) << "Alt alone detonated nothing";
    key("Escape", 6000ms);
    key("Escape");
    EXPECT_EQ(wait_exit(20s), 0) << log();
}

// The rows where the top of the ship and its flame can be: it starts at
// row 240 and never climbs or dives in the tests that look for it.
const int SHIP_ROWS_FROM = 200, SHIP_ROWS_TO = 280;

// Whether the window shows one of the sprites within about a second: a busy
// machine may keep the game a few frames behind.
bool GameUnderX::showing(std::initializer_list<const Shot*> sprites)
{
    for (int i = 0; i < 10; ++i) {
        const Shot s = shot();
        for (const Shot* sprite : sprites)
            if (sprite_shown(s, *sprite, SHIP_ROWS_FROM, SHIP_ROWS_TO)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The ship seen to turn round on the key `reverse` and then to thrust while
// `thrust` is held: "" when so, else what was not seen.
std::string GameUnderX::turn_and_thrust(const std::string& thrust, const std::string& reverse)
{
    static const Shot right = load_picture("ship/ship-right.bmp"), left = load_picture("ship/ship-left.bmp");
    static const Shot flames_right[] = {load_picture("ship/flame-right-0.bmp"), load_picture("ship/flame-right-1.bmp")};
    static const Shot flames_left[] = {load_picture("ship/flame-left-0.bmp"), load_picture("ship/flame-left-1.bmp")};
    // The ship blinks in while the game gets ready, and a new one after a
    // loss.
    bool facing_right = false, facing_left = false;
    for (int i = 0; i < 30 && !facing_right && !facing_left; ++i) {
        const Shot s = shot();
        facing_right = sprite_shown(s, right, SHIP_ROWS_FROM, SHIP_ROWS_TO);
        facing_left = !facing_right && sprite_shown(s, left, SHIP_ROWS_FROM, SHIP_ROWS_TO);
        if (!facing_right && !facing_left) std::this_thread::sleep_for(200ms);
    }
    if (!facing_right && !facing_left) return "no ship";
    key(reverse, 0ms);
    if (!showing({facing_right ? &left : &right})) return "no reverse: the ship did not turn round";
    xdo("keydown " + thrust);
    const Shot* flames = facing_right ? flames_left : flames_right;
    const bool thrusting = showing({&flames[0], &flames[1]});
    xdo("keyup " + thrust);
    return thrusting ? "" : "no thrust: no flame behind the ship";
}

// With the default keys, the two keys left of 3 on the digit row thrust and
// reverse whatever the layout prints on them: & and é on a French keyboard,
// 1 and 2 on a German one. The game picks its video driver itself here.
TEST_F(GameUnderX, FrenchAndGermanLayoutsThrustAndReverseWithTheDefaultKeys)
{
    PLOX_NEED_TOOLS("setxkbmap");
    struct Layout {
        const char* name;
        const char* first;   // the keysyms of the keys in the places of 1 and 2
        const char* second;
    };
    const Layout layouts[] = {{"fr", "ampersand", "eacute"}, {"de", "1", "2"}};
    name_video_driver = false;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        ASSERT_EQ(system(("setxkbmap -display " + display + " " + l.name).c_str()), 0);
        ASSERT_NE(run_output("setxkbmap -display " + display + " -query").find(std::string("layout:     ") + l.name),
                  std::string::npos);
        window.clear();
        start_game({"--nosound"});
        if (HasFatalFailure()) return;
        std::this_thread::sleep_for(1200ms);
        key("space", 1500ms);
        key("Return", 800ms);
        // An enemy may come in on the ship and take it before it is seen
        // doing both; the next ship tries again.
        std::string failed;
        for (int ship = 0; ship < 3; ++ship) {
            failed = turn_and_thrust(l.first, l.second);
            if (failed.empty()) break;
        }
        EXPECT_EQ(failed, "");

        key("Escape", 6000ms);
        key("Escape");
        EXPECT_EQ(wait_exit(20s), 0) << log();
    }
}

// No display to reach and no video driver chosen: one line says so, the
// exit status is 1, the terminal gets nothing and the settings file stays
// as it was. The classic library would otherwise draw the game into the
// terminal as coloured characters.
TEST(NoDisplay, OneLineAndExitStatusOne)
{
    char tmpl[] = "/tmp/plox-nodisplay-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string tmp = tmpl;
    const std::string rc = tmp + "/.ploxitanerrc";
    const std::string settings = "CONFIG_MUSIC_VOLUME = 2\nSCORE_HIGH = 4242\n";
    {
        std::ofstream f(rc);
        f << settings;
    }
    struct stat was;
    ASSERT_EQ(stat(rc.c_str(), &was), 0);
    struct Case {
        const char* name;
        const char* display;  // nullptr: unset
        const char* says;
    };
    const Case cases[] = {
        {"no DISPLAY", nullptr, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a DISPLAY nobody answers", ":254", "no display: the X display ':254' cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t pid = fork();
        if (pid == 0) {
            int out = open((tmp + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((tmp + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || chdir(game_dir().c_str()) != 0) _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            if (c.display) setenv("DISPLAY", c.display, 1);
            else unsetenv("DISPLAY");
            setenv("HOME", tmp.c_str(), 1);
            // Where the Wayland client library looks, so that it finds no
            // compositor without a note of its own.
            setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl("./ploxitaner", "./ploxitaner", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        std::ifstream err(tmp + "/err"), out(tmp + "/out");
        std::stringstream e, o;
        e << err.rdbuf();
        o << out.rdbuf();
        const std::string said = e.str();
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(o.str(), "");
    }
    std::ifstream f(rc);
    std::stringstream now;
    now << f.rdbuf();
    EXPECT_EQ(now.str(), settings);
    struct stat is;
    ASSERT_EQ(stat(rc.c_str(), &is), 0);
    EXPECT_EQ(is.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(is.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    if (!HasFailure() && system(("rm -rf '" + tmp + "'").c_str()) != 0) fprintf(stderr, "could not remove %s\n", tmp.c_str());
}

} // namespace
