// SPDX-License-Identifier: GPL-2.0-or-later
// The asset tool: writes the game's whole data tree (pictures, sounds,
// music) from the text sources under assets/, deterministically.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AssetContext {
    std::string assets_dir;   // text sources (pixel grids, patterns, parameters)
    std::string out_dir;      // the data tree: out_dir/images, out_dir/sounds, out_dir/music
};

// Writes bytes to out_dir/relative, creating directories. false on failure
// (the tool then reports it and exits 1).
bool write_output(const AssetContext& ctx, const std::string& relative, const std::vector<uint8_t>& bytes);
// Reads a whole text source under assets_dir; false when missing.
bool read_source(const AssetContext& ctx, const std::string& relative, std::string* text);

// images.cpp (and the files it uses): all 164 catalogue pictures.
bool write_images(const AssetContext& ctx);
// sounds.cpp: the 36 WAV effects and keyclick.ogg.
bool write_sounds(const AssetContext& ctx);
// music.cpp: six tracker modules and three Ogg Vorbis tracks.
bool write_music(const AssetContext& ctx);
