// SPDX-License-Identifier: GPL-2.0-or-later
// The presentation layer's own state: the star field, the three effect
// pools and the status message. All fixed arrays; a game clears the pools
// (clear_effects) and places the stars (place_stars) at set-up.
#include "render/render.h"

Star stars[STAR_COUNT];
Particle particles[MAX_PARTICLES];
PointsPopup points_popups[MAX_POINTS_POPUPS];
Flame flames[MAX_FLAMES];

// The message outlives games on purpose: nothing but its countdown ends it.
int32_t message_image = 0;
int32_t message_timer = 0;
