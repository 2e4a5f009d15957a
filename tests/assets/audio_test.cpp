// SPDX-License-Identifier: GPL-2.0-or-later
// The generated sounds and music: levels and edges of every effect, that
// SDL_mixer takes every file, that tracks play and last as long as the
// game expects, and that the tool writes the same bytes every time.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifdef PLOX_HAVE_OPENMPT
#include <libopenmpt/libopenmpt.hpp>

#include <sstream>
#endif

#include "app/catalogue.h"
#include "app/platform.h"
#include "platform/sdl/platform_sdl.h"
#include "support/tools.h"

namespace {

std::string build_path(const char* catalogue_path) { return std::string(PLOX_BUILD_DIR) + "/" + catalogue_path; }

std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
int be16(const uint8_t* p) { return p[0] << 8 | p[1]; }

struct Wav {
    int rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

// A plain RIFF walk: fmt and data chunks, other chunks skipped.
bool parse_wav(const std::vector<uint8_t>& b, Wav* w, std::string* why)
{
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) != 0 || memcmp(b.data() + 8, "WAVE", 4) != 0) {
        *why = "not a RIFF WAVE file";
        return false;
    }
    size_t pos = 12;
    bool have_fmt = false;
    while (pos + 8 <= b.size()) {
        uint32_t size = le32(&b[pos + 4]);
        if (pos + 8 + size > b.size()) { *why = "chunk runs past the end"; return false; }
        const uint8_t* body = &b[pos + 8];
        if (memcmp(&b[pos], "fmt ", 4) == 0 && size >= 16) {
            if (le16(body) != 1) { *why = "not PCM"; return false; }
            w->channels = le16(body + 2);
            w->rate = (int)le32(body + 4);
            w->bits = le16(body + 14);
            have_fmt = true;
        } else if (memcmp(&b[pos], "data", 4) == 0) {
            if (!have_fmt) { *why = "data before fmt"; return false; }
            for (uint32_t i = 0; i + 1 < size; i += 2) w->samples.push_back((int16_t)le16(body + i));
            return true;
        }
        pos += 8 + size + (size & 1);
    }
    *why = "no data chunk";
    return false;
}

bool is_ogg(const char* path) { return strstr(path, ".ogg") != nullptr; }

// Ogg pages: capture pattern, granule position of the last page, and the
// rate and channels from the Vorbis identification header on page one.
struct OggInfo {
    int pages = 0;
    int64_t last_granule = -1;
    int rate = 0, channels = 0;
    bool last_is_eos = false;
};

bool parse_ogg(const std::vector<uint8_t>& b, OggInfo* info, std::string* why)
{
    size_t pos = 0;
    while (pos < b.size()) {
        if (pos + 27 > b.size() || memcmp(&b[pos], "OggS", 4) != 0) {
            *why = "broken page at byte " + std::to_string(pos);
            return false;
        }
        int segments = b[pos + 26];
        if (pos + 27 + (size_t)segments > b.size()) { *why = "truncated segment table"; return false; }
        size_t body = 0;
        for (int i = 0; i < segments; ++i) body += b[pos + 27 + (size_t)i];
        size_t start = pos + 27 + (size_t)segments;
        if (start + body > b.size()) { *why = "truncated page"; return false; }
        if (info->pages == 0) {
            if (body < 16 || b[start] != 1 || memcmp(&b[start + 1], "vorbis", 6) != 0) {
                *why = "first page is not a Vorbis identification header";
                return false;
            }
            info->channels = b[start + 11];
            info->rate = (int)le32(&b[start + 12]);
        }
        int64_t granule = 0;
        for (int i = 7; i >= 0; --i) granule = granule << 8 | b[pos + 6 + (size_t)i];
        if (granule != -1) info->last_granule = granule;
        info->last_is_eos = (b[pos + 5] & 4) != 0;
        ++info->pages;
        pos = start + body;
    }
    return info->pages > 0;
}

