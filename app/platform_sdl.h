// The mixer objects behind the SDL audio backend, filled by setup_media,
// and the stop signals behind the event queue.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <csignal>

#include "app/catalogue.h"

extern Mix_Chunk* sound_chunks[SOUND_COUNT];
extern Mix_Music* music_tracks[MUSIC_COUNT];

// Set by the handler of SIGTERM, SIGINT and SIGHUP (signals.cpp); the event
// queue then hands out INPUT_STOP.
extern volatile std::sig_atomic_t stop_requested;

// Catches the three signals into stop_requested. setup_media calls it after
// SDL's initialisation, whose own handlers would turn two of them into a
// window close, which the press-a-key and pause screens ignore.
void install_stop_signals();
