// Deaths on a bare cast: what a death frees (seats, toilets by the toilet rule, the player's
// vehicle and riding lover), the zombie corpse's time, the two pools of a bloody death at the
// game speeds, and the pool's own life.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/texture_painter.h"
#include "game/character/character.h"
#include "game/combat/blood.h"
#include "game/core/main.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using st = Character::st;

// Gives every test four cast members with bare bodies, spaced two units apart along x and at full
// health, with blood switched on and one frame already run. Tests reach them by number through
// ch(), and time moves only when a test calls frame() or seconds(), so each delay can be counted
// in frames.
struct DeathFixture : LiveWorldFixture {
  DeathFixture() : LiveWorldFixture(11) {
    Main::BloodOk = true;
    Main::English = true;
    for (int i = 0; i < 4; ++i) {
      Character& c = castMemberAt(eng::Vec3(2.0f * static_cast<float>(i), 0.0f, 0.0f));
      bindBareBody(c);
      c.hp = c.hpMax = 100.0f;
    }
    frame();
  }
  Character& ch(int n) { return *Main::character(n); }
  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  // Runs whole frames of 1/60 s, so a part frame rounds up: 0.13 s is 7.8 frames and runs 8. The
  // 1e-9 keeps rounding in the running sum from adding a frame when s is a whole number of frames.
  void seconds(double s) {
    for (double t = 0.0; t < s - 1e-9; t += 1.0 / 60.0) frame();
  }
  // Counts only root objects that carry a Blood component; a pool parented to something else would
  // not be counted.
  int pools() {
    int n = 0;
    for (eng::SceneObject* o : world.roots()) n += o->getComponent<Blood>() != nullptr;
    return n;
  }
};

TEST_F(DeathFixture, DeathFreesTheSeatAtOnceAndASecondKillDoesNothing) {
  // A seat slot holds the number of the character who has it, and -1 when it is free. Seat 4
  // belongs to the one about to die, seat 5 to character 1.
  Main::FreeSeats[4] = 0;
  Main::sittingSeat[4] = 0;
  Main::FreeSeats[5] = 1;
  Character& c = ch(0);
  c.kill(eng::kForward, 1.0f, 0.0f);
  EXPECT_TRUE(c.isDead);
  EXPECT_EQ(Main::FreeSeats[4], -1);
  EXPECT_EQ(Main::sittingSeat[4], -1);
  EXPECT_EQ(Main::FreeSeats[5], 1) << "another's seat stays held";
  // The seat is handed back to the dead character by hand, so a second run of the freeing code
  // would show as -1.
  Main::FreeSeats[4] = 0;
  c.kill(eng::kForward, 1.0f, 0.0f);
  EXPECT_EQ(Main::FreeSeats[4], 0) << "a dead character is left alone";
}

TEST_F(DeathFixture, TheToiletSlotIsKeptOnTheToiletOrNearIt) {
  struct Case {
    int state;
    float distance;
    bool kept;
  };
  // Using the toilet keeps the slot even from 10 units away. In another state distance decides,
  // and 2.9 and 3.1 bracket the limit.
  const Case cases[] = {{st::actToilet, 10.0f, true}, {st::freetime, 2.9f, true}, {st::freetime, 3.1f, false}};
  eng::SceneObject& toilet = world.createObject("Toilet01");
  Main::Toilet01Pos = &toilet;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Each case takes a new character, because kill() does nothing to one already dead.
    Character& dying = ch(n++);
    dying.state = c.state;
    toilet.setPosition(dying.object().position() + eng::Vec3(c.distance, 0.0f, 0.0f));
    Main::Toilet01 = dying.no;
    dying.kill(eng::kForward, 1.0f, 0.0f);
    EXPECT_EQ(Main::Toilet01, c.kept ? dying.no : -1);
  }
}

