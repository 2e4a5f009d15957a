// SPDX-License-Identifier: GPL-2.0-or-later
// The software synthesiser and sequencer behind the Ogg Vorbis tracks: it
// plays a song's cells with patches from patches.txt and drum hits from
// drums.txt, in stereo at 44.1 kHz.
#pragma once
#include <string>
#include <vector>

#include "music_song.h"

struct SynthPatch;

struct SynthBank {
    std::vector<SynthPatch*> patches;
    std::vector<std::string> drum_names;
    std::vector<std::vector<float>> drums;  // mono, 44.1 kHz
    ~SynthBank();
};

bool build_synth_bank(const std::string& patches_text, const std::string& drums_text, SynthBank* bank,
                      std::string* error);

// Renders the song to interleaved stereo at 44100 Hz at the house loudness,
// with a short tail for releases and echoes.
bool render_song(const Song& song, const SynthBank& bank, std::vector<float>* stereo, std::string* error);