// Module playing time, following the order list row by row with the
// speed, tempo, pattern-break and position-jump commands, as a tracker
// playing the song once does. A revisited row means the song loops: -1.
double module_seconds(const std::vector<uint8_t>& m, int patterns)
{
    int song_length = m[950];
    int speed = 6, tempo = 125;
    double seconds = 0.0;
    std::set<int> visited;
    int order = 0, row = 0;
    while (order < song_length) {
        int pattern = m[952 + (size_t)order];
        if (pattern >= patterns) return -2.0;
        if (!visited.insert(order * 64 + row).second) return -1.0;
        const uint8_t* cells = &m[1084 + (size_t)pattern * 1024 + (size_t)row * 16];
        int next_order = -1, next_row = 0;
        for (int ch = 0; ch < 4; ++ch) {
            int effect = cells[ch * 4 + 2] & 0x0f, param = cells[ch * 4 + 3];
            if (effect == 0xF && param > 0) {
                if (param < 32) speed = param;
                else tempo = param;
            } else if (effect == 0xD) {
                if (next_order < 0) next_order = order + 1;
                next_row = (param >> 4) * 10 + (param & 0x0f);
            } else if (effect == 0xB) {
                next_order = param;
                next_row = 0;
            }
        }
        seconds += speed * 2.5 / tempo;
        if (next_order >= 0) {
            order = next_order;
            row = next_row;
        } else if (++row == 64) {
            row = 0;
            ++order;
        }
    }
    return seconds;
}

struct ModuleLayout {
    int patterns = 0;
    size_t sample_bytes = 0;
    int samples_used = 0;
    int looped = 0;
};

ModuleLayout module_layout(const std::vector<uint8_t>& m)
{
    ModuleLayout l;
    for (int i = 0; i < 128; ++i) l.patterns = std::max(l.patterns, m[952 + (size_t)i] + 1);
    for (int s = 0; s < 31; ++s) {
        const uint8_t* h = &m[20 + (size_t)s * 30];
        size_t len = (size_t)be16(h + 22) * 2;
        l.sample_bytes += len;
        if (len) ++l.samples_used;
        if (be16(h + 28) > 1) ++l.looped;
    }
    return l;
}

// Sets environment variables for one scope and puts the old values back:
// the mixer reads its driver from the environment when it opens.
struct ScopedEnv {
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> unset_after;
    void set(const char* name, const std::string& value)
    {
        const char* old = getenv(name);
        if (old) saved.emplace_back(name, old);
        else unset_after.push_back(name);
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        for (auto& kv : saved) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        for (auto& name : unset_after) unsetenv(name.c_str());
    }
};

}  // namespace

TEST(Audio, EveryEffectIsLevelledCentredAndClickFree)
{
    for (int i = 0; i < SOUND_COUNT; ++i) {
        if (is_ogg(SOUND_PATHS[i])) continue;
        SCOPED_TRACE(SOUND_PATHS[i]);
        Wav w;
        std::string why;
        ASSERT_TRUE(parse_wav(read_bytes(build_path(SOUND_PATHS[i])), &w, &why)) << why;
        EXPECT_EQ(w.bits, 16);
        EXPECT_TRUE(w.rate == 44100 || w.rate == 22050) << w.rate;
        ASSERT_GT(w.samples.size(), 100u);
        int peak = 0;
        int clipped = 0;
        double sum = 0.0;
        for (int16_t s : w.samples) {
            peak = std::max(peak, std::abs((int)s));
            if (s >= 32767 || s <= -32767) ++clipped;
            sum += s;
        }
        // Levels go by role, under a ceiling: up to four channels of cues
        // play at once over the music, which peaks near -10 dBFS, and the
        // mixer saturates every addition, so no cue heard during play may
        // peak above -10 dBFS, bar the few that must stand out of a busy
        // mix at -8 (ploxitaner_mixcheck measures the sums). The game-over
        // jingles play after the music and every channel stop.
        double peak_db = 20.0 * log10(peak / 32768.0);
        bool alone = i == SND_GAMEOVER_DARN || i == SND_GAMEOVER_FINISH || i == SND_GAMEOVER_LOSE;
        bool must_be_heard = i == SND_CAPTURE || i == SND_DIE1 || i == SND_DIE2 || i == SND_ONEUP ||
                             i == SND_BAITER || i == SND_SAVE || i == SND_DROP0 || i == SND_DROP1 || i == SND_DROP2;
        EXPECT_GE(peak_db, -16.0);
        EXPECT_LE(peak_db, alone ? -6.0 : must_be_heard ? -7.5 : -10.0);
        EXPECT_EQ(clipped, 0);
        EXPECT_LT(std::fabs(sum / (double)w.samples.size()), 0.001 * 32768) << "DC offset";
        EXPECT_LT(std::abs((int)w.samples.front()), 100);
        EXPECT_LT(std::abs((int)w.samples.back()), 100);
        // The first and last millisecond only rise from and fall to silence.
        int edge = w.rate / 1000;
        for (int k = 0; k < edge; ++k) {
            EXPECT_LT(std::abs((int)w.samples[(size_t)k]), 3000) << "click at the start";
            EXPECT_LT(std::abs((int)w.samples[w.samples.size() - 1 - (size_t)k]), 3000) << "click at the end";
        }
    }
}

