// SPDX-License-Identifier: GPL-2.0-or-later
#include "music_synth.h"

#include <cmath>
#include <cstdlib>

#include "audio_io.h"
#include "effect_synth.h"

static const double TAU = 6.283185307179586;
// Drums are rendered at this rate as well, so a drum voice moves on by one sample per output
// frame.
static const int RATE = 44100;
// The house level of the synthesised tracks; the modules are set to meet it
// through the mixer (each song's level, measured by ploxitaner_mixcheck).
static const float MUSIC_RMS_DB = -26.0f;
// About 0.2 of full scale, while the RMS level above is about 0.05 before a song's own level is
// added.
static const float MUSIC_PEAK_DB = -14.0f;

// The settings of one synthesised instrument. Envelope times, lp_decay and vib_delay are in
// seconds, lp and vib_rate in Hz, lp_env in octaves and vib_depth in semitones. The echo and
// reverb values are send amounts, so 0 keeps the patch out of that effect.
struct SynthPatch {
    std::string name;
    int wave = 0;  // EffectWave
    double duty = 0.5;
    int unison = 1;
    double detune = 0.0;  // cents between the outermost unison voices
    double attack = 0.005, decay = 0.3, sustain = 0.7, release = 0.15;
    double lp = 8000.0, lp_env = 0.0, lp_decay = 0.2, resonance = 0.1;
    double vib_rate = 5.0, vib_depth = 0.0, vib_delay = 0.3;
    double gain = 0.5;
    double echo = 0.0, reverb = 0.0;
    int octave = 0;
    double spread = 0.5;  // stereo width of the unison
};

// The bank owns its patches through plain pointers. The destructor stands below the definition of
// SynthPatch because delete needs the complete type.
SynthBank::~SynthBank()
{
    for (SynthPatch* p : patches) delete p;
}

// Fills the bank from the two texts. On an error it returns at once and leaves what was already
// added in the bank, so a caller should use the bank only after true.
bool build_synth_bank(const std::string& patches_text, const std::string& drums_text, SynthBank* bank,
                      std::string* error)
{
    std::vector<std::string> lines = source_lines(patches_text);
    for (size_t ln = 0; ln < lines.size(); ++ln) {
        std::vector<std::string> w = split_words(lines[ln]);
        if (w.empty()) continue;
        std::string where = "patches.txt line " + std::to_string(ln + 1) + ": ";
        if (w[0] != "patch" || w.size() < 2) { *error = where + "expected patch NAME key=value..."; return false; }
        SynthPatch* p = new SynthPatch;
        // Handed to the bank before its keys are read, so an error in this line leaves no patch
        // without an owner.
        bank->patches.push_back(p);
        p->name = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            size_t eq = w[i].find('=');
            if (eq == std::string::npos) { *error = where + "expected key=value: " + w[i]; return false; }
            std::string key = w[i].substr(0, eq), val = w[i].substr(eq + 1);
            double v = strtod(val.c_str(), nullptr);
            if (key == "wave") {
                // The place of a name in this list becomes the wave number that osc switches on,
                // so the order must follow EffectWave.
                static const char* names[] = {"sine", "square", "saw", "tri", "noise"};
                p->wave = -1;
                for (int k = 0; k < 5; ++k)
                    if (val == names[k]) p->wave = k;
                if (p->wave < 0) { *error = where + "unknown wave " + val; return false; }
            }
            else if (key == "duty") p->duty = v;
            else if (key == "unison") p->unison = (int)v < 1 ? 1 : ((int)v > 7 ? 7 : (int)v);
            else if (key == "detune") p->detune = v;
            else if (key == "a") p->attack = v;
            else if (key == "d") p->decay = v;
            else if (key == "s") p->sustain = v;
            else if (key == "r") p->release = v;
            else if (key == "lp") p->lp = v;
            else if (key == "lpenv") p->lp_env = v;
            else if (key == "lpdecay") p->lp_decay = v;
            else if (key == "res") p->resonance = v;
            else if (key == "vib") p->vib_rate = v;
            else if (key == "vibdepth") p->vib_depth = v;
            else if (key == "vibdelay") p->vib_delay = v;
            else if (key == "gain") p->gain = v;
            else if (key == "echo") p->echo = v;
            else if (key == "reverb") p->reverb = v;
            else if (key == "octave") p->octave = (int)v;
            else if (key == "spread") p->spread = v;
            else { *error = where + "unknown patch key " + key; return false; }
        }
    }
    std::vector<EffectRecipe> drums;
    if (!parse_effects(drums_text, &drums, error)) {
        *error = "drums.txt: " + *error;
        return false;
    }
    // The loop takes a copy of each recipe, so the rate can be changed before rendering.
    // drum_names and drums share their index, which render_song uses to pair them.
    for (EffectRecipe d : drums) {
        d.rate = RATE;
        bank->drum_names.push_back(d.path);
        bank->drums.push_back(render_effect(d));
    }
    return true;
}

