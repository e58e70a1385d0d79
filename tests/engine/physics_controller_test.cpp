// The character controller walking the fixture block: floor, a wall, a step, a ledge, ramps,
// stairs to a second floor and a trigger zone (tests/fixtures/physics/block.json).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace eng {
namespace {

// Given to the world's clock and to each manual physics step, so both use the same interval; 60
// steps make 1.8 s.
constexpr float kDt = 0.03f;

// The centre is half the height above the origin, so the capsule's bottom is at the object's
// position and y = 0 means feet on the floor.
CharacterControllerDef standing() {
  CharacterControllerDef d;
  d.height = 1.8f;
  d.radius = 0.4f;
  d.center = {0.0f, 0.9f, 0.0f};
  return d;
}

// Keeps events in arrival order, so comparing the whole list catches repeats and wrong order as
// well as missing events.
struct TriggerLog final : Behaviour {
  TriggerLog() { receiveContacts(); }
  std::vector<std::string> events;
  void onTriggerEnter(Collider& o) override { events.push_back("enter:" + o.object().name()); }
  void onTriggerExit(Collider& o) override { events.push_back("exit:" + o.object().name()); }
};

class CharacterControllerInBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before loading so that the physics component types are known when the scene is read.
    registerPhysicsComponents();
    world.time().setFixedDeltaTime(kDt);
    loadScene(world, SCHOOL_FIXTURE_DIR "/physics/block.json");
  }
  Physics& physics() { return world.service<Physics>(); }
  CharacterController& spawn(Vec3 at, CharacterControllerDef def = standing()) {
    SceneObject& o = world.createObject("Walker");
    // Set before the controller is added, so the capsule starts at the requested place.
    o.setPosition(at);
    return o.addComponent<CharacterController>(def);
  }
  // Walks `moves` moves of `step` metres along `dir`, falling a little each move like the game's
  // gravity does; answers whether every move ended grounded.
  bool walk(CharacterController& cc, Vec3 dir, int moves, float step = 0.1f) {
    bool alwaysGrounded = true;
    for (int i = 0; i < moves; ++i) {
      cc.move(glm::normalize(dir) * step + Vec3(0.0f, -0.05f, 0.0f));
      alwaysGrounded = alwaysGrounded && cc.isGrounded();
    }
    return alwaysGrounded;
  }
  World world;
};

TEST_F(CharacterControllerInBlock, MovingDiagonallyIntoAWallKeepsTheAlongWallPart) {
  CharacterController& cc = spawn({3.0f, 0.0f, -12.0f});
  bool touchedSide = false;
  for (int i = 0; i < 10; ++i) {
    const CollisionFlags f = cc.move({0.2f, -0.05f, 0.2f});
    // Flags are gathered over the whole run because the early moves are free: the wall is 1.1 m
    // away and each move covers 0.2 m, so contact is due on the sixth.
    touchedSide = touchedSide || hasFlag(f, CollisionFlags::Sides);
  }
  const Vec3 p = cc.object().position();
  // The wall's face is at x = 4.5 and the capsule is 0.4 wide each side.
  EXPECT_LE(p.x, 4.1f + 1e-3f);
  EXPECT_GT(p.x, 4.05f);
  // The full 10 x 0.2 = 2 m along the wall from z = -12; losing speed to the contact would leave
  // it short.
  EXPECT_NEAR(p.z, -10.0f, 0.02f);
  EXPECT_NEAR(p.y, 0.0f, 0.03f);
  EXPECT_TRUE(touchedSide);
  EXPECT_TRUE(cc.isGrounded());
}

struct LedgeCase {
  const char* name;
  float x;          // which ledge the walker meets (fixture layout)
  float expectTop;  // height it ends at
  // Whether the walker gets past z = 4.0.
  bool crossed;
};

