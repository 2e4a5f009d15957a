// SPDX-License-Identifier: GPL-2.0-or-later
// Audio output helpers shared by the sound and music generators: PCM WAV
// files, Ogg Vorbis encoding, a private seeded noise generator and the
// level clean-up every effect goes through.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Deterministic noise source (xorshift32); the game's own generator is
// never touched by the tool.
struct NoiseGen {
    uint32_t state;
    explicit NoiseGen(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in -1..1.
    float bipolar() { return (float)((double)next() / 2147483648.0 - 1.0); }
};

// 16-bit little-endian PCM WAV from samples in -1..1 (clamped, rounded).
std::vector<uint8_t> encode_wav(const std::vector<float>& samples, int rate, int channels);

// Ogg Vorbis (VBR, quality -0.1..1) from interleaved samples in -1..1.
// The stream serial number is fixed so that output is byte-identical.
bool encode_ogg(const std::vector<float>& interleaved, int rate, int channels, float quality,
                int serial, std::vector<uint8_t>* out);

// Removes DC (high-pass plus exact mean removal), applies fades of the
// given lengths in samples and scales the peak to peak_db dBFS. With push
// above 0 the peak is first raised push dB over peak_db and then brought
// back to it by the limiter: the body of the sound gains what its peaks lose.
void finish_effect(std::vector<float>* samples, int rate, int fade_in, int fade_out, float peak_db, float push_db);

// A look-ahead peak limiter: no sample of the interleaved buffer ends above
// ceiling (linear). Gain falls smoothly over about 2 ms before a peak and
// recovers over release_s; the channels share one gain, so the stereo
// image holds.
void limit_peaks(std::vector<float>* interleaved, int channels, int rate, float ceiling, float release_s);

float db_to_gain(float db);
// Band-limiting correction for the hard edges of square and saw waves: t is
// the oscillator phase 0..1, dt the phase step per sample.
double poly_blep(double t, double dt);

// Splits text into lines without comments ("#" at line start or after a
// blank, to the end of the line), trimmed.
std::vector<std::string> source_lines(const std::string& text);
// Splits a line at blanks.
std::vector<std::string> split_words(const std::string& line);
