// SPDX-License-Identifier: GPL-2.0-or-later
#include "effect_synth.h"

#include <cmath>
#include <cstdlib>

#include "audio_io.h"

// Turns effect text into recipes and renders a recipe to mono samples. Parsing goes line by line:
// a "sound" line opens a recipe and the "voice" lines after it add to that recipe, so order in the
// text matters. Rendering adds the voices into one buffer sized by the recipe, then applies echo,
// saturation and the final levelling to the whole mix. The parser's range checks are what let the
// renderer divide by step and raise pitch ratios to powers without testing them again.
static const double TAU = 6.283185307179586;

// Reads a letter, an optional # or b, then an octave from 0 to 9. "Bb3" gives 11 - 1 + (3 + 1) *
// 12 = 58. The number is left untouched on failure.
bool note_number(const std::string& name, int* number)
{
    if (name.size() < 2) return false;
    // Semitones above C, because octaves turn over at C and not at A.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char c = name[0];
    // Only the first letter is folded to upper case; a 'b' after it means flat, so "bb3" is B
    // flat.
    if (c >= 'a' && c <= 'g') c = (char)(c - 'a' + 'A');
    if (c < 'A' || c > 'G') return false;
    int semis = base[c - 'A'];
    size_t i = 1;
    if (name[i] == '#') { ++semis; ++i; }
    else if (name[i] == 'b') { --semis; ++i; }
    // An accidental with no octave stops here; strtol would read the empty rest of "C#" as octave
    // 0.
    if (i >= name.size()) return false;
    char* end = nullptr;
    long octave = strtol(name.c_str() + i, &end, 10);
    if (*end != '\0' || octave < 0 || octave > 9) return false;
    *number = (int)(octave + 1) * 12 + semis;
    return true;
}

// Note 69 is the 440 Hz reference and 12 steps double the pitch: "A5" is 81, so 880 Hz. The rest
// names are tested first because note_number rejects them.
bool note_frequency(const std::string& name, float* hz)
{
    if (name == "r" || name == "-") {
        *hz = 0.0f;
        return true;
    }
    int n;
    if (!note_number(name, &n)) return false;
    *hz = (float)(440.0 * pow(2.0, (n - 69) / 12.0));
    return true;
}

