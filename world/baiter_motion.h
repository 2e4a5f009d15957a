// SPDX-License-Identifier: GPL-2.0-or-later
// The baiter's homing flight, which the boss borrows for its own movement.
#pragma once

#include "world/world.h"

// One frame of baiter flight: move, bounce off the field's top and bottom,
// then steer by 1 towards the ship (x within -16..16, y within -8..32).
void baiter_motion(Enemy& e);
