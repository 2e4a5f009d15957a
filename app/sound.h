// SPDX-License-Identifier: GPL-2.0-or-later
// Sound cues: every effect goes through play_sound, which keeps a per-channel
// override so that an important sound is not cut off by a minor one.
#pragma once

extern int channel_override[4];

// sound: SoundId; channel 0..3 or -1 for any free one; override 1 or 0.
void play_sound(int sound, int channel, int override_flag);

// Starts a music track once and applies the music volume setting, as every
// place that starts music does. Does nothing with sound disabled.
void start_music(int track);
// Stops the music; does nothing with sound disabled.
void stop_music();
