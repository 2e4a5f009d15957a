// SPDX-License-Identifier: GPL-2.0-or-later
// The page's functions behind platform/web/ (library_web.js).
#pragma once
#include <cstdint>

extern "C" {
// The next key or focus event: {kind, key symbol}, kind 1 down, 2 up, 9
// focus lost. Returns 0 when the queue is empty.
int web_next_event(int32_t* out);
// Puts the rectangle of the 800 x 480 RGBA picture at rgba on the canvas.
void web_present(const uint8_t* rgba, int x, int y, int w, int h);
void web_toggle_full_screen();
void web_set_in_game(int playing);
// The game has ended; the page says so.
void web_ended();
// Writes the home folder (settings and scores) to the browser's storage.
void web_sync_storage();
// Reads a sound (kind 0) or music track (kind 1) file for Web Audio.
int web_sound_load(int kind, int index, const char* path);
int web_play_channel(int channel, int sound, int channels);
int web_channel_playing(int channel);
void web_halt_channel(int channel, int channels);
void web_set_volumes(int effects, int music);  // -1 keeps one
void web_play_music(int track);
int web_music_playing();
void web_halt_music();
void web_pause_music();
void web_resume_music();
}
