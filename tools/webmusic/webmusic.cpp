// SPDX-License-Identifier: GPL-2.0-or-later
// The data tree for the browser, which decodes Ogg Vorbis but no module:
//   ploxitaner_webmusic DATA OUT
// copies DATA to OUT with every module replaced by an Ogg Vorbis file of
// the same name, the module as the desktop's mixer plays it: SDL_mixer
// itself, once through, recorded by SDL's disk audio driver at the game's
// 44.1 kHz 16-bit stereo and encoded by the asset tool's own encoder.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_io.h"

namespace fs = std::filesystem;

static bool render_module(const fs::path& module, const fs::path& raw, std::vector<float>* out)
{
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);   // as fast as the machine mixes
    if (SDL_Init(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) < 0) {
        fprintf(stderr, "webmusic: no disk audio: %s\n", SDL_GetError());
        return false;
    }
    Mix_Music* music = Mix_LoadMUS(module.c_str());
    if (!music) {
        fprintf(stderr, "webmusic: %s: %s\n", module.c_str(), Mix_GetError());
        Mix_CloseAudio();
        SDL_Quit();
        return false;
    }
    // The game's music volume does not apply here: the page sets its own
    // gain, as the desktop sets the mixer's, from the settings.
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    Mix_PlayMusic(music, 0);
    while (Mix_PlayingMusic()) SDL_Delay(1);
    Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_Quit();
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(raw);
    out->resize(bytes.size() / 2);
    for (size_t i = 0; i < out->size(); ++i) {
        const int16_t s = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
        (*out)[i] = s / 32768.0f;
    }
    return !out->empty();
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s DATA OUT\n", argv[0]);
        return 2;
    }
    const fs::path data = argv[1], out = argv[2];
    std::error_code ec;
    int serial = 0x57454200;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(data)) {
        if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
        const fs::path rel = fs::relative(e.path(), data);
        fs::path target = out / rel;
        fs::create_directories(target.parent_path(), ec);
        if (e.path().extension() != ".mod") {
            fs::copy_file(e.path(), target, fs::copy_options::update_existing, ec);
            if (ec) {
                fprintf(stderr, "webmusic: %s: %s\n", target.c_str(), ec.message().c_str());
                return 1;
            }
            continue;
        }
        target.replace_extension(".ogg");
        ++serial;
        if (fs::exists(target) && fs::last_write_time(target) >= fs::last_write_time(e.path())) continue;
        std::vector<float> pcm;
        std::vector<uint8_t> ogg;
        if (!render_module(e.path(), out / ".render.raw", &pcm)) return 1;
        if (!encode_ogg(pcm, 44100, 2, 0.3f, serial, &ogg)) {
            fprintf(stderr, "webmusic: could not encode %s\n", target.c_str());
            return 1;
        }
        std::ofstream o(target, std::ios::binary);
        o.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
        if (!o) {
            fprintf(stderr, "webmusic: cannot write %s\n", target.c_str());
            return 1;
        }
        printf("webmusic: %s, %.1f s\n", target.c_str(), pcm.size() / 2 / 44100.0);
    }
    return 0;
}
