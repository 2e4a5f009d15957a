// SPDX-License-Identifier: GPL-2.0-or-later
// The sound cue player against the recording mixer: which requests reach
// the mixer, on which channel, and what the override table remembers.
#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "app/flags.h"
#include "app/settings.h"
#include "app/sound.h"
#include "support/fakes.h"

namespace {

struct CueCase {
    const char* name;
    std::vector<int> busy;            // channels already playing
    std::array<int, 4> table_before;  // channel_override
    bool all_busy;                    // the mixer finds no free channel
    int channel, override_flag;
    bool reaches_mixer;
    int started_on;                   // what the mixer reports
    std::array<int, 4> table_after;
};

TEST(SoundCues, OverrideRules)
{
    const CueCase cases[] = {
        {"any channel takes the first free one", {0}, {1, 0, 0, 0}, false, -1, 0, true, 1, {1, 0, 0, 0}},
        {"any channel ignores the table", {0, 1, 2}, {1, 1, 1, 1}, false, -1, 0, true, 3, {1, 1, 1, 0}},
        {"any channel with override records it", {0, 1}, {0, 0, 0, 0}, false, -1, 1, true, 2, {0, 0, 1, 0}},
        {"override wins on a guarded channel", {3}, {0, 0, 0, 1}, false, 3, 1, true, 3, {0, 0, 0, 1}},
        {"busy guarded channel drops a plain sound", {3}, {0, 0, 0, 1}, false, 3, 0, false, 0, {0, 0, 0, 1}},
        {"busy plain channel is cut off", {1}, {0, 0, 0, 0}, false, 1, 0, true, 1, {0, 0, 0, 0}},
        {"plain sound on a busy channel sets the guard", {2}, {0, 0, 0, 0}, false, 2, 1, true, 2, {0, 0, 1, 0}},
        {"idle guarded channel plays and clears the guard", {}, {1, 0, 0, 0}, false, 0, 0, true, 0, {0, 0, 0, 0}},
        {"no free channel records nothing", {}, {0, 1, 0, 0}, true, -1, 1, true, -1, {0, 1, 0, 0}},
        {"channel above 3 records nothing", {0, 1, 2, 3}, {0, 0, 0, 0}, false, -1, 1, true, 4, {0, 0, 0, 0}},
    };
    for (const CueCase& c : cases) {
        SCOPED_TRACE(c.name);
        install_fakes();
        sound_enabled = 1;
        for (int ch : c.busy) fake_audio.channel_busy[ch] = true;
        fake_audio.all_channels_busy = c.all_busy;
        for (int i = 0; i < 4; ++i) channel_override[i] = c.table_before[i];

        play_sound(SND_EXPLODE, c.channel, c.override_flag);

        int plays = fake_audio.count("play");
        ASSERT_EQ(plays, c.reaches_mixer ? 1 : 0);
        for (const AudioCall& call : fake_audio.calls)
            if (call.op == "play") {
                EXPECT_EQ(call.value, SND_EXPLODE);
                EXPECT_EQ(call.channel, c.channel);
                EXPECT_EQ(call.started_on, c.started_on);
            }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(channel_override[i], c.table_after[i]) << "channel " << i;
    }
}

TEST(SoundCues, SequencesOnOneChannel)
{
    install_fakes();
    sound_enabled = 1;
    for (int& o : channel_override) o = 0;

    // A lost ship guards channel 3: the explosion after it is dropped; once
    // the ship sound ends the next explosion plays.
    play_sound(SND_DIE1, 3, 1);
    play_sound(SND_EXPLODE, 3, 0);
    fake_audio.channel_busy[3] = false;
    play_sound(SND_EXPLODE, 3, 0);
    // Two explosions in a row: the second cuts off the first.
    play_sound(SND_EXPLODE, 3, 0);
    // The title's select sound took channel 0; the confirm sound cuts it off.
    play_sound(SND_SELECT, -1, 0);
    play_sound(SND_CONFIRM, 0, 1);

    const std::vector<std::pair<int, int>> expected = {
        {SND_DIE1, 3}, {SND_EXPLODE, 3}, {SND_EXPLODE, 3}, {SND_SELECT, -1}, {SND_CONFIRM, 0}};
    EXPECT_EQ(fake_audio.plays(), expected);
    EXPECT_EQ(channel_override[0], 1);
    EXPECT_EQ(channel_override[3], 0);
}

TEST(SoundCues, SoundDisabledTouchesNothing)
{
    install_fakes();
    sound_enabled = 0;
    for (int& o : channel_override) o = 1;
    play_sound(SND_LASER, 1, 0);
    play_sound(SND_SMARTBOMB, -1, 1);
    start_music(MUSIC_TITLE);
    stop_music();
    sound_enabled = 1;
    EXPECT_TRUE(fake_audio.calls.empty());
    for (int o : channel_override) EXPECT_EQ(o, 1);
}

TEST(SoundCues, StartingMusicAppliesTheMusicVolume)
{
    install_fakes();
    sound_enabled = 1;
    settings.music_volume = 3;
    start_music(MUSIC_BOSS);
    stop_music();
    ASSERT_EQ(fake_audio.calls.size(), 3u);
    EXPECT_EQ(fake_audio.calls[0].op, "music");
    EXPECT_EQ(fake_audio.calls[0].value, MUSIC_BOSS);
    EXPECT_EQ(fake_audio.calls[1].op, "music_volume");
    EXPECT_EQ(fake_audio.calls[1].value, 75);
    EXPECT_EQ(fake_audio.calls[2].op, "halt_music");
    settings.music_volume = 5;
}

} // namespace