TEST_F(CharacterControllerInBlock, ClimbsLedgesUpToTheStepOffsetOnly) {
  const LedgeCase cases[] = {
      {"0.2 m step", 0.0f, 0.2f, true},
      {"0.5 m ledge", -4.0f, 0.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CharacterController& cc = spawn({c.x, 0.0f, 2.5f});
    // 30 moves of 0.1 m would reach z = 5.5 on open floor, so ending short of 4.0 means the ledge
    // stopped the walker.
    walk(cc, {0.0f, 0.0f, 1.0f}, 30);
    const Vec3 p = cc.object().position();
    EXPECT_NEAR(p.y, c.expectTop, 0.03f);
    EXPECT_EQ(p.z > 4.0f, c.crossed) << "z " << p.z;
    EXPECT_TRUE(cc.isGrounded());
    // The walker stays in the world after its round, so it is switched off before the next one is
    // spawned.
    cc.setEnabled(false);
  }
}

TEST_F(CharacterControllerInBlock, StaysGroundedWalkingUpAWalkableRamp) {
  CharacterController& cc = spawn({-8.0f, 0.0f, 8.0f});
  EXPECT_TRUE(walk(cc, {0.0f, 0.0f, 1.0f}, 40));
  const Vec3 p = cc.object().position();
  ASSERT_GT(p.z, 11.5f);
  // The capsule's round bottom touches the 30 degree ramp a little uphill of its centre line.
  const float surface = (p.z - 10.0f) * std::tan(glm::radians(30.0f));
  // The bottom sphere's centre is radius / cos(30) above the slope line, and taking off the radius
  // gives the feet: about 0.06 m above the surface. At z = 12 that is 1.155 + 0.062 = 1.217.
  EXPECT_NEAR(p.y, surface + 0.4f * (1.0f / std::cos(glm::radians(30.0f)) - 1.0f), 0.05f);
  // And back down without leaving the ground.
  EXPECT_TRUE(walk(cc, {0.0f, 0.0f, -1.0f}, 15));
}

TEST_F(CharacterControllerInBlock, SlopesSteeperThanTheLimitActAsWalls) {
  CharacterController& cc = spawn({-12.0f, 0.0f, 8.0f});
  // On open floor these 4 m would end at z = 12; the bounds below leave room for a slight rise at
  // the foot of the slope.
  walk(cc, {0.0f, 0.0f, 1.0f}, 40);
  const Vec3 p = cc.object().position();
  EXPECT_LT(p.y, 0.35f);
  EXPECT_LT(p.z, 10.3f);
}

TEST_F(CharacterControllerInBlock, IsNotGroundedInMidAirUntilItLands) {
  CharacterController& cc = spawn({0.0f, 3.0f, -3.0f});
  const CollisionFlags f = cc.move({0.0f, -0.05f, 0.0f});
  EXPECT_FALSE(cc.isGrounded());
  EXPECT_EQ(f, CollisionFlags::None);
  // The tight tolerance shows that a free move is applied in full, with no pull towards the floor.
  EXPECT_NEAR(cc.object().position().y, 2.95f, 1e-4f);
  for (int i = 0; i < 80 && !cc.isGrounded(); ++i) cc.move({0.0f, -0.1f, 0.0f});
  EXPECT_TRUE(cc.isGrounded());
  EXPECT_TRUE(hasFlag(cc.collisionFlags(), CollisionFlags::Below));
  EXPECT_NEAR(cc.object().position().y, 0.0f, 0.03f);
}

TEST_F(CharacterControllerInBlock, ClimbsTheStairsToTheSecondFloor) {
  CharacterController& cc = spawn({13.0f, 0.0f, 9.0f});
  // 6.5 m of travel, enough to reach z = 15.5 if no stair holds the walker up.
  walk(cc, {0.0f, 0.0f, 1.0f}, 65);
  const Vec3 p = cc.object().position();
  EXPECT_GT(p.z, 14.0f);
  EXPECT_NEAR(p.y, 2.0f, 0.03f);
  EXPECT_TRUE(cc.isGrounded());
}

TEST_F(CharacterControllerInBlock, CrouchingShrinksTheCapsuleButNotBelowTwoRadii) {
  CharacterControllerDef def;
  def.height = 1.2f;
  def.radius = 0.2f;
  def.center = {0.0f, 0.6f, 0.0f};
  CharacterController& cc = spawn({1.0f, 0.0f, -6.0f}, def);
  // Measures the capsule in the physics scene with a ray straight down its axis. A miss or a hit
  // on another object gives -1, which matches none of the expected heights. No step is made
  // between a resize and the ray, so changes must show at once.
  auto top = [&] {
    auto hit = physics().raycast({1.0f, 5.0f, -6.0f}, -kUp);
    return hit && hit->object == &cc.object() ? hit->point.y : -1.0f;
  };
  EXPECT_NEAR(top(), 1.2f, 2e-3f);
  // Crouched: 0.15 high asks for less than the 0.4 m sphere the radius allows.
  cc.setHeight(0.15f);
  cc.setCenter({0.0f, 0.2f, 0.0f});
  // The height is held at twice the 0.2 m radius, so the top is 0.2 + 0.2 = 0.4. Taking 0.15
  // literally would give 0.275.
  EXPECT_NEAR(top(), 0.4f, 2e-3f);
  cc.setHeight(1.2f);
  cc.setCenter({0.0f, 0.6f, 0.0f});
  EXPECT_NEAR(top(), 1.2f, 2e-3f);
}

TEST_F(CharacterControllerInBlock, WalkingThroughATriggerZoneEntersAndExitsOnce) {
  auto& zoneLog = world.find("/TriggerZone")->addComponent<TriggerLog>();
  CharacterController& cc = spawn({7.0f, 0.0f, 0.0f});
  auto& walkerLog = cc.object().addComponent<TriggerLog>();
  for (int i = 0; i < 60; ++i) {
    cc.move({0.1f, -0.05f, 0.0f});
    // Stepping after every 0.1 m move lets the simulation see the walker inside the zone on its
    // way from x = 7 to x = 13.
    physics().step(kDt);
  }
  EXPECT_EQ(zoneLog.events, (std::vector<std::string>{"enter:Walker", "exit:Walker"}));
  EXPECT_EQ(walkerLog.events, (std::vector<std::string>{"enter:TriggerZone", "exit:TriggerZone"}));
}

TEST_F(CharacterControllerInBlock, RigidBodiesBounceOffIt) {
  CharacterController& cc = spawn({0.0f, 0.0f, -8.0f});
  SceneObject& ball = world.createObject("Ball");
  ball.setPosition({3.0f, 0.9f, -8.0f});
  ball.addComponent<SphereCollider>(SphereColliderDef{0.2f});
  auto& rb = ball.addComponent<Rigidbody>(RigidbodyDef{.mass = 1.0f, .useGravity = false});
  physics().syncTransforms();
  rb.setVelocity({-4.0f, 0.0f, 0.0f});
  // Unhindered, the ball would travel 4 x 0.03 x 60 = 7.2 m and end near x = -4.2. It meets the
  // capsule at about x = 0.6, the sum of both radii, so ending beyond 0.5 means it was turned
  // back.
  for (int i = 0; i < 60; ++i) physics().step(kDt);
  EXPECT_GT(ball.position().x, cc.object().position().x + 0.5f);
  EXPECT_NEAR(cc.object().position().x, 0.0f, 1e-5f);  // the controller is not pushed
}

TEST_F(CharacterControllerInBlock, MoveOnADisabledControllerIsLoggedAndMovesNothing) {
  CharacterController& cc = spawn({0.0f, 0.0f, -3.0f});
  cc.setEnabled(false);
  // Starts capturing before the move, so that the message naming the object's path is caught.
  LogCapture log;
  EXPECT_EQ(cc.move({1.0f, 0.0f, 0.0f}), CollisionFlags::None);
  EXPECT_EQ(cc.object().position(), Vec3(0.0f, 0.0f, -3.0f));
  EXPECT_TRUE(log.contains("/Walker"));
}

}  // namespace
}  // namespace eng
