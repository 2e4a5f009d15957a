// SPDX-License-Identifier: GPL-2.0-or-later
// SIGTERM, SIGINT and SIGHUP sent to the real game at each of its screens:
// the program ends with status 0 and the settings file holds the run's
// values. The three signals of a screen run side by side, each game on an X
// server of its own, so a screen costs one game's time.
#include <gtest/gtest.h>

#include "support/tools.h"
#include "support/xserver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string xdo(const std::string& display, const std::string& args)
{
    std::string cmd = "DISPLAY=" + display + " xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out.substr(0, out.find('\n'));
}

enum Screen { AT_PRESS_A_KEY, AT_TITLE, AT_OPTIONS, AT_PLAY, AT_PAUSE, AT_GAME_OVER };

const char* const SCREEN_NAMES[] = {"PressAKey", "Title", "Options", "Play", "Pause", "GameOver"};

// One game under its own X server, with its own home and log.
struct Game {
    XServer x;
    std::string dir;
    pid_t pid = -1;
    std::string window;
    int signal = 0;

    std::string home() const { return dir + "/home"; }
    std::string log() const { return read_file(dir + "/game.log"); }
    void key(const std::string& k) { xdo(x.display, "key --delay 60 " + k); }
};

const char OLD_FILE[] = "# Ploxitaner Options File\n\nSCORE_HIGH = 12345\n";

class SignalsUnderX : public ::testing::TestWithParam<Screen> {
protected:
    std::string tmp;
    std::vector<std::unique_ptr<Game>> games;

    void SetUp() override
    {
        PLOX_NEED_TOOLS("Xvfb", "xdotool");
        char tmpl[] = "/tmp/plox-signals-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp = tmpl;
    }

    void TearDown() override
    {
        for (auto& g : games)
            if (g->pid > 0) {
                kill(-g->pid, SIGKILL);
                waitpid(g->pid, nullptr, 0);
            }
        games.clear();
        // A failed run keeps its logs for a look.
        if (!tmp.empty() && !HasFailure() && system(("rm -rf '" + tmp + "'").c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", tmp.c_str());
    }

    void start(Game& g)
    {
        ASSERT_EQ(mkdir(g.dir.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(g.home().c_str(), 0755), 0);
        std::ofstream(g.home() + "/.ploxitanerrc") << OLD_FILE;
        ASSERT_TRUE(g.x.start("1024x768x24", g.dir + "/xvfb.log")) << "no X server could be started";
        g.pid = fork();
        if (g.pid == 0) {
            setpgid(0, 0);
            if (chdir(game_dir().c_str()) != 0) _exit(127);
            int fd = open((g.dir + "/game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            setenv("DISPLAY", g.x.display.c_str(), 1);
            setenv("HOME", g.home().c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl((game_dir() + "/ploxitaner").c_str(), "ploxitaner", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    void find_window(Game& g)
    {
        for (int i = 0; i < 200 && g.window.empty(); ++i) {
            g.window = xdo(g.x.display, "search --name '^Ploxitaner$'");
            if (g.window.empty()) std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(g.window.empty()) << "the game window never appeared; log:\n" << g.log();
        xdo(g.x.display, "mousemove --window " + g.window + " 400 240");
        xdo(g.x.display, "windowfocus " + g.window);
    }

    // The same keys to every game, then one wait for all of them.
    void keys(const std::vector<std::string>& ks, std::chrono::milliseconds settle)
    {
        for (const std::string& k : ks)
            for (auto& g : games) g->key(k);
        std::this_thread::sleep_for(settle);
    }

    int wait_exit(Game& g, std::chrono::seconds limit)
    {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status;
            if (waitpid(g.pid, &status, WNOHANG) == g.pid) {
                g.pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }
};

TEST_P(SignalsUnderX, EachSignalEndsTheGameWithTheSettingsSaved)
{
    const Screen at = GetParam();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        games.push_back(std::make_unique<Game>());
        games.back()->signal = sig;
        games.back()->dir = tmp + "/" + std::to_string(sig);
        start(*games.back());
        if (HasFatalFailure()) return;
    }
    for (auto& g : games) {
        find_window(*g);
        if (HasFatalFailure()) return;
    }

    // Loading ends on the press-a-key picture, whose frame takes every
    // pending key, so each screen is given time to come up.
    std::this_thread::sleep_for(2000ms);
    if (at >= AT_TITLE) keys({"space"}, 1000ms);
    if (at == AT_OPTIONS) keys({"Down", "Down", "Return"}, 1000ms);
    if (at == AT_OPTIONS) keys({"Down", "Left"}, 300ms);  // music volume 5 -> 4
    if (at >= AT_PLAY) keys({"Return"}, 1500ms);
    if (at == AT_PAUSE) keys({"p"}, 800ms);
    // Escape ends the game; the signal comes during the game-over jingle.
    if (at == AT_GAME_OVER) keys({"Escape"}, 300ms);

    for (auto& g : games) kill(g->pid, g->signal);
    for (auto& g : games) {
        SCOPED_TRACE("signal " + std::to_string(g->signal));
        EXPECT_EQ(wait_exit(*g, 30s), 0) << g->log();
        std::string rc = read_file(g->home() + "/.ploxitanerrc");
        EXPECT_NE(rc.find("# Ploxitaner Options File\n\nCONFIG_EFFECTS_VOLUME = 5\n"), std::string::npos) << rc;
        EXPECT_NE(rc.find("SCORE_HIGH = 12345\n"), std::string::npos) << rc;
        const char* music = at == AT_OPTIONS ? "CONFIG_MUSIC_VOLUME = 4\n" : "CONFIG_MUSIC_VOLUME = 5\n";
        EXPECT_NE(rc.find(music), std::string::npos) << rc;
        // A game was played: its first level is stored.
        EXPECT_EQ(rc.find("LEVEL_LAST_1 = 1\n") != std::string::npos, at >= AT_PLAY) << rc;
    }
}

INSTANTIATE_TEST_SUITE_P(AtEveryScreen, SignalsUnderX,
                         ::testing::Values(AT_PRESS_A_KEY, AT_TITLE, AT_OPTIONS, AT_PLAY, AT_PAUSE, AT_GAME_OVER),
                         [](const ::testing::TestParamInfo<Screen>& i) { return SCREEN_NAMES[i.param]; });

} // namespace
