// SPDX-License-Identifier: GPL-2.0-or-later
// The benchmark's shared pieces: the cost clock, frame samples, the
// platform that never sleeps, and the scenario table.
#pragma once
#include <string>
#include <vector>

// --- cost clock (measure.cpp) ---
// CPU time of this thread in ms, plus that of the X server when the bench
// runs under its own one: the flip's real price is paid there.
double cost_ms();
// CPU time in ms of every thread of this process but the main one: the
// mixer's audio thread.
double other_threads_ms();
// CPU time in ms of the whole process (a library's helper threads too),
// plus that of the X server as in cost_ms().
double process_cost_ms();
// Wall clock in ms.
double wall_ms();
// Counts the X server with the given process id into cost_ms().
void watch_x_server(int pid);

// One scenario's frame costs.
struct Samples {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    void append(const Samples& o) { ms.insert(ms.end(), o.ms.begin(), o.ms.end()); }
    double percentile(double p) const;   // nearest rank, p in 0..100
    double median() const { return percentile(50); }
};

// --- pacing (measure.cpp) ---
// Paced, every frame is followed by a real sleep of the screen's frame
// period, as in the game: caches go cold and the CPU may slow down between
// frames, and the frame pays for that. Back to back, frames follow at once.
extern bool bench_paced;
// The sleep that ends a frame the bench drives itself (a game frame, a
// floor frame, a screen visit); nothing back to back.
void between_frames(int period_ms);
// Makes the game's waits what they are in the game (its stop signals' wake
// pipe made), then gives the stop signals back their default, ending the
// benchmark. After the media set-up, whose own install it undoes.
void use_the_games_waits();

// --- the bench platform (measure.cpp) ---
// A virtual clock that sleeps for free, and a queue that answers "empty"
// once per frame: each screen's frame loop drains the queue exactly once
// per frame, so every empty answer closes one frame's sample. After
// `frames` frames one key press arrives.
void bench_install_platform();
// Records the frames of the screen run by `run` (which must leave after the
// key press) into `out`; the first sample covers the screen's entry.
void record_screen(Samples& out, int frames, int key, void (*run)());
// A key press queued for the next poll, outside record_screen.
void bench_queue_key(int key);
// The virtual clock, for code that waits on it (the loading blink).
void bench_advance_clock(unsigned ms);

// --- scenarios (scenarios.cpp) ---
struct Scenario {
    const char* name;
    void (*run)(Samples& out, int frames);
};
extern const Scenario SCENARIOS[];
extern const int SCENARIO_COUNT;
// The floor: a bare full-screen fill and flip.
void measure_floor(Samples& out, int frames);
