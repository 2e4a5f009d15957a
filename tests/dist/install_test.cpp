// SPDX-License-Identifier: GPL-2.0-or-later
// The installation as a packager makes it: into a staging folder (DESTDIR)
// for /usr, in the plain layout and in Debian's games layout; what lands
// where, that the launcher finds the game from there, the copyright note,
// and the desktop entry and manual page as their checkers see them.
#include <gtest/gtest.h>

#include "support/tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Shell {
    std::string output;  // standard output and error together
    int status;
};

Shell sh(const std::string& cmd)
{
    Shell r{"", -1};
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

// Single-quoted for the shell (the paths here hold no quotes).
std::string sq(const std::string& s) { return "'" + s + "'"; }

const std::string BUILD = PLOX_BUILD_DIR;
const std::string SOURCE = PLOX_SOURCE_DIR;
const std::string CMAKE = PLOX_CMAKE_COMMAND;

struct Layout {
    const char* name;        // also names its folders
    const char* cmake_args;  // nullptr: the tested build as it is configured
    // Where things go, relative to /usr: the launcher, the game's data
    // folder, the binary's folder, the data root (desktop entry, metainfo,
    // icons), the manual and the documentation folder.
    std::string bindir, datadir, libexecdir, datarootdir, mandir, docdir;
};

// A configured folder relative to the prefix, also when it was given as an
// absolute path under /usr.
std::string under_usr(std::string dir)
{
    if (dir.rfind("/usr/", 0) == 0) dir.erase(0, 5);
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

const Layout LAYOUTS[] = {
    // Whatever the tested build was configured with: the default layout in
    // a developer's tree, Debian's in a packager's.
    {"configured", nullptr, under_usr(PLOX_INSTALL_BINDIR), under_usr(PLOX_INSTALL_DATA_DIR),
     under_usr(PLOX_INSTALL_LIBEXEC_DIR), under_usr(PLOX_INSTALL_DATAROOTDIR), under_usr(PLOX_INSTALL_MANDIR),
     under_usr(PLOX_INSTALL_DOCDIR)},
    {"plain", "", "bin", "share/ploxitaner", "libexec/ploxitaner", "share", "share/man", "share/doc/ploxitaner"},
    {"games", "-DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games", "games", "share/games/ploxitaner",
     "libexec/ploxitaner", "share", "share/man", "share/doc/ploxitaner"},
    {"own-data-folder", "-DPLOX_DATA_DIR=share/ploxitaner-data", "bin", "share/ploxitaner-data",
     "libexec/ploxitaner", "share", "share/man", "share/doc/ploxitaner"},
};
const Layout& CONFIGURED = LAYOUTS[0];

const std::string APP_ID = PLOX_APP_ID;

class Install : public ::testing::Test {
protected:
    std::string tmp;

    void SetUp() override
    {
        char name[] = "/tmp/plox-install-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        tmp = name;
    }

    void TearDown() override
    {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(tmp, ec);
    }

    // A build tree for the layout. The binary and its data do not depend on
    // it, so a tree of its own is only configured, and the built files its
    // install rules read are copied from the tested build instead of being
    // built a second time.
    std::string tree_for(const Layout& l)
    {
        if (!l.cmake_args) return BUILD;
        const std::string tree = tmp + "/tree-" + l.name;
        Shell conf = sh(sq(CMAKE) + " -S " + sq(SOURCE) + " -B " + sq(tree) +
                      " -DPLOX_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr " + l.cmake_args);
        EXPECT_EQ(conf.status, 0) << conf.output;
        const std::string rules = read_file(tree + "/cmake_install.cmake");
        const std::regex path("\"" + tree + "/([^\"$]+)\"");
        for (std::sregex_iterator it(rules.begin(), rules.end(), path), end; it != end; ++it) {
            const std::string rel = (*it)[1];
            if (fs::exists(tree + "/" + rel)) continue;
            EXPECT_TRUE(fs::exists(BUILD + "/" + rel)) << "the tested build has no " << rel;
            fs::create_directories(fs::path(tree + "/" + rel).parent_path());
            Shell cp = sh("cp -a " + sq(BUILD + "/" + rel) + " " + sq(tree + "/" + rel));
            EXPECT_EQ(cp.status, 0) << cp.output;
        }
        return tree;
    }

    // Installs the layout for /usr into a staging folder; returns its /usr.
    std::string install(const Layout& l)
    {
        const std::string root = tmp + "/root-" + l.name;
        Shell r = sh("DESTDIR=" + sq(root) + " " + sq(CMAKE) + " --install " + sq(tree_for(l)) +
                   " --prefix /usr");
        EXPECT_EQ(r.status, 0) << r.output;
        return root + "/usr";
    }
};

TEST_F(Install, EachLayoutPutsEveryFileWhereItBelongs)
{
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        const std::string usr = install(l);
        if (HasFailure()) return;
        const std::string bin = l.bindir + "/ploxitaner";
        const std::string binary = l.libexecdir + "/ploxitaner";
        const std::string data = l.datadir;
        const std::string desktop = l.datarootdir + "/applications/" + APP_ID + ".desktop";
        const std::string metainfo = l.datarootdir + "/metainfo/" + APP_ID + ".metainfo.xml";
        const std::string man = l.mandir + "/man6/ploxitaner.6";

        // The data folder follows DATADIR; what desktops, software centres,
        // man and packagers look up stays under the plain data root
        // whatever DATADIR is.
        const std::string expected[] = {
            bin,
            binary,
            data + "/data/images/ship/lasers.bmp",
            data + "/data/sounds/explode.wav",
            desktop,
            metainfo,
            l.datarootdir + "/icons/hicolor/64x64/apps/ploxitaner.png",
            man,
            l.docdir + "/copyright",
            l.docdir + "/README.md",
        };
        for (const std::string& f : expected) EXPECT_TRUE(fs::is_regular_file(usr + "/" + f)) << f;
        for (const std::string& f : {bin, binary})
            EXPECT_EQ(access((usr + "/" + f).c_str(), X_OK), 0) << f << " is not executable";
        EXPECT_FALSE(fs::exists(usr + "/" + data + "/data/.stamp"));
        EXPECT_EQ(read_file(usr + "/" + l.docdir + "/README.md"), read_file(SOURCE + "/README.md"));

        // Nothing else anywhere: no share/games/applications, nothing outside /usr.
        const std::string allowed[] = {bin,
                                       l.libexecdir + "/",
                                       data + "/",
                                       desktop,
                                       metainfo,
                                       l.datarootdir + "/icons/hicolor/",
                                       man,
                                       l.docdir + "/"};
        for (const auto& e : fs::recursive_directory_iterator(fs::path(usr).parent_path())) {
            if (e.is_directory()) continue;
            const std::string rel = fs::relative(e.path(), usr).string();
            bool ok = false;
            for (const std::string& a : allowed) ok = ok || rel == a || (a.back() == '/' && rel.rfind(a, 0) == 0);
            EXPECT_TRUE(ok) << "installed outside the layout: " << rel;
        }

        // The staged launcher finds the game and its data folder from any directory.
        Shell version = sh("(cd / && HOME=" + sq(tmp) + " " + sq(usr + "/" + bin) + " --version 2>/dev/null)");
        EXPECT_EQ(version.status, 0) << version.output;
        EXPECT_EQ(version.output, "Ploxitaner " PLOX_VERSION "\n");
    }
}

TEST_F(Install, CopyrightNoteIsTheLicenceFile)
{
    const std::string usr = install(CONFIGURED);
    if (HasFailure()) return;
    const std::string copying = read_file(SOURCE + "/COPYING");
    EXPECT_EQ(read_file(usr + "/" + CONFIGURED.docdir + "/copyright"), copying);
    // Which licence, no warranty, and where the full text is found.
    for (const char* needed : {"GPL-2.0-or-later", "version 2", "any later", "WITHOUT ANY WARRANTY",
                               "/usr/share/common-licenses/GPL-2", "Free Software Foundation"})
        EXPECT_NE(copying.find(needed), std::string::npos) << needed;
}

TEST_F(Install, DesktopEntryAndManualPageCheckClean)
{
    PLOX_NEED_TOOLS("desktop-file-validate", "mandoc");
    const std::string usr = install(CONFIGURED);
    if (HasFailure()) return;
    // Both checkers print nothing for a clean file; any line is a finding.
    Shell desktop = sh("desktop-file-validate " +
                       sq(usr + "/" + CONFIGURED.datarootdir + "/applications/" + APP_ID + ".desktop"));
    EXPECT_EQ(desktop.status, 0);
    EXPECT_EQ(desktop.output, "");
    Shell man = sh("mandoc -T lint " + sq(usr + "/" + CONFIGURED.mandir + "/man6/ploxitaner.6"));
    EXPECT_EQ(man.status, 0);
    EXPECT_EQ(man.output, "");
    // The page sends the reader to the README where it is installed.
    const std::string page = read_file(usr + "/" + CONFIGURED.mandir + "/man6/ploxitaner.6");
    EXPECT_NE(page.find(PLOX_INSTALL_FULL_DOCDIR "/README.md"), std::string::npos);
}

// What a software centre reads: the metainfo checks clean on its own (no
// network: a packager's build has none) and together with the desktop entry
// it launches, as the centres' tools gather them from an installed tree.
TEST_F(Install, MetainfoChecksCleanAlongsideTheDesktopEntry)
{
    PLOX_NEED_TOOLS("appstreamcli");
    const std::string usr = install(CONFIGURED);
    if (HasFailure()) return;
    const std::string metainfo = usr + "/" + CONFIGURED.datarootdir + "/metainfo/" + APP_ID + ".metainfo.xml";
    for (const std::string& cmd : {"appstreamcli validate --pedantic --no-net " + sq(metainfo),
                                   "appstreamcli validate-tree --pedantic --no-net " + sq(fs::path(usr).parent_path())}) {
        SCOPED_TRACE(cmd);
        Shell check = sh(cmd);
        EXPECT_EQ(check.status, 0);
        // A clean check prints only its verdict; each finding is a line of its own.
        std::string findings = std::regex_replace(check.output, std::regex(".*Validation was successful.*\\n?"), "");
        EXPECT_EQ(findings, "") << check.output;
    }
    const std::string xml = read_file(metainfo);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + APP_ID + ".desktop</launchable>"), std::string::npos);
}

} // namespace
