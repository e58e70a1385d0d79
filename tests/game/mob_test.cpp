// The crowd characters' own frame (goal and corner tests with the height tolerance, the jump
// aside from the player's vehicle, their umbrella) and the player's skis.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/physics/collider.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/save_data.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using st = Character::st;

// Three ordinary characters, the last of them the player as number 2, wait around (50, 0, 50),
// away from the origin where the crowd tests take place.
struct MobFixture : LiveWorldFixture {
  MobFixture() : LiveWorldFixture(3) {
    for (int i = 0; i < 3; ++i) person(0, eng::Vec3(50.0f + 5.0f * static_cast<float>(i), 0.0f, 50.0f));
  }

  // Adds a cast member with just the parts these tests touch: an animator, hips and a spine.
  // appendCharacter() gives the number, so the update order and the cast count follow it.
  Character& person(int type, eng::Vec3 at) {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    auto& hips = world.createObject("Hips", &o);
    auto& a = o.addComponent<eng::Animator>();
    auto& c = o.addComponent<Character>();
    c.type = type;
    c.anim = &a;
    c.playerHipmaster = &hips;
    c.playerTorso = &world.createObject("Spine", &o);
    c.o2 = 100.0f;
    c.power = 50.0f;
    Main::appendCharacter(&o, &c);
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
    return c;
  }
  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  // A crowd character after its start-up, with its tick far off so a direct call walks only.
  Character& crowd(eng::Vec3 at) {
    Character& c = person(40, at);
    // Start-up runs in this frame and may set goal, wait and state itself, so the values below are
    // written afterwards.
    frame();
    c.timerFast = 100.0f;
    c.isGoal = c.isGoal2 = false;
    c.wait = c.isCommunicate = c.freeze = false;
    c.speed = 1.0f;
    c.state = st::freetime;
    return c;
  }
};

TEST(SkiSpeed, FollowsTheStickAndIsCappedFromThree) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    float ax, ay, speed;
  };
  // The rows with one axis fit 3.5 times the square of the stick: 0.5 gives 0.875 and 0.9 gives
  // 2.835. At 0.95 that would be about 3.16, past 3, so the result becomes the full 3.5.
  for (const Row& r : {Row{1.0f, 1.0f, 3.5f}, Row{0.9f, 0.0f, 2.835f}, Row{0.95f, 0.0f, 3.5f}, Row{0.0f, 0.5f, 0.875f},
                       Row{0.0f, 0.0f, 0.0f},
                       // Out-of-range axes are held to a full stick, non-finite ones read as released.
                       Row{0.9f * 10.0f, 0.0f, 3.5f}, Row{-0.5f, -40.0f, 3.5f}, Row{nan, 0.9f, 2.835f},
                       Row{inf, 0.0f, 0.0f}, Row{-inf, nan, 0.0f}})
    EXPECT_NEAR(Character::skiSpeed(r.ax, r.ay), r.speed, 1e-5f) << r.ax << ", " << r.ay;
  // The push falls from 20 to 4 at a speed of 5, with 5 itself on the weaker side.
  EXPECT_FLOAT_EQ(Character::skiPush(4.99f), 20.0f);
  EXPECT_FLOAT_EQ(Character::skiPush(5.0f), 4.0f);
  EXPECT_FLOAT_EQ(Character::skiPush(4.99f) / Character::skiPush(5.0f), 5.0f);
}