TEST(Audio, EffectLengthsFitTheirUse)
{
    struct Case { int sound; double min_s, max_s; };
    const Case cases[] = {
        {SND_GAMEOVER_DARN, 1.5, 4.0}, {SND_GAMEOVER_FINISH, 1.5, 4.0}, {SND_GAMEOVER_LOSE, 1.5, 4.0},
        // Retriggered every four frames (132 ms) while thrusting.
        {SND_THRUST, 0.13, 0.2},
        {SND_LASER, 0.05, 0.4},
        {SND_PLANET_DEATH, 1.5, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SOUND_PATHS[c.sound]);
        Wav w;
        std::string why;
        ASSERT_TRUE(parse_wav(read_bytes(build_path(SOUND_PATHS[c.sound])), &w, &why)) << why;
        double seconds = (double)w.samples.size() / w.channels / w.rate;
        EXPECT_GE(seconds, c.min_s);
        EXPECT_LE(seconds, c.max_s);
    }
}

TEST(Audio, EffectsAreDistinctFromOneAnother)
{
    std::vector<std::vector<uint8_t>> seen;
    for (int i = 0; i < SOUND_COUNT; ++i) {
        std::vector<uint8_t> b = read_bytes(build_path(SOUND_PATHS[i]));
        ASSERT_FALSE(b.empty()) << SOUND_PATHS[i];
        for (size_t j = 0; j < seen.size(); ++j) EXPECT_NE(seen[j], b) << SOUND_PATHS[i] << " = " << SOUND_PATHS[j];
        seen.push_back(b);
    }
}

TEST(Audio, KeyclickIsATinyMonoVorbisStream)
{
    OggInfo info;
    std::string why;
    ASSERT_TRUE(parse_ogg(read_bytes(build_path(SOUND_PATHS[SND_KEYCLICK])), &info, &why)) << why;
    EXPECT_TRUE(info.last_is_eos);
    ASSERT_GT(info.rate, 0);
    double seconds = (double)info.last_granule / info.rate;
    EXPECT_GT(seconds, 0.005);
    EXPECT_LT(seconds, 0.2);
}

TEST(Audio, ModulesAreFourChannelTrackerSongsOfTheRightLength)
{
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        if (is_ogg(MUSIC_PATHS[t])) continue;
        SCOPED_TRACE(MUSIC_PATHS[t]);
        std::vector<uint8_t> m = read_bytes(build_path(MUSIC_PATHS[t]));
        ASSERT_GT(m.size(), 1084u);
        EXPECT_EQ(std::string((const char*)&m[1080], 4), "M.K.");
        ModuleLayout l = module_layout(m);
        // Header, patterns of 64 rows x 4 channels x 4 bytes, then samples.
        EXPECT_EQ(m.size(), 1084 + (size_t)l.patterns * 1024 + l.sample_bytes);
        int song_length = m[950];
        EXPECT_GE(song_length, 1);
        EXPECT_LE(song_length, 128);
        // Drums, bass, lead and harmony at the least, sustained ones looping.
        EXPECT_GE(l.samples_used, 6);
        EXPECT_GE(l.looped, 2);
        double seconds = module_seconds(m, l.patterns);
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 150.0);
        // Every channel carries notes somewhere.
        for (int ch = 0; ch < 4; ++ch) {
            int notes = 0;
            for (int p = 0; p < l.patterns; ++p)
                for (int r = 0; r < 64; ++r) {
                    const uint8_t* c = &m[1084 + (size_t)p * 1024 + (size_t)r * 16 + (size_t)ch * 4];
                    if (((c[0] & 0x0f) << 8 | c[1]) != 0) ++notes;
                }
            EXPECT_GT(notes, 20) << "channel " << ch;
        }
    }
}

// The order list as a shape: each pattern by the place it first appears.
std::vector<int> order_shape(const std::vector<uint8_t>& m)
{
    std::vector<int> first_seen(128, -1), shape;
    int next = 0;
    for (int i = 0; i < m[950]; ++i) {
        int p = m[952 + (size_t)i];
        if (first_seen[(size_t)p] < 0) first_seen[(size_t)p] = next++;
        shape.push_back(first_seen[(size_t)p]);
    }
    return shape;
}

// The orders that bring back a section heard before, with the section.
std::set<std::pair<size_t, int>> returns(const std::vector<int>& shape)
{
    std::set<std::pair<size_t, int>> r;
    int newest = -1;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] <= newest) r.insert({i, shape[i]});
        newest = std::max(newest, shape[i]);
    }
    return r;
}

