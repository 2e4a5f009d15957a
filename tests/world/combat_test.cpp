// SPDX-License-Identifier: GPL-2.0-or-later
// Lasers against enemies, the ship running into them, destroying them, the
// pod's burst, and the enemies' bullets.
#include "world_fixture.h"

#include "app/catalogue.h"

namespace {

bool was_hit(const Enemy& e) { return !e.alive || e.hit_points != 20; }

// The ship at world x 1000 is shown at screen x 128, so a view x v is the
// world x v + 872.
int world_at_view(int v) { return v + 872; }

} // namespace

TEST_F(WorldTest, LaserWindowDependsOnTheBeamsDirection)
{
    struct Case {
        int view, y, tail, edge, kind, state, hit;
    };
    // Every laser runs along row 200.
    const Case cases[] = {
        {300, 200, 300, 800, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {299, 200, 300, 800, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {800, 200, 300, 800, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {801, 200, 300, 800, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        // Running left, the enemy's left edge must be 32 px short of the tail.
        {268, 200, 300, 0, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {269, 200, 300, 0, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {0, 200, 300, 0, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {-1, 200, 300, 0, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {400, 168, 300, 800, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {400, 167, 300, 800, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {400, 201, 300, 800, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {400, 200, 300, 800, ENEMY_UFO, ENEMY_MATERIALISING, 1},
        {400, 200, 300, 800, ENEMY_MINE, ENEMY_ACTIVE, 0},
        // The boss's box reaches 96 px further down.
        {400, 72, 300, 800, ENEMY_BOSS, ENEMY_ACTIVE, 1},
        {400, 71, 300, 800, ENEMY_BOSS, ENEMY_ACTIVE, 0},
        {400, 150, 300, 800, ENEMY_BOSS, ENEMY_MATERIALISING, 0},
        {400, 150, 300, 800, ENEMY_BOSS, BOSS_HURT, 0},
        {400, 150, 300, 800, ENEMY_BOSS, BOSS_DYING, 0},
        {400, 150, 300, 800, ENEMY_BOSS, BOSS_FIRED, 1},
    };
    for (const Case& c : cases) {
        reset_world();
        SCOPED_TRACE(testing::Message() << c.view << "," << c.y << " edge " << c.edge << " kind "
                                        << c.kind << " state " << c.state);
        Enemy& e = put_enemy(0, c.kind, c.state, world_at_view(c.view), c.y);
        put_laser(5, 200, c.tail, c.edge);
        laser_test(0);
        EXPECT_EQ(was_hit(e), c.hit == 1);
        EXPECT_EQ(lasers[5].alive, 1);
    }
}

TEST_F(WorldTest, OneBeamDestroysEveryEnemyOnItsRow)
{
    for (int i = 0; i < 3; ++i) {
        Enemy& e = put_enemy(i, ENEMY_UFO, ENEMY_MATERIALISING, world_at_view(300 + 100 * i), 190);
        e.timer = 64;
    }
    put_laser(0, 200, 250, 800);
    ship().score = 0;
    update_enemies();
    EXPECT_EQ(alive_enemies(), 0);
    EXPECT_EQ(session.live_enemies, 3); // destroyed ones count in this frame
    EXPECT_EQ(ship().score, 450);
    EXPECT_EQ(fragments(IMG_UFO_CTR05), 24);
}

TEST_F(WorldTest, EnemyPassTestsLasersBeforeContact)
{
    session.frame_counter = 1;
    flat_land(15);
    // Both sit on the ship and on the beam: the laser takes the bomber
    // first, and passes through the mine, which then rams the ship.
    Enemy& bomber = put_enemy(0, ENEMY_BOMBER, ENEMY_ACTIVE, 1000, 240);
    bomber.timer = 200;
    Enemy& mine = put_enemy(1, ENEMY_MINE, ENEMY_ACTIVE, 1010, 240);
    mine.timer = 100;
    put_laser(0, 250, 100, 800);
    ship().score = 0;
    update_enemies();
    EXPECT_FALSE(bomber.alive);
    EXPECT_FALSE(mine.alive);
    EXPECT_EQ(ship().score, 250); // a mine is worth nothing
    EXPECT_EQ(ship().dying, 1);
    EXPECT_EQ(session.live_enemies, 2);

    // A bomber shot while it sits on the ship takes nothing with it.
    reset_world();
    session.frame_counter = 1;
    Enemy& shot = put_enemy(0, ENEMY_BOMBER, ENEMY_ACTIVE, 1000, 240);
    shot.timer = 200;
    put_laser(0, 250, 100, 800);
    update_enemies();
    EXPECT_FALSE(shot.alive);
    EXPECT_EQ(ship().dying, 0);
    EXPECT_EQ(ship().lives, 3);

    // A mine that expires in this frame no longer touches the ship.
    reset_world();
    Enemy& old = put_enemy(0, ENEMY_MINE, ENEMY_ACTIVE, 1000, 240);
    old.timer = 0;
    update_enemies();
    EXPECT_FALSE(old.alive);
    EXPECT_EQ(ship().dying, 0);
    EXPECT_EQ(session.live_enemies, 1);
}

TEST_F(WorldTest, ContactWithTheShipUsesRawWorldX)
{
    struct Case {
        int x, y, kind, state, contact;
    };
    // Ship body at 1016 (ship_x 1000, x_speed 2), ship_y 240.
    const Case cases[] = {
        {1000, 240, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {999, 240, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {1096, 240, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {1097, 240, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {1050, 224, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {1050, 223, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {1050, 256, ENEMY_BOMBER, ENEMY_ACTIVE, 1},
        {1050, 257, ENEMY_BOMBER, ENEMY_ACTIVE, 0},
        {1050, 240, ENEMY_UFO, ENEMY_MATERIALISING, 0},
        {1050, 240, ENEMY_MINE, ENEMY_ACTIVE, 1},
        {1050, 240, ENEMY_UFO, UFO_BEAMING, 1},
        {904, 128, ENEMY_BOSS, ENEMY_ACTIVE, 1},
        {903, 128, ENEMY_BOSS, ENEMY_ACTIVE, 0},
        {904, 127, ENEMY_BOSS, ENEMY_ACTIVE, 0},
        {1000, 200, ENEMY_BOSS, BOSS_HURT, 0},
        {1000, 200, ENEMY_BOSS, BOSS_DYING, 0},
        {1000, 200, ENEMY_BOSS, ENEMY_MATERIALISING, 0},
    };
    for (const Case& c : cases) {
        reset_world();
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " kind " << c.kind << " state " << c.state);
        ship().x_speed = 2;
        Enemy& e = put_enemy(0, c.kind, c.state, c.x, c.y);
        contact_test(0);
        EXPECT_EQ(was_hit(e), c.contact == 1);
        EXPECT_EQ(ship().dying, c.contact);
    }

    // Side by side on screen across the seam, but far apart in world x.
    reset_world();
    ship().ship_x = 2230;
    Enemy& e = put_enemy(0, ENEMY_BOMBER, ENEMY_ACTIVE, 5, 240);
    contact_test(0);
    EXPECT_TRUE(e.alive);

    // A shielded, dying or winning ship touches nothing.
    for (int which = 0; which < 3; ++which) {
        reset_world();
        int* field[] = {&ship().shield, &ship().dying, &ship().victory};
        *field[which] = 3;
        Enemy& f = put_enemy(0, ENEMY_BOMBER, ENEMY_ACTIVE, 1000, 240);
        contact_test(0);
        EXPECT_TRUE(f.alive) << which;
        EXPECT_EQ(ship().dying, which == 1 ? 3 : 0);
    }
}

TEST_F(WorldTest, ShotPodBurstsIntoFourSwarmers)
{
    Enemy& pod = put_enemy(0, ENEMY_POD, ENEMY_ACTIVE, world_at_view(400), 200);
    const int px = pod.x;
    put_laser(0, 200, 300, 800);
    ship().score = 0;
    laser_test(0);
    EXPECT_EQ(ship().score, 1000);
    EXPECT_EQ(points_popups[0].image, IMG_POINTS_1000);
    EXPECT_EQ(fragments(IMG_POD0), 8);
    const int expected[4][2] = {{px - 32, 136}, {px + 32, 136}, {px - 32, 264}, {px + 32, 264}};
    for (int i = 0; i < 4; ++i) {
        const Enemy& s = current_enemies()[i];
        EXPECT_EQ(s.kind, ENEMY_SWARMER) << i;
        EXPECT_EQ(s.state, ENEMY_ACTIVE);
        EXPECT_EQ(s.timer, 1);
        EXPECT_EQ(s.x, expected[i][0]) << i;
        EXPECT_EQ(s.y, expected[i][1]) << i;
    }
    EXPECT_EQ(count_plays(SND_SWARMERS, 1), 1);

    // The beams after the one that burst the pod test the pod alone: the
    // swarmer that takes its slot is a newcomer, left alone this frame.
    reset_world();
    ship().score = 0;
    put_enemy(0, ENEMY_POD, ENEMY_ACTIVE, world_at_view(400), 200);
    put_laser(0, 200, 300, 800);
    put_laser(1, 140, 300, 800); // the row of the upper swarmers
    laser_test(0);
    EXPECT_EQ(ship().score, 1000);
    EXPECT_EQ(count_kind(ENEMY_SWARMER), 4);
    EXPECT_EQ(current_enemies()[0].kind, ENEMY_SWARMER);

    // Near the seam the left swarmers keep their unwrapped x; x -1 is taken
    // as the same place, 2239, not as a request for a random one.
    for (int x : {31, 10}) {
        reset_world();
        ship().ship_x = 100;
        put_enemy(0, ENEMY_POD, ENEMY_ACTIVE, x, 200);
        put_laser(0, 200, 0, 800);
        laser_test(0);
        EXPECT_EQ(current_enemies()[0].x, x == 31 ? 2239 : -22);
        EXPECT_EQ(current_enemies()[2].x, x == 31 ? 2239 : -22);
    }

    // A full pool gets fewer swarmers, and the sound plays all the same.
    reset_world();
    for (int i = 1; i < MAX_ENEMIES - 1; ++i) put_enemy(i, ENEMY_MINE, ENEMY_ACTIVE, 0, 100);
    put_enemy(0, ENEMY_POD, ENEMY_ACTIVE, world_at_view(400), 200);
    put_laser(0, 200, 300, 800);
    laser_test(0);
    EXPECT_EQ(count_kind(ENEMY_SWARMER), 2);
    EXPECT_EQ(count_plays(SND_SWARMERS, 1), 1);

    // Rammed, a pod pays the same but bursts into nothing.
    reset_world();
    ship().score = 0;
    put_enemy(0, ENEMY_POD, ENEMY_ACTIVE, 1000, 240);
    contact_test(0);
    EXPECT_EQ(ship().score, 1000);
    EXPECT_EQ(alive_enemies(), 0);
}

TEST_F(WorldTest, SwarmerTakingTheShotPodsSlotIsNotTestedForContactThatFrame)
{
    session.frame_counter = 1;
    // Slots 1..4 are taken, so the first swarmer lands in the pod's own slot,
    // right on the ship; the others are out of the ship's reach.
    for (int i = 1; i <= 4; ++i) put_enemy(i, ENEMY_MINE, ENEMY_ACTIVE, 100, 100).timer = 100;
    Enemy& pod = put_enemy(0, ENEMY_POD, ENEMY_ACTIVE, 1092, 304);
    pod.timer = 100;
    put_laser(0, 310, 0, 800);
    update_enemies();
    const Enemy& s = current_enemies()[0];
    EXPECT_EQ(s.kind, ENEMY_SWARMER);
    EXPECT_EQ(s.x, 1060);
    EXPECT_EQ(s.y, 240);
    EXPECT_EQ(ship().dying, 0);
    EXPECT_EQ(count_kind(ENEMY_SWARMER), 4);
}

TEST_F(WorldTest, DestroyedEnemiesPayByKind)
{
    struct Case {
        int kind, points, popup, fragment;
    };
    const Case cases[] = {
        {ENEMY_UFO, 150, IMG_POINTS_150, IMG_UFO_CTR05},   {ENEMY_MUTANT, 150, IMG_POINTS_150, IMG_LASERS},
        {ENEMY_BOMBER, 250, IMG_POINTS_250, IMG_BOMBER},   {ENEMY_MINE, 0, 0, IMG_LASERS},
        {ENEMY_POD, 1000, IMG_POINTS_1000, IMG_POD0},      {ENEMY_SWARMER, 150, IMG_POINTS_150, IMG_SWARMER},
        {ENEMY_BAITER, 200, IMG_POINTS_200, IMG_LASERS},
    };
    for (const Case& c : cases) {
        reset_world();
        SCOPED_TRACE(c.kind);
        ship().score = 0;
        Enemy& e = put_enemy(3, c.kind, ENEMY_ACTIVE, 1100, 200);
        destroy_enemy(3);
        EXPECT_FALSE(e.alive);
        EXPECT_EQ(alive_enemies(), 0); // only a laser bursts a pod
        EXPECT_EQ(ship().score, c.points);
        EXPECT_EQ(live_popups(), c.points ? 1 : 0);
        if (c.points) {
            EXPECT_EQ(points_popups[0].image, c.popup);
            EXPECT_EQ(points_popups[0].x, view_x(1100));
            EXPECT_EQ(points_popups[0].y, 200);
        }
        EXPECT_EQ(fragments(c.fragment), 8);
        EXPECT_EQ(particles[0].x, 1116);
        EXPECT_EQ(particles[0].y, 216);
        EXPECT_EQ(count_plays(SND_EXPLODE, 3), 1);
        EXPECT_EQ(channel_override[3], 0);

        destroy_enemy(3); // an empty slot stays empty and pays nothing
        EXPECT_EQ(ship().score, c.points);
    }
}

TEST_F(WorldTest, DestroyedUfoDropsItsCaptive)
{
    // state of the ufo, released
    const int table[][2] = {{UFO_DESCENDING, 1}, {UFO_BEAMING, 1}, {UFO_RISING, 1}, {ENEMY_ACTIVE, 0}};
    for (auto& row : table) {
        reset_world();
        SCOPED_TRACE(row[0]);
        Penguinoid& pg = put_penguinoid(4, PENGUINOID_ABDUCTED, 1100, 232);
        pg.targeted = 1;
        pg.y_speed = -4;
        Enemy& ufo = put_enemy(0, ENEMY_UFO, row[0], 1100, 200);
        ufo.target = 4;
        destroy_enemy(0);
        EXPECT_EQ(pg.mode, row[1] ? PENGUINOID_FALLING : PENGUINOID_ABDUCTED);
        EXPECT_EQ(pg.targeted, row[1] ? 0 : 1);
        EXPECT_EQ(pg.y_speed, row[1] ? 1 : -4);
        EXPECT_EQ(message_image, row[1] ? IMG_MSG_CATCH : 0);
    }

    // A ufo turned mutant by the planet's end keeps its state but holds
    // nothing: a penguinoid placed since then in its old target's slot
    // stays where it is.
    reset_world();
    Penguinoid& fresh = put_penguinoid(4, PENGUINOID_WALKING, 600, 448);
    Enemy& mutant = put_enemy(0, ENEMY_MUTANT, UFO_BEAMING, 1100, 200);
    mutant.target = 4;
    destroy_enemy(0);
    EXPECT_EQ(fresh.mode, PENGUINOID_WALKING);
    EXPECT_EQ(message_image, 0);
}

TEST_F(WorldTest, BossIsHitAboveTheBottomAndFinishedBelowIt)
{
    reset_world(BOSS_LEVEL);
    Enemy& boss = put_enemy(0, ENEMY_BOSS, ENEMY_ACTIVE, 1000, 479);
    put_enemy(1, ENEMY_MINE, ENEMY_ACTIVE, 500, 100);
    destroy_enemy(0);
    EXPECT_TRUE(boss.alive);
    EXPECT_EQ(boss.hit_points, 19);

    boss.state = BOSS_DYING;
    boss.y = 480;
    ship().score = 0;
    fake_audio.calls.clear();
    destroy_enemy(0);
    EXPECT_EQ(alive_enemies(), 0); // its mines go with it
    EXPECT_EQ(ship().score, 0);
    EXPECT_EQ(count_plays(SND_EXPLODE, 3), 1);
    EXPECT_EQ(fake_audio.count("halt_music"), 1);
    EXPECT_EQ(particles[0].image, IMG_LASERS);
    EXPECT_EQ(particles[0].x, 1016);
    EXPECT_EQ(particles[0].ym, 4); // reversed with the others
}

TEST_F(WorldTest, BulletsAimWithTruncatingDivision)
{
    // shooter x, y, x_speed, y_speed (ship at 1000, 240)
    const int table[][4] = {{961, 240, 0, 0},   {960, 240, 1, 0},    {1039, 240, 0, 0},
                            {1040, 240, -1, 0}, {921, 161, 1, 1},    {1200, 440, -5, -5},
                            {5, 200, 24, 1},    {1000, 201, 0, 0}};
    for (auto& row : table) {
        reset_world();
        fire_bullet(row[0], row[1], 9);
        const Bullet& b = bullets[0];
        EXPECT_EQ(b.alive, 1);
        EXPECT_EQ(b.life, 50);
        EXPECT_EQ(b.shooter, 9);
        EXPECT_EQ(b.x, row[0]);
        EXPECT_EQ(b.y, row[1]);
        EXPECT_EQ(b.x_speed, row[2]) << row[0] << "," << row[1];
        EXPECT_EQ(b.y_speed, row[3]) << row[0] << "," << row[1];
        EXPECT_EQ(count_plays(SND_BULLET, 1), 1);
    }

    // With all 64 in flight there is no bullet and no sound.
    reset_world();
    for (Bullet& b : bullets) b.alive = 1;
    bullets[10].x = 77;
    fire_bullet(500, 200, 0);
    EXPECT_EQ(bullets[10].x, 77);
    EXPECT_TRUE(fake_audio.plays().empty());
}

TEST_F(WorldTest, BulletsFlyExpireAndStillHitInTheirLastFrame)
{
    // A bullet across the seam lives 50 frames.
    bullets[0] = Bullet{1, 50, 0, 2238, 200, 5, 0};
    int frames = 0;
    while (bullets[0].alive && frames < 100) {
        update_bullets();
        if (frames == 0) {
            EXPECT_EQ(bullets[0].x, 3);
        }
        ++frames;
    }
    EXPECT_EQ(frames, 50);

    struct Case {
        int life, y, y_speed, ship_y, hit;
    };
    const Case cases[] = {
        {1, 240, 0, 240, 1},  // expiring
        {30, 81, -2, 90, 1},  // leaving the top of the field
        {30, 224, 0, 240, 1}, {30, 223, 0, 240, 0}, {30, 256, 0, 240, 1}, {30, 257, 0, 240, 0},
    };
    for (const Case& c : cases) {
        reset_world();
        SCOPED_TRACE(c.y);
        ship().ship_y = c.ship_y;
        bullets[3] = Bullet{1, c.life, 0, 1010, c.y - c.y_speed, 0, c.y_speed};
        update_bullets();
        EXPECT_EQ(ship().dying, c.hit);
        if (c.hit) {
            EXPECT_EQ(bullets[3].alive, 0);
        }
    }

    // Across the body: L..L+64 with L = ship_x + 8 x x_speed.
    for (int dx : {-1, 0, 64, 65}) {
        reset_world();
        ship().x_speed = -3; // L = 976
        bullets[0] = Bullet{1, 30, 0, 976 + dx, 240, 0, 0};
        update_bullets();
        EXPECT_EQ(ship().dying, dx == 0 || dx == 64 ? 1 : 0) << dx;
    }

    // Two at once cost one ship; the second flies on.
    reset_world();
    bullets[0] = Bullet{1, 30, 0, 1010, 240, 0, 0};
    bullets[1] = Bullet{1, 30, 0, 1020, 240, 0, 0};
    update_bullets();
    EXPECT_EQ(ship().dying, 1);
    EXPECT_EQ(bullets[0].alive, 0);
    EXPECT_EQ(bullets[1].alive, 1);

    // A shielded ship is not hit.
    reset_world();
    ship().shield = 10;
    bullets[0] = Bullet{1, 30, 0, 1010, 240, 0, 0};
    update_bullets();
    EXPECT_EQ(ship().dying, 0);
    EXPECT_EQ(bullets[0].alive, 1);
}

TEST_F(WorldTest, RammingTheBossForItsLastHitWinsWithoutLosingTheShip)
{
    reset_world(BOSS_LEVEL);
    Enemy& boss = put_enemy(0, ENEMY_BOSS, ENEMY_ACTIVE, 1000, 200);
    boss.hit_points = 1;
    contact_test(0);
    EXPECT_EQ(boss.state, BOSS_DYING);
    EXPECT_EQ(ship().victory, 1);
    EXPECT_EQ(ship().dying, 0);

    // Any other hit still costs the ship.
    reset_world(BOSS_LEVEL);
    Enemy& healthy = put_enemy(0, ENEMY_BOSS, ENEMY_ACTIVE, 1000, 200);
    contact_test(0);
    EXPECT_EQ(healthy.hit_points, 19);
    EXPECT_EQ(ship().dying, 1);
}