TEST_F(MobFixture, SkisCarryThePlayerFixedAndTurnTowardTheStick) {
  Character& player = *Main::character(2);
  frame();
  eng::SceneObject& skis = world.createObject("Ski");
  eng::Rigidbody& body = skis.addComponent<eng::Rigidbody>();
  player.object().setParent(&skis);
  // Offset, turn, jump and FlyMove all start away from their expected values, so each check below
  // proves that skiStep() reset them.
  player.object().setLocalPosition(eng::Vec3(0.3f, 0.2f, 0.0f));
  player.object().setLocalEulerAngles(eng::Vec3(0.0f, 40.0f, 0.0f));
  player.skiRb = &body;
  player.isSki = true;
  player.isJump = true;
  player.cameraTransform = camera;
  player.anim->setInteger("FlyMove", 3);
  player.ax = 1.0f;
  player.ay = 0.0f;

  player.skiStep(0.03f);
  EXPECT_NEAR(glm::length(player.object().localPosition()), 0.0f, 1e-6f);
  EXPECT_NEAR(eng::angle(player.object().localRotation(), eng::kIdentity), 0.0f, 1e-3f);
  EXPECT_FALSE(player.isJump);
  EXPECT_EQ(player.anim->getInteger("FlyMove"), 0);
  // A full stick on one axis, the same 3.5 as in the speed table.
  EXPECT_FLOAT_EQ(player.speed, 3.5f);
  // The camera looks along +z, so the stick to the right turns the skis toward +x, a part at a time.
  const float turned = eng::angle(skis.rotation(), eng::kIdentity);
  EXPECT_GT(turned, 0.0f);
  EXPECT_LT(turned, 90.0f);
  EXPECT_GT(skis.forward().x, 0.0f);

  // Someone else on skis, or the player off them, is left alone.
  player.speed = 0.0f;
  player.isSki = false;
  player.skiStep(0.03f);
  EXPECT_FLOAT_EQ(player.speed, 0.0f);
}

// Both goals lie 0.39 m away on the ground. The one 1.2 m up is about 1.26 m off in a straight
// line and still counts, so below the limit the height is left out.
TEST_F(MobFixture, GoalCountsTheHeightOnlyFromOneAndAHalfMetres) {
  struct Row {
    float up;
    bool reached;
  };
  for (const Row& r : {Row{1.2f, true}, Row{1.6f, false}}) {
    Character& c = crowd(eng::Vec3(0.0f, 0.0f, 0.0f));
    c.goalPos = eng::Vec3(0.39f, r.up, 0.0f);
    c.path.corners = {eng::Vec3(0.0f, 0.0f, 0.0f), c.goalPos};
    c.index = 1;
    c.Mob();
    EXPECT_EQ(c.isGoal, r.reached) << r.up;
    // Reaching a goal places the character exactly on it, height included.
    if (r.reached) EXPECT_NEAR(glm::distance(c.object().position(), c.goalPos), 0.0f, 1e-5f);
    else EXPECT_LT(c.object().position().y, 0.1f) << "a goal 1.6 m up is walked toward, not snapped to";
  }
}

TEST_F(MobFixture, CornersAreFollowedOneAtATimeAndTheIndexIsClamped) {
  Character& c = crowd(eng::Vec3(0.0f, 0.0f, 0.0f));
  c.goalPos = eng::Vec3(30.0f, 0.0f, 0.0f);
  c.path.corners = {eng::Vec3(0.2f, 0.0f, 0.0f), eng::Vec3(0.0f, 0.0f, 5.0f)};
  // Below the range, so it is held to 0. That corner is within reach: the character is put on it
  // and the index moves to 1.
  c.index = -3;
  c.Mob();
  EXPECT_EQ(c.index, 1) << "the first corner, 0.2 m away, is reached at once";
  EXPECT_NEAR(c.object().position().x, 0.2f, 1e-5f);

  c.index = 7;  // as after a shorter re-planned path
  frame();
  // The frame above may have used the timer; setting it again keeps the direct call to walking.
  c.timerFast = 100.0f;
  const eng::Vec3 before = c.object().position();
  c.Mob();
  EXPECT_EQ(c.index, 1);
  EXPECT_GT(c.object().position().z, before.z);
  EXPECT_GT(c.object().forward().z, 0.9f) << "faces the corner";
  EXPECT_FALSE(c.isGoal2);

  // 0.2 m short of the last corner at z = 5, close enough to reach it in one call.
  c.object().setPosition(eng::Vec3(0.0f, 0.0f, 4.8f));
  c.Mob();
  EXPECT_TRUE(c.isGoal2) << "the last corner ends the walk";

  c.isGoal2 = false;
  c.path.corners.clear();
  c.Mob();
  EXPECT_TRUE(c.isGoal2) << "an empty path ends it at once";
}