std::vector<std::vector<uint8_t>> sample_bodies(const std::vector<uint8_t>& m)
{
    std::vector<std::vector<uint8_t>> bodies;
    size_t at = 1084 + (size_t)module_layout(m).patterns * 1024;
    for (int s = 0; s < 31; ++s) {
        size_t len = (size_t)be16(&m[20 + (size_t)s * 30 + 22]) * 2;
        if (len && at + len <= m.size()) bodies.emplace_back(m.begin() + (long)at, m.begin() + (long)(at + len));
        at += len;
    }
    return bodies;
}

// Six tunes, not one tune six times: no two modules follow one order
// template (their shapes part within the first few orders and differ as a
// whole), and each has sounds no other module has (its own drums and lead).
TEST(Audio, ModulesHaveFormsKitsAndLeadsOfTheirOwn)
{
    std::vector<std::vector<uint8_t>> mods;
    std::vector<const char*> names;
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        if (is_ogg(MUSIC_PATHS[t])) continue;
        mods.push_back(read_bytes(build_path(MUSIC_PATHS[t])));
        names.push_back(MUSIC_PATHS[t]);
        ASSERT_GT(mods.back().size(), 1084u) << names.back();
    }
    ASSERT_EQ(mods.size(), 6u);
    for (size_t a = 0; a < mods.size(); ++a) {
        std::vector<int> sa = order_shape(mods[a]);
        for (size_t b = a + 1; b < mods.size(); ++b) {
            SCOPED_TRACE(std::string(names[a]) + " and " + names[b]);
            std::vector<int> sb = order_shape(mods[b]);
            EXPECT_NE(sa, sb);
            // Where sections come back, and which: a shared template shows
            // as the same returns in the same places.
            std::set<std::pair<size_t, int>> ra = returns(sa), rb = returns(sb);
            size_t shared = 0;
            for (const auto& r : ra) shared += rb.count(r);
            EXPECT_LT(2 * shared, std::max<size_t>(1, std::min(ra.size(), rb.size()))) << "the same order template";
        }
        int own = 0;
        for (const std::vector<uint8_t>& body : sample_bodies(mods[a])) {
            bool elsewhere = false;
            for (size_t b = 0; b < mods.size() && !elsewhere; ++b)
                if (b != a)
                    for (const std::vector<uint8_t>& other : sample_bodies(mods[b])) elsewhere |= other == body;
            own += !elsewhere;
        }
        EXPECT_GE(own, 4) << names[a] << ": too few sounds of its own";
    }
}

// A module player that is not the mixer's reads every module as a plain
// four-channel song of the right length, and has nothing to warn about.
TEST(Audio, AnotherModulePlayerLoadsEveryModuleWithoutAWarning)
{
#ifndef PLOX_HAVE_OPENMPT
    if (getenv("CI")) FAIL() << "libopenmpt (libopenmpt-dev) is needed for this test";
    GTEST_SKIP() << "libopenmpt (libopenmpt-dev) is not installed";
#else
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        if (is_ogg(MUSIC_PATHS[t])) continue;
        SCOPED_TRACE(MUSIC_PATHS[t]);
        std::vector<uint8_t> m = read_bytes(build_path(MUSIC_PATHS[t]));
        std::ostringstream log;
        try {
            openmpt::module mod(m, log);
            EXPECT_EQ(mod.get_metadata("type"), "mod");
            EXPECT_EQ(mod.get_num_channels(), 4);
            EXPECT_EQ(mod.get_metadata("warnings"), "");
            double seconds = mod.get_duration_seconds();
            EXPECT_GE(seconds, 60.0);
            EXPECT_LE(seconds, 150.0);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not loaded: " << e.what();
        }
        EXPECT_EQ(log.str(), "");
    }
#endif
}

TEST(Audio, ModuleWalkFollowsBreaksJumpsAndTempo)
{
    // Two patterns: pattern 0 sets speed 3 and tempo 150 and breaks at row
    // 16; pattern 1 jumps back to order 0 at row 8, which would loop.
    std::vector<uint8_t> m(1084 + 2 * 1024, 0);
    m[950] = 3;
    m[952] = 0;
    m[953] = 1;
    m[954] = 1;
    auto cell = [&](int pat, int row, int ch) { return &m[1084 + (size_t)pat * 1024 + (size_t)row * 16 + (size_t)ch * 4]; };
    cell(0, 0, 0)[2] = 0xF; cell(0, 0, 0)[3] = 3;
    cell(0, 0, 1)[2] = 0xF; cell(0, 0, 1)[3] = 150;
    cell(0, 15, 2)[2] = 0xD; cell(0, 15, 2)[3] = 0x10;  // to row 10 of the next order
    double row = 3 * 2.5 / 150;
    EXPECT_NEAR(module_seconds(m, 2), row * (16 + 54 + 64), 1e-9);
    cell(1, 8, 3)[2] = 0xB; cell(1, 8, 3)[3] = 0;
    EXPECT_EQ(module_seconds(m, 2), -1.0);
}