namespace {

const int MAX_VOICES = 48;
// Size of the per-oscillator arrays in Voice. The unison key is clamped to 1..7 when patches are
// read and must stay within this.
const int MAX_UNISON = 7;

// Trapezoidal state-variable low-pass.
struct Filter {
    // ic1 and ic2 are the filter's memory from sample to sample. The coefficients a1 to a3 are set
    // by render_song, which can change them while a note sounds without disturbing that memory.
    double ic1 = 0.0, ic2 = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
};

// Advances the filter by one sample and returns the low-pass output. It must run once per sample
// and side, as each call moves the state on.
double filter(Filter& f, double x)
{
    double v3 = x - f.ic2;
    double v1 = f.a1 * f.ic1 + f.a2 * v3;
    double v2 = f.ic2 + f.a2 * f.ic1 + f.a3 * v3;
    f.ic1 = 2.0 * v1 - f.ic1;
    f.ic2 = 2.0 * v2 - f.ic2;
    return v2;
}

// One sounding note or drum. Either patch or drum is set, and drum decides which way it is
// rendered. Both pointers reach into the bank, which has to outlive the rendering.
struct Voice {
    bool active = false;
    int channel = 0;
    const SynthPatch* patch = nullptr;
    const std::vector<float>* drum = nullptr;
    double freq = 0.0;
    double phase[MAX_UNISON] = {};
    double ratio[MAX_UNISON] = {};
    double gain_l[MAX_UNISON] = {}, gain_r[MAX_UNISON] = {};
    double level = 0.0;       // note volume
    long age = 0;
    bool released = false;
    // The envelope value at the moment of release. The release falls from there, so a note let go
    // during its attack or decay does not jump.
    double release_from = 0.0;
    double release_level = 1.0;
    double decay_level = 1.0;
    // Frequency after vibrato, held between the updates made every 16 samples.
    double pitch = 0.0;
    // The latest envelope value, read by release_channel and when a voice has to be stolen.
    double env = 0.0;
    Filter lf[2];  // left and right
    bool vibrato = false;
    NoiseGen noise{1};
};

// One sample of a wave at phase p, which runs from 0 to 1, with dt the phase step per sample.
// Square and saw round off their jumps with poly_blep to reduce aliasing; the triangle has no jump
// to round. The noise wave ignores the phase.
double osc(int wave, double p, double dt, double duty, NoiseGen& noise)
{
    switch (wave) {
    case WAVE_SINE: return sin(TAU * p);
    case WAVE_SQUARE: {
        // The wave rises at phase 0 and falls at phase duty. The second correction therefore uses
        // a phase shifted by duty and wrapped back into 0..1.
        double s = p < duty ? 1.0 : -1.0;
        s += poly_blep(p, dt);
        double q = p - duty;
        if (q < 0) q += 1.0;
        s -= poly_blep(q, dt);
        // Takes off the mean that an uneven duty leaves. At duty 0.25 the mean is -0.5, so the
        // output swings between 1.5 and -0.5.
        return s - (2.0 * duty - 1.0);
    }
    case WAVE_SAW: return 2.0 * p - 1.0 - poly_blep(p, dt);
    case WAVE_TRIANGLE: return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    default: return noise.bipolar();
    }
}

// A small room: four combs and two all-passes per side (left and right
// differ in their delay lengths so the tail is wide).
struct Reverb {
    std::vector<float> comb[2][4];
    size_t comb_pos[2][4] = {};
    float comb_store[2][4] = {};
    std::vector<float> ap[2][2];
    size_t ap_pos[2][2] = {};
    Reverb()
    {
        const int cl[4] = {1557, 1617, 1491, 1422};
        const int al[2] = {556, 441};
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < 4; ++i) comb[s][i].assign((size_t)(cl[i] + 23 * s), 0.0f);
            for (int i = 0; i < 2; ++i) ap[s][i].assign((size_t)(al[i] + 23 * s), 0.0f);
        }
    }
    // Runs one sample through one side: the combs in parallel, then the two all-passes in a row.
    // Each call advances that side's positions, so it must be called once per frame for each side.
    float process(int side, float in)
    {
        float out = 0.0f;
        for (int i = 0; i < 4; ++i) {
            std::vector<float>& buf = comb[side][i];
            size_t& p = comb_pos[side][i];
            float y = buf[p];
            // This smoothing passes steady levels at full strength, 0.8 / (1 - 0.2) = 1, and
            // weakens fast changes. High tones thus die sooner than low ones, and the loop gain
            // stays at or below 0.82, so the tail decays.
            comb_store[side][i] = y * 0.8f + comb_store[side][i] * 0.2f;  // damped feedback
            buf[p] = in + comb_store[side][i] * 0.82f;
            p = (p + 1) % buf.size();
            out += y;
        }
        for (int i = 0; i < 2; ++i) {
            std::vector<float>& buf = ap[side][i];
            size_t& p = ap_pos[side][i];
            float b = buf[p];
            buf[p] = out + b * 0.5f;
            out = b - out * 0.5f;
            p = (p + 1) % buf.size();
        }
        return out * 0.25f;
    }
};

}  // namespace

