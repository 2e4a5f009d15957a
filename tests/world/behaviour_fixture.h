// SPDX-License-Identifier: GPL-2.0-or-later
// Extras for the enemy behaviour tests on top of the world fixture: a world
// with the ship out of firing range, and a look ahead into the random stream
// so a test can say which draw decided what.
#pragma once

#include <cstring>
#include <vector>

#include "world_fixture.h"

namespace behaviour {

// A bare world at `level` with the ship 600 px right of x 1000, out of reach
// of anything placed there.
inline void clear_world(int level)
{
    reset_world(level, 1);
    fill_wave_table();
    session.frame_counter = 1;
    players[0].ship_x = 1600;
}

// Marks every channel with an override value no cue leaves behind, so a
// test can read which flag the next cue on a channel recorded.
const int UNMARKED = -1;
inline void mark_channels()
{
    for (int& o : channel_override) o = UNMARKED;
}

inline int live_bullets()
{
    int n = 0;
    for (const Bullet& b : bullets) n += b.alive;
    return n;
}

// The generator's upcoming values. `consumed()` peeks one value (it is
// thrown away) and finds it on the tape, which tells the draws made since
// the previous call.
struct RandomTape {
    std::vector<int> values;
    size_t next = 0;

    explicit RandomTape(uint32_t seed, size_t length = 40000)
    {
        seed_random(seed);
        values.reserve(length);
        for (size_t i = 0; i < length; ++i) values.push_back(random_int());
        seed_random(seed);
    }

    std::vector<int> consumed()
    {
        int peek = random_int();
        size_t at = next;
        while (at < values.size() && values[at] != peek) ++at;
        EXPECT_LT(at, values.size()) << "random stream ran off the tape";
        if (at >= values.size()) return {};
        std::vector<int> drawn(values.begin() + static_cast<long>(next), values.begin() + static_cast<long>(at));
        next = at + 1;
        return drawn;
    }
};

// Seeds the generator with the first seed whose opening draws satisfy
// `accept`, ready for those same draws.
template <typename Accept>
void seed_where(Accept accept)
{
    for (uint32_t seed = 1;; ++seed) {
        seed_random(seed);
        if (accept()) {
            seed_random(seed);
            return;
        }
    }
}

} // namespace behaviour
