// SPDX-License-Identifier: GPL-2.0-or-later
// The big full-screen flashes, played frame by frame through the whole game
// loop: as written by default, and with CONFIG_REDUCE_FLASHING a slow glow
// with no two changes of brightness within a third of a second.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/replay.h"
#include "app/settings.h"
#include "render_fixture.h"

namespace {

double relative_luminance(const Rgb& c)
{
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The brightness of the play field as a whole: the median over a coarse
// grid, so that fragments and sprites do not count, only the background.
double field_luminance()
{
    std::vector<double> samples;
    for (int y = 90; y < 480; y += 20)
        for (int x = 5; x < 800; x += 20) samples.push_back(relative_luminance(screen_pixel(x, y)));
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// The frames at which a change of brightness of at least a tenth of full
// scale starts: each swing between two turning points counts once, however
// many frames it takes.
std::vector<int> change_starts(const std::vector<double>& lum)
{
    const double SWING = 0.1;
    std::vector<int> starts;
    int extreme = 0;   // the last turning point
    int dir = 0;       // +1 rising, -1 falling, 0 not yet known
    int low = 0, high = 0;
    for (int i = 1; i < static_cast<int>(lum.size()); ++i) {
        if (dir == 0) {
            if (lum[i] < lum[low]) low = i;
            if (lum[i] > lum[high]) high = i;
            if (lum[i] - lum[low] >= SWING) { dir = 1; extreme = low; starts.push_back(low); }
            else if (lum[high] - lum[i] >= SWING) { dir = -1; extreme = high; starts.push_back(high); }
            if (dir != 0) extreme = i;
            continue;
        }
        if ((dir > 0 && lum[i] >= lum[extreme]) || (dir < 0 && lum[i] <= lum[extreme])) {
            extreme = i;
        } else if (std::fabs(lum[i] - lum[extreme]) >= SWING) {
            starts.push_back(extreme);
            dir = -dir;
            extreme = i;
        }
    }
    return starts;
}

const int THIRD_OF_A_SECOND = 10;  // frames of 33 ms: ten of them are 330 ms

struct Recording {
    std::vector<double> lum;
    int bright_frames = 0;  // frames brighter than the dark sky
    int lit_frames = 0;     // frames lit while the flash still counted down
};

class FlashingTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        settings.reduce_flashing = 0;
        reset_screen_fade();
    }
    void TearDown() override { settings.reduce_flashing = 0; }

public:

    // The whole game loop with its drawing, one frame at a time.
    Recording play(int frames)
    {
        Recording run;
        for (int f = 0; f < frames; ++f) {
            update_game();
            draw_frame();
            const double l = field_luminance();
            run.lum.push_back(l);
            if (l > 0.01) ++run.bright_frames;
        }
        return run;
    }

    // No penguinoid left: the planet goes in the first frame. The ship is
    // shielded, so that no loss of a ship adds a flash of its own.
    Recording planet_explosion()
    {
        session.live_penguinoids = 0;
        me().shield = 1000;
        Recording run = play(120);
        EXPECT_EQ(me().planet_destroyed, 1);
        return run;
    }

    // The boss, already beaten, rises, falls off the bottom of the screen
    // and sets off the random-colour flash.
    Recording boss_fall()
    {
        me().level = BOSS_LEVEL;
        me().victory = 1;
        me().planet_destroyed = 1;  // no penguinoids here: the planet is long gone
        Enemy& boss = enemy_pools[0][0];
        boss = Enemy{};
        boss.alive = 1;
        boss.kind = ENEMY_BOSS;
        boss.state = BOSS_DYING;
        boss.x = 1000;
        boss.y = 300;
        boss.y_speed = -5;
        session.live_enemies = 1;
        Recording run = play(200);
        EXPECT_EQ(enemy_pools[0][0].alive, 0);
        return run;
    }
};

} // namespace

TEST_F(FlashingTest, ByDefaultTheFlashesStrobeAsWritten)
{
    struct Case { const char* name; Recording (FlashingTest::*scene)(); int bright; };
    const Case cases[] = {
        {"planet explosion", &FlashingTest::planet_explosion, 20},
        {"boss's fall", &FlashingTest::boss_fall, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_scene();
        reset_screen_fade();
        seed_random(1234);
        const Recording run = (this->*c.scene)();
        // Every other frame bright, the ones between black.
        EXPECT_EQ(run.bright_frames, c.bright);
        const std::vector<int> starts = change_starts(run.lum);
        // And the measure below sees that strobe: a change every frame.
        int closest = 1000;
        for (size_t i = 1; i < starts.size(); ++i) closest = std::min(closest, starts[i] - starts[i - 1]);
        EXPECT_EQ(closest, 1);
    }
}

TEST_F(FlashingTest, ReducedFlashingIsOneSlowGlowWithTheGameUnchanged)
{
    struct Case { const char* name; Recording (FlashingTest::*scene)(); };
    const Case cases[] = {
        {"planet explosion", &FlashingTest::planet_explosion},
        {"boss's fall", &FlashingTest::boss_fall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same scene as written, to compare the game's own state with.
        reset_scene();
        reset_screen_fade();
        seed_random(1234);
        settings.reduce_flashing = 0;
        (this->*c.scene)();
        const uint64_t written_hash = game_state_hash();
        const int32_t written_frame = session.frame_counter;

        reset_scene();
        reset_screen_fade();
        seed_random(1234);
        settings.reduce_flashing = 1;
        const Recording run = (this->*c.scene)();
        EXPECT_EQ(game_state_hash(), written_hash) << "the fade must not change the game";
        EXPECT_EQ(session.frame_counter, written_frame);

        const std::vector<int> starts = change_starts(run.lum);
        EXPECT_FALSE(starts.empty()) << "the flash still shows";
        for (size_t i = 1; i < starts.size(); ++i)
            EXPECT_GT(starts[i] - starts[i - 1], THIRD_OF_A_SECOND) << "changes at frames " << starts[i - 1]
                                                                    << " and " << starts[i];
        // And frame to frame, nothing that reads as a flash of its own.
        for (size_t i = 1; i < run.lum.size(); ++i)
            ASSERT_LT(std::fabs(run.lum[i] - run.lum[i - 1]), 0.02) << "frame " << i;
        EXPECT_EQ(run.lum.back(), 0.0) << "the glow has faded out";
    }
}
