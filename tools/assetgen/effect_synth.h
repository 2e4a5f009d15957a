// SPDX-License-Identifier: GPL-2.0-or-later
// The effect synthesiser: a sound is a few voices (oscillator or noise,
// pitch sweep or note run, envelope, filter) summed into one mono buffer.
// Parameters come from the text lines under assets/sounds/.
#pragma once
#include <string>
#include <vector>

struct EffectVoice {
    int wave = 0;              // EffectWave
    float start = 0.0f;        // seconds from the start of the sound
    float length = -1.0f;      // seconds; < 0 runs to the end of the sound
    float f0 = 440.0f, f1 = -1.0f;  // pitch sweep over the voice; f1 < 0 holds f0
    bool exp_curve = true;     // sweep evenly in pitch (true) or in Hz
    std::vector<float> notes;  // note run in Hz (0 = rest), one per step
    float step = 0.1f;         // seconds per note
    float bend = 0.0f;         // semitones bent over each note
    float vib_rate = 0.0f, vib_depth = 0.0f;    // Hz, semitones
    float trem_rate = 0.0f, trem_depth = 0.0f;  // Hz, 0..1
    float duty = 0.5f;
    float fm_ratio = 0.0f, fm_index0 = 0.0f, fm_index1 = -1.0f;
    float attack = 0.002f, decay = 0.0f, release = 0.01f;
    float amp = 1.0f;
    float lp0 = 0.0f, lp1 = -1.0f;  // low-pass cutoff sweep in Hz (0 = none)
    float resonance = 0.0f;         // 0..0.95
    float hp = 0.0f;                // fixed high-pass cutoff in Hz (0 = none)
    float crush = 0.0f;             // sample-and-hold rate in Hz (0 = none)
    unsigned seed = 1;
};

enum EffectWave { WAVE_SINE, WAVE_SQUARE, WAVE_SAW, WAVE_TRIANGLE, WAVE_NOISE, WAVE_STEPNOISE };

struct EffectRecipe {
    std::string path;          // under data/sounds/
    int rate = 44100;
    float length = 0.5f;       // seconds
    // Levels by role: the peak it ends at, and how far its peaks are pushed
    // into the limiter (a denser sound at the same peak).
    float peak_db = -12.0f;
    float push_db = 0.0f;
    float drive = 0.0f;        // soft saturation before levelling (0 = none)
    float echo_delay = 0.0f, echo_feedback = 0.0f;
    std::vector<EffectVoice> voices;
};

// Parses the effect list; on a malformed line returns false with a message.
bool parse_effects(const std::string& text, std::vector<EffectRecipe>* out, std::string* error);
// Renders one effect to finished mono samples (levels, DC and fades done).
std::vector<float> render_effect(const EffectRecipe& recipe);

// Note name ("C4", "F#5", "Bb3") to Hz, equal temperament with A4 = 440;
// "r" or "-" gives 0 (a rest). Returns false for anything else.
bool note_frequency(const std::string& name, float* hz);
// Note name to a MIDI-style number (C4 = 60); false when not a note.
bool note_number(const std::string& name, int* number);
