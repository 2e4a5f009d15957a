// The settings and score file: sixteen text lines in the home directory,
// read once at start-up and written once at a normal end.
#include "app/settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/game.h"

Settings settings = {5, 5, 0, 1, 0, 1, -1, -1, 0, DEFAULT_HIGH_SCORE};

void set_default_settings()
{
    settings.joy_fire = 0;
    settings.joy_bomb = 1;
    settings.joy_thrust = -1;
    settings.joy_reverse = -1;
    settings.joy_x_axis = 0;
    settings.joy_y_axis = 1;
    settings.hat_no_x = 0;
    settings.high_score = DEFAULT_HIGH_SCORE;
    players[0].score = -1;
    players[1].score = -1;
    players[0].level = -1;
    players[1].level = -1;
}

char* settings_path()
{
    const char* home = getenv("HOME");
    if (!home) {
        const char* name = "ploxitanerrc";
        fprintf(stderr, "$HOME not set; saving config file to '%s' in the current directory\n", name);
        return strdup(name);
    }
    // Sized to the value: a deep home directory must not be cut short.
    size_t size = strlen(home) + sizeof("/.ploxitanerrc");
    char* path = static_cast<char*>(malloc(size));
    if (path) snprintf(path, size, "%s/.ploxitanerrc", home);
    return path;
}