TEST(Audio, OggTracksAreStereoVorbisOfTheRightLength)
{
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        if (!is_ogg(MUSIC_PATHS[t])) continue;
        SCOPED_TRACE(MUSIC_PATHS[t]);
        OggInfo info;
        std::string why;
        ASSERT_TRUE(parse_ogg(read_bytes(build_path(MUSIC_PATHS[t])), &info, &why)) << why;
        EXPECT_EQ(info.rate, 44100);
        EXPECT_EQ(info.channels, 2);
        EXPECT_TRUE(info.last_is_eos);
        double seconds = (double)info.last_granule / info.rate;
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 150.0);
    }
}

TEST(Audio, MixerLoadsEverySoundChunk)
{
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048), 0) << Mix_GetError();
    for (int i = 0; i < SOUND_COUNT; ++i) {
        SDL_RWops* rw = SDL_RWFromFile(build_path(SOUND_PATHS[i]).c_str(), "rb");
        ASSERT_NE(rw, nullptr) << SOUND_PATHS[i];
        Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
        ASSERT_NE(chunk, nullptr) << SOUND_PATHS[i] << ": " << Mix_GetError();
        EXPECT_GT(chunk->alen, 0u) << SOUND_PATHS[i];
        Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The effects as the game loads them (mapped in place where the file is in
// the device's format) hold exactly the samples the mixer's own loader
// gives: every effect, and small files that take the other ways: an extra
// chunk before the samples and a data length of no whole frame, and a mono
// file the mixer has to convert.
TEST(Audio, EffectsLoadAsTheMixerWouldLoadThem)
{
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048), 0) << Mix_GetError();

    auto wav = [](int channels, const std::string& extra, int data_bytes) {
        auto u32 = [](std::string& s, uint32_t v) { for (int i = 0; i < 4; ++i) s += char(v >> (8 * i)); };
        auto u16 = [](std::string& s, unsigned v) { s += char(v); s += char(v >> 8); };
        std::string body = "WAVEfmt ";
        u32(body, 16); u16(body, 1); u16(body, channels); u32(body, 44100);
        u32(body, 44100 * 2 * channels); u16(body, 2 * channels); u16(body, 16);
        body += extra;
        body += "data";
        u32(body, data_bytes);
        for (int i = 0; i < data_bytes; ++i) body += char(i * 37 + 11);
        std::string file = "RIFF";
        u32(file, static_cast<uint32_t>(body.size()));
        return file + body;
    };
    char dir[] = "/tmp/plox-wav-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string odd = std::string(dir) + "/odd.wav", mono = std::string(dir) + "/mono.wav";
    std::ofstream(odd, std::ios::binary) << wav(2, std::string("LIST\4\0\0\0abcd", 12), 4002);
    std::ofstream(mono, std::ios::binary) << wav(1, "", 3000);

    std::vector<std::string> paths = {odd, mono};
    for (int i = 0; i < SOUND_COUNT; ++i) paths.push_back(build_path(SOUND_PATHS[i]));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Mix_Chunk* loaded = load_effect(path.c_str());
        Mix_Chunk* plain = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
        ASSERT_TRUE(loaded && plain) << Mix_GetError();
        EXPECT_EQ(loaded->alen, plain->alen);
        EXPECT_EQ(loaded->volume, plain->volume);
        // The small files show which way they went: mapped, or converted.
        if (path == odd) {
            EXPECT_EQ(loaded->allocated, 0);
        }
        if (path == mono) {
            EXPECT_EQ(loaded->allocated, 1);
        }
        EXPECT_TRUE(loaded->alen == plain->alen && memcmp(loaded->abuf, plain->abuf, plain->alen) == 0);
        Mix_FreeChunk(plain);
    }
    EXPECT_EQ(load_effect((std::string(dir) + "/missing.wav").c_str()), nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::remove(odd.c_str());
    std::remove(mono.c_str());
    rmdir(dir);
}

// What the mixer hands the audio driver for one track, kept by the post-mix
// hook chunk by chunk until the music has ended or `max_chunks` are in. The
// stream decides, never the clock: the disk driver mixes as fast as the
// machine can, and a test only waits for the capture to be complete, so a
// busy machine makes it slower but cannot change what it measures (a wait
// by the clock once let silence after the end, or a whole track gone by,
// slip into the capture).
struct TrackCapture {
    std::vector<int16_t> samples;
    long chunks = 0, max_chunks = 0;
    bool music_ended = false;  // the capture stopped because the music did
    std::atomic<bool> done{false};
};
TrackCapture capture;

