// SPDX-License-Identifier: GPL-2.0-or-later
// The one pseudo-random generator of the program. Game logic and drawing
// draw from the same stream, so a seeded game replays exactly.
#pragma once
#include <cstdint>

void seed_random(uint32_t seed);
int random_int();          // 0..2^31-1, the counterpart of rand()
int random_below(int n);   // random_int() % n

// The generator's whole state, so a replay can start a game exactly where
// the recorded one started.
uint64_t random_state();
void set_random_state(uint64_t state);
