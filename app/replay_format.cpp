// SPDX-License-Identifier: GPL-2.0-or-later
// The replay file: its input stream records and the parser that reads a
// whole file, trusting none of its lengths, counts or values.
#include "app/replay_format.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "app/catalogue.h"
#include "app/replay.h"
#include "app/safe_save.h"
#include "render/render.h"

// --- the input stream ------------------------------------------------------------

int put_varint(uint8_t* out, int32_t value)
{
    // Zigzag form keeps values of small magnitude short, negatives included: 0, -1, 1, -2 become
    // 0, 1, 2, 3. The bytes then go out low seven bits first, with the high bit set on each but
    // the last: 100 becomes 200, stored as 0xC8 0x01. A full 32-bit value takes five bytes, so
    // `out` needs that much room.
    uint32_t z = (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
    int n = 0;
    while (z >= 0x80) {
        out[n++] = static_cast<uint8_t>(z | 0x80);
        z >>= 7;
    }
    out[n++] = static_cast<uint8_t>(z);
    return n;
}

// Reads a varint at *pos; false when it runs past `size` or beyond 32 bits.
static bool get_varint(const uint8_t* in, size_t size, size_t* pos, int32_t* value)
{
    uint32_t z = 0;
    for (int n = 0; n < VARINT_MAX_BYTES; ++n) {
        if (*pos >= size) return false;
        uint8_t b = in[(*pos)++];
        // The fifth byte is shifted by 28, so only its low four bits still fit in 32. A larger
        // value would lose bits silently; the test also refuses a continuation bit here.
        if (n == VARINT_MAX_BYTES - 1 && b > 0x0f) return false;
        z |= static_cast<uint32_t>(b & 0x7f) << (7 * n);
        // A clear high bit ends the number, and the zigzag is undone: z = 3 gives 1 ^ 0xFFFFFFFF,
        // which is -2.
        if (!(b & 0x80)) {
            *value = static_cast<int32_t>((z >> 1) ^ (~(z & 1) + 1));
            return true;
        }
    }
    return false;
}

// One token at *pos: its kind, and for events and channels its fields.
bool get_token(const uint8_t* in, size_t size, size_t* pos, int* kind, InputEvent* event, int32_t* channel)
{
    // False here also means a plain end of input, so a caller that must tell the two apart
    // compares *pos with size first. After a failure *pos may stand inside the token.
    if (*pos >= size) return false;
    *kind = in[(*pos)++];
    // Tokens carry no length, so nothing after an unknown kind could be located.
    if (*kind >= TOKEN_COUNT) return false;
    if (*kind == TOKEN_PLAYED_ON) return get_varint(in, size, pos, channel);
    // The remaining kinds are a single byte with no fields; `event` and `channel` keep their old
    // contents.
    if (*kind != TOKEN_EVENT) return true;
    int32_t f[EVENT_FIELDS];
    for (int32_t& v : f)
        if (!get_varint(in, size, pos, &v)) return false;
    // Types the game does not know are ignored by it, like INPUT_OTHER;
    // no event type is zero or negative.
    if (f[0] <= INPUT_NONE) return false;
    *event = InputEvent{f[0], f[1], f[2], f[3], f[4]};
    return true;
}

// 32-bit FNV-1a: xor first, then multiply. The sums stored in INPUT lines depend on this exact
// order and these constants, so changing either makes existing recordings fail their check.
uint32_t fnv32(const uint8_t* data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// --- parsing --------------------------------------------------------------------

namespace {

// Each limit is tested before the size is used to copy anything, so a damaged length cannot cause
// a huge allocation.
const size_t SETTINGS_BLOCK_MAX = 8192;
const size_t INPUT_CHUNK_MAX = 1u << 20;
const size_t HEADER_LINE_MAX = 256;

// A cursor over the whole file. The reading methods advance `pos`; on failure they set *error and
// return false, and callers return at once so the first message stands. line() is the exception:
// it sets no message, and its caller asks no_line() for one. `bytes` is a reference and must
// outlive the parser.
struct Parser {
    const std::string& bytes;
    const char* name;
    size_t pos = 0;
    std::string* error;
    int game = 0;   // 1-based number of the game being read, 0 in the file header

    // Reports the current `pos`, so callers move it to the offending place first. The constant
    // false lets them write `return fail(...)`.
    bool fail(const char* what)
    {
        char buf[512];
        snprintf(buf, sizeof buf, "Replay file '%s' is damaged at byte %zu: %s", name, pos, what);
        *error = buf;
        return false;
    }

    bool truncated()
    {
        char buf[512];
        if (game > 0)
            snprintf(buf, sizeof buf, "Replay file '%s' is truncated in game %d", name, game);
        else
            snprintf(buf, sizeof buf, "Replay file '%s' is truncated", name);
        *error = buf;
        return false;
    }

    bool at_end() const { return pos >= bytes.size(); }

    // One header line without its newline: false when no complete line of
    // at most HEADER_LINE_MAX characters follows (see no_line).
    bool line(std::string* out)
    {
        size_t nl = bytes.find('\n', pos);
        // The npos test must come before the subtraction, which is meaningless without a newline.
        // `pos` stays put on failure, and no_line() relies on that.
        if (at_end() || nl == std::string::npos || nl - pos > HEADER_LINE_MAX) return false;
        *out = bytes.substr(pos, nl - pos);
        pos = nl + 1;
        return true;
    }

    // Why line() found nothing: the data ends inside the line, or it is
    // longer than any header line can be.
    bool no_line()
    {
        // With no newline left, 40 remaining bytes count as a cut-off line, but 300 are already
        // more than a header line may hold and count as damage.
        size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos && bytes.size() - pos <= HEADER_LINE_MAX) return truncated();
        return fail("a header line is too long");
    }

    // A header line "KEYWORD v1 v2 ..." of `count` decimal values within
    // [lo, hi].
    bool values(const char* keyword, int count, long long lo, long long hi, long long* out)
    {
        size_t start = pos;
        std::string l;
        if (!line(&l)) return no_line();
        size_t klen = strlen(keyword);
        if (l.compare(0, klen, keyword) != 0) return fail_at(start, keyword);
        const char* p = l.c_str() + klen;
        for (int i = 0; i < count; ++i) {
            // The comparison above only matched a prefix; requiring a space here refuses a longer
            // word such as SOUNDX.
            if (*p != ' ') return fail_at(start, keyword);
            ++p;
            // strtoll would skip blanks and take a plus sign, so the first character is checked by
            // hand. A lone '-' converts nothing, leaves `end` at `p`, and fails a later test.
            if (!(*p == '-' || (*p >= '0' && *p <= '9'))) return fail_at(start, keyword);
            char* end = nullptr;
            errno = 0;
            long long v = strtoll(p, &end, 10);
            if (errno == ERANGE || v < lo || v > hi) return fail_at(start, keyword);
            out[i] = v;
            p = end;
        }
        if (*p != '\0') return fail_at(start, keyword);
        return true;
    }

    // Goes back to the start of the line, since line() has already moved `pos` past it.
    bool fail_at(size_t start, const char* keyword)
    {
        pos = start;
        std::string what = std::string("expected a valid ") + keyword + " line";
        return fail(what.c_str());
    }

    // Exactly `size` raw bytes followed by a newline.
    bool block(size_t size, std::string* out)
    {
        // The extra byte is the closing newline. The subtraction cannot wrap, because line()
        // leaves `pos` at most at the end of the data.
        if (bytes.size() - pos < size + 1) {
            pos = bytes.size();
            return truncated();
        }
        if (bytes[pos + size] != '\n') {
            pos += size;
            return fail("a data block does not end where its length says");
        }
        *out = bytes.substr(pos, size);
        pos += size + 1;
        return true;
    }

    // Needs 16 readable characters or an earlier non-digit to stop at. Only lower-case digits
    // pass, and *out is written only on success.
    static bool hex64(const char* p, uint64_t* out)
    {
        uint64_t v = 0;
        for (int i = 0; i < 16; ++i) {
            char c = p[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v << 4 | static_cast<uint64_t>(d);
        }
        *out = v;
        return true;
    }

    bool seed_line(uint64_t* seed)
    {
        size_t start = pos;
        std::string l;
        if (!line(&l)) return no_line();
        // The length is tested first, so hex64 finds exactly 16 characters after the keyword.
        if (l.size() != 5 + 16 || l.compare(0, 5, "SEED ") != 0 || !hex64(l.c_str() + 5, seed))
            return fail_at(start, "SEED");
        return true;
    }

    // INPUT chunks up to the END line.
    bool input_stream(ReplayGame* g)
    {
        for (;;) {
            size_t start = pos;
            std::string l;
            if (!line(&l)) return no_line();
            // Tokens are checked only once all chunks are joined, because a token may begin in one
            // chunk and finish in the next. A game without any INPUT line has an empty stream,
            // which passes.
            if (l.compare(0, 4, "END ") == 0) return end_line(l, start, &g->end) && tokens_valid(g->input, start);
            size_t size = 0;
            unsigned sum = 0;
            int n = 0;
            // %n stores how many characters were read and is not counted in the result, hence 2.
            // Comparing it with the line length refuses trailing text.
            if (sscanf(l.c_str(), "INPUT %zu %8x%n", &size, &sum, &n) != 2 || static_cast<size_t>(n) != l.size() ||
                size == 0 || size > INPUT_CHUNK_MAX)
                return fail_at(start, "INPUT");
            if (g->input.size() + size > REPLAY_FILE_MAX) return fail("the input is too long");
            std::string data;
            if (!block(size, &data)) return false;
            const uint8_t* d = reinterpret_cast<const uint8_t*>(data.data());
            // Checked before the chunk is appended; on a mismatch the message points at the INPUT
            // line, not past its data.
            if (fnv32(d, size) != sum) {
                pos = start;
                return fail("the input does not match its checksum");
            }
            g->input.insert(g->input.end(), d, d + size);
        }
    }

    bool end_line(const std::string& l, size_t start, ReplayEnd* e)
    {
        long long v[5];
        char hash[17] = {};
        int n = 0;
        // The hash must have all 16 digits; the scan alone would accept fewer.
        if (sscanf(l.c_str(), "END %lld %lld %lld %lld %lld %16[0-9a-f]%n", &v[0], &v[1], &v[2], &v[3], &v[4], hash,
                   &n) != 6 ||
            static_cast<size_t>(n) != l.size() || strlen(hash) != 16 || !hex64(hash, &e->state_hash))
            return fail_at(start, "END");
        if (v[0] < 0 || v[0] > INT32_MAX) return fail_at(start, "END");
        for (int i = 1; i < 5; ++i)
            if (v[i] < INT32_MIN || v[i] > INT32_MAX) return fail_at(start, "END");
        // The line stores score and level in pairs per player, while ReplayEnd groups them by
        // kind, so the indexes cross over.
        e->frames = static_cast<int32_t>(v[0]);
        e->score[0] = static_cast<int32_t>(v[1]);
        e->level[0] = static_cast<int32_t>(v[2]);
        e->score[1] = static_cast<int32_t>(v[3]);
        e->level[1] = static_cast<int32_t>(v[4]);
        return true;
    }

    // Every record of the stream must read back whole; the stream's own
    // bytes passed their checksums, so this catches a faulty recorder.
    bool tokens_valid(const std::vector<uint8_t>& input, size_t end_at)
    {
        size_t p = 0;
        int kind;
        InputEvent e;
        int32_t channel;
        while (p < input.size()) {
            if (!get_token(input.data(), input.size(), &p, &kind, &e, &channel)) {
                pos = end_at;
                char what[96];
                // `p` is where reading stopped, which can be a few bytes after the start of the
                // bad token.
                snprintf(what, sizeof what, "unreadable input of game %d at offset %zu", game, p);
                return fail(what);
            }
        }
        return true;
    }

    // The lines have a fixed order and none is optional, so a recorder must write them in exactly
    // this sequence.
    bool one_game(ReplayGame* g)
    {
        long long v[4];
        if (!values("PLAYERS", 1, 1, 2, v)) return false;
        g->players = static_cast<int32_t>(v[0]);
        if (!seed_line(&g->seed)) return false;
        if (!values("SOUND", 1, 0, 1, v)) return false;
        g->sound = static_cast<int32_t>(v[0]);
        if (!values("JOYSTICKS", 1, 0, 255, v)) return false;
        g->joysticks = static_cast<int32_t>(v[0]);
        if (!values("OVERRIDES", 4, 0, 1, v)) return false;
        for (int i = 0; i < 4; ++i) g->overrides[i] = static_cast<int32_t>(v[i]);
        // values() applies one range to both numbers, but image and timer have different upper
        // limits. The start is kept so that the second check can still point at this line.
        size_t message_at = pos;
        if (!values("MESSAGE", 2, 0, INT32_MAX, v)) return false;
        if (v[0] >= IMAGE_COUNT || v[1] > MESSAGE_FRAMES) return fail_at(message_at, "MESSAGE");
        g->message_image = static_cast<int32_t>(v[0]);
        g->message_timer = static_cast<int32_t>(v[1]);
        if (!values("SETTINGS", 1, 0, SETTINGS_BLOCK_MAX, v)) return false;
        if (!block(static_cast<size_t>(v[0]), &g->settings)) return false;
        return input_stream(g);
    }

    bool file(ReplayFile* out)
    {
        std::string l;
        static const char magic[] = "PLOXITANER REPLAY ";
        // The start is compared without moving `pos` or limiting the line length, so an unrelated
        // file is called "not a replay" and not damaged. values() then reads the same line again
        // for the version.
        size_t nl = bytes.find('\n');
        std::string first = bytes.substr(0, nl == std::string::npos ? bytes.size() : nl);
        if (first.compare(0, sizeof magic - 1, magic) != 0) {
            *error = std::string("Replay file '") + name + "' is not a Ploxitaner replay";
            return false;
        }
        long long version;
        if (!values("PLOXITANER REPLAY", 1, 1, INT32_MAX, &version)) return false;
        if (version > REPLAY_FORMAT_VERSION) {
            char buf[512];
            snprintf(buf, sizeof buf,
                     "Replay file '%s' has format version %lld, newer than this Ploxitaner reads (%d)", name,
                     version, REPLAY_FORMAT_VERSION);
            *error = buf;
            return false;
        }
        size_t start = pos;
        if (!line(&l)) return no_line();
        if (l.compare(0, 13, "GAME_VERSION ") != 0 || l.size() == 13) return fail_at(start, "GAME_VERSION");
        // It may be printed in a warning: no control characters.
        for (char c : l)
            if (c < 0x20 || c > 0x7e) return fail_at(start, "GAME_VERSION");
        out->game_version = l.substr(13);
        while (!at_end()) {
            // Set before reading, so a truncation message names this game. With both bounds equal
            // to it, games must be numbered without gaps: after two games only "GAME 3" passes.
            game = static_cast<int>(out->games.size()) + 1;
            long long number;
            if (!values("GAME", 1, game, game, &number)) return false;
            ReplayGame g{};
            if (!one_game(&g)) return false;
            out->games.push_back(std::move(g));
        }
        if (out->games.empty()) {
            *error = std::string("Replay file '") + name + "' holds no games";
            return false;
        }
        return true;
    }
};

} // namespace

bool parse_replay(const std::string& bytes, const char* name, ReplayFile* out, std::string* error)
{
    *out = ReplayFile{};
    // Members are filled in declaration order, and `game` keeps its default 0. On failure *out may
    // still hold the games read before the fault.
    Parser p{bytes, name, 0, error};
    return p.file(out);
}

bool load_replay(const char* path, ReplayFile* out, std::string* error)
{
    // Without blocking, and only a regular file: a FIFO or a terminal named
    // by mistake is refused at once instead of hanging the start-up.
    size_t size = 0;
    char* text = read_small_file(path, REPLAY_FILE_MAX, &size);
    if (!text) {
        // Saved at once, because the calls below can change errno. EINVAL is then split by stat
        // into a regular file that is too large and something that is not a regular file.
        const int why = errno;
        struct stat st;
        if (why != EINVAL) {
            *error = std::string("Cannot read replay file '") + path + "': " + strerror(why);
        } else if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > static_cast<off_t>(REPLAY_FILE_MAX)) {
            *error = std::string("Replay file '") + path + "' is too large to be a replay";
        } else {
            *error = std::string("Cannot read replay file '") + path + "': not a regular file";
        }
        return false;
    }
    // The explicit size keeps zero bytes, which the binary input chunks may contain.
    std::string bytes(text, size);
    free(text);
    return parse_replay(bytes, path, out, error);
}