void keep_mixed_output(void*, Uint8* stream, int len)
{
    if (capture.done.load()) return;
    const int16_t* s = (const int16_t*)stream;
    capture.samples.insert(capture.samples.end(), s, s + len / 2);
    capture.music_ended = !Mix_PlayingMusic();
    if (capture.music_ended || ++capture.chunks >= capture.max_chunks) capture.done = true;
}

const int MIXER_CHUNK_FRAMES = 2048;

// Starts the music by `play` at the default music volume, through the
// mixer opened by the caller, and returns its output from the first sample
// on, until the music ends or after `max_seconds`; the music plays on.
// The device is paused while the music starts, so that a play that takes
// effect on another thread (the game's music worker) still starts with the
// capture.
template <typename Play>
std::vector<int16_t> capture_music(Play play, double max_seconds, bool* music_ended)
{
    SDL_PauseAudio(1);
    SDL_LockAudio();   // past a chunk still being mixed
    capture.samples.clear();
    capture.samples.reserve((size_t)(max_seconds * 44100 * 2) + 2 * MIXER_CHUNK_FRAMES * 2);
    capture.chunks = 0;
    capture.max_chunks = (long)(max_seconds * 44100 / MIXER_CHUNK_FRAMES) + 1;
    capture.music_ended = false;
    capture.done = false;
    Mix_SetPostMix(keep_mixed_output, nullptr);
    SDL_UnlockAudio();
    play();
    Mix_VolumeMusic(5 * 25);
    SDL_PauseAudio(0);
    while (!capture.done.load()) SDL_Delay(1);
    SDL_LockAudio();
    Mix_SetPostMix(nullptr, nullptr);
    std::vector<int16_t> s = std::move(capture.samples);
    *music_ended = capture.music_ended;
    SDL_UnlockAudio();
    return s;
}

// Plays track `t` once from its first sample and returns its output. The
// track is loaded by the mixer from its file, or as the game loads it.
std::vector<int16_t> play_track(int t, double max_seconds, bool* music_ended, bool as_the_game_loads = false)
{
    const std::string path = build_path(MUSIC_PATHS[t]);
    Mix_Music* music = as_the_game_loads ? load_music(path.c_str()) : Mix_LoadMUS(path.c_str());
    EXPECT_NE(music, nullptr) << Mix_GetError();
    if (!music) return {};
    std::vector<int16_t> s =
        capture_music([&] { EXPECT_EQ(Mix_PlayMusic(music, 0), 0) << Mix_GetError(); }, max_seconds, music_ended);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    return s;
}

// The disk audio driver without its wait, writing nowhere: the captures
// come from the mixer's post-mix hook.
struct DiskMixer {
    ScopedEnv env;
    DiskMixer()
    {
        env.set("SDL_AUDIODRIVER", "disk");
        env.set("SDL_DISKAUDIOFILE", "/dev/null");
        env.set("SDL_DISKAUDIODELAY", "0");
        EXPECT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        EXPECT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, MIXER_CHUNK_FRAMES), 0) << Mix_GetError();
    }
    ~DiskMixer()
    {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

// A capture's running energy: the RMS level of any stretch in two reads,
// so sliding windows over a whole track cost one pass over it.
struct Energy {
    std::vector<double> sum;  // sum[i]: the squares of samples 0 to i - 1
    explicit Energy(const std::vector<int16_t>& s) : sum(s.size() + 1, 0.0)
    {
        for (size_t i = 0; i < s.size(); ++i) sum[i + 1] = sum[i] + (double)s[i] * s[i];
    }
    double db(size_t from, size_t to) const
    {
        return 10.0 * log10((sum[to] - sum[from]) / (double)(to - from) / (32768.0 * 32768.0) + 1e-20);
    }
};

double rms_db(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += (double)s[i] * s[i];
    return 10.0 * log10(sum / (double)(to - from) / (32768.0 * 32768.0) + 1e-20);
}

// Every track's first two seconds through the mixer: music from the start,
// not silence, and still playing after two seconds. Two halves of a second
// are judged apart, so a track that sounds once and falls silent also fails.
TEST(Audio, EveryTrackPlaysAudiblyThroughTheMixer)
{
    DiskMixer mixer;
    if (HasFailure()) return;
    const size_t second = 44100 * 2;
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        SCOPED_TRACE(MUSIC_PATHS[t]);
        bool ended = false;
        std::vector<int16_t> s = play_track(t, 2.5, &ended);
        EXPECT_FALSE(ended) << "stopped within two and a half seconds";
        ASSERT_GE(s.size(), 2 * second + 8192);
        // Past the first chunks, as a player hears it after the mixer's latency.
        for (int half = 0; half < 2; ++half) {
            const size_t from = 8192 + (size_t)half * second / 2;
            // The music sits some 26 dB under full scale.
            EXPECT_GT(rms_db(s, from, from + second / 2), -44.4) << "near silence in part " << half;
        }
    }
}