TEST_F(DeathFixture, ThePlayerKilledRidingLandsAtTheVehicleAndTheLoverBehindIt) {
  Character& player = ch(2);
  Character& lover = ch(0);
  Character& rider = ch(1);
  rider.isMobile = true;
  eng::SceneObject& scooter = world.createObject("Scooter");
  scooter.setPosition(eng::Vec3(10.0f, 0.0f, 10.0f));
  player.object().setParent(&scooter);
  // The player sits 0.8 above the scooter's origin, so the zero distance expected after the death
  // also proves that the height is dropped.
  player.object().setPosition(eng::Vec3(10.0f, 0.8f, 10.0f));
  lover.object().setParent(&scooter);
  lover.freeze = true;
  player.Mobile = &scooter;
  player.isMobile = true;
  player.mobileNo = 1;
  // The player's lover is stored as a cast number; 0 is the character parented to the scooter
  // above.
  player.lover = 0;
  player.kill(eng::kForward, 1.0f, 0.0f);
  EXPECT_EQ(player.object().parent(), nullptr);
  EXPECT_FLOAT_EQ(glm::length(player.object().position() - scooter.position()), 0.0f);
  EXPECT_FALSE(player.isMobile);
  EXPECT_EQ(player.mobileNo, -1);
  EXPECT_EQ(lover.object().parent(), nullptr);
  // The lover is set down 1.5 units behind the scooter along its forward axis, apart from the
  // player, who lands on the scooter's own position.
  EXPECT_NEAR(glm::length(lover.object().position() - (scooter.position() - scooter.forward() * 1.5f)), 0.0f, 1e-4f);
  EXPECT_FALSE(lover.freeze);

  rider.kill(eng::kForward, 1.0f, 0.0f);
  EXPECT_TRUE(rider.isMobile) << "only the player's vehicle is left on a death";
}

TEST_F(DeathFixture, ZombieCorpsesLieTheirTimeByKindOfDeath) {
  struct Case {
    int type;
    bool bloody;
    float ztimer;
  };
  // A bloody kill gives both types 600. Without blood type 50 still gets 600, while type 54 keeps
  // the 0 set before the death.
  const Case cases[] = {{50, true, 600.0f}, {54, true, 600.0f}, {50, false, 600.0f}, {54, false, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.bloody ? " kill" : " noBloodkill"));
    Character& z = ch(0);
    // The same character is used for all four cases, so it has to be revived by hand or the next
    // kill would be ignored. Clearing ztimer stops a value from the case before passing as a new
    // one.
    z.isDead = false;
    z.type = c.type;
    z.ztimer = 0.0f;
    if (c.bloody) {
      z.kill(eng::kForward, 1.0f, 0.0f);
    } else {
      z.noBloodkill(eng::kForward, 1.0f, 0.0f);
    }
    EXPECT_TRUE(z.isDead);
    EXPECT_FLOAT_EQ(z.ztimer, c.ztimer);
  }
}

TEST_F(DeathFixture, ABloodyDeathLeavesTwoPoolsPacedByTheGameSpeed) {
  if (!world.resources().exists("Blood")) GTEST_SKIP() << "no blood resource in the assets";
  // The before and after times bracket each pool. At speed4 1 the gap is 2 s, so the pools come
  // near 1.1 + 2 + 0.03 = 3.13 s and 5.13 s. At speed4 7 the gap is about 1.14 s, giving 2.28 s
  // and 3.42 s.
  struct Case {
    float speed4;
    bool blood;
    double before1, after1, before2, after2;
  };
  // The pools come 1 / speed4 + 1 s apart after 1.1 s of the death routine (two one-frame waits
  // before them).
  const Case cases[] = {{1.0f, true, 3.05, 3.2, 5.05, 5.2}, {7.0f, true, 2.2, 2.33, 3.36, 3.48},
                        {1.0f, false, 3.05, 3.2, 5.05, 5.2}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed4) + (c.blood ? "" : " without blood"));
    Main::speed4 = c.speed4;
    Main::BloodOk = c.blood;
    // Pools from earlier cases are still lying there, so each check counts only those added since
    // this point.
    const int start = pools();
    ch(n++).kill(eng::kForward, 1.0f, 0.0f);
    seconds(c.before1);
    EXPECT_EQ(pools() - start, 0);
    seconds(c.after1 - c.before1);
    EXPECT_EQ(pools() - start, c.blood ? 1 : 0);
    seconds(c.before2 - c.after1);
    EXPECT_EQ(pools() - start, c.blood ? 1 : 0);
    seconds(c.after2 - c.before2);
    EXPECT_EQ(pools() - start, c.blood ? 2 : 0);
  }
}

