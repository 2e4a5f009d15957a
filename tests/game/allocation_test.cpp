// SPDX-License-Identifier: GPL-2.0-or-later
// Play must not touch the heap: every pool is fixed. The allocator is
// watched by heap_watch.cpp while frames run.
#include "game_fixture.h"

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>

#include "app/catalogue.h"
#include "heap_watch.h"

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

// The watch itself must see what it is meant to see: the game's new, its
// malloc and what the C library allocates for it, but neither another
// thread's allocations nor the media library's own.
TEST(AllocationTest, WatchSeesTheGamesAllocationsOnly)
{
    ASSERT_TRUE(heap_watch_available());
    open_test_screen();
    void* (*volatile c_alloc)(std::size_t) = std::malloc;
    heap_watch_start();
    int* a = new int(3);
    void* b = c_alloc(16);
    char* c = strdup("penguinoid");
    const long games = heap_watch_stop();
    delete a;
    std::free(b);
    std::free(c);
    EXPECT_EQ(3, games);

    // The thread is started and ended outside the watch: starting one
    // allocates on the starting thread.
    std::atomic<int> step{0};
    std::thread other([&step, c_alloc] {
        while (step.load() == 0) std::this_thread::yield();
        std::free(c_alloc(32));
        step.store(2);
    });
    heap_watch_start();
    step.store(1);
    while (step.load() != 2) std::this_thread::yield();
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 32, 0xff0000, 0xff00, 0xff, 0);
    const long others = heap_watch_stop();
    other.join();
    SDL_FreeSurface(s);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(0, others);
}

TEST(AllocationTest, PlayingFramesAllocatesNothing)
{
    reset_game_state();
    install_test_images();
    platform = &QUIET_PLATFORM;
    audio = &QUIET_AUDIO;
    joystick_count = 2;
    seed_random(2024);

    setup_game(1);
    for (PlayerState& p : players) p.lives = 40;  // keep both players' turns coming

    heap_watch_start();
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
    const long allocations = heap_watch_stop();

    EXPECT_EQ(0, allocations);
    EXPECT_EQ(4000, session.frame_counter);
}
