// The one routine that replaces the program's files in the home directory.
#include "app/safe_save.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rewriting in place kept an existing file's mode, and a new file got the
// mode fopen gives; the replacement file keeps to that.
mode_t file_mode_for(const char* target)
{
    struct stat st;
    if (stat(target, &st) == 0) return st.st_mode & 07777;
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

} // namespace

// Writes a temporary file beside the old one and renames it into place, so
// a failed write (full disk, quota) never leaves a truncated file behind.
int save_file_atomically(const char* path, const char* data, size_t len)
{
    char* target = rename_target(path);
    static const char suffix[] = ".tmp-XXXXXX";
    size_t size = target ? strlen(target) + sizeof suffix : 0;
    char* temp = target ? static_cast<char*>(malloc(size)) : nullptr;
    // Replacing the directory entry would get past a file its owner made
    // read-only; such a file could not be opened for writing, so it stays.
    bool may_replace = target && (access(target, W_OK) == 0 || errno == ENOENT);
    bool ok = false;
    if (temp && may_replace) {
        snprintf(temp, size, "%s%s", target, suffix);
        int fd = mkstemp(temp);
        if (fd >= 0) {
            fchmod(fd, file_mode_for(target));
            FILE* f = fdopen(fd, "w");
            if (!f) {
                close(fd);
            } else {
                ok = fwrite(data, 1, len, f) == len;
                ok = fflush(f) == 0 && ok;
                ok = fsync(fileno(f)) == 0 && ok;
                ok = fclose(f) == 0 && ok;
                ok = ok && rename(temp, target) == 0;
            }
            if (!ok) unlink(temp);
        }
    }
    free(temp);
    free(target);
    return ok ? 0 : -1;
}
