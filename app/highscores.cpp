// SPDX-License-Identifier: GPL-2.0-or-later
// The high-score table and its file: one line per game, best first.
#include "app/highscores.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/safe_save.h"
#include "game/game.h"

HighScoreTable highscores;
int highscore_entry_disabled = 0;

static const char HEADER[] = "# Ploxitaner high scores";

// Cleared when the file exists but could not be read: what it holds is
// unknown, so writing the table over it could lose better games.
static int file_writable = 1;

int highscore_rank(const HighScoreTable& t, int32_t score)
{
    if (score <= 0) return -1;
    int place = 0;
    while (place < t.count && t.entries[place].score >= score) ++place;
    return place < HIGHSCORE_COUNT ? place : -1;
}

int insert_highscore(HighScoreTable& t, const char* initials, int32_t score, int32_t level)
{
    const int place = highscore_rank(t, score);
    if (place < 0) return -1;
    const int last = t.count < HIGHSCORE_COUNT ? t.count : HIGHSCORE_COUNT - 1;
    for (int i = last; i > place; --i) t.entries[i] = t.entries[i - 1];
    HighScoreEntry& e = t.entries[place];
    // Whatever the caller passes, the file only ever gets what it reads back.
    bool ended = false;
    for (int i = 0; i < INITIALS_LENGTH; ++i) {
        const char c = ended ? '\0' : initials[i];
        if (c == '\0') ended = true;
        e.initials[i] = c != '\0' && strchr(INITIALS_ALPHABET, c) ? c : DEFAULT_INITIALS[i];
    }
    e.initials[INITIALS_LENGTH] = '\0';
    e.score = score;
    e.level = level;
    if (t.count < HIGHSCORE_COUNT) t.count += 1;
    return place;
}

// Plain decimal digits only, no sign or blanks, within 32 bits.
static const char* parse_digits(const char* p, int32_t* out)
{
    if (*p < '0' || *p > '9') return nullptr;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        if (v > INT32_MAX) return nullptr;
        ++p;
    }
    *out = static_cast<int32_t>(v);
    return p;
}

bool parse_highscore_line(const char* line, HighScoreEntry* out)
{
    HighScoreEntry e;
    for (int i = 0; i < INITIALS_LENGTH; ++i) {
        if (line[i] == '\0' || !strchr(INITIALS_ALPHABET, line[i])) return false;
        e.initials[i] = line[i];
    }
    e.initials[INITIALS_LENGTH] = '\0';
    const char* p = line + INITIALS_LENGTH;
    if (*p++ != ' ') return false;
    p = parse_digits(p, &e.score);
    if (!p || *p++ != ' ') return false;
    p = parse_digits(p, &e.level);
    if (!p || *p != '\0') return false;
    if (e.score <= 0 || e.level < 1 || e.level > BOSS_LEVEL) return false;
    *out = e;
    return true;
}

size_t format_highscores(const HighScoreTable& t, char* out, size_t size)
{
    int n = snprintf(out, size, "%s\n", HEADER);
    if (n < 0 || static_cast<size_t>(n) >= size) return 0;
    size_t used = static_cast<size_t>(n);
    for (int i = 0; i < t.count; ++i) {
        const HighScoreEntry& e = t.entries[i];
        n = snprintf(out + used, size - used, "%s %d %d\n", e.initials, static_cast<int>(e.score),
                     static_cast<int>(e.level));
        if (n < 0 || static_cast<size_t>(n) >= size - used) return 0;
        used += static_cast<size_t>(n);
    }
    return used;
}

char* highscores_path()
{
    const char* home = getenv("HOME");
    if (!home) return strdup("ploxitaner-scores");
    size_t size = strlen(home) + sizeof("/.ploxitaner-scores");
    char* path = static_cast<char*>(malloc(size));
    if (path) snprintf(path, size, "%s/.ploxitaner-scores", home);
    return path;
}

// The table a file's text holds; true when a line had to be dropped.
static bool read_table(const char* text, size_t size, HighScoreTable* t)
{
    t->count = 0;
    bool damaged = false;
    for (size_t pos = 0; pos < size;) {
        const char* start = text + pos;
        const char* nl = static_cast<const char*>(memchr(start, '\n', size - pos));
        size_t len = nl ? static_cast<size_t>(nl - start) : size - pos;
        pos += len + (nl ? 1 : 0);
        // A file edited on a system whose lines end in CR LF keeps its games.
        if (len > 0 && start[len - 1] == '\r') --len;
        char line[HIGHSCORE_LINE_MAX + 1];
        if (len > static_cast<size_t>(HIGHSCORE_LINE_MAX) || memchr(start, '\0', len)) {
            damaged = true;
            continue;
        }
        memcpy(line, start, len);
        line[len] = '\0';
        if (strcmp(line, HEADER) == 0) continue;
        HighScoreEntry e;
        // In file order, so of two equal scores the earlier line stays above.
        if (parse_highscore_line(line, &e)) insert_highscore(*t, e.initials, e.score, e.level);
        else damaged = true;
    }
    return damaged;
}

// Reads the file into the table. False when it exists but cannot be read:
// then the table is left as it was and the file is not to be written.
static bool read_file_into(const char* path, HighScoreTable* t)
{
    size_t size = 0;
    char* text = read_small_file(path, HIGHSCORE_FILE_MAX, &size);
    if (!text) {
        // Missing: an empty table. Anything else (a directory, a FIFO, a
        // file too long or unreadable) is not ours to replace.
        if (errno != ENOENT) return false;
        t->count = 0;
        return true;
    }
    if (read_table(text, size, t))
        fprintf(stderr, "High-score file '%s' has damaged lines; only the good ones are kept!\n", path);
    free(text);
    return true;
}

void load_highscores()
{
    highscores.count = 0;
    file_writable = 1;
    char* path = highscores_path();
    if (!path) return;
    if (!read_file_into(path, &highscores)) {
        file_writable = 0;
        fprintf(stderr, "Cannot read high-score file '%s'; it is left as it is!\n", path);
    }
    free(path);
}

static int save_table(const char* path)
{
    if (!file_writable) {
        fprintf(stderr, "High-score file '%s' could not be read, so it is not overwritten!\n", path);
        return -1;
    }
    char text[64 + HIGHSCORE_COUNT * 32];
    size_t len = format_highscores(highscores, text, sizeof text);
    if (len > 0 && save_file_atomically(path, text, len) == 0) return 0;
    fprintf(stderr, "Could not write to high-score file '%s'!\n", path);
    return -1;
}

int save_highscore_entries(const HighScoreEntry* entries, int count, int* places)
{
    char* path = highscores_path();
    if (!path) {
        for (int i = 0; i < count; ++i)
            places[i] = insert_highscore(highscores, entries[i].initials, entries[i].score, entries[i].level);
        return -1;
    }
    int result;
    {
        // Another game may have saved since this one read the file: its
        // entries are read again, under the lock its saves take too, and
        // these go in among them.
        SaveLock lock(path);
        HighScoreTable now = highscores;
        if (file_writable) {
            if (read_file_into(path, &now)) highscores = now;
            else file_writable = 0;  // became unreadable: not ours to replace
        }
        for (int i = 0; i < count; ++i)
            places[i] = insert_highscore(highscores, entries[i].initials, entries[i].score, entries[i].level);
        result = save_table(path);
    }
    free(path);
    return result;
}

int save_highscores()
{
    char* path = highscores_path();
    if (!path) return -1;
    int result = save_table(path);
    free(path);
    return result;
}