// Every track as the game loads it (modules from memory) sounds, sample for
// sample, as the mixer's own loading from the file: its first ten seconds.
TEST(Audio, TracksLoadAsTheMixerWouldLoadThem)
{
    DiskMixer mixer;
    if (HasFailure()) return;
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        SCOPED_TRACE(MUSIC_PATHS[t]);
        bool ended = false;
        const std::vector<int16_t> plain = play_track(t, 10.0, &ended);
        const std::vector<int16_t> loaded = play_track(t, 10.0, &ended, true);
        ASSERT_GT(plain.size(), (size_t)44100 * 2 * 9);
        EXPECT_TRUE(loaded == plain);
    }
    // Files the mixer refuses, refused with its own words: a missing one, a
    // module cut short, and one that is no module at all.
    char dir[] = "/tmp/plox-mod-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string missing = std::string(dir) + "/missing.mod", cut = std::string(dir) + "/cut.mod",
                      junk = std::string(dir) + "/junk.mod";
    {
        std::ifstream whole(build_path(MUSIC_PATHS[MUSIC_BOSS]), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, 1100);
        std::ofstream(junk, std::ios::binary) << std::string(300, 'x');
    }
    for (const std::string& path : {missing, cut, junk}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(load_music(path.c_str()), nullptr);
        const std::string ours = Mix_GetError();
        EXPECT_EQ(Mix_LoadMUS(path.c_str()), nullptr);
        EXPECT_EQ(ours, Mix_GetError());
    }
    std::remove(cut.c_str());
    std::remove(junk.c_str());
    rmdir(dir);
}

// The game's own player starts an Ogg tune over from its first sample every
// time, though the mixer would play a halted stream on from where it
// stopped: played by its music worker, with the fresh stream the worker
// opened ahead, and played at once on the caller's thread.
TEST(Audio, AnOggTunePlayedAgainStartsFromItsFirstSample)
{
    DiskMixer mixer;
    if (HasFailure()) return;
    const int t = MUSIC_TITLE;
    ASSERT_TRUE(is_ogg(MUSIC_PATHS[t]));
    ASSERT_TRUE(load_music_file(t, build_path(MUSIC_PATHS[t]).c_str())) << Mix_GetError();
    bool ended = false;
    const auto play = [&] {
        SDL_AUDIO.play_music(t);
        wait_for_music_worker();
    };
    // Each play follows a halt, as the title tune's after the options
    // screen does. The mixer's thread can mix one more chunk as the capture
    // pauses it; after the halt that chunk is silence, so each capture is
    // compared from its first sound on.
    const auto heard = [&] {
        SDL_AUDIO.halt_music();
        std::vector<int16_t> s = capture_music(play, 1.0, &ended);
        s.erase(s.begin(), std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }));
        return s;
    };
    const std::vector<int16_t> first = heard();
    ASSERT_GT(first.size(), 44100u);
    for (const bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "by the worker" : "on the caller's thread");
        defer_music_commands(deferred);
        for (int again = 0; again < 2; ++again) {
            const std::vector<int16_t> s = heard();
            const size_t n = std::min(s.size(), first.size());
            ASSERT_GT(n, 44100u);
            EXPECT_TRUE(std::equal(s.begin(), s.begin() + (long)n, first.begin()))
                << "play " << again + 2 << " did not start from the first sample";
        }
    }
    defer_music_commands(true);
    SDL_AUDIO.halt_music();
    wait_for_music_worker();
}

