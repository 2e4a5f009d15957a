// SPDX-License-Identifier: GPL-2.0-or-later
#include "music_song.h"

#include <cstdlib>
#include <map>

#include "audio_io.h"
#include "effect_synth.h"

namespace {

// A section as read from the text, before its channel lines are compiled. parse_song collects
// these first and compiles them after the last source line, so that kit letters, the song
// transpose and the channel list are complete by then. Channel lines stay plain text until that
// point, which lets from= copy them and lets a later line replace a copied one.
struct RawSection {
    std::string name;
    int rows = 64;
    int tempo = 0, speed = 0;
    int transpose = 0;
    int fade_rows = 0;
    // Kept for error messages, because the channel lines are compiled long after this source line
    // has been passed.
    int line = 0;
    std::map<std::string, std::string> lines;  // channel -> its line after the name
};

// One chord symbol with its length. The first size entries of tones are semitones above the root
// in climbing order, starting with 0; the entries after them are unused.
struct Chord {
    int root = 0;  // pitch class 0..11
    int tones[5] = {0, 0, 0, 0, 0};
    int size = 0;
    int rows = 0;
};

// Accepts a decimal number only if it takes up the whole word, so "12" passes and "12x" fails. On
// failure *v is left as it was, so a caller's default survives.
bool parse_int(const std::string& s, int* v)
{
    char* end = nullptr;
    long x = strtol(s.c_str(), &end, 10);
    // The test for an empty string is needed because strtol then stops at the terminator, which
    // would look like a complete number.
    if (s.empty() || *end != '\0') return false;
    *v = (int)x;
    return true;
}

// Splits SYMBOL[:rows] into root letter, optional accidental and quality. What follows the
// accidental must match a quality name in full: "F#m7:8" gives pitch class 6, the tones 0 3 7 10
// and 8 rows.
bool parse_chord(const std::string& token, int default_rows, Chord* c, std::string* error)
{
    std::string sym = token;
    c->rows = default_rows;
    size_t colon = token.find(':');
    if (colon != std::string::npos) {
        sym = token.substr(0, colon);
        if (!parse_int(token.substr(colon + 1), &c->rows) || c->rows <= 0) {
            *error = "bad chord length in " + token;
            return false;
        }
    }
    if (sym.empty()) { *error = "empty chord"; return false; }
    // Pitch classes of the letters A to G, counted from C = 0. The table starts at A because it is
    // indexed by the letter minus 'A'.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};
    if (sym[0] < 'A' || sym[0] > 'G') { *error = "bad chord " + token; return false; }
    int pc = base[sym[0] - 'A'];
    size_t i = 1;
    if (i < sym.size() && sym[i] == '#') { ++pc; ++i; }
    else if (i < sym.size() && sym[i] == 'b') { --pc; ++i; }
    // Wraps the two accidentals that leave the octave: Cb is -1 and becomes 11, B# is 12 and
    // becomes 0. The added 12 keeps the left side of % from being negative.
    c->root = (pc + 12) % 12;
    std::string q = sym.substr(i);
    // The empty name is the plain major triad, which is what a bare "C" leaves as its quality.
    // Each quality has three or four tones; the bass mode relies on there being at least three.
    struct { const char* name; int n; int t[5]; } qualities[] = {
        {"", 3, {0, 4, 7}}, {"m", 3, {0, 3, 7}}, {"7", 4, {0, 4, 7, 10}}, {"m7", 4, {0, 3, 7, 10}},
        {"maj7", 4, {0, 4, 7, 11}}, {"sus2", 3, {0, 2, 7}}, {"sus4", 3, {0, 5, 7}}, {"dim", 3, {0, 3, 6}},
        {"aug", 3, {0, 4, 8}}, {"5", 3, {0, 7, 12}}, {"add9", 4, {0, 4, 7, 14}}, {"6", 4, {0, 4, 7, 9}},
        {"m6", 4, {0, 3, 7, 9}}, {"madd9", 4, {0, 3, 7, 14}},
    };
    for (auto& qual : qualities) {
        if (q == qual.name) {
            c->size = qual.n;
            for (int k = 0; k < qual.n; ++k) c->tones[k] = qual.t[k];
            return true;
        }
    }
    *error = "unknown chord quality in " + token;
    return false;
}

// Reads a row of chord symbols and insists that their lengths add up to the section exactly.
// compile_line depends on that sum: it writes cells at base_row + k without a further range check.
bool parse_chords(const std::vector<std::string>& tokens, int rows, std::vector<Chord>* out, std::string* error)
{
    out->clear();
    for (const std::string& t : tokens) {
        Chord c;
        // A symbol without a length lasts 16 rows, so four bare chords fill a section of 64.
        if (!parse_chord(t, 16, &c, error)) return false;
        out->push_back(c);
    }
    int total = 0;
    for (const Chord& c : *out) total += c.rows;
    if (total != rows) {
        *error = "chords fill " + std::to_string(total) + " rows of " + std::to_string(rows);
        return false;
    }
    return true;
}

// Tone i of a chord, climbing octaves past the chord's size.
int chord_tone(const Chord& c, int i)
{
    // For a triad of 0 4 7, tone 4 is entry 1 one octave up: 4 + 12 = 16. The chord's size must
    // not be zero, which parse_chord ensures when it succeeds.
    int n = c.size;
    return c.tones[i % n] + 12 * (i / n);
}

// Returns the first instrument of that name, or -1. The index found is what cells and channels
// store, so the order of the inst lines must not change afterwards.
int find_instrument(const Song& song, const std::string& name)
{
    for (size_t i = 0; i < song.instruments.size(); ++i)
        if (song.instruments[i].name == name) return (int)i;
    return -1;
}

// The options before the colon of a channel line, with their defaults. An inst of -1 means that no
// instrument is set, and a volume of -1 leaves the choice to the instrument. The length counts
// rows per note in notes mode and rows per step in arp mode.
struct LineOptions {
    int inst = -1;
    int octave = 4;
    int volume = -1;
    int length = 2;
    int vibrato = 0;
    std::string rhythm;
    std::string pattern;
};

// Turns one channel's text into one cell per row. The part before the first colon gives mode and
// options, the rest is content in the syntax of that mode. Drums and notes return from their own
// blocks; the other modes share the chord parser and build on each chord's root.
bool compile_line(const Song& song, const std::map<char, int>& kit, int channel, const std::string& body,
                  int rows, int transpose, std::vector<SongCell>* cells, std::string* error)
{
    // Starts from blank cells, so the code below only has to touch rows where something happens.
    // Rows left alone let a sounding note go on.
    cells->assign((size_t)rows, SongCell());
    // Only the first colon divides the line; later ones belong to the content, as in "C4:8" or
    // "Am:32".
    size_t colon = body.find(':');
    if (colon == std::string::npos) { *error = "channel line needs ':' before its content"; return false; }
    std::vector<std::string> head = split_words(body.substr(0, colon));
    std::vector<std::string> content = split_words(body.substr(colon + 1));
    if (head.empty()) { *error = "channel line needs a mode"; return false; }
    const std::string mode = head[0];
    LineOptions o;
    // The channel's own instrument is only a starting point, which inst= replaces. A channel
    // declared with kit has -1 here unless an instrument bears that name.
    o.inst = song.channel_inst[(size_t)channel];
    for (size_t i = 1; i < head.size(); ++i) {
        size_t eq = head[i].find('=');
        if (eq == std::string::npos) { *error = "expected key=value: " + head[i]; return false; }
        std::string key = head[i].substr(0, eq), val = head[i].substr(eq + 1);
        bool ok = true;
        if (key == "inst") { o.inst = find_instrument(song, val); ok = o.inst >= 0; }
        else if (key == "oct") ok = parse_int(val, &o.octave);
        else if (key == "vol") ok = parse_int(val, &o.volume) && o.volume >= 0 && o.volume <= 64;
        else if (key == "len") ok = parse_int(val, &o.length) && o.length > 0;
        else if (key == "vib") { o.vibrato = (int)strtol(val.c_str(), nullptr, 16); ok = o.vibrato > 0 && o.vibrato < 256; }
        else if (key == "rhythm") o.rhythm = val;
        else if (key == "pattern") o.pattern = val;
        else ok = false;
        if (!ok) { *error = "bad option " + head[i]; return false; }
    }
    // Drum lines may go without an instrument because each letter brings its own from the kit.
    if (o.inst < 0 && mode != "drums") { *error = "no instrument for this channel"; return false; }

    if (mode == "drums") {
        std::string steps;
        // Joins the words first, so spaces may group the steps freely: "k... s..." is the same as
        // "k...s...".
        for (const std::string& t : content) steps += t;
        if ((int)steps.size() != rows) {
            *error = "drum line has " + std::to_string(steps.size()) + " steps for " + std::to_string(rows) + " rows";
            return false;
        }
        for (int r = 0; r < rows; ++r) {
            char ch = steps[(size_t)r];
            if (ch == '.') continue;
            // A capital is looked up as its lower-case letter and plays at full volume. Other
            // steps keep volume -1 and so sound at their instrument's own volume.
            bool accent = ch >= 'A' && ch <= 'Z';
            char key = accent ? (char)(ch - 'A' + 'a') : ch;
            auto it = kit.find(key);
            if (it == kit.end()) { *error = std::string("no kit letter ") + ch; return false; }
            SongCell& c = (*cells)[(size_t)r];
            c.note = 60;  // drums play at their recorded pitch
            c.inst = it->second;
            if (accent) c.volume = 64;
        }
        return true;
    }

    if (mode == "notes") {
        // r is the row where the next token starts. It moves on by the length of each token, rests
        // and ties included.
        int r = 0;
        int last_note = -1;
        for (const std::string& tok0 : content) {
            std::string tok = tok0;
            bool vib = false, accent = false;
            // The marks come after any length and in either order, as in "A4:8~!". They are
            // stripped from the end so that the rest parses as a plain NOTE[:rows].
            while (!tok.empty() && (tok.back() == '~' || tok.back() == '!')) {
                if (tok.back() == '~') vib = true;
                else accent = true;
                tok.pop_back();
            }
            int len = o.length;
            size_t c2 = tok.find(':');
            std::string name = tok;
            if (c2 != std::string::npos) {
                name = tok.substr(0, c2);
                if (!parse_int(tok.substr(c2 + 1), &len) || len <= 0) { *error = "bad length in " + tok0; return false; }
            }
            // Checked before any cell is written, which keeps the row indexes below inside the
            // section.
            if (r + len > rows) { *error = "notes run past the section at " + tok0; return false; }
            if (name == "r") {
                (*cells)[(size_t)r].cut = true;
                // Forgets the note, so that a tie after a rest asks for no vibrato on a silent
                // channel.
                last_note = -1;
            } else if (name == "_") {
                // tie: the note goes on
            } else {
                std::string full = name;
                // A name without an octave digit takes the line's octave: "F#" with oct=4 is read
                // as "F#4", while "F#5" keeps its own.
                if (full.back() < '0' || full.back() > '9') full += std::to_string(o.octave);
                int n;
                if (!note_number(full, &n)) { *error = "bad note " + tok0; return false; }
                SongCell& c = (*cells)[(size_t)r];
                c.note = n + transpose;
                c.inst = o.inst;
                c.volume = accent ? 64 : o.volume;
                // Used only to tell whether a note is sounding, so the untransposed number will
                // do.
                last_note = n;
            }
            if (vib && last_note >= 0) {
                // Without vib= the parameter is 0x44, speed 4 and depth 4. A note of 4 rows gets
                // it on its last two; a note of 2 rows gets none.
                int speed_depth = o.vibrato ? o.vibrato : 0x44;
                // Vibrato only on the held rows, after the note has settled.
                for (int k = r + 2; k < r + len; ++k) (*cells)[(size_t)k].vibrato = speed_depth;
            }
            r += len;
        }
        // Too many rows were refused above, so this catches a line that stops short.
        if (r != rows) { *error = "notes fill " + std::to_string(r) + " rows of " + std::to_string(rows); return false; }
        return true;
    }

    std::vector<Chord> chords;
    // The remaining modes all take chord symbols, so an unknown mode with content that is not
    // chords is reported as a chord error first.
    if (!parse_chords(content, rows, &chords, error)) return false;
    int base_row = 0;
    for (const Chord& ch : chords) {
        // MIDI puts C4 at 60, hence the octave plus one: oct=2 with A gives 3 * 12 + 9 = 45.
        int root = (o.octave + 1) * 12 + ch.root + transpose;
        if (mode == "bass") {
            // The default strikes once and holds for 15 rows. As the rhythm repeats within a
            // chord, a chord of 32 rows is struck twice.
            std::string rhythm = o.rhythm.empty() ? "x" + std::string(15, '.') : o.rhythm;
            for (int k = 0; k < ch.rows; ++k) {
                char sym = rhythm[(size_t)k % rhythm.size()];
                SongCell& c = (*cells)[(size_t)(base_row + k)];
                int offset;
                switch (sym) {
                case 'x': offset = 0; break;
                // Takes the chord's third entry, so the step follows altered fifths: 6 semitones
                // in dim, 8 in aug. The remainder keeps the index below the chord's size.
                case '5': offset = ch.tones[2 % ch.size]; break;
                case '3': offset = ch.tones[1]; break;
                // Takes the fourth tone whatever it is: 11 in maj7, 9 in 6, 14 in add9. A chord of
                // three tones has none and uses a minor seventh, 10.
                case '7': offset = ch.size > 3 ? ch.tones[3] : 10; break;
                case 'o': offset = 12; break;
                case 'b': offset = ch.tones[2 % ch.size] - 12; break;
                // This continue belongs to the loop over rows, so it skips the note written after
                // the switch. The cut step leaves the same way and sets only the cut flag.
                case '.': continue;
                case '-': c.cut = true; continue;
                default: *error = std::string("bad bass rhythm step ") + sym; return false;
                }
                c.note = root + offset;
                c.inst = o.inst;
                c.volume = o.volume;
            }
        } else if (mode == "chords") {
            std::string rhythm = o.rhythm.empty() ? "x" : o.rhythm;
            // Reset for each chord, so a '.' before the chord's first strike leaves a blank cell
            // instead of marking a hold of something not yet struck.
            bool sounding = false;
            for (int k = 0; k < ch.rows; ++k) {
                // Without rhythm= the chord is struck on its first row and held for its full
                // length. The one-letter default is not repeated here, as that would strike it on
                // every row.
                char sym = o.rhythm.empty() ? (k == 0 ? 'x' : '.') : rhythm[(size_t)k % rhythm.size()];
                SongCell& c = (*cells)[(size_t)(base_row + k)];
                if (sym == '-') { c.cut = true; sounding = false; continue; }
                if (sym != 'x' && sym != '.') { *error = std::string("bad chord rhythm step ") + sym; return false; }
                if (sym == 'x') {
                    c.note = root;
                    c.inst = o.inst;
                    c.volume = o.volume;
                    sounding = true;
                } else if (!sounding) {
                    continue;
                } else {
                    // A held row has no note of its own but still carries the intervals set below,
                    // so each such cell tells which chord is sounding.
                    c.chord_hold = true;
                }
                c.chord_size = ch.size;
                // A cell has room for four intervals, so the copy and the size are both capped
                // there.
                for (int t = 0; t < ch.size && t < 4; ++t) c.chord[t] = ch.tones[t];
                if (c.chord_size > 4) c.chord_size = 4;
            }
        } else if (mode == "arp") {
            std::string pat = o.pattern.empty() ? "0120" : o.pattern;
            // k counts rows and step counts places in the pattern. With len=2 and "0120", a chord
            // of 8 rows plays tones 0, 1, 2 and 0 on rows 0, 2, 4 and 6. Both start afresh with
            // each chord.
            int k = 0, step = 0;
            while (k < ch.rows) {
                char sym = pat[(size_t)step % pat.size()];
                SongCell& c = (*cells)[(size_t)(base_row + k)];
                if (sym == '-') c.cut = true;
                else if (sym >= '0' && sym <= '9') {
                    // Digits past the chord's size climb into the next octave: on a triad, 3 is
                    // the root 12 semitones up.
                    c.note = root + chord_tone(ch, sym - '0');
                    c.inst = o.inst;
                    c.volume = o.volume;
                } else if (sym != '.') { *error = std::string("bad arp step ") + sym; return false; }
                // The last step may reach beyond the chord, but the loop ends there and the next
                // chord starts from its own base row.
                k += o.length;
                ++step;
            }
        } else {
            *error = "unknown mode " + mode;
            return false;
        }
        base_row += ch.rows;
    }
    return true;
}

}  // namespace