namespace {

struct KeyField {
    const char* key;
    int32_t* value;
};

// The order in which keys are looked for, which is not the written order:
// the first key of this list found in a line wins.
const KeyField* search_order()
{
    static const KeyField fields[] = {
        {"CONFIG_EFFECTS_VOLUME", &settings.effects_volume},
        {"CONFIG_MUSIC_VOLUME", &settings.music_volume},
        {"CONFIG_JOY_FIRE", &settings.joy_fire},
        {"CONFIG_JOY_BOMB", &settings.joy_bomb},
        {"CONFIG_JOY_X", &settings.joy_x_axis},
        {"CONFIG_JOY_Y", &settings.joy_y_axis},
        {"CONFIG_JOY_THRUST", &settings.joy_thrust},
        {"CONFIG_JOY_REVERSE", &settings.joy_reverse},
        {"CONFIG_HAT_NO_X", &settings.hat_no_x},
        {"SCORE_HIGH", &settings.high_score},
        {"SCORE_LAST_1", &players[0].score},
        {"SCORE_LAST_2", &players[1].score},
        {"LEVEL_LAST_1", &players[0].level},
        {"LEVEL_LAST_2", &players[1].level},
        {nullptr, nullptr},
    };
    return fields;
}

// A decimal integer as "%d" reads it (blanks, optional sign, digits), but a
// value outside 32 bits counts as no number instead of undefined behaviour.
bool parse_int32(const char* text, int32_t* out)
{
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (end == text) return false;
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

void read_line(const char* line)
{
    const char* equals = strchr(line, '=');
    if (!equals) return;
    for (const KeyField* f = search_order(); f->key; ++f) {
        if (strstr(line, f->key)) {
            parse_int32(equals + 1, f->value);
            return;
        }
    }
}

int32_t clamp_volume(int32_t v)
{
    if (v < 0) return 0;
    if (v > 5) return 5;
    return v;
}

} // namespace

namespace {

// Reads until end of file, an error or `cap` bytes.
bool read_up_to(int fd, char* buf, size_t cap, size_t* got)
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

// The whole file in a newly allocated buffer, or null when it cannot be
// read. Opened without blocking, so a FIFO or a terminal never stalls
// start-up; only a regular file of at most SETTINGS_FILE_MAX bytes is read,
// and a device only when it reads as empty at once, like /dev/null (a
// discarded settings file). FIFOs, sockets, directories, endless or
// blocking devices count as unreadable.
char* read_settings_text(const char* path, size_t* size)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    char* text = nullptr;
    struct stat st;
    if (fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        const bool regular = S_ISREG(st.st_mode);
        // One byte beyond the limit tells a file that is too long from one
        // at the limit; a device gets one byte to show it is not empty.
        const size_t cap = regular ? static_cast<size_t>(SETTINGS_FILE_MAX) + 1 : 1;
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
    return text;
}

// The text in pieces as a line reader with a buffer of SETTINGS_LINE_MAX
// characters cuts it: up to and including a newline, or 127 characters.
void read_lines(const char* text, size_t size)
{
    size_t pos = 0;
    while (pos < size) {
        char line[SETTINGS_LINE_MAX + 1];
        size_t len = 0;
        while (len < static_cast<size_t>(SETTINGS_LINE_MAX) && pos < size) {
            char c = text[pos++];
            line[len++] = c;
            if (c == '\n') break;
        }
        line[len] = '\0';
        len = strlen(line);  // a NUL byte ends the piece early, as it did
        if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';
        read_line(line);
    }
}

} // namespace

void load_settings()
{
    settings.effects_volume = 5;
    settings.music_volume = 5;

    char* path = settings_path();
    if (!path) return;
    size_t size = 0;
    char* text = read_settings_text(path, &size);
    if (!text) {
        fprintf(stderr, "Cannot read config & score file '%s'; using defaults!\n", path);
        free(path);
        return;
    }
    read_lines(text, size);
    free(text);
    settings.effects_volume = clamp_volume(settings.effects_volume);
    settings.music_volume = clamp_volume(settings.music_volume);
    free(path);
}

namespace {

bool write_lines(FILE* f)
{
    const struct {
        const char* format;
        int32_t value;
    } lines[] = {
        {"CONFIG_EFFECTS_VOLUME = %d\n", settings.effects_volume},
        {"CONFIG_MUSIC_VOLUME = %d\n", settings.music_volume},
        {"CONFIG_JOY_FIRE = %d\n", settings.joy_fire},
        {"CONFIG_JOY_BOMB = %d\n", settings.joy_bomb},
        {"CONFIG_JOY_X = %d\n", settings.joy_x_axis},
        {"CONFIG_JOY_Y = %d\n", settings.joy_y_axis},
        {"CONFIG_JOY_THRUST = %d\n", settings.joy_thrust},
        {"CONFIG_JOY_REVERSE = %d\n", settings.joy_reverse},
        {"CONFIG_HAT_NO_X = %d\n", settings.hat_no_x},
        {"SCORE_LAST_1 = %d\n", players[0].score},
        {"SCORE_LAST_2 = %d\n", players[1].score},
        {"LEVEL_LAST_1 = %d\n", players[0].level},
        {"LEVEL_LAST_2 = %d\n", players[1].level},
        {"SCORE_HIGH = %d\n", settings.high_score},
    };
    if (fputs("# Ploxitaner Options File\n\n", f) < 0) return false;
    for (const auto& l : lines)
        if (fprintf(f, l.format, static_cast<int>(l.value)) < 0) return false;
    return true;
}

// A new file gets the mode that opening it for writing would give.
mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A settings file that is a symbolic link is replaced at the link's target,
// as writing through the link did, rather than replacing the link itself.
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
// that name pattern beside the settings file, and nothing else.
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

// Rewrites the file through its path, as a plain save always did. Used for
// a target that is no regular file (a link to /dev/null, a FIFO), where a
// replacement would put a regular file in the device's place, and where a
// replacement could not keep the owner or its name would not fit. Opened
// without blocking so that a FIFO nobody reads fails instead of hanging the
// exit, and never as a controlling terminal.
bool write_in_place(const char* path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return false;
    }
    bool ok = write_lines(f);
    ok = fflush(f) == 0 && ok;
    ok = fclose(f) == 0 && ok;
    return ok;
}

enum ReplaceResult { REPLACED, REPLACE_FAILED, REPLACE_IN_PLACE };

// Writes a temporary file beside the target and renames it into place, so a
// failed write (full disk, quota) never leaves a truncated file behind. The
// new file takes over the old one's owner, group and mode (`old`, null for
// a new file); where the owner cannot be given away, or the temporary name
// is longer than a path may be, the caller writes in place instead.
ReplaceResult replace_file(const std::string& target, const struct stat* old)
{
    std::string temp = target + TEMP_SUFFIX + std::string(TEMP_RANDOM_LENGTH, 'X');
    int fd = mkstemp(temp.data());
    if (fd < 0) return errno == ENAMETOOLONG ? REPLACE_IN_PLACE : REPLACE_FAILED;
    // Before the mode: a change of owner may clear set-id bits.
    if (old && fchown(fd, old->st_uid, old->st_gid) != 0) {
        close(fd);
        unlink(temp.c_str());
        return REPLACE_IN_PLACE;
    }
    fchmod(fd, old ? old->st_mode & 07777 : new_file_mode());
    bool ok = false;
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
    } else {
        ok = write_lines(f);
        ok = fflush(f) == 0 && ok;
        ok = fsync(fileno(f)) == 0 && ok;
        ok = fclose(f) == 0 && ok;
        ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        unlink(temp.c_str());
        return REPLACE_FAILED;
    }
    sync_directory(target);
    return REPLACED;
}

} // namespace

void save_settings()
{
    char* path = settings_path();
    if (!path) return;
    char* target = rename_target(path);
    bool ok = false;
    if (target) {
        remove_leftover_temps(target);
        struct stat st;
        const bool exists = stat(target, &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) {
            ok = write_in_place(path);
        } else if (access(target, W_OK) == 0 || errno == ENOENT) {
            // Replacing the directory entry would get past a file its owner
            // made read-only; such a file could not be opened for writing,
            // so it stays.
            ReplaceResult r = replace_file(target, exists ? &st : nullptr);
            ok = r == REPLACED || (r == REPLACE_IN_PLACE && write_in_place(path));
        }
    }
    if (!ok) fprintf(stderr, "Could not write to config & score file '%s'!\n", path);
    free(target);
    free(path);
}
