// SPDX-License-Identifier: GPL-2.0-or-later
#include "app_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/catalogue.h"

namespace fs = std::filesystem;

std::string make_temp_dir()
{
    char name[] = "/tmp/plox-app-XXXXXX";
    // mkdtemp replaces the X's in place, so the template has to be a writable array, not a pointer
    // to a literal.
    if (!mkdtemp(name)) abort();
    return name;
}

void remove_tree(const std::string& path)
{
    // With an error code passed in, a failed removal is ignored instead of throwing out of a
    // test's teardown.
    std::error_code ec;
    fs::remove_all(path, ec);
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool path_exists(const std::string& path)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> list_dir(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
    return names;
}

// Mirrors each relative path from PLOX_BUILD_DIR below dir as a symlink. An entry in leave_out
// must equal the catalogue path exactly to drop that file.
static void link_files(const std::string& dir, const char* const* paths, int count,
                       const std::vector<std::string>& leave_out)
{
    for (int i = 0; i < count; ++i) {
        std::string rel = paths[i];
        bool skip = false;
        for (const std::string& s : leave_out) skip = skip || s == rel;
        if (skip) continue;
        fs::path target = fs::path(dir) / rel;
        fs::create_directories(target.parent_path());
        fs::create_symlink(fs::path(PLOX_BUILD_DIR) / rel, target);
    }
}

void link_data_tree(const std::string& dir, const std::vector<std::string>& leave_out, bool with_audio)
{
    link_files(dir, IMAGE_PATHS, IMAGE_COUNT, leave_out);
    if (with_audio) {
        link_files(dir, SOUND_PATHS, SOUND_COUNT, leave_out);
        link_files(dir, MUSIC_PATHS, MUSIC_COUNT, leave_out);
    }
}

RunResult run_program(const std::vector<std::string>& args, const std::string& home, const std::string& cwd)
{
    std::string dir = make_temp_dir();
    // Files take the output, so the child cannot block on a full pipe while the parent waits for
    // it to end.
    std::string out_path = dir + "/out";
    std::string err_path = dir + "/err";
    std::string program = std::string(PLOX_BUILD_DIR) + "/ploxitaner";

    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Setup failure ends with 125 and a failed execv with 126. _exit keeps the forked copy
        // from running the test process's exit handlers or flushing its buffers.
        if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (home.empty()) unsetenv("HOME");
        else setenv("HOME", home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // These pointers borrow from program and args, which outlive the execv call; the list must
        // end in a null pointer.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A pending alarm survives execv. If SIGALRM (14 on Linux) kills the program, the status
        // becomes 128 + 14 = 142.
        alarm(20);
        execv(program.c_str(), argv.data());
        _exit(126);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RunResult r;
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    remove_tree(dir);
    return r;
}
