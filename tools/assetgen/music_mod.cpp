// SPDX-License-Identifier: GPL-2.0-or-later
#include "music_mod.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio_io.h"
#include "effect_synth.h"

namespace {

// Tracker periods for C-1 .. B-3 at finetune 0.
const int PERIODS[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

// Playback rate of tracker C-2 (PAL clock / 2 / period 428).
const double C2_RATE = 7093789.2 / (2.0 * 428.0);
// Half of period 428 is 214, which doubles C2_RATE to about 16574.3 Hz; this is that rate cut to a
// whole number.
const int DRUM_RATE = 16574;  // tracker C-3

const double TAU = 6.283185307179586;

// One "tone" line of the source; a key that is left out keeps the default below. decay chooses
// between two kinds of sample: above 0 the tone plays once and uses length, otherwise it loops and
// uses loop_cycles and chorus. A bright0 of 0 or less means the onset is as bright as the rest.
struct ToneRecipe {
    std::string name;
    int cycle = 32;
    std::string wave = "saw";
    double duty = 0.5;
    double bright = 12.0, bright0 = -1.0;  // harmonic roll-off at rest and at the onset
    double punch = 0.0;                    // seconds the onset brightness takes to settle
    double attack = 0.0;                   // seconds of amplitude ramp
    double decay = 0.0;                    // > 0: no loop, exponential decay over length
    double length = 0.5;                   // seconds, for decaying tones
    int loop_cycles = 1;
    bool chorus = false;
    double sub = 0.0;                      // level of a sine an octave below
};

// Reads w[1] as the name without a check, so the caller must pass at least two words. Keys may
// come in any order, and a repeated key keeps its last value.
bool parse_tone(const std::vector<std::string>& w, ToneRecipe* t, std::string* error)
{
    t->name = w[1];
    for (size_t i = 2; i < w.size(); ++i) {
        size_t eq = w[i].find('=');
        if (eq == std::string::npos) { *error = "expected key=value: " + w[i]; return false; }
        std::string key = w[i].substr(0, eq), val = w[i].substr(eq + 1);
        // Converted for every key, but a wave name uses val and ignores this number.
        double v = strtod(val.c_str(), nullptr);
        if (key == "cycle") t->cycle = (int)v;
        else if (key == "wave") t->wave = val;
        else if (key == "duty") t->duty = v;
        else if (key == "bright") t->bright = v;
        else if (key == "bright0") t->bright0 = v;
        else if (key == "punch") t->punch = v;
        else if (key == "attack") t->attack = v;
        else if (key == "decay") t->decay = v;
        else if (key == "length") t->length = v;
        else if (key == "loopcycles") t->loop_cycles = (int)v;
        else if (key == "chorus") t->chorus = v != 0;
        else if (key == "sub") t->sub = v;
        else { *error = "unknown tone key " + key; return false; }
    }
    // A power of two has a single bit set: 32 & 31 is 0, while 48 & 47 is 32 and is refused.
    // make_tone relies on this, as it puts the base note a whole number of octaves from 60 and
    // keeps every cycle an even number of bytes.
    bool pow2 = t->cycle >= 8 && t->cycle <= 256 && (t->cycle & (t->cycle - 1)) == 0;
    if (!pow2) { *error = "tone cycle must be a power of two from 8 to 256"; return false; }
    if (t->wave != "saw" && t->wave != "square" && t->wave != "tri" && t->wave != "sine") {
        *error = "unknown tone wave " + t->wave;
        return false;
    }
    // The chorus voice fits one extra cycle into the loop, so a short loop would put it far off
    // pitch: one extra in 4 is already a quarter faster.
    if (t->loop_cycles < 1 || (t->chorus && t->loop_cycles < 4)) { *error = "bad loopcycles"; return false; }
    return true;
}

// Harmonic k's amplitude for the tone's wave shape.
double harmonic(const ToneRecipe& t, int k)
{
    if (t.wave == "sine") return k == 1 ? 1.0 : 0.0;
    if (t.wave == "saw") return 1.0 / k;
    // Odd harmonics only, with alternating sign: 1, then -1/9 for k = 3 and 1/25 for k = 5.
    if (t.wave == "tri") return (k % 2) ? ((k / 2) % 2 ? -1.0 : 1.0) / (double)(k * k) : 0.0;
    // pulse of the given duty
    return sin(M_PI * k * t.duty) / k;
}

// Band-limited, so the loop holds no aliasing however bright.
double tone_value(const ToneRecipe& t, double phase, double bright)
{
    double s = 0.0;
    // Stays below half the cycle, the highest harmonic the samples can carry: a cycle of 32 stops
    // at 15, one of 8 at 3.
    int max_k = t.cycle / 2 - 1;
    for (int k = 1; k <= max_k; ++k) {
        double a = harmonic(t, k);
        if (a == 0.0) continue;
        // The roll-off halves the harmonic whose number equals bright: with bright 12, harmonic 12
        // keeps 0.5 of its level and harmonic 1 nearly all of it.
        double roll = 1.0 / (1.0 + (k / bright) * (k / bright));
        s += a * roll * sin(TAU * k * phase);
    }
    return s;
}

// Renders at C2_RATE, either as a one-shot or as an onset followed by a loop, then scales the
// result to 8 bits. tone_value is given a phase that restarts every n samples, so each cycle lines
// up with the next and only brightness and envelope change.
ModSample make_tone(const ToneRecipe& t)
{
    ModSample m;
    m.name = t.name;
    // The note heard at tracker C-2, which write_mod places at index 12 of PERIODS. A cycle of 32
    // gives 60, 64 gives 48 and 16 gives 72.
    m.base_note = 60 + (int)lround(12.0 * log2(32.0 / t.cycle));
    const int n = t.cycle;
    std::vector<double> s;
    double bright0 = t.bright0 > 0 ? t.bright0 : t.bright;
    if (t.decay > 0) {
        int count = (int)(t.length * C2_RATE);
        // Cut to whole cycles: 0.5 s is 4143 samples, which a cycle of 32 trims to 4128.
        count -= count % n;
        for (int i = 0; i < count; ++i) {
            double time = i / C2_RATE;
            double b = t.punch > 0 ? t.bright + (bright0 - t.bright) * exp(-time / t.punch) : t.bright;
            double env = exp(-time / t.decay);
            if (t.attack > 0 && time < t.attack) env *= time / t.attack;
            double v = tone_value(t, (double)(i % n) / n, b);
            if (t.sub > 0) v += t.sub * sin(TAU * (double)(i % (2 * n)) / (2 * n));
            s.push_back(env * v);
        }
        // Last cycle fades to nothing so the end does not click.
        for (int i = 0; i < n && i < count; ++i) s[(size_t)(count - 1 - i)] *= (double)i / n;
    } else {
        // After three punch times only about 5% of the extra brightness is left, so the step to
        // the steady value at the loop start is small. Taking the larger of the two also completes
        // the attack before the loop, which would otherwise repeat the ramp.
        double settle = fmax(t.punch * 3.0, t.attack);
        // Rounded up to whole cycles so the loop begins at phase 0. A punch of 0.05 s needs 1243
        // samples, or 38.8 cycles of 32, and so gets 39 cycles, 1248 samples.
        int attack_cycles = (int)ceil(settle * C2_RATE / n);
        int a_len = attack_cycles * n;
        int loop_len = n * t.loop_cycles;
        if (t.sub > 0 && (t.loop_cycles % 2)) loop_len *= 2;  // the sub needs two cycles
        for (int i = 0; i < a_len + loop_len; ++i) {
            double time = i / C2_RATE;
            double b = t.punch > 0 && i < a_len ? t.bright + (bright0 - t.bright) * exp(-time / t.punch) : t.bright;
            double env = t.attack > 0 && time < t.attack ? time / t.attack : 1.0;
            double v = tone_value(t, (double)(i % n) / n, b);
            if (t.chorus) {
                // A second voice one cycle faster over the loop: slow beating
                // that still repeats exactly at the loop's end.
                int cyc = t.loop_cycles;
                double ph = (double)(i % loop_len) * (cyc + 1) / (double)loop_len;
                v = 0.6 * v + 0.6 * tone_value(t, ph - floor(ph), b);
            }
            if (t.sub > 0) v += t.sub * sin(TAU * (double)(i % (2 * n)) / (2 * n));
            s.push_back(env * v);
        }
        // Counted in samples here; write_mod halves both values, which loses nothing because n is
        // even. The loop runs to the very end of the data.
        m.loop_start = a_len;
        m.loop_length = loop_len;
    }
    double peak = 0.0;
    for (double v : s) peak = fmax(peak, fabs(v));
    // Brings the loudest sample to 126, inside the int8_t range, so tones come out at equal peak
    // level whatever their recipe. A silent tone gets gain 0 instead of a division by zero.
    double g = peak > 0 ? 126.0 / peak : 0.0;
    for (double v : s) m.data.push_back((int8_t)lround(v * g));
    // Module lengths count two-byte words, so an odd byte at the end could not be described.
    if (m.data.size() % 2) m.data.push_back(0);
    return m;
}

// Module files store their 16-bit numbers high byte first.
void put_be16(std::vector<uint8_t>* b, int v)
{
    b->push_back((uint8_t)((v >> 8) & 0xff));
    b->push_back((uint8_t)(v & 0xff));
}

// Writes exactly n bytes, cutting longer text and filling shorter text with zeros, so the fixed
// header layout holds. Text of n characters or more gets no terminator.
void put_text(std::vector<uint8_t>* b, const std::string& s, size_t n)
{
    for (size_t i = 0; i < n; ++i) b->push_back(i < s.size() ? (uint8_t)s[i] : 0);
}

// A tracker volume 0..64 moved by the song's level.
int scaled_volume(int volume, float level_db)
{
    long v = lround(volume * pow(10.0, level_db / 20.0));
    return v < 0 ? 0 : (v > 64 ? 64 : (int)v);
}

struct ModCell {
    int sample = 0, period = 0, effect = 0, param = 0;
    // Effect 0 with a parameter is an arpeggio, so only a zero in both means the slot is free.
    bool has_effect() const { return effect != 0 || param != 0; }
};

}  // namespace

// Fills the bank with the tones first and the drums after them, replacing its former contents. On
// failure it returns false with error set, and the bank may hold only part of the samples.
bool build_mod_samples(const std::string& tones_text, const std::string& drums_text,
                       std::vector<ModSample>* bank, std::string* error)
{
    bank->clear();
    std::vector<std::string> lines = source_lines(tones_text);
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::vector<std::string> w = split_words(lines[ln]);
        if (w.empty()) continue;
        if (w[0] != "tone" || w.size() < 2) {
            *error = "tones.txt line " + std::to_string(ln + 1) + ": expected tone NAME key=value...";
            return false;
        }
        ToneRecipe t;
        if (!parse_tone(w, &t, error)) {
            *error = "tones.txt line " + std::to_string(ln + 1) + ": " + *error;
            return false;
        }
        bank->push_back(make_tone(t));
    }
    std::vector<EffectRecipe> drums;
    if (!parse_effects(drums_text, &drums, error)) {
        *error = "drums.txt: " + *error;
        return false;
    }
    for (EffectRecipe d : drums) {
        // d is a copy, so the rate can be changed for the module without touching the parsed
        // recipe.
        d.rate = DRUM_RATE;
        std::vector<float> pcm = render_effect(d);
        ModSample m;
        m.name = d.path;
        m.base_note = 48;  // the recorded pitch at tracker C-3
        // Clipped before scaling, since a value beyond 1 would not fit int8_t. There is no peak
        // scaling as in make_tone, so the drums keep their levels relative to each other.
        for (float v : pcm) m.data.push_back((int8_t)lrintf(fmaxf(-1.0f, fminf(1.0f, v)) * 127.0f));
        if (m.data.size() % 2) m.data.push_back(0);
        bank->push_back(m);
    }
    return true;
}

