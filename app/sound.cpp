// SPDX-License-Identifier: GPL-2.0-or-later
// The sound cue player: one entry point for every effect, with a per-channel
// override so that an important sound is not cut off by a minor one.
#include "app/sound.h"

#include "app/flags.h"
#include "app/platform.h"
#include "app/settings.h"

int channel_override[4];

void play_sound(int sound, int channel, int override_flag)
{
    if (!sound_enabled) return;
    // Channels above 3 never get an override recorded, so they never block.
    bool guarded = channel >= 0 && channel <= 3 && channel_override[channel] != 0;
    bool may_play = channel == -1 || override_flag == 1 || !audio->channel_playing(channel) || !guarded;
    if (!may_play) return;
    int used = audio->play_channel(channel, sound);
    if (used >= 0 && used <= 3) channel_override[used] = override_flag;
}

void start_music(int track)
{
    if (!sound_enabled) return;
    audio->play_music(track);
    audio->set_music_volume(settings.music_volume * 25);
}

void stop_music()
{
    if (!sound_enabled) return;
    audio->halt_music();
}
