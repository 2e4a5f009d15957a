// SPDX-License-Identifier: GPL-2.0-or-later
// The per-player world tables and the game-wide bullet pool. Cleared when a
// game starts; nothing here is allocated during play.
#include "world/world.h"

Enemy enemy_pools[2][MAX_ENEMIES];
Penguinoid penguinoid_tables[2][MAX_PENGUINOIDS];
SurfaceGrid surfaces[2];
Bullet bullets[MAX_BULLETS];
