// The mixer objects behind the SDL audio backend, filled by setup_media.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include "app/catalogue.h"

extern Mix_Chunk* sound_chunks[SOUND_COUNT];
extern Mix_Music* music_tracks[MUSIC_COUNT];