// Every track from start to end through the mixer at the default music
// volume: one loudness for all, within 1 dB, no stretch of 8 s of a track
// heard during play far below it, so the game never seems to go quiet, and
// modules whose sections rise and fall. The level lives in the song texts
// and the synthesiser (ploxitaner_mixcheck measures it the same way, with
// more detail).
TEST(Audio, EveryTrackPlaysAtOneLoudnessThroughTheMixer)
{
    const double TARGET_DB = -26.0;
    DiskMixer mixer;
    if (HasFailure()) return;
    for (int t = 0; t < MUSIC_COUNT; ++t) {
        SCOPED_TRACE(MUSIC_PATHS[t]);
        bool ended = false;
        std::vector<int16_t> s = play_track(t, 160.0, &ended);
        EXPECT_TRUE(ended) << "longer than 160 s";
        ASSERT_GT(s.size(), (size_t)44100 * 2 * 50);
        const Energy energy(s);
        EXPECT_NEAR(energy.db(0, s.size()), TARGET_DB, 1.0);
        // The last seconds are the ending's fade, whatever the tune.
        const size_t second = 44100 * 2, ending = 3 * second;
        bool heard_in_play = t != MUSIC_TITLE && t != MUSIC_OPTIONS;
        if (heard_in_play) {
            for (size_t at = 0; at + 8 * second + ending <= s.size(); at += second)
                EXPECT_GE(energy.db(at, at + 8 * second), TARGET_DB - 6.0) << "8 s from " << at / second << " s";
        }
        // The modules' sections rise and fall: 4 s stretches several dB apart.
        if (is_ogg(MUSIC_PATHS[t])) continue;
        double quiet = 0.0, loud = -200.0;
        for (size_t at = 0; at + 4 * second + ending <= s.size(); at += second / 2) {
            double d = energy.db(at, at + 4 * second);
            quiet = at == 0 ? d : std::min(quiet, d);
            loud = std::max(loud, d);
        }
        EXPECT_GE(loud - quiet, 4.0) << "flat from start to end";
    }
}

TEST(Audio, RegenerationWritesTheSameSoundsAndMusic)
{
    char dir[] = "/tmp/plox-audio-regen-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string cmd = std::string("\"") + PLOX_ASSETGEN_PATH + "\" --assets \"" + PLOX_SOURCE_DIR +
                      "/assets\" --out " + dir;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<const char*> paths(SOUND_PATHS, SOUND_PATHS + SOUND_COUNT);
    paths.insert(paths.end(), MUSIC_PATHS, MUSIC_PATHS + MUSIC_COUNT);
    for (const char* path : paths) {
        std::string rel = path + sizeof("data/") - 1;
        std::vector<uint8_t> fresh = read_bytes(std::string(dir) + "/" + rel);
        ASSERT_FALSE(fresh.empty()) << rel;
        EXPECT_TRUE(fresh == read_bytes(build_path(path))) << rel << " differs between runs";
    }
    remove_scratch_dir(dir);
}

// A broken source stops the tool with a message naming the file and the
// place, instead of writing a wrong or silent asset.
TEST(Audio, ToolRejectsBrokenSoundAndSongSources)
{
    struct Case { const char* file; const char* find; const char* replace; const char* message; };
    const Case cases[] = {
        {"sounds/effects.txt", "sound ship/laser.wav len=0.17", "sound ship/laserz.wav len=0.17", "ship/laser.wav"},
        {"sounds/effects.txt", "notes=C6,G6 step=0.12", "notes=C6,G6 step=0", "out of range"},
        {"sounds/effects.txt", "notes=C6,G6", "notes=C6,H6", "bad note"},
        {"music/no!inhi1.song", "Am F C G\n", "Am F C\n", "chords fill 48 rows of 64"},
        {"music/no!inhi1.song", "E5:4 A5:4 G5:2", "E5:4 A5:4 G5:4", "notes run past"},
        {"music/no!inhi1.song", "A5:12~ r:4", "A7:12~ r:4", "outside the tracker range"},
        {"music/no!inhi1.song", "order intro", "order intro nowhere", "unknown section nowhere"},
        {"music/no!inhi1.song", "level -7.5", "level loud", "bad level"},
        {"music/no!inhi1.song", "section ending 48 fade=30", "section ending 48 fade=49", "bad section option fade=49"},
        {"music/no!inhi1.song", "transpose -3", "transpose -30", "bad transpose"},
        {"music/tones.txt", "tone lead     cycle=32", "tone lead     cycle=30", "power of two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        char dir[] = "/tmp/plox-audio-bad-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        std::string root = dir;
        std::string copy = "cp -r \"" + std::string(PLOX_SOURCE_DIR) + "/assets\" " + root + "/assets";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        std::string path = root + "/assets/" + c.file;
        std::vector<uint8_t> bytes = read_bytes(path);
        std::string text(bytes.begin(), bytes.end());
        size_t at = text.find(c.find);
        ASSERT_NE(at, std::string::npos) << c.find;
        text.replace(at, strlen(c.find), c.replace);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        std::string cmd = "\"" + std::string(PLOX_ASSETGEN_PATH) + "\" --assets " + root + "/assets --out " +
                          root + "/data 2>" + root + "/err.txt";
        int status = std::system(cmd.c_str());
        EXPECT_NE(status, 0);
        std::vector<uint8_t> err = read_bytes(root + "/err.txt");
        std::string message(err.begin(), err.end());
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        remove_scratch_dir(root);
    }
}