// One reaction takes 10 from the reputation of the driver, plans one new goal and sets the warning
// text. The state change to escape2 keeps the next frame from repeating it.
TEST_F(MobFixture, ThePlayersVehicleSendsTheCrowdAsideOnce) {
  Character& player = *Main::character(2);
  Character& c = crowd(eng::Vec3(0.0f, 0.0f, 0.0f));
  c.goalPos = eng::Vec3(20.0f, 0.0f, 0.0f);
  player.object().setPosition(eng::Vec3(1.2f, 0.0f, 0.0f));
  player.isMobile = true;
  player.speed = 2.5f;
  ASSERT_GE(c.reputation.size(), 3u);
  const float before = c.reputation[2];
  // Earlier frames may have asked for goals already, so the requests are counted relative to this
  // number.
  const int requests = calls.count(Call::newGoal, c.no);

  c.Mob();
  EXPECT_EQ(c.state, st::escape2);
  EXPECT_EQ(c.targetNo, 2);
  EXPECT_FLOAT_EQ(c.reputation[2], before - 10.0f);
  EXPECT_EQ(calls.count(Call::newGoal, c.no), requests + 1);
  EXPECT_EQ(c.preTalkText, "あぶない");

  c.Mob();
  EXPECT_FLOAT_EQ(c.reputation[2], before - 10.0f) << "no second reaction while escaping";
  EXPECT_EQ(calls.count(Call::newGoal, c.no), requests + 1);

  // Not fast enough, too far, or on foot: nothing.
  struct Row {
    bool riding;
    float speed, distance;
  };
  // Each row breaks one condition. The first call reacted at speed 2.5 and 1.2 m, so speed 2.0 is
  // too slow and 1.3 m too far; the last row is quick and near but on foot.
  for (const Row& r : {Row{true, 2.0f, 1.0f}, Row{true, 3.0f, 1.3f}, Row{false, 3.0f, 1.0f}}) {
    // Back to free time, since a character still escaping would not react and the row would pass
    // for the wrong reason.
    c.state = st::freetime;
    player.isMobile = r.riding;
    player.speed = r.speed;
    player.object().setPosition(eng::Vec3(r.distance, 0.0f, 0.0f));
    c.object().setPosition(eng::Vec3(0.0f));
    c.Mob();
    EXPECT_NE(c.state, st::escape2) << r.riding << " " << r.speed << " " << r.distance;
  }
}

TEST_F(MobFixture, UmbrellaInRainUnderTheSkyOnlyAndNeverInThePool) {
  Character& walker = person(40, eng::Vec3(0.0f, 0.0f, 3.0f));
  Character& swimmer = person(41, eng::Vec3(10.0f, 0.0f, 3.0f));
  frame();
  swimmer.inPool = true;
  main->whether = 1;
  // A negative timer makes the slow tick due in the next frame, and the umbrella is decided there.
  // After the tick it reads 1 again, so each later check has to force it anew.
  walker.timerFast = swimmer.timerFast = -1.0f;
  frame();
  ASSERT_TRUE(walker.kasa);
  EXPECT_EQ(walker.kasa->name(), "Umbrella2");
  EXPECT_EQ(walker.kasa->parent(), walker.playerTorso.get());
  EXPECT_FALSE(swimmer.kasa);
  EXPECT_FLOAT_EQ(walker.timerFast, 1.0f);

  walker.timerFast = -1.0f;
  frame();
  EXPECT_TRUE(walker.kasa) << "kept under the open sky";

  eng::SceneObject& roof = world.createObject("Roof");
  roof.setPosition(eng::Vec3(0.0f, 4.0f, 3.0f));
  eng::BoxColliderDef box;
  box.size = eng::Vec3(4.0f, 0.2f, 4.0f);
  roof.addComponent<eng::BoxCollider>(box);
  // A step with the roof in place before the tick is forced, so the physics knows the box when the
  // sky is tested.
  frame();
  walker.timerFast = -1.0f;
  frame();
  EXPECT_FALSE(walker.kasa) << "closed under a roof";

  // Raised to 400 m instead of removed; at that height it no longer counts as a roof, and the
  // umbrella opens again.
  roof.setPosition(eng::Vec3(0.0f, 400.0f, 3.0f));
  frame();
  walker.timerFast = -1.0f;
  frame();
  ASSERT_TRUE(walker.kasa);
  main->whether = 0;
  walker.timerFast = -1.0f;
  frame();
  EXPECT_FALSE(walker.kasa) << "closed in clear weather";
}

}  // namespace
}  // namespace game::testing
