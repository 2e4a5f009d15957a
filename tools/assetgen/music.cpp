// SPDX-License-Identifier: GPL-2.0-or-later
// The nine music tracks: each is a song text under assets/music/ named
// after its catalogue file ("wormhole.song" for wormhole.mod). Modules use
// the sample bank from tones.txt and drums.txt; Ogg tracks are rendered by
// the synthesiser with patches.txt and the same drum descriptions.
#include <cstdio>
#include <string>

#include "app/catalogue.h"
#include "assetgen.h"
#include "music_mod.h"
#include "music_song.h"
#include "music_synth.h"
#include "audio_io.h"

// Turns the song texts into finished music files. write_music loads the three shared descriptions,
// builds the module samples and the synthesiser bank once, then takes each track through parsing,
// rendering and write_output. Any failure is reported on stderr and stops the run, leaving the
// tracks already written in place.
static bool read_music_source(const AssetContext& ctx, const std::string& name, std::string* text)
{
    if (read_source(ctx, "music/" + name, text)) return true;
    fprintf(stderr, "assetgen: missing %s/music/%s\n", ctx.assets_dir.c_str(), name.c_str());
    return false;
}

bool write_music(const AssetContext& ctx)
{
    std::string tones, drums, patches;
    if (!read_music_source(ctx, "tones.txt", &tones) || !read_music_source(ctx, "drums.txt", &drums) ||
        !read_music_source(ctx, "patches.txt", &patches))
        return false;
    std::string error;
    std::vector<ModSample> samples;
    if (!build_mod_samples(tones, drums, &samples, &error)) {
        fprintf(stderr, "assetgen: music/%s\n", error.c_str());
        return false;
    }
    SynthBank bank;
    if (!build_synth_bank(patches, drums, &bank, &error)) {
        fprintf(stderr, "assetgen: music/%s\n", error.c_str());
        return false;
    }
    for (int track = 0; track < MUSIC_COUNT; ++track) {
        std::string file = music_relative_path(track);
        // The catalogue path supplies both the source name and the format: "wormhole.mod" splits
        // into the stem "wormhole" and the extension "mod".
        size_t dot = file.rfind('.');
        std::string stem = file.substr(0, dot), ext = file.substr(dot + 1);
        std::string text;
        if (!read_music_source(ctx, stem + ".song", &text)) return false;
        Song song;
        if (!parse_song(text, &song, &error)) {
            fprintf(stderr, "assetgen: music/%s.song: %s\n", stem.c_str(), error.c_str());
            return false;
        }
        std::vector<uint8_t> bytes;
        // Only "mod" selects the tracker writer; any other extension is rendered and encoded as
        // Ogg.
        if (ext == "mod") {
            if (!write_mod(song, samples, &bytes, &error)) {
                fprintf(stderr, "assetgen: music/%s.song: %s\n", stem.c_str(), error.c_str());
                return false;
            }
        } else {
            std::vector<float> pcm;
            if (!render_song(song, bank, &pcm, &error)) {
                fprintf(stderr, "assetgen: music/%s.song: %s\n", stem.c_str(), error.c_str());
                return false;
            }
            // Adding the track number gives each track its own value here, and the same one on
            // every run.
            if (!encode_ogg(pcm, 44100, 2, 0.3f, 0x4d555300 + track, &bytes)) {
                fprintf(stderr, "assetgen: could not encode %s\n", file.c_str());
                return false;
            }
        }
        if (!write_output(ctx, "music/" + file, bytes)) return false;
    }
    return true;
}
