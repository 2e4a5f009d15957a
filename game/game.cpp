// SPDX-License-Identifier: GPL-2.0-or-later
// The state of the game in progress. Plain globals: every phase reaches the
// current player through session.current_player.
#include "game/game.h"

GameSession session;
PlayerState players[2];
Laser lasers[MAX_LASERS];
