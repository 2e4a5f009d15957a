// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/random.h"

// PCG32: small, fast and with good low bits, which matter because every
// caller reduces with a remainder.
static uint64_t rng_state = 0x853c49e6748fea9bULL;
static const uint64_t RNG_INCREMENT = 0xda3e39cb94b95bdbULL;

void seed_random(uint32_t seed)
{
    rng_state = 0;
    random_int();
    rng_state += seed;
    random_int();
}

int random_int()
{
    uint64_t old = rng_state;
    rng_state = old * 6364136223846793005ULL + RNG_INCREMENT;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    uint32_t value = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    return static_cast<int>(value >> 1);
}

int random_below(int n)
{
    return random_int() % n;
}

uint64_t random_state() { return rng_state; }

void set_random_state(uint64_t state) { rng_state = state; }