// Works in two passes: the first reads directives and stores section text, the second compiles the
// sections and then resolves the order. Instruments must come before the channel and kit lines
// that name them, and channels before their lines in sections. The kit, the song transpose and the
// order may stand anywhere.
bool parse_song(const std::string& text, Song* song, std::string* error)
{
    *song = Song();
    std::vector<std::string> lines = source_lines(text);
    std::map<char, int> kit;
    std::vector<RawSection> raw;
    std::vector<std::string> order_names;
    int song_transpose = 0;
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::vector<std::string> w = split_words(lines[ln]);
        if (w.empty()) continue;
        std::string where = "line " + std::to_string(ln + 1) + ": ";
        // Always returns false, so a caller can report and leave in one statement.
        auto fail = [&](const std::string& m) { *error = where + m; return false; };
        const std::string& d = w[0];
        if (d == "title") {
            song->title = lines[ln].size() > 6 ? lines[ln].substr(6) : std::string();
        } else if (d == "tempo" && w.size() == 2) {
            // The module format puts both settings in one effect: values from 32 up set the tempo,
            // lower ones the speed. The two ranges accepted here and below keep them apart.
            if (!parse_int(w[1], &song->tempo) || song->tempo < 32 || song->tempo > 255) return fail("bad tempo");
        } else if (d == "speed" && w.size() == 2) {
            if (!parse_int(w[1], &song->speed) || song->speed < 1 || song->speed > 31) return fail("bad speed");
        } else if (d == "level" && w.size() == 2) {
            char* end = nullptr;
            song->level_db = strtof(w[1].c_str(), &end);
            if (*end != '\0' || song->level_db < -24.0f || song->level_db > 12.0f) return fail("bad level");
        } else if (d == "fx") {
            for (size_t i = 1; i < w.size(); ++i) {
                size_t eq = w[i].find('=');
                // With no '=', substr up to npos yields the whole word as the key, and the value
                // is empty.
                std::string key = w[i].substr(0, eq), val = eq == std::string::npos ? "" : w[i].substr(eq + 1);
                if (key == "echo") song->echo_rows = atoi(val.c_str());
                else if (key == "feedback") song->echo_feedback = strtof(val.c_str(), nullptr);
                else if (key == "reverb") song->reverb = strtof(val.c_str(), nullptr);
                else return fail("bad fx option " + w[i]);
            }
        } else if (d == "inst" && w.size() >= 2) {
            SongInstrument in;
            in.name = w[1];
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i].rfind("vol=", 0) == 0 && parse_int(w[i].substr(4), &in.volume) && in.volume >= 0 && in.volume <= 64) continue;
                return fail("bad instrument option " + w[i]);
            }
            song->instruments.push_back(in);
        } else if (d == "channel" && w.size() >= 3) {
            // Looked up before the test for kit, so that a kit channel simply stores the -1 of a
            // failed search.
            int inst = find_instrument(*song, w[2]);
            if (w[2] != "kit" && inst < 0) return fail("unknown instrument " + w[2]);
            float pan = 0.0f;
            for (size_t i = 3; i < w.size(); ++i) {
                if (w[i].rfind("pan=", 0) == 0) pan = strtof(w[i].c_str() + 4, nullptr);
                else return fail("bad channel option " + w[i]);
            }
            // These three lists run in parallel and share the channel index, so they must grow
            // together.
            song->channels.push_back(w[1]);
            song->channel_inst.push_back(inst);
            song->channel_pan.push_back(pan);
        } else if (d == "kit") {
            for (size_t i = 1; i < w.size(); ++i) {
                // An entry is one letter, '=' and a name, as in "k=kick"; three characters is the
                // shortest possible.
                if (w[i].size() < 3 || w[i][1] != '=') return fail("bad kit entry " + w[i]);
                int inst = find_instrument(*song, w[i].substr(2));
                if (inst < 0) return fail("unknown kit instrument " + w[i]);
                kit[w[i][0]] = inst;
            }
        } else if (d == "section" && w.size() >= 3) {
            RawSection s;
            s.name = w[1];
            s.line = (int)ln + 1;
            if (!parse_int(w[2], &s.rows) || s.rows <= 0 || s.rows > 256) return fail("bad section length");
            // An option that parses goes on to the next word. One with an unknown key or a bad
            // value falls through to the error at the end of the loop body.
            for (size_t i = 3; i < w.size(); ++i) {
                size_t eq = w[i].find('=');
                std::string key = w[i].substr(0, eq), val = eq == std::string::npos ? "" : w[i].substr(eq + 1);
                if (key == "tempo" && parse_int(val, &s.tempo)) continue;
                if (key == "speed" && parse_int(val, &s.speed)) continue;
                if (key == "transpose" && parse_int(val, &s.transpose)) continue;
                // Can be compared with the section's length because the row count was read before
                // the options.
                if (key == "fade" && parse_int(val, &s.fade_rows) && s.fade_rows >= 2 && s.fade_rows <= s.rows) continue;
                if (key == "from") {
                    bool found = false;
                    for (const RawSection& o : raw)
                        if (o.name == val) {
                            // Copies the lines the other section holds, not its tempo, speed,
                            // transpose or fade. The copied text is compiled again with this
                            // section's own transpose.
                            s.lines = o.lines;
                            found = true;
                        }
                    if (!found) return fail("unknown section " + val);
                    continue;
                }
                return fail("bad section option " + w[i]);
            }
            // Done before the push, so a section is not compared with itself. The order finds
            // sections by name and needs the names to be distinct.
            for (const RawSection& o : raw)
                if (o.name == s.name) return fail("section " + s.name + " given twice");
            raw.push_back(s);
        } else if (d == "transpose" && w.size() == 2) {
            if (!parse_int(w[1], &song_transpose) || song_transpose < -12 || song_transpose > 12) return fail("bad transpose");
        } else if (d == "order") {
            // Several order lines add up, so a long order can be split.
            order_names.insert(order_names.end(), w.begin() + 1, w.end());
        } else {
            // A word that is no directive must be a channel. Directives given the wrong number of
            // words, such as a bare "tempo", end up here too.
            bool is_channel = false;
            for (const std::string& c : song->channels) is_channel |= (c == d);
            if (!is_channel) return fail("unknown directive " + d);
            if (raw.empty()) return fail("channel line outside a section");
            // Replaces a line already held for this channel, whether copied through from= or given
            // earlier in the section.
            raw.back().lines[d] = lines[ln].substr(d.size());
        }
    }
    if (song->channels.empty()) { *error = "song has no channels"; return false; }
    for (const RawSection& r : raw) {
        SongSection s;
        s.name = r.name;
        s.rows = r.rows;
        s.tempo = r.tempo;
        s.speed = r.speed;
        s.fade_rows = r.fade_rows;
        s.cells.resize(song->channels.size());
        for (size_t ch = 0; ch < song->channels.size(); ++ch) {
            auto it = r.lines.find(song->channels[ch]);
            if (it == r.lines.end()) {
                // A channel without a line gets a full set of blank cells, since readers index
                // cells by channel and row without checking.
                s.cells[ch].assign((size_t)r.rows, SongCell());
                continue;
            }
            // The transposes add up: a song at 2 with a section at -5 moves its notes by -3. Drum
            // lines ignore the sum and stay at note 60.
            if (!compile_line(*song, kit, (int)ch, it->second, r.rows, r.transpose + song_transpose, &s.cells[ch], error)) {
                *error = "section " + r.name + " (line " + std::to_string(r.line) + "), channel " + song->channels[ch] + ": " + *error;
                return false;
            }
        }
        song->sections.push_back(s);
    }
    // Turns names into indexes once the sections exist, so an order line may come before the
    // sections it names.
    for (const std::string& n : order_names) {
        int found = -1;
        for (size_t i = 0; i < song->sections.size(); ++i)
            if (song->sections[i].name == n) found = (int)i;
        if (found < 0) { *error = "order names unknown section " + n; return false; }
        song->order.push_back(found);
    }
    if (song->order.empty()) { *error = "song has no order"; return false; }
    // Changes the stored section itself, so each later return to it carries these values too.
    // Values the section sets for itself are kept.
    SongSection& first = song->sections[(size_t)song->order[0]];
    if (!first.tempo) first.tempo = song->tempo;
    if (!first.speed) first.speed = song->speed;
    return true;
}

// Carries tempo and speed from one section to the next until another sets them. render_song sizes
// its buffers by this result and walks the order the same way, so the two must change together. A
// section of 64 rows at tempo 125 and speed 6 lasts 64 * 0.12 = 7.68 seconds.
double song_seconds(const Song& song)
{
    double t = 0.0;
    int tempo = song.tempo, speed = song.speed;
    for (int idx : song.order) {
        const SongSection& s = song.sections[(size_t)idx];
        if (s.tempo) tempo = s.tempo;
        if (s.speed) speed = s.speed;
        t += s.rows * row_seconds(tempo, speed);
    }
    return t;
}