// Works in three stages: match instruments to samples, turn the used sections into patterns, then
// write header, patterns and sample data. All checks come before the first byte, so a failure sets
// error and leaves out as it was.
bool write_mod(const Song& song, const std::vector<ModSample>& bank, std::vector<uint8_t>* out, std::string* error)
{
    if (song.channels.size() != 4) { *error = "a module has exactly 4 channels"; return false; }
    if (song.instruments.size() > 31) { *error = "more than 31 instruments"; return false; }
    std::vector<const ModSample*> samples;
    for (const SongInstrument& in : song.instruments) {
        // The search does not stop at the first match, so the last sample of a name wins; a drum
        // therefore replaces a tone of the same name.
        const ModSample* found = nullptr;
        for (const ModSample& m : bank)
            if (m.name == in.name) found = &m;
        if (!found) { *error = "no sample named " + in.name; return false; }
        // The header holds the length as a 16-bit count of words, and 65535 words are 131070
        // bytes.
        if (found->data.size() > 131070) { *error = "sample too long: " + in.name; return false; }
        samples.push_back(found);
    }

    // Patterns: every section used by the order, cut in 64-row pieces; the
    // last piece of a shorter section ends with a pattern break.
    std::vector<std::vector<int>> section_patterns(song.sections.size());
    std::vector<std::vector<ModCell>> patterns;  // 64 rows x 4 channels each
    for (int idx : song.order) {
        // A section that the order repeats is converted once; its patterns are listed again
        // further down.
        if (!section_patterns[(size_t)idx].empty()) continue;
        const SongSection& s = song.sections[(size_t)idx];
        // Volumes at the section's start are the instruments' own until a
        // note in the section sets them; a fade runs from those.
        std::vector<int> fade_start_volume(4);
        for (int ch = 0; ch < 4; ++ch) {
            int inst = ch < (int)song.channel_inst.size() ? song.channel_inst[(size_t)ch] : -1;
            fade_start_volume[(size_t)ch] = inst >= 0 ? scaled_volume(song.instruments[(size_t)inst].volume, song.level_db) : 0;
        }
        // A section of 100 rows becomes one piece of 64 rows and one of 36. The second still fills
        // a whole pattern, its other rows staying empty.
        for (int start = 0; start < s.rows; start += 64) {
            int rows = s.rows - start < 64 ? s.rows - start : 64;
            std::vector<ModCell> pat(64 * 4);
            for (int ch = 0; ch < 4; ++ch) {
                for (int r = 0; r < rows; ++r) {
                    const SongCell& c = s.cells[(size_t)ch][(size_t)(start + r)];
                    ModCell& m = pat[(size_t)(r * 4 + ch)];
                    if (c.note >= 0) {
                        const ModSample* smp = samples[(size_t)c.inst];
                        // With base note 60, note 60 gives index 12 and period 428. The three
                        // octaves of PERIODS then cover notes 48 to 83.
                        int index = c.note - smp->base_note + 12;
                        if (index < 0 || index > 35) {
                            *error = "section " + s.name + " channel " + song.channels[(size_t)ch] + " row " +
                                     std::to_string(start + r) + ": note " + std::to_string(c.note) +
                                     " is outside the tracker range of " + smp->name;
                            return false;
                        }
                        // Sample numbers in a cell start at 1, as 0 means no sample.
                        m.sample = c.inst + 1;
                        m.period = PERIODS[index];
                        // A cell has one effect slot, and each later step that applies overwrites
                        // it. A note without its own volume leaves the slot free and sounds at the
                        // default volume in the sample header.
                        if (c.volume >= 0) { m.effect = 0xC; m.param = scaled_volume(c.volume, song.level_db); }
                    }
                    if (c.cut) { m.effect = 0xC; m.param = 0; }
                    if (c.chord_size >= 3) {
                        // An arpeggio holds two semitone offsets of four bits each: offsets 4 and
                        // 7 pack to 0x47. A four-note chord gives up chord[2] for chord[3] when
                        // that fits, so 4, 7, 10 becomes 0x4A.
                        int x = c.chord[1], y = c.chord_size == 4 && c.chord[3] <= 15 ? c.chord[3] : c.chord[2];
                        // An offset too large for four bits drops an octave, so 16 is played as 4.
                        if (x > 15) x -= 12;
                        if (y > 15) y -= 12;
                        m.effect = 0;
                        m.param = (x << 4) | y;
                    }
                    if (c.vibrato && c.note < 0 && !c.cut) { m.effect = 4; m.param = c.vibrato; }
                }
            }
            // An ending: every channel's volume falls row by row from where it
            // stands to nothing by the section's last-but-one row, a volume
            // command only where the value changes (it takes the cell's
            // effect slot), so the last row is free for a pattern break.
            if (s.fade_rows > 0) {
                for (int ch = 0; ch < 4; ++ch) {
                    int level = fade_start_volume[(size_t)ch];
                    int shown = -1;
                    for (int r = 0; r < rows; ++r) {
                        int row = start + r;
                        const SongCell& c = s.cells[(size_t)ch][(size_t)row];
                        ModCell& m = pat[(size_t)(r * 4 + ch)];
                        if (c.note >= 0) {
                            level = c.volume >= 0 ? scaled_volume(c.volume, song.level_db)
                                                  : scaled_volume(song.instruments[(size_t)c.inst].volume, song.level_db);
                            // A new note resets the channel to the instrument's volume, so the
                            // fade must send its value again even if it has not changed.
                            shown = -1;
                        }
                        if (c.cut) level = 0;
                        // Rows since the fade began, counted over the whole section so that a fade
                        // can cross from one pattern into the next. With 64 rows and fade_rows 16
                        // it is 0 at row 48.
                        int into = row - (s.rows - s.fade_rows);
                        if (into < 0) continue;
                        int steps = s.fade_rows - 2;
                        // Squared, as a ringing chord dies away: slower at first.
                        double x = (double)(steps - into) / (steps + 1);
                        // For that fade steps is 14, and a level of 64 gives 56 at row 48, 14 at
                        // row 55 and 0 from row 62 on.
                        int v = into >= steps ? 0 : (int)lround(level * x * x);
                        if (v == shown) continue;
                        m.effect = 0xC;
                        m.param = v;
                        shown = v;
                    }
                    // Hands the next piece the level before fading, since the curve is worked out
                    // afresh from it on each row; a faded value would be reduced twice.
                    fade_start_volume[(size_t)ch] = level;
                }
            }
            // Global commands go on whichever channel has a free effect slot.
            struct Global { int row, effect, param; };
            std::vector<Global> globals;
            // Speed and tempo share command 0xF, and players tell them apart by value: below 32 is
            // ticks per row, from 32 up is beats per minute. A section that sets both needs two
            // free slots in its first row.
            if (start == 0 && s.speed) globals.push_back({0, 0xF, s.speed});
            if (start == 0 && s.tempo) globals.push_back({0, 0xF, s.tempo});
            // Without the break a 36-row piece would play on through 28 empty rows. A full piece
            // needs none.
            if (rows < 64) globals.push_back({rows - 1, 0xD, 0});
            for (const Global& g : globals) {
                bool placed = false;
                // These commands act on the whole song, so any channel will do; the first free one
                // is taken and no note's effect is overwritten.
                for (int ch = 0; ch < 4 && !placed; ++ch) {
                    ModCell& m = pat[(size_t)(g.row * 4 + ch)];
                    if (!m.has_effect()) {
                        m.effect = g.effect;
                        m.param = g.param;
                        placed = true;
                    }
                }
                if (!placed) {
                    *error = "section " + s.name + " row " + std::to_string(start + g.row) + " has no free effect slot";
                    return false;
                }
            }
            section_patterns[(size_t)idx].push_back((int)patterns.size());
            patterns.push_back(pat);
        }
    }
    std::vector<int> order;
    // A section with patterns 0 and 1 that is played twice adds 0, 1, 0, 1.
    for (int idx : song.order)
        for (int p : section_patterns[(size_t)idx]) order.push_back(p);
    if (order.size() > 128) { *error = "order list longer than 128"; return false; }
    if (patterns.size() > 64) { *error = "more than 64 patterns"; return false; }

    std::vector<uint8_t>& b = *out;
    b.clear();
    put_text(&b, song.title, 20);
    // The format has room for 31 sample headers of 30 bytes each, so unused ones are written as
    // blanks; the offsets of all that follows depend on it.
    for (int i = 0; i < 31; ++i) {
        if (i < (int)samples.size()) {
            const ModSample* m = samples[(size_t)i];
            // The prefix takes 5 of the 22 bytes, leaving 17 for the name.
            put_text(&b, "plox " + m->name, 22);
            put_be16(&b, (int)m->data.size() / 2);
            b.push_back(0);  // finetune
            b.push_back((uint8_t)scaled_volume(song.instruments[(size_t)i].volume, song.level_db));
            if (m->loop_length > 0) {
                put_be16(&b, m->loop_start / 2);
                put_be16(&b, m->loop_length / 2);
            } else {
                put_be16(&b, 0);
                // By convention a loop of one word means that the sample does not repeat.
                put_be16(&b, 1);
            }
        } else {
            put_text(&b, "", 22);
            put_be16(&b, 0);
            b.push_back(0);
            b.push_back(0);
            put_be16(&b, 0);
            put_be16(&b, 1);
        }
    }
    b.push_back((uint8_t)order.size());
    b.push_back(127);
    // Always 128 entries. Players find the number of patterns from the highest entry, and the
    // sample data from that; this holds because every pattern stored comes from a section in the
    // order.
    for (int i = 0; i < 128; ++i) b.push_back(i < (int)order.size() ? (uint8_t)order[(size_t)i] : 0);
    b.push_back('M');
    b.push_back('.');
    b.push_back('K');
    b.push_back('.');
    for (const std::vector<ModCell>& pat : patterns) {
        for (const ModCell& m : pat) {
            // Four bytes per cell, with the sample number split around the period: sample 17,
            // period 428 and volume command 32 give 0x11 0xAC 0x1C 0x20.
            b.push_back((uint8_t)((m.sample & 0xf0) | ((m.period >> 8) & 0x0f)));
            b.push_back((uint8_t)(m.period & 0xff));
            b.push_back((uint8_t)(((m.sample & 0x0f) << 4) | (m.effect & 0x0f)));
            b.push_back((uint8_t)m.param);
        }
    }
    // Sample data follows without separators, in the order of the headers, and is located only by
    // adding up their lengths.
    for (const ModSample* m : samples)
        for (int8_t v : m->data) b.push_back((uint8_t)v);
    return true;
}
