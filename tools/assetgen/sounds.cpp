// SPDX-License-Identifier: GPL-2.0-or-later
// The 37 sound effects: synthesised from assets/sounds/effects.txt, written
// as 16-bit stereo PCM WAV (and keyclick.ogg as mono Ogg Vorbis).
#include <cstdio>
#include <string>

#include "app/catalogue.h"
#include "assetgen.h"
#include "audio_io.h"
#include "effect_synth.h"

bool write_sounds(const AssetContext& ctx)
{
    std::string text;
    if (!read_source(ctx, "sounds/effects.txt", &text)) {
        fprintf(stderr, "assetgen: missing %s/sounds/effects.txt\n", ctx.assets_dir.c_str());
        return false;
    }
    std::vector<EffectRecipe> recipes;
    std::string error;
    if (!parse_effects(text, &recipes, &error)) {
        fprintf(stderr, "assetgen: sounds/effects.txt: %s\n", error.c_str());
        return false;
    }
    for (int id = 0; id < SOUND_COUNT; ++id) {
        std::string path = sound_relative_path(id);
        const EffectRecipe* recipe = nullptr;
        for (const EffectRecipe& s : recipes)
            if (s.path == path) recipe = &s;
        if (!recipe) {
            fprintf(stderr, "assetgen: sounds/effects.txt has no sound %s\n", path.c_str());
            return false;
        }
        if (recipe->rate != 44100 && recipe->rate != 22050) {
            fprintf(stderr, "assetgen: %s: effects are written at 44100 or 22050 Hz\n", path.c_str());
            return false;
        }
        std::vector<float> samples = render_effect(*recipe);
        std::vector<uint8_t> bytes;
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0) {
            if (!encode_ogg(samples, recipe->rate, 1, 0.4f, 0x534e4400 + id, &bytes)) {
                fprintf(stderr, "assetgen: could not encode %s\n", path.c_str());
                return false;
            }
        } else {
            // Stereo with both channels alike: what the mixer, which runs in
            // stereo, would make of a mono file at load time, so loading
            // skips that conversion and its copy.
            std::vector<float> stereo;
            stereo.reserve(samples.size() * 2);
            for (float v : samples) stereo.insert(stereo.end(), {v, v});
            bytes = encode_wav(stereo, recipe->rate, 2);
        }
        if (!write_output(ctx, "sounds/" + path, bytes)) return false;
    }
    return true;
}
