// SPDX-License-Identifier: GPL-2.0-or-later
// Four-channel 31-sample ("M.K.") tracker modules with the tool's own
// synthesised 8-bit samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "music_song.h"

struct ModSample {
    std::string name;
    std::vector<int8_t> data;
    int loop_start = 0, loop_length = 0;  // bytes; length 0 = plays once
    int base_note = 60;                   // MIDI note heard at tracker C-2
};

// Builds the sample bank: pitched tones from tones.txt (one "tone" line
// each) and drums from drums.txt (effect syntax, rendered at 16574 Hz so
// that they sound at their own pitch on tracker C-3).
bool build_mod_samples(const std::string& tones_text, const std::string& drums_text,
                       std::vector<ModSample>* bank, std::string* error);

// Writes the song as a module; the song's instruments name bank samples.
bool write_mod(const Song& song, const std::vector<ModSample>& bank, std::vector<uint8_t>* out, std::string* error);
