// The settings and score file: sixteen text lines in the home directory,
// read once at start-up and written once at a normal end.
#include "app/settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "game/game.h"

Settings settings = {5, 5, 0, 1, 0, 1, -1, -1, 0, 0, DEFAULT_HIGH_SCORE};

void set_default_settings()
{
    settings.joy_fire = 0;
    settings.joy_bomb = 1;
    settings.joy_thrust = -1;
    settings.joy_reverse = -1;
    settings.joy_x_axis = 0;
    settings.joy_y_axis = 1;
    settings.hat_no_x = 0;
    settings.scale = 0;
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
        {"CONFIG_SCALE", &settings.scale},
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

void load_settings()
{
    settings.effects_volume = 5;
    settings.music_volume = 5;

    char* path = settings_path();
    if (!path) return;
    FILE* f = fopen(path, "r");
    if (!f) {
        fprintf(stderr, "Cannot read config & score file '%s'; using defaults!\n", path);
        free(path);
        return;
    }
    char line[SETTINGS_LINE_MAX + 1];
    while (fgets(line, sizeof line, f)) {
        size_t len = strlen(line);
        if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';
        read_line(line);
    }
    fclose(f);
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
        // Keys added after the original sixteen lines go after them, so
        // every written line keeps its place.
        {"CONFIG_SCALE = %d\n", settings.scale},
    };
    if (fputs("# Ploxitaner Options File\n\n", f) < 0) return false;
    for (const auto& l : lines)
        if (fprintf(f, l.format, static_cast<int>(l.value)) < 0) return false;
    return true;
}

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

} // namespace

// Writes a temporary file beside the old one and renames it into place, so
// a failed write (full disk, quota) never leaves a truncated file behind.
void save_settings()
{
    char* path = settings_path();
    if (!path) return;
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
                ok = write_lines(f);
                ok = fflush(f) == 0 && ok;
                ok = fsync(fileno(f)) == 0 && ok;
                ok = fclose(f) == 0 && ok;
                ok = ok && rename(temp, target) == 0;
            }
            if (!ok) unlink(temp);
        }
    }
    if (!ok) fprintf(stderr, "Could not write to config & score file '%s'!\n", path);
    free(temp);
    free(target);
    free(path);
}

// A replay file carries the recorded game's settings in this very form, so
// every key the settings file knows travels with it.
bool write_settings_lines(FILE* f) { return write_lines(f); }
void read_settings_line(const char* line) { read_line(line); }
