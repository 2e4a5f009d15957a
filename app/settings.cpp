// SPDX-License-Identifier: GPL-2.0-or-later
// The settings and score file: sixteen text lines in the home directory and
// the key bindings after them, read once at start-up and written once at a
// normal end.
#include "app/settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/platform.h"
#include "app/safe_save.h"
#include "game/game.h"

Settings settings = {5, 5, 0, 1, 0, 1, -1, -1, 0, 0, DEFAULT_HIGH_SCORE, -1, 0};

const KeyBindings DEFAULT_KEY_BINDINGS = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_SPACE,
                                          KEY_LALT, KEY_1, KEY_2, KEY_P};
KeyBindings key_bindings = DEFAULT_KEY_BINDINGS;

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
    settings.joy_pause = -1;
    settings.reduce_flashing = 0;
    key_bindings = DEFAULT_KEY_BINDINGS;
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
        {"CONFIG_KEY_LEFT", &key_bindings.left},
        {"CONFIG_KEY_RIGHT", &key_bindings.right},
        {"CONFIG_KEY_UP", &key_bindings.up},
        {"CONFIG_KEY_DOWN", &key_bindings.down},
        {"CONFIG_KEY_FIRE", &key_bindings.fire},
        {"CONFIG_KEY_BOMB", &key_bindings.bomb},
        {"CONFIG_KEY_THRUST", &key_bindings.thrust},
        {"CONFIG_KEY_REVERSE", &key_bindings.reverse},
        {"CONFIG_KEY_PAUSE", &key_bindings.pause},
        {"CONFIG_JOY_PAUSE", &settings.joy_pause},
        {"CONFIG_REDUCE_FLASHING", &settings.reduce_flashing},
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
    char* text = read_small_file(path, SETTINGS_FILE_MAX, &size);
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

// The whole file as text; false if it does not fit the buffer.
bool format_lines(char* out, size_t size, size_t* len)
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
        {"CONFIG_KEY_LEFT = %d\n", key_bindings.left},
        {"CONFIG_KEY_RIGHT = %d\n", key_bindings.right},
        {"CONFIG_KEY_UP = %d\n", key_bindings.up},
        {"CONFIG_KEY_DOWN = %d\n", key_bindings.down},
        {"CONFIG_KEY_FIRE = %d\n", key_bindings.fire},
        {"CONFIG_KEY_BOMB = %d\n", key_bindings.bomb},
        {"CONFIG_KEY_THRUST = %d\n", key_bindings.thrust},
        {"CONFIG_KEY_REVERSE = %d\n", key_bindings.reverse},
        {"CONFIG_KEY_PAUSE = %d\n", key_bindings.pause},
        {"CONFIG_JOY_PAUSE = %d\n", settings.joy_pause},
        {"CONFIG_REDUCE_FLASHING = %d\n", settings.reduce_flashing},
    };
    size_t used = 0;
    int n = snprintf(out, size, "# Ploxitaner Options File\n\n");
    if (n < 0 || static_cast<size_t>(n) >= size) return false;
    used = static_cast<size_t>(n);
    for (const auto& l : lines) {
        n = snprintf(out + used, size - used, l.format, static_cast<int>(l.value));
        if (n < 0 || static_cast<size_t>(n) >= size - used) return false;
        used += static_cast<size_t>(n);
    }
    *len = used;
    return true;
}

} // namespace

void save_settings()
{
    char* path = settings_path();
    if (!path) return;
    char text[2048];
    size_t len = 0;
    bool ok = format_lines(text, sizeof text, &len) && save_file_atomically(path, text, len) == 0;
    if (!ok) fprintf(stderr, "Could not write to config & score file '%s'!\n", path);
    free(path);
}

// A replay file carries the recorded game's settings in this very form, so
// every key the settings file knows travels with it.
bool write_settings_lines(FILE* f)
{
    char text[2048];
    size_t len = 0;
    return format_lines(text, sizeof text, &len) && fwrite(text, 1, len, f) == len;
}
void read_settings_line(const char* line) { read_line(line); }