// The whole string has to be a number. strtof leaves end on the terminator for an empty string
// too, hence the separate test. The value is written even when this returns false.
static bool parse_float(const std::string& s, float* v)
{
    char* end = nullptr;
    *v = strtof(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

// Applies one key=value pair to the voice. Errors carry no line number here; parse_effects puts it
// in front.
static bool set_voice_key(EffectVoice* v, const std::string& key, const std::string& val, std::string* error)
{
    if (key == "wave") {
        // Same order as EffectWave, since the index found is stored as the wave.
        static const char* names[] = {"sine", "square", "saw", "tri", "noise", "stepnoise"};
        for (int i = 0; i < 6; ++i)
            if (val == names[i]) { v->wave = i; return true; }
        *error = "unknown wave " + val;
        return false;
    }
    if (key == "curve") {
        if (val == "exp") v->exp_curve = true;
        else if (val == "lin") v->exp_curve = false;
        else { *error = "unknown curve " + val; return false; }
        return true;
    }
    if (key == "notes") {
        size_t start = 0;
        // The <= lets an empty piece through to note_frequency, which rejects it, so an empty list
        // or a trailing comma is an error.
        while (start <= val.size()) {
            size_t comma = val.find(',', start);
            if (comma == std::string::npos) comma = val.size();
            float hz;
            if (!note_frequency(val.substr(start, comma - start), &hz)) {
                *error = "bad note in " + val;
                return false;
            }
            v->notes.push_back(hz);
            start = comma + 1;
        }
        return true;
    }
    if (key == "seed") {
        v->seed = (unsigned)strtoul(val.c_str(), nullptr, 10);
        return true;
    }
    // The table points into this particular voice, so it is built on each call and cannot be
    // static.
    struct { const char* name; float* field; } fields[] = {
        {"t", &v->start}, {"len", &v->length}, {"f0", &v->f0}, {"f1", &v->f1},
        {"step", &v->step}, {"bend", &v->bend}, {"vib", &v->vib_rate}, {"vibdepth", &v->vib_depth},
        {"trem", &v->trem_rate}, {"tremdepth", &v->trem_depth}, {"duty", &v->duty},
        {"fm", &v->fm_ratio}, {"fmi0", &v->fm_index0}, {"fmi1", &v->fm_index1},
        {"a", &v->attack}, {"d", &v->decay}, {"r", &v->release}, {"amp", &v->amp},
        {"lp0", &v->lp0}, {"lp1", &v->lp1}, {"res", &v->resonance}, {"hp", &v->hp}, {"crush", &v->crush},
    };
    for (auto& f : fields) {
        if (key == f.name) {
            if (!parse_float(val, f.field)) {
                *error = "bad number for " + key + ": " + val;
                return false;
            }
            return true;
        }
    }
    *error = "unknown voice key " + key;
    return false;
}

// On failure, out keeps the recipes read so far; use it only when this returns true.
bool parse_effects(const std::string& text, std::vector<EffectRecipe>* out, std::string* error)
{
    out->clear();
    std::vector<std::string> lines = source_lines(text);
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::vector<std::string> words = split_words(lines[ln]);
        if (words.empty()) continue;
        std::string where = "line " + std::to_string(ln + 1) + ": ";
        if (words[0] == "sound") {
            if (words.size() < 2) { *error = where + "sound needs a path"; return false; }
            EffectRecipe recipe;
            recipe.path = words[1];
            for (size_t i = 2; i < words.size(); ++i) {
                size_t eq = words[i].find('=');
                // A word without '=' becomes a key with an empty value, which parse_float then
                // refuses.
                std::string key = words[i].substr(0, eq), val = eq == std::string::npos ? "" : words[i].substr(eq + 1);
                float f;
                if (!parse_float(val, &f)) { *error = where + "bad value " + words[i]; return false; }
                if (key == "len") recipe.length = f;
                else if (key == "rate") recipe.rate = (int)f;
                else if (key == "peak") recipe.peak_db = f;
                else if (key == "push") recipe.push_db = f;
                else if (key == "echo") recipe.echo_delay = f;
                else if (key == "feedback") recipe.echo_feedback = f;
                else if (key == "drive") recipe.drive = f;
                else { *error = where + "unknown sound key " + key; return false; }
            }
            if (recipe.length <= 0.0f || recipe.rate < 8000 || recipe.rate > 48000) {
                *error = where + "bad length or rate";
                return false;
            }
            out->push_back(recipe);
        } else if (words[0] == "voice") {
            if (out->empty()) { *error = where + "voice before any sound"; return false; }
            EffectVoice v;
            // The default seed depends on the voice's position, so noise voices differ yet repeat
            // from run to run: 7936 for the first voice of the first sound, 8067 for its second. A
            // seed key replaces it below.
            v.seed = (unsigned)(out->size() * 7919 + out->back().voices.size() * 131 + 17);
            for (size_t i = 1; i < words.size(); ++i) {
                size_t eq = words[i].find('=');
                if (eq == std::string::npos) { *error = where + "expected key=value: " + words[i]; return false; }
                if (!set_voice_key(&v, words[i].substr(0, eq), words[i].substr(eq + 1), error)) {
                    *error = where + *error;
                    return false;
                }
            }
            // Step is a divisor and f0 the base of the exponential sweep, so both must be above
            // zero. A negative length is allowed, as it means "to the end"; zero is not.
            if (v.step <= 0.0f || v.f0 <= 0.0f || v.attack < 0.0f || v.decay < 0.0f || v.release < 0.0f ||
                v.start < 0.0f || v.length == 0.0f || (v.lp0 < 0.0f) || v.duty <= 0.0f || v.duty >= 1.0f) {
                *error = where + "voice has a step, pitch, duty or time out of range";
                return false;
            }
            out->back().voices.push_back(v);
        } else {
            *error = where + "unknown directive " + words[0];
            return false;
        }
    }
    // This has to wait for the end of the text, since a sound's voices come on later lines.
    for (const EffectRecipe& s : *out)
        if (s.voices.empty()) { *error = s.path + " has no voices"; return false; }
    return true;
}

// Adds one voice into the mix, sample by sample: pitch, oscillator, low-pass, high-pass,
// sample-and-hold, then envelope. Phases count cycles, not radians.
static void render_voice(const EffectVoice& v, const EffectRecipe& recipe, std::vector<float>* mix)
{
    const double fs = recipe.rate;
    const int total = (int)mix->size();
    int first = (int)lround(v.start * fs);
    double len = v.length > 0 ? v.length : recipe.length - v.start;
    // A note run without a length lasts as long as its notes: four at 0.1 s give 0.4 s.
    if (!v.notes.empty() && v.length <= 0) len = v.step * (double)v.notes.size();
    int count = (int)lround(len * fs);
    if (first >= total || count <= 0) return;
    // Only the sample count is cut. len stays whole, so sweeps and fades keep their timing and a
    // voice that overruns the sound is cut off mid-shape.
    if (first + count > total) count = total - first;

    NoiseGen noise(v.seed);
    double phase = 0.0, mod_phase = 0.0, vib_phase = 0.0, trem_phase = 0.0;
    double held_noise = 0.0, step_phase = 0.0;
    double ic1 = 0.0, ic2 = 0.0;
    double hp_prev_in = 0.0, hp_prev_out = 0.0;
    const double hp_r = v.hp > 0 ? exp(-TAU * v.hp / fs) : 0.0;
    // Starting at 1 makes the first sample get captured instead of holding silence.
    double crush_phase = 1.0, crush_value = 0.0;
    const double f1 = v.f1 > 0 ? v.f1 : v.f0;
    const double lp1 = v.lp1 > 0 ? v.lp1 : v.lp0;
    // Zero is a real target here, fading the modulation out, whereas a zero f1 or lp1 holds the
    // start value.
    const double fmi1 = v.fm_index1 >= 0 ? v.fm_index1 : v.fm_index0;
    int last_note = -1;

    for (int i = 0; i < count; ++i) {
        double t = i / fs;
        double u = t / len;
        double seg_t = t, seg_len = len;
        double freq;
        if (!v.notes.empty()) {
            int n = (int)(t / v.step);
            // Past the end of the run the last note stays current and seg_t grows beyond the step,
            // so any release keeps it silent.
            if (n >= (int)v.notes.size()) n = (int)v.notes.size() - 1;
            seg_t = t - n * v.step;
            seg_len = v.step;
            // Each note restarts the oscillator, so its onset has the same shape whatever came
            // before.
            if (n != last_note) {
                last_note = n;
                phase = 0.0;
                mod_phase = 0.0;
            }
            freq = v.notes[(size_t)n];
            // Skips the rest of the loop body, so filter memories and the vibrato and tremolo
            // phases stand still during a rest.
            if (freq <= 0.0) continue;  // a rest
            freq *= pow(2.0, v.bend * (seg_t / seg_len) / 12.0);
        } else if (v.exp_curve) {
            // Equal ratios in equal times: from 400 to 100 Hz the midpoint is 200, where the
            // linear sweep gives 250.
            freq = v.f0 * pow(f1 / v.f0, u);
        } else {
            freq = v.f0 + (f1 - v.f0) * u;
        }
        if (v.vib_rate > 0) {
            vib_phase += v.vib_rate / fs;
            freq *= pow(2.0, v.vib_depth * sin(TAU * vib_phase) / 12.0);
        }
        double dt = freq / fs;
        // Keeps the pitch under half the sample rate, with vibrato and bend already included.
        if (dt > 0.45) dt = 0.45;

        double s = 0.0;
        double p = phase;
        if (v.fm_ratio > 0) {
            double index = v.fm_index0 + (fmi1 - v.fm_index0) * u;
            // The index is in radians, so dividing by TAU turns it into cycles. The modulator
            // advances by a multiple of dt and so follows the pitch sweep.
            p += index * sin(TAU * mod_phase) / TAU;
            mod_phase += dt * v.fm_ratio;
            mod_phase -= floor(mod_phase);
            // The modulation can push p outside 0..1, which the wave shapes below rely on.
            p -= floor(p);
        }
        switch (v.wave) {
        case WAVE_SINE: s = sin(TAU * p); break;
        case WAVE_SQUARE: {
            double duty = v.duty;
            // At duty 0.25 the raw pulse averages 0.25 - 0.75 = -0.5, exactly the offset removed
            // at the end of this case.
            s = p < duty ? 1.0 : -1.0;
            s += poly_blep(p, dt);
            double q = p - duty;
            if (q < 0) q += 1.0;
            s -= poly_blep(q, dt);
            s -= 2.0 * duty - 1.0;  // keep the pulse centred whatever the duty
            break;
        }
        case WAVE_SAW: s = 2.0 * p - 1.0 - poly_blep(p, dt); break;
        case WAVE_TRIANGLE: s = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; break;
        case WAVE_NOISE: s = noise.bipolar(); break;
        case WAVE_STEPNOISE:
            // Here the pitch sets how often a new random level is drawn; plain noise ignores it.
            step_phase += dt;
            if (step_phase >= 1.0 || i == 0) {
                step_phase -= floor(step_phase);
                held_noise = noise.bipolar();
            }
            s = held_noise;
            break;
        }
        phase += dt;
        phase -= floor(phase);

        if (v.lp0 > 0) {
            // Trapezoidal state-variable low-pass: stable at any cutoff.
            double fc = v.lp0 * pow(lp1 / v.lp0, u);
            // tan() shoots up towards half the sample rate, so the cutoff stops short of it.
            if (fc > fs * 0.45) fc = fs * 0.45;
            double g = tan(M_PI * fc / fs);
            // Damping: 1.414 at no resonance gives a flat response, about 0.13 at 0.95 a sharp
            // peak.
            double k = 1.414 - 1.35 * v.resonance;
            double a1 = 1.0 / (1.0 + g * (g + k));
            double a2 = g * a1, a3 = g * a2;
            double v3 = s - ic2;
            double v1 = a1 * ic1 + a2 * v3;
            double v2 = ic2 + a2 * ic1 + a3 * v3;
            ic1 = 2.0 * v1 - ic1;
            ic2 = 2.0 * v2 - ic2;
            s = v2;
        }
        if (v.hp > 0) {
            // Passes on changes and lets a constant input die away, so it needs both the previous
            // input and the previous output.
            double y = hp_r * (hp_prev_out + s - hp_prev_in);
            hp_prev_in = s;
            hp_prev_out = y;
            s = y;
        }
        if (v.crush > 0) {
            crush_phase += v.crush / fs;
            if (crush_phase >= 1.0) {
                crush_phase -= floor(crush_phase);
                crush_value = s;
            }
            s = crush_value;
        }

        // The envelope runs on segment time, so each note of a run gets its own attack, decay and
        // release. Decay is exponential, reaching about 37% after v.decay seconds; the factors
        // multiply, so they may overlap on short notes.
        double env = v.amp;
        if (v.attack > 0 && seg_t < v.attack) env *= seg_t / v.attack;
        if (v.decay > 0) env *= exp(-seg_t / v.decay);
        double left = seg_len - seg_t;
        if (v.release > 0 && left < v.release) env *= left > 0 ? left / v.release : 0.0;
        if (v.trem_rate > 0) {
            trem_phase += v.trem_rate / fs;
            // Swings between full level and 1 - trem_depth, starting at full.
            env *= 1.0 - v.trem_depth * 0.5 * (1.0 - cos(TAU * trem_phase));
        }
        (*mix)[(size_t)(first + i)] += (float)(s * env);
    }
}

// The buffer length is fixed at the start, so echoes past the end are dropped. Levelling comes
// last because echo and saturation both change the peak.
std::vector<float> render_effect(const EffectRecipe& recipe)
{
    std::vector<float> mix((size_t)lround(recipe.length * recipe.rate), 0.0f);
    for (const EffectVoice& v : recipe.voices) render_voice(v, recipe, &mix);
    if (recipe.echo_delay > 0) {
        size_t d = (size_t)lround(recipe.echo_delay * recipe.rate);
        // Working forwards in place, each echo feeds the next: feedback 0.5 gives repeats at 0.5,
        // 0.25, 0.125.
        for (size_t i = d; i < mix.size(); ++i) mix[i] += recipe.echo_feedback * mix[i - d];
    }
    if (recipe.drive > 0) {
        // Denser, louder body for impacts: normalise, then saturate.
        float peak = 0.0f;
        for (float v : mix) peak = fmaxf(peak, fabsf(v));
        // A silent mix would divide by zero. Otherwise the peak maps to 1 and quieter parts rise:
        // with drive 2, half the peak becomes about 0.79.
        if (peak > 0) {
            float norm = tanhf(recipe.drive);
            for (float& v : mix) v = tanhf(recipe.drive * v / peak) / norm;
        }
    }
    // Clicks at the edges: 3 ms in, 8 ms out.
    finish_effect(&mix, recipe.rate, recipe.rate * 3 / 1000, recipe.rate * 8 / 1000, recipe.peak_db, recipe.push_db);
    return mix;
}
