// Play must not touch the heap: every pool is fixed. This file replaces the
// global allocation functions of the test program so that it can count them
// while frames run; outside the counted stretch they behave as usual.
#include "game_fixture.h"

#include <cstdlib>
#include <new>

#include "app/catalogue.h"

// C allocations are counted too (SDL and the C library), by wrapping the
// allocator's own entry points; the sanitizers bring their own allocator,
// so there only operator new is counted.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define COUNT_C_ALLOCATIONS 1
#else
#define COUNT_C_ALLOCATIONS 0
#endif

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

// These new and delete are a matched pair built on malloc and free, which
// the compiler cannot see when it checks the pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    // With the C allocator wrapped, malloc below does the counting.
    if (counting && !COUNT_C_ALLOCATIONS) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

#if COUNT_C_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t n)
{
    if (counting) ++allocations;
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size)
{
    if (counting) ++allocations;
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n)
{
    if (counting) ++allocations;
    return __libc_realloc(p, n);
}
}
#endif

namespace {

// Input and audio without the recording fakes, which keep vectors.
uint32_t clock_ms = 0;
uint32_t input_state = 12345;
int events_this_frame = 0;
int music_on = 0;
int channels[8] = {};

uint32_t next_input()
{
    input_state ^= input_state << 13;
    input_state ^= input_state >> 17;
    input_state ^= input_state << 5;
    return input_state;
}

uint32_t quiet_ticks() { return clock_ms += 7; }
void quiet_delay(uint32_t ms) { clock_ms += ms; }
void quiet_flip() { events_this_frame = 0; }
void quiet_update_rect(int, int, int, int) {}

int quiet_poll(InputEvent* out)
{
    if (events_this_frame >= 2 || next_input() % 3 == 0) return 0;
    ++events_this_frame;
    static const int keys[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_SPACE, KEY_SPACE, KEY_1, KEY_2, KEY_LSHIFT};
    uint32_t r = next_input();
    int joystick = static_cast<int>(next_input() % 2);
    switch (r % 8) {
    case 0: case 1: case 2:
        *out = key_down(keys[next_input() % 9]);
        break;
    case 3: case 4:
        *out = key_up(keys[next_input() % 9]);
        break;
    case 5:
        *out = joy_axis(joystick, static_cast<int>(next_input() % 3), static_cast<int>(next_input() % 65536) - 32768);
        break;
    case 6:
        *out = joy_hat(joystick, 0, static_cast<int>(next_input() % 16));
        break;
    default:
        *out = next_input() % 2 ? joy_button_down(joystick, static_cast<int>(next_input() % 4))
                                : joy_button_up(joystick, static_cast<int>(next_input() % 4));
        break;
    }
    return 1;
}

int quiet_play(int channel, int)
{
    int c = channel < 0 ? 5 : channel;
    channels[c] = 1;
    return c;
}
int quiet_playing(int channel)
{
    // Sounds end at random moments.
    if (channel >= 0 && channel < 8 && next_input() % 4 == 0) channels[channel] = 0;
    return channel >= 0 && channel < 8 ? channels[channel] : 0;
}
void quiet_halt(int channel)
{
    for (int c = 0; c < 8; ++c)
        if (channel < 0 || channel == c) channels[c] = 0;
}
void quiet_volume(int) {}
void quiet_music(int) { music_on = 1; }
int quiet_music_playing()
{
    if (next_input() % 200 == 0) music_on = 0;
    return music_on;
}
void quiet_halt_music() { music_on = 0; }
void quiet_nothing() {}

const PlatformApi QUIET_PLATFORM = {quiet_ticks, quiet_delay, quiet_poll, quiet_flip, quiet_update_rect};
const AudioBackend QUIET_AUDIO = {quiet_play, quiet_playing, quiet_halt, quiet_volume, quiet_music,
                                  quiet_music_playing, quiet_halt_music, quiet_nothing, quiet_nothing, quiet_volume};

void play_frames(int n)
{
    for (int i = 0; i < n; ++i) {
        run_game_frame();
        pace_frame();
        update_game_music();
    }
}

}  // namespace

// The counter itself must see what it is meant to see.
TEST(AllocationTest, CounterSeesNewAndMalloc)
{
    void* (*volatile c_alloc)(std::size_t) = std::malloc;
    allocations = 0;
    counting = true;
    int* a = new int(3);
    void* b = c_alloc(16);
    counting = false;
    delete a;
    std::free(b);
    EXPECT_EQ(COUNT_C_ALLOCATIONS ? 2 : 1, allocations);
    allocations = 0;
}

TEST(AllocationTest, PlayingFramesAllocatesNothing)
{
    allocations = 0;
    reset_game_state();
    install_test_images();
    platform = &QUIET_PLATFORM;
    audio = &QUIET_AUDIO;
    joystick_count = 2;
    seed_random(2024);

    setup_game(1);
    for (PlayerState& p : players) p.lives = 40;  // keep both players' turns coming

    counting = true;
    play_frames(2500);
    // Then the boss level, for its own behaviours.
    PlayerState& p = current_player_state();
    p.level = BOSS_LEVEL;
    p.wave_timer = 0;
    p.bonus_timer = 0;
    p.dying = 0;
    p.victory = 0;
    for (Enemy& e : enemy_pools[session.current_player]) e.alive = 0;
    play_frames(1500);
    counting = false;

    EXPECT_EQ(0, allocations);
    EXPECT_EQ(4000, session.frame_counter);
}
