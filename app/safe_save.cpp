// SPDX-License-Identifier: GPL-2.0-or-later
// The one routine that replaces the program's files in the home directory.
#include "app/safe_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// A new file gets the mode that opening it for writing would give.
mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A file that is a symbolic link is replaced at the link's target, as
// writing through the link did, rather than replacing the link itself.
// A dangling link names the file to create.
char* rename_target(const char* path)
{
    std::string current = path;
    for (int depth = 0; depth < 16; ++depth) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string link(static_cast<size_t>(st.st_size) + 1, '\0');
        ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;
        link.resize(static_cast<size_t>(n));
        if (link[0] == '/') {
            current = link;
        } else {
            size_t slash = current.rfind('/');
            current = slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
        }
    }
    return strdup(current.c_str());
}

const char TEMP_SUFFIX[] = ".tmp-";
const int TEMP_RANDOM_LENGTH = 6;  // the XXXXXX of mkstemp

// The directory part of a path, "." for a bare name.
std::string directory_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name mkstemp may have made from "<base>.tmp-XXXXXX".
bool is_temp_name(const char* name, const std::string& base)
{
    const size_t prefix = base.size() + sizeof TEMP_SUFFIX - 1;
    if (strlen(name) != prefix + TEMP_RANDOM_LENGTH) return false;
    if (strncmp(name, base.c_str(), base.size()) != 0) return false;
    if (strncmp(name + base.size(), TEMP_SUFFIX, sizeof TEMP_SUFFIX - 1) != 0) return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}

// A save that was killed part-way (logout, power key, out of memory) leaves
// its temporary file behind; the next save removes every regular file of
// that name pattern beside the file, and nothing else. Only called with the
// directory's save lock held: every live save holds it while its temporary
// file exists, so what is found then belongs to no save still running.
void remove_leftover_temps(const std::string& target)
{
    const std::string base = base_name_of(target);
    DIR* dir = opendir(directory_of(target).c_str());
    if (!dir) return;
    const int dfd = dirfd(dir);
    while (const dirent* d = readdir(dir)) {
        if (!is_temp_name(d->d_name, base)) continue;
        struct stat st;
        if (fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dfd, d->d_name, 0);
    }
    closedir(dir);
}

// After a rename the new directory entry reaches the disk only with the
// directory itself; without this a power cut could keep neither file.
void sync_directory(const std::string& target)
{
    int fd = open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // the file is already in place; nothing to undo if this fails
    close(fd);
}

bool write_all(int fd, const char* data, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Rewrites the file through its path, as a plain save always did. Used for
// a target that is no regular file (a link to /dev/null, a FIFO), where a
// replacement would put a regular file in the device's place, and where a
// replacement could not keep the owner or its name would not fit. Opened
// without blocking so that a FIFO nobody reads fails instead of hanging the
// exit, and never as a controlling terminal.
bool write_in_place(const char* path, const char* data, size_t len)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool ok = write_all(fd, data, len);
    ok = close(fd) == 0 && ok;
    return ok;
}

enum ReplaceResult { REPLACED, REPLACE_FAILED, REPLACE_IN_PLACE };

// Writes a temporary file beside the target and renames it into place, so a
// failed write (full disk, quota) never leaves a truncated file behind. The
// new file takes over the old one's owner, group and mode (`old`, null for
// a new file); where the owner cannot be given away, or the temporary name
// is longer than a path may be, the caller writes in place instead.
ReplaceResult replace_file(const std::string& target, const struct stat* old, const char* data, size_t len)
{
    std::string temp = target + TEMP_SUFFIX + std::string(TEMP_RANDOM_LENGTH, 'X');
    int fd = mkstemp(temp.data());
    // A directory the player may not write to (a read-only home) still
    // lets a writable file be rewritten where it is.
    if (fd < 0)
        return errno == ENAMETOOLONG || (old && (errno == EACCES || errno == EPERM)) ? REPLACE_IN_PLACE
                                                                                        : REPLACE_FAILED;
    // Before the mode: a change of owner may clear set-id bits.
    if (old && fchown(fd, old->st_uid, old->st_gid) != 0) {
        close(fd);
        unlink(temp.c_str());
        return REPLACE_IN_PLACE;
    }
    fchmod(fd, old ? old->st_mode & 07777 : new_file_mode());
    bool ok = write_all(fd, data, len);
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return REPLACE_FAILED;
    }
    sync_directory(target);
    return REPLACED;
}