// Renders the song in one pass over the order, row by row: cells release and start voices, then
// the active voices are mixed up to the end of the row. Voices write to a dry mix and to echo and
// reverb sends, which are worked in once the last voice is done. DC removal, loudness, fades and
// the peak limit follow in that order. *stereo is set only on success.
bool render_song(const Song& song, const SynthBank& bank, std::vector<float>* stereo, std::string* error)
{
    const size_t nch = song.channels.size();
    // Resolve instruments to patches or drums.
    std::vector<const SynthPatch*> inst_patch(song.instruments.size(), nullptr);
    // An instrument may match a patch or a drum. If it matches both, start_voice takes the drum.
    std::vector<const std::vector<float>*> inst_drum(song.instruments.size(), nullptr);
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        for (const SynthPatch* p : bank.patches)
            if (p->name == song.instruments[i].name) inst_patch[i] = p;
        for (size_t d = 0; d < bank.drums.size(); ++d)
            if (bank.drum_names[d] == song.instruments[i].name) inst_drum[i] = &bank.drums[d];
        if (!inst_patch[i] && !inst_drum[i]) {
            *error = "no patch or drum named " + song.instruments[i].name;
            return false;
        }
    }

    // The extra 3 seconds hold the release and echo tails. The last pass of the loop over the
    // order renders the same 3 seconds.
    double seconds = song_seconds(song) + 3.0;
    size_t frames = (size_t)(seconds * RATE);
    // The dry mix and the echo send are stereo pairs; the reverb send is mono, with one value per
    // frame.
    std::vector<float> dry(frames * 2, 0.0f), echo_send(frames * 2, 0.0f), verb_send(frames, 0.0f);
    Voice voices[MAX_VOICES];
    // A fixed start value makes each rendering of the same song come out alike.
    unsigned seed = 12345;

    // Lets go of the sounding notes of a channel. Drums are passed over and play to their end, and
    // voices already in release keep their course.
    auto release_channel = [&](int ch) {
        for (Voice& v : voices)
            if (v.active && v.channel == ch && !v.released && !v.drum) {
                v.released = true;
                v.release_level = 1.0;
                v.release_from = v.env;
            }
    };
    // Takes a free voice, or failing that the quietest one in release. If all voices are busy and
    // none is in release, the new note is dropped and held notes are left alone.
    auto start_voice = [&](int ch, int inst, int note, double level) {
        Voice* slot = nullptr;
        for (Voice& v : voices)
            if (!v.active) { slot = &v; break; }
        if (!slot) {
            // Steal the quietest released voice.
            for (Voice& v : voices)
                if (v.released && (!slot || v.env < slot->env)) slot = &v;
        }
        if (!slot) return;
        Voice& v = *slot;
        // Clears the old phases, filter memory and envelope, which would otherwise leak into the
        // new note.
        v = Voice();
        v.active = true;
        v.channel = ch;
        v.level = level;
        v.noise = NoiseGen(seed = seed * 1103515245u + 12345u);
        if (inst_drum[(size_t)inst]) {
            v.drum = inst_drum[(size_t)inst];
            // A drum needs neither pitch nor oscillators, so the note number has no effect on it.
            return;
        }
        const SynthPatch* p = inst_patch[(size_t)inst];
        v.patch = p;
        // Equal temperament from A4, MIDI 69 at 440 Hz; note 60 with octave 0 gives about 261.6
        // Hz.
        v.freq = 440.0 * pow(2.0, (note + 12 * p->octave - 69) / 12.0);
        float pan = song.channel_pan[(size_t)ch];
        for (int u = 0; u < p->unison; ++u) {
            // Spreads the voices evenly from -1 to 1: three give -1, 0 and 1. A single voice stays
            // in the middle, which also avoids dividing by zero.
            double spread = p->unison > 1 ? (double)u / (p->unison - 1) * 2.0 - 1.0 : 0.0;
            // The division by 2400 halves the detune and turns cents into octaves. With detune 20
            // the outer voices lie 10 cents below and above the note.
            v.ratio[u] = pow(2.0, spread * p->detune / 2400.0);
            // Random start phases keep unison voices from beginning in step and adding up to a
            // spike.
            v.phase[u] = (double)(v.noise.next() % 1000) / 1000.0;
            double pos = fmax(-1.0, fmin(1.0, pan + spread * p->spread));
            // Constant-power panning: the angle runs from 0 to a quarter turn, so the middle gives
            // each side about 0.707. Dividing by the root of the voice count keeps a wide unison
            // about as loud as a single voice.
            double angle = (pos + 1.0) * M_PI / 4.0;
            v.gain_l[u] = cos(angle) / sqrt((double)p->unison);
            v.gain_r[u] = sin(angle) / sqrt((double)p->unison);
        }
    };

    // Whether the current row asks for vibrato, by channel. It is rewritten on each row, so a row
    // without it turns it off.
    std::vector<int> chan_vib(nch, 0);
    int tempo = song.tempo, speed = song.speed;
    double t = 0.0;
    size_t pos = 0;
    // Runs one step past the order. That step has no section and reads no cells, but renders the
    // closing 3 seconds as a single long row.
    for (size_t oi = 0; oi <= song.order.size(); ++oi) {
        const SongSection* s = oi < song.order.size() ? &song.sections[(size_t)song.order[oi]] : nullptr;
        if (s && s->tempo) tempo = s->tempo;
        if (s && s->speed) speed = s->speed;
        int rows = s ? s->rows : 1;
        for (int r = 0; r < rows; ++r) {
            if (s) {
                for (size_t ch = 0; ch < nch; ++ch) {
                    const SongCell& c = s->cells[ch][(size_t)r];
                    // Old notes are released before new ones start, or the new ones would be
                    // released along with them. Blank and held-chord rows do neither, so voices
                    // simply sound on.
                    if (c.cut || c.note >= 0) release_channel((int)ch);
                    if (c.note >= 0) {
                        int vol = c.volume >= 0 ? c.volume : song.instruments[(size_t)c.inst].volume;
                        double level = vol / 64.0;
                        // A chord takes one voice per tone, each at three quarters of the level to
                        // limit the louder sum.
                        if (c.chord_size > 0)
                            for (int k = 0; k < c.chord_size; ++k)
                                start_voice((int)ch, c.inst, c.note + c.chord[k], level * 0.75);
                        else
                            start_voice((int)ch, c.inst, c.note, level);
                    }
                    chan_vib[ch] = c.vibrato;
                }
            }
            // The time is summed in seconds and turned into a frame number afresh on each row, so
            // rounding does not build up. At tempo 130 and speed 6 a row is 5088.46 frames, and
            // rows come out as 5088 or 5089.
            t += s ? row_seconds(tempo, speed) : 3.0;
            size_t end = (size_t)(t * RATE);
            if (end > frames) end = frames;
            for (Voice& v : voices) {
                if (!v.active) continue;
                if (v.drum) {
                    const std::vector<float>& d = *v.drum;
                    float pan = song.channel_pan[(size_t)v.channel];
                    double gl = cos((pan + 1.0) * M_PI / 4.0) * v.level, gr = sin((pan + 1.0) * M_PI / 4.0) * v.level;
                    for (size_t i = pos; i < end; ++i) {
                        // The sample has run out, so the voice is free for the next note.
                        if ((size_t)v.age >= d.size()) { v.active = false; break; }
                        float x = d[(size_t)v.age++];
                        dry[2 * i] += (float)(x * gl);
                        dry[2 * i + 1] += (float)(x * gr);
                        verb_send[i] += x * 0.08f * (float)v.level;
                    }
                    continue;
                }
                const SynthPatch& p = *v.patch;
                // A patch with its own depth always has vibrato. Otherwise the cell's parameter
                // only switches it on, at a quarter semitone and the patch's rate.
                bool vib_on = p.vib_depth > 0 || chan_vib[(size_t)v.channel];
                double vib_depth = p.vib_depth > 0 ? p.vib_depth : 0.25;
                // Exponential segments advance by a constant factor per sample.
                const double decay_step = exp(-1.0 / (fmax(p.decay, 1e-4) * RATE));
                // After the release time the level is at e^-3, about 5 percent. A note released at
                // full envelope reaches the cut-off of 0.0001 after about three release times. The
                // decay above uses e^-1, about 37 percent after its time.
                const double release_step = exp(-3.0 / (fmax(p.release, 1e-4) * RATE));
                for (size_t i = pos; i < end; ++i) {
                    double age_s = v.age / (double)RATE;
                    double env;
                    if (v.released) {
                        v.release_level *= release_step;
                        env = v.release_from * v.release_level;
                        if (env < 1e-4) { v.active = false; break; }
                    } else if (age_s < p.attack) {
                        // The attack climbs in a straight line from 0. It has no test for silence,
                        // because that would end the voice on its first sample.
                        env = age_s / p.attack;
                    } else {
                        // Falls from 1 towards the sustain level: with sustain 0.7 and decay 0.3,
                        // the envelope is about 0.81 after 0.3 seconds.
                        env = p.sustain + (1.0 - p.sustain) * v.decay_level;
                        v.decay_level *= decay_step;
                        // A note that has died away frees its voice.
                        if (env < 1e-4) { v.active = false; break; }
                    }
                    v.env = env;
                    // Filter and pitch are renewed every 16 samples to save the costly functions.
                    // Age 0 passes the test, so both are set before a voice's first sample.
                    if ((v.age & 15) == 0) {
                        // The cutoff starts lp_env octaves away from lp and glides back to it: lp
                        // 1000 with lp_env 2 begins at 4000 Hz.
                        double fc = p.lp * pow(2.0, p.lp_env * exp(-age_s / fmax(p.lp_decay, 1e-4)));
                        // tan grows without bound as the cutoff nears half the sample rate, so it
                        // is held to 19845 Hz.
                        if (fc > RATE * 0.45) fc = RATE * 0.45;
                        double g = tan(M_PI * fc / RATE);
                        // Damping: a resonance of 0 gives 1.414, which has no peak, and 1 gives
                        // 0.064, a strong ring at the cutoff.
                        double k = 1.414 - 1.35 * p.resonance;
                        for (Filter& fl : v.lf) {
                            fl.a1 = 1.0 / (1.0 + g * (g + k));
                            fl.a2 = g * fl.a1;
                            fl.a3 = g * fl.a2;
                        }
                        v.pitch = v.freq;
                        if (vib_on && age_s > p.vib_delay) {
                            // The depth grows over 0.3 seconds after the delay, so the vibrato
                            // eases in.
                            double depth = vib_depth * fmin(1.0, (age_s - p.vib_delay) / 0.3);
                            v.pitch *= pow(2.0, depth * sin(TAU * p.vib_rate * age_s) / 12.0);
                        }
                    }
                    double f = v.pitch;
                    double l = 0.0, rr = 0.0;
                    for (int u = 0; u < p.unison; ++u) {
                        double dt = f * v.ratio[u] / RATE;
                        double x = osc(p.wave, v.phase[u], dt, p.duty, v.noise);
                        v.phase[u] += dt;
                        // Keeps the phase in 0..1, as osc expects.
                        v.phase[u] -= floor(v.phase[u]);
                        l += x * v.gain_l[u];
                        rr += x * v.gain_r[u];
                    }
                    double amp = env * v.level * p.gain;
                    // The filter comes before the amplitude, so its ringing fades with the note.
                    // Each side has its own state because the panned unison makes the two inputs
                    // differ.
                    double outl = filter(v.lf[0], l) * amp;
                    double outr = filter(v.lf[1], rr) * amp;
                    dry[2 * i] += (float)outl;
                    dry[2 * i + 1] += (float)outr;
                    if (p.echo > 0) {
                        echo_send[2 * i] += (float)(outl * p.echo);
                        echo_send[2 * i + 1] += (float)(outr * p.echo);
                    }
                    if (p.reverb > 0) verb_send[i] += (float)((outl + outr) * 0.5 * p.reverb);
                    ++v.age;
                }
            }
            pos = end;
        }
    }

    // Ping-pong echo at the song's row rhythm, then the room.
    size_t delay = (size_t)(song.echo_rows * row_seconds(song.tempo, song.speed) * RATE);
    if (delay > 0) {
        std::vector<float> line(delay * 2, 0.0f);
        size_t p = 0;
        for (size_t i = 0; i < frames; ++i) {
            float el = line[2 * p], er = line[2 * p + 1];
            dry[2 * i] += el;
            dry[2 * i + 1] += er;
            // Input and feedback both change sides, so a sound sent on the left returns first on
            // the right, then on the left. The line is read before it is overwritten, which makes
            // the delay its full length.
            line[2 * p] = echo_send[2 * i + 1] + er * song.echo_feedback;
            line[2 * p + 1] = echo_send[2 * i] + el * song.echo_feedback;
            p = (p + 1) % delay;
        }
    }
    if (song.reverb > 0) {
        Reverb room;
        for (size_t i = 0; i < frames; ++i) {
            // The factor 4 cancels the quarter that the room applies to the sum of its four combs.
            float in = verb_send[i] * song.reverb * 4.0f;
            dry[2 * i] += room.process(0, in);
            dry[2 * i + 1] += room.process(1, in);
        }
    }
    // DC, level, and fades at both ends.
    for (int side = 0; side < 2; ++side) {
        double prev_in = 0.0, prev_out = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            double x = dry[2 * i + (size_t)side];
            // A high-pass at about 3.5 Hz. It runs before the loudness is measured, so that an
            // offset does not count as sound.
            double y = x - prev_in + 0.9995 * prev_out;
            prev_in = x;
            prev_out = y;
            dry[2 * i + (size_t)side] = (float)y;
        }
    }
    // Every track at one loudness (the level of the song moves it), peaks
    // held under a ceiling that leaves room for the effects on top.
    double sum = 0.0;
    for (float x : dry) sum += (double)x * x;
    double rms = sqrt(sum / (double)(dry.size() ? dry.size() : 1));
    // A silent song gets a gain of 0 instead of a division by zero.
    float g = rms > 0 ? db_to_gain(MUSIC_RMS_DB + song.level_db) / (float)rms : 0.0f;
    // The fade-in lasts 10 ms and the fade-out 2.5 seconds. The latter fits inside the added 3
    // seconds, so it starts half a second after the last row.
    size_t fade_in = RATE / 100, fade_out = RATE * 5 / 2;
    for (size_t i = 0; i < frames; ++i) {
        float w = 1.0f;
        if (i < fade_in) w = (float)i / (float)fade_in;
        // Squared, so the tail falls away to silence rather than stopping.
        if (frames - i < fade_out) w = (float)(frames - i) * (float)(frames - i) / ((float)fade_out * (float)fade_out);
        dry[2 * i] *= g * w;
        dry[2 * i + 1] *= g * w;
    }
    // Comes after the gain because the ceiling is an absolute level; scaling afterwards would move
    // the peaks away from it.
    limit_peaks(&dry, 2, RATE, db_to_gain(MUSIC_PEAK_DB), 0.15f);
    *stereo = std::move(dry);
    return true;
}