TEST_F(DeathFixture, APoolGrowsSlowingDownAndGoesAfterItsTimeOrUnderTheBroom) {
  if (!world.resources().exists("Blood")) GTEST_SKIP() << "no blood resource in the assets";
  eng::SceneObject* o = world.resources().instantiate("Blood", eng::Vec3(0.0f), eng::kIdentity);
  ASSERT_NE(o, nullptr);
  frame();
  Blood* pool = o->getComponent<Blood>();
  ASSERT_NE(pool, nullptr);
  // One frame has already run, so the timer may be a frame short of its lowest start value of 4.
  EXPECT_GE(pool->timer, 4.0f - 1.0f / 60.0f);
  EXPECT_LE(pool->timer, 7.0f);
  // Multiplying by (1, 0, 1) drops the height, leaving only the sideways scatter around the spawn
  // point.
  EXPECT_LE(glm::length(o->position() * eng::Vec3(1.0f, 0.0f, 1.0f)), 0.2f * 1.5f);
  const eng::Vec3 first = o->localScale();
  EXPECT_FLOAT_EQ(first.y, 0.001f);
  EXPECT_GE(first.z, 0.02f);
  // The extra 0.01 leaves room for growth during the first frame, about 0.003 at the rate measured
  // below.
  EXPECT_LE(first.z, 0.04f + 0.01f);
  seconds(1.0);
  const eng::Vec3 grown = o->localScale();
  // 1 s at a speed from 2 falling by 0.1 a second: about 0.195 wider.
  EXPECT_NEAR(grown.x - first.x, 0.195f, 0.01f);
  EXPECT_FLOAT_EQ(grown.y, 0.001f);
  // With the second before it this makes 11 s, past the longest growing time of 7 s, so the two
  // scales compared next must match exactly.
  seconds(10.0);
  const eng::Vec3 done = o->localScale();
  seconds(1.0);
  EXPECT_EQ(o->localScale(), done) << "it stops growing after its 4 to 7 s";
  EXPECT_GT(pools(), 0);
  // 1 + 10 + 1 = 12 s have already run since the first frame; the added half second carries the
  // pool past 300.
  seconds(300.0 - 12.0 + 0.5);
  EXPECT_EQ(pools(), 0) << "dried away after 300 s";

  eng::SceneObject* mopped = world.resources().instantiate("Blood", eng::Vec3(0.0f), eng::kIdentity);
  ASSERT_NE(mopped, nullptr);
  frame();
  eng::SceneObject& broom = world.createObject("Broom");
  auto& stick = broom.addComponent<eng::BoxCollider>();
  // The trigger is called directly, so the test needs no physics overlap; the pool is looked for
  // after one more frame.
  mopped->getComponent<Blood>()->onTriggerEnter(stick);
  frame();
  EXPECT_EQ(pools(), 0);
}

TEST_F(DeathFixture, BloodPaintOnThePlayerAtMostEveryThreeTenthsOfASecond) {
  Character& player = ch(2);
  eng::TexturePainter& painter = world.service<eng::TexturePainter>();
  main->Decal = "Decal";
  // A zero timer lets the next call paint. No frame runs between the two calls below, so the
  // second finds the timer still running and adds nothing.
  main->paintTimer = 0.0f;
  main->getBloodFlush(eng::Vec3(0.0f), &ch(0).object());
  main->getBloodFlush(eng::Vec3(0.0f), &ch(0).object());
  ASSERT_EQ(painter.countOn(player.object()), 1);
  EXPECT_EQ(painter.countOn(ch(0).object()), 0) << "the paint lands on the player whoever was hit";
  const eng::TexturePaint p = painter.paintsOn(player.object()).front();
  EXPECT_EQ(p.decal, "Decal");
  const eng::Vec3 ahead = player.playerTorso->position() + player.object().forward() * 1.5f + eng::kUp * 0.1f;
  // The spot is scattered, so it is only held to within 0.35 of a point 1.5 ahead of the torso and
  // 0.1 above it.
  EXPECT_LE(glm::length(p.spot - ahead), 0.35f);
  main->paintTimer = 0.0f;
  main->getBloodFlush(eng::Vec3(0.0f), &ch(0).object());
  EXPECT_EQ(painter.countOn(player.object()), 2);

  // Each pass turns off exactly one switch: first BloodOk, then BloodOK2. The timer is cleared in
  // both, so only the switch can hold the paint back.
  for (bool second : {false, true}) {
    main->paintTimer = 0.0f;
    Main::BloodOk = second;
    main->env1.BloodOK2 = !second;
    main->getBloodFlush(eng::Vec3(0.0f), &ch(0).object());
    EXPECT_EQ(painter.countOn(player.object()), 2) << "no paint with either blood switch off";
  }
  painter.clear(player.object());
  EXPECT_EQ(painter.countOn(player.object()), 0);
}

}  // namespace
}  // namespace game::testing