// The save lock of this process: the directory it covers and its
// descriptor, so that a save made while the lock is held (the table's
// re-read, insert and save) does not wait for itself.
std::string held_directory;
int held_fd = -1;
int held_depth = 0;

// A lock that never comes (a save hung on a dead network disk) gives way
// after this long: the save then goes ahead unlocked and leaves any
// temporary files beside the file alone.
const int LOCK_WAIT_MS = 5000;
// Asked again every millisecond: a save that has just let the lock go can
// take it again within microseconds, and one asking only every 10 ms saw
// those gaps so rarely, while slow disks stretched every save, that it
// once waited out the 5 s.
const int LOCK_POLL_MS = 1;

bool take_lock(const std::string& directory)
{
    if (held_depth > 0) {
        if (held_directory != directory) return false;
        ++held_depth;
        return true;
    }
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    for (int waited = 0;; waited += LOCK_POLL_MS) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= LOCK_WAIT_MS) {
            close(fd);
            return false;
        }
        const struct timespec pause = {0, LOCK_POLL_MS * 1000000L};
        nanosleep(&pause, nullptr);
    }
    held_directory = directory;
    held_fd = fd;
    held_depth = 1;
    return true;
}

void release_lock()
{
    if (held_depth == 0 || --held_depth > 0) return;
    close(held_fd);  // closing the only descriptor drops the lock
    held_fd = -1;
    held_directory.clear();
}

} // namespace

SaveLock::SaveLock(const char* path)
{
    char* target = rename_target(path);
    held = target && take_lock(directory_of(target));
    free(target);
}

SaveLock::~SaveLock()
{
    if (held) release_lock();
}

int save_file_atomically(const char* path, const char* data, size_t len)
{
    char* target = rename_target(path);
    bool ok = false;
    if (target) {
        const bool locked = take_lock(directory_of(target));
        if (locked) remove_leftover_temps(target);
        struct stat st;
        const bool exists = stat(target, &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) {
            ok = write_in_place(path, data, len);
        } else if (access(target, W_OK) == 0 || errno == ENOENT) {
            // Replacing the directory entry would get past a file its owner
            // made read-only; such a file could not be opened for writing,
            // so it stays.
            ReplaceResult r = replace_file(target, exists ? &st : nullptr, data, len);
            ok = r == REPLACED || (r == REPLACE_IN_PLACE && write_in_place(path, data, len));
        }
        if (locked) release_lock();
    }
    free(target);
    return ok ? 0 : -1;
}

// Reads until end of file, an error or `cap` bytes.
static bool read_up_to(int fd, char* buf, size_t cap, size_t* got)
{
    size_t n = 0;
    while (n < cap) {
        ssize_t r = read(fd, buf + n, cap - n);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        n += static_cast<size_t>(r);
    }
    *got = n;
    return true;
}

char* read_small_file(const char* path, size_t max, size_t* size)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    char* text = nullptr;
    struct stat st;
    if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        const bool regular = S_ISREG(st.st_mode);
        // One byte beyond the limit tells a file that is too long from one
        // at the limit; a device gets one byte to show it is not empty.
        const size_t cap = regular ? max + 1 : 1;
        text = static_cast<char*>(malloc(cap));
        size_t n = 0;
        if (text && read_up_to(fd, text, cap, &n) && n < cap) {
            *size = n;
        } else {
            free(text);
            text = nullptr;
        }
    }
    close(fd);
    // Refused for what it is, not missing: a caller tells the two apart.
    if (!text) errno = EINVAL;
    return text;
}
