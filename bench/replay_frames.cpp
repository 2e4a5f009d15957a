// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/replay_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/replay.h"

namespace {

// Both pointers are set by time_replay_frames before the first game runs, because the callbacks in
// TIMED are plain functions with no context argument.
const PlatformApi* shown_on;
double (*clock_of)();
uint32_t virtual_ms;
double frame_start;
// The frames' times, a fixed pool: a ten-minute game is 18,000 frames.
const size_t MAX_FRAMES = 1 << 17;
// Reserved in full before the games start, so push_back never reallocates inside a timed frame.
std::vector<double> times;

uint32_t ticks() { return virtual_ms; }

// Every game frame ends in one pacing delay, so the time between two of
// them is one frame's whole cost.
void delay(uint32_t ms)
{
    // Only the virtual clock moves; nothing sleeps, so a sample holds work and no waiting.
    virtual_ms += ms;
    const double now = clock_of();
    // Past 131,072 samples further frames still play but go unrecorded, and the reported count
    // stops there.
    if (times.size() < MAX_FRAMES) times.push_back(now - frame_start);
    frame_start = now;
}

int poll(InputEvent*) { return 0; }
void flip() { shown_on->flip(); }
void update_rect(int x, int y, int w, int h) { shown_on->update_rect(x, y, w, h); }
const PlatformApi TIMED = {ticks, delay, poll, flip, update_rect, nullptr};

// Takes its own copy, so sorting leaves the caller's samples in frame order.
double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, counted from 1: for 5 samples the median is ceil(2.5) = 3, so index 2.
    size_t rank = static_cast<size_t>(std::ceil(p / 100 * v.size()));
    return v[rank < 1 ? 0 : rank - 1];
}

}  // namespace

ReplayFrameTimes time_replay_frames(const char* path, const PlatformApi& display, double (*wall_ms)())
{
    ReplayFrameTimes out{0, 0, 0, true, {}};
    ReplayFile file;
    if (!load_replay(path, &file, &out.error)) {
        out.as_recorded = false;
        return out;
    }
    shown_on = &display;
    clock_of = wall_ms;
    times.clear();
    times.reserve(MAX_FRAMES);
    for (const ReplayGame& g : file.games) {
        // Restarted for each game, so time between games is not charged to the next one's first
        // frame.
        frame_start = wall_ms();
        ReplayRun run = play_replay_game(g, &TIMED, nullptr, false);
        // One mismatch marks the whole file, yet the remaining games still run and add their
        // samples.
        if (run.outcome != REPLAY_FINISHED || !(run.end == g.end)) out.as_recorded = false;
    }
    out.frames = static_cast<int>(times.size());
    out.median_ms = percentile(times, 50);
    out.p90_ms = percentile(times, 90);
    return out;
}

int report_replay_frames(const ReplayFrameTimes& t)
{
    if (!t.error.empty()) {
        fprintf(stderr, "%s\n", t.error.c_str());
        return 1;
    }
    printf("replay frames: %d, median %.3f ms, p90 %.3f ms, %s\n", t.frames, t.median_ms, t.p90_ms,
           t.as_recorded ? "as recorded" : "NOT as recorded");
    return t.as_recorded ? 0 : 1;
}
