// The doors in a real physics world: a zone (a static trigger) with the door behaviour and its
// leaves, and movers made like characters, a kinematic root with limbs that carry bodies and
// triggers of their own, walked in and out of the zone by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/world/doors.h"
#include "game/world/world_snapshot.h"

namespace game {
namespace {

constexpr float kStep = 0.03f;          // the fixed step
constexpr float kFrame = 1.0f / 60.0f;  // a frame of the headless run

eng::WorldDef liveDef() {
  eng::WorldDef d;
  d.headless = false;  // frame time from setNextFrameTime
  return d;
}

struct DoorWorld {
  eng::LogCapture log;
  eng::World world{liveDef()};
  eng::SceneObject* zone = nullptr;

  DoorWorld() {
    world.time().setFixedDeltaTime(kStep);
    zone = &world.createObject("Door");
    zone->setLayer(eng::layerFromName("Ignore Raycast"));
    zone->addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(2.0f, 3.0f, 4.0f), eng::Vec3(0.0f, 1.5f, 0.0f), true});
  }

  // A leaf on a rail of its own, so its closed place is local x `x` (0 for a proper door).
  eng::SceneObject& leaf(const char* name, float railX, float x = 0.0f) {
    auto& rail = world.createObject(std::string("Rail") + name, zone);
    rail.setLocalPosition(eng::Vec3(railX, 0.0f, 0.0f));
    auto& o = world.createObject(name, &rail);
    o.setLocalPosition(eng::Vec3(x, 1.1f, 0.0f));
    return o;
  }
  // A mover far from the door, built like a character: a controller on its root with a
  // kinematic body and a trigger, and `parts` parts below it, each a kinematic body of its own
  // with a solid collider (what a zone meets of a crowd is what stays awake: controllers and
  // solid bodies).
  eng::SceneObject& mover(const std::string& name, int parts = 2) {
    auto& o = world.createObject(name);
    o.setPosition(eng::Vec3(50.0f, 0.0f, 0.0f));
    eng::RigidbodyDef kinematic;
    kinematic.isKinematic = true;
    o.addComponent<eng::Rigidbody>(kinematic);
    eng::CharacterControllerDef body;
    body.height = 1.7f;
    body.radius = 0.25f;
    body.center = eng::Vec3(0.0f, 0.85f, 0.0f);
    o.addComponent<eng::CharacterController>(body);
    o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{eng::Vec3(0.5f, 1.6f, 0.5f), eng::Vec3(0.0f, 0.85f, 0.0f), true});
    for (int k = 0; k < parts; ++k) {
      auto& part = world.createObject("part" + std::to_string(k), &o);
      part.setLocalPosition(eng::Vec3(0.1f * static_cast<float>(k % 3), 0.3f + 0.1f * static_cast<float>(k), 0.0f));
      part.addComponent<eng::Rigidbody>(kinematic);
      part.addComponent<eng::SphereCollider>(eng::SphereColliderDef{0.05f, eng::Vec3(0.0f), false});
    }
    return o;
  }

  void frame(float dt) {
    world.setNextFrameTime(dt);
    world.step();
  }
  // One frame of one fixed step.
  void step() { frame(kStep); }
};

void enter(eng::SceneObject& m) { m.setPosition(eng::Vec3(0.0f, 0.0f, 0.5f)); }
void leave(eng::SceneObject& m) { m.setPosition(eng::Vec3(50.0f, 0.0f, 0.0f)); }
float x(const eng::SceneObject& o) { return o.localPosition().x; }
float yaw(const eng::SceneObject& o) { return o.localEulerAngles().y; }

// ---- the sliding door --------------------------------------------------------------------------

struct SlidingWorld : DoorWorld {
  eng::SceneObject* l = nullptr;
  eng::SceneObject* r = nullptr;
  DoorOpen* door = nullptr;

  void build(float startL = 0.0f, float startR = 0.0f) {
    l = &leaf("doorL", 0.75f, startL);
    r = &leaf("doorR", -0.75f, startR);
    door = &zone->addComponent<DoorOpen>();
    door->doorL = l;
    door->doorR = r;
  }
};

TEST(SlidingDoor, OpensOneUnitPerSecondForEachMoverHoweverManyOfItsCollidersAreInside) {
  struct Case {
    const char* what;
    std::vector<std::string> movers;
    int limbs;
    float perStep;
  };
  const Case cases[] = {
      {"one person with twelve limbs", {"npc"}, 12, kStep},
      {"two people", {"npc", "npc"}, 2, 2.0f * kStep},
      {"the cat, as anybody", {"cat"}, 0, kStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlidingWorld t;
    t.build();
    std::vector<eng::SceneObject*> ms;
    for (const std::string& n : c.movers) ms.push_back(&t.mover(n, c.limbs));
    t.step();
    for (eng::SceneObject* m : ms) enter(*m);
    t.step();  // entering the zone does nothing
    EXPECT_EQ(x(*t.r), 0.0f);
    EXPECT_EQ(x(*t.l), 0.0f);
    EXPECT_FALSE(t.door->closeOK);
    // Each mover's stay moves the leaves while they are short of the limit, tested before its
    // move: the last move may pass the limit by one mover's step, and then they stand.
    for (int n = 0; n < 200; ++n) {
      const float beforeR = x(*t.r), beforeL = x(*t.l);
      t.step();
      const float movedR = x(*t.r) - beforeR, movedL = x(*t.l) - beforeL;
      if (beforeR - c.perStep + kStep > -DoorOpen::openLimit) {
        EXPECT_NEAR(movedR, -c.perStep, 1e-5f) << n;
      } else if (beforeR <= -DoorOpen::openLimit) {
        EXPECT_EQ(movedR, 0.0f) << n;
      }
      if (beforeL + c.perStep - kStep < DoorOpen::openLimit) {
        EXPECT_NEAR(movedL, c.perStep, 1e-5f) << n;
      } else if (beforeL >= DoorOpen::openLimit) {
        EXPECT_EQ(movedL, 0.0f) << n;
      }
    }
    EXPECT_LE(x(*t.r), -DoorOpen::openLimit);
    EXPECT_GT(x(*t.r), -DoorOpen::openLimit - kStep);
    EXPECT_GE(x(*t.l), DoorOpen::openLimit);
    EXPECT_LT(x(*t.l), DoorOpen::openLimit + kStep);
  }
}

TEST(SlidingDoor, OneOfTwoLeavingSetsCloseOkOnlyUntilTheNextStayOfTheOther) {
  SlidingWorld t;
  t.build();
  eng::SceneObject*& r = t.r;
  DoorOpen*& door = t.door;
  eng::SceneObject& first = t.mover("npc");
  eng::SceneObject& second = t.mover("npc");
  enter(first);
  enter(second);
  for (int n = 0; n < 30; ++n) t.step();
  ASSERT_LE(x(*r), -DoorOpen::openLimit);
  // The second's limbs were made last: its exits come after the first's stays of that step.
  leave(second);
  t.step();
  EXPECT_TRUE(door->closeOK);
  t.step();
  EXPECT_FALSE(door->closeOK);
  for (int n = 0; n < 60; ++n) t.step();
  EXPECT_LE(x(*r), -DoorOpen::openLimit + 0.5f * kStep);
  EXPECT_FALSE(door->closeOK);
}

TEST(SlidingDoor, ClosesAtHalfSpeedPerFrameUntilTheRightLeafIsShutThenBothGoHome) {
  struct Case {
    const char* what;
    float startL, startR;
  };
  const Case cases[] = {{"leaves shut at local zero", 0.0f, 0.0f}, {"leaves placed off zero", 0.2f, -0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlidingWorld t;
    t.build(c.startL, c.startR);
    eng::SceneObject& m = t.mover("npc");
    enter(m);
    for (int n = 0; n < 60; ++n) t.step();
    ASSERT_LE(x(*t.r), -DoorOpen::openLimit);
    ASSERT_GE(x(*t.l), DoorOpen::openLimit);
    leave(m);
    t.step();
    ASSERT_TRUE(t.door->closeOK);
    // Frames of 1/60 s: a fixed step every other frame or so, which no longer moves anything.
    int frames = 0;
    while (t.door->closeOK && frames < 400) {
      const float beforeR = x(*t.r), beforeL = x(*t.l);
      t.frame(kFrame);
      ++frames;
      if (!t.door->closeOK) break;
      EXPECT_NEAR(x(*t.r) - beforeR, 0.5f * kFrame, 1e-5f) << frames;
      if (beforeL > 0.0f) {
        EXPECT_NEAR(x(*t.l) - beforeL, -0.5f * kFrame, 1e-5f) << frames;
      }
    }
    // 0.8 m or a little more at 0.5 m/s.
    EXPECT_NEAR(static_cast<float>(frames) * kFrame, 1.6f, 0.1f);
    EXPECT_EQ(t.l->localPosition(), eng::Vec3(c.startL, 1.1f, 0.0f));
    EXPECT_EQ(t.r->localPosition(), eng::Vec3(c.startR, 1.1f, 0.0f));
    EXPECT_EQ(t.door->oldPosL, t.l->localPosition());
    EXPECT_EQ(t.door->oldPosR, t.r->localPosition());
  }
}

TEST(SlidingDoor, AMoverComingBackWhileItClosesOpensItAgainFromWhereItIs) {
  SlidingWorld t;
  t.build();
  eng::SceneObject& m = t.mover("npc");
  enter(m);
  for (int n = 0; n < 40; ++n) t.step();
  leave(m);
  for (int n = 0; n < 20; ++n) t.frame(kFrame);
  const float halfShut = x(*t.r);
  ASSERT_GT(halfShut, -DoorOpen::openLimit);
  ASSERT_LT(halfShut, 0.0f);
  enter(m);
  t.step();  // enters
  t.step();  // stays
  EXPECT_FALSE(t.door->closeOK);
  EXPECT_LT(x(*t.r), halfShut);
}

TEST(SlidingDoor, WithoutItsLeavesItStaysAsItIs) {
  struct Case {
    const char* what;
    bool left, right;
    const char* logged;  // null: nothing
  };
  const Case cases[] = {{"no leaves: a door by design", false, false, nullptr},
                        {"a left leaf alone", true, false, "doorR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorWorld t;
    eng::SceneObject& l = t.leaf("doorL", 0.75f);
    auto& door = t.zone->addComponent<DoorOpen>();
    if (c.left) door.doorL = &l;
    (void)c.right;
    eng::SceneObject& m = t.mover("npc");
    enter(m);
    for (int n = 0; n < 20; ++n) t.step();
    leave(m);
    for (int n = 0; n < 5; ++n) t.step();
    EXPECT_TRUE(door.inert());
    EXPECT_EQ(x(l), 0.0f);
    EXPECT_FALSE(door.closeOK);
    int lines = 0;
    for (const std::string& line : t.log.lines())
      if (line.find("DoorOpen") != std::string::npos) ++lines;
    EXPECT_EQ(lines, c.logged ? 1 : 0);
    if (c.logged) {
      EXPECT_TRUE(t.log.contains(c.logged));
    }
  }
}

// ---- the hinged doors ----------------------------------------------------------------------------

constexpr float kOpen = 90.0f, kClosed = 10.0f;

struct HingedWorld : DoorWorld {
  HingedDoor* door = nullptr;
  std::vector<eng::SceneObject*> leaves;

  // A single or a double hinged door.
  void build(bool twoLeaves) {
    eng::SceneObject& a = leaf("doorL", -0.8f);
    if (twoLeaves) {
      eng::SceneObject& b = leaf("doorR", 0.8f);
      auto& d = zone->addComponent<DoorOpen3>();
      d.doorL = &a;
      d.doorR = &b;
      door = &d;
      leaves = {&a, &b};
    } else {
      auto& d = zone->addComponent<DoorOpen2>();
      d.door = &a;
      door = &d;
      leaves = {&a};
    }
    door->openAngle = kOpen;
    door->closeAngle = kClosed;
  }
};

TEST(HingedDoor, OpensForAnybodyButTheCatAndOnlyByStaying) {
  struct Case {
    const char* what;
    bool twoLeaves;
    std::vector<std::string> movers;
    bool opens;
  };
  const Case cases[] = {
      {"single door, the cat alone", false, {"cat"}, false},
      {"single door, a person with the cat", false, {"cat", "npc"}, true},
      {"double door, the cat alone", true, {"cat"}, false},
      {"double door, a person", true, {"npc"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HingedWorld t;
    t.build(c.twoLeaves);
    // The cat is one collider on its own object, as in the scene.
    for (const std::string& n : c.movers) enter(t.mover(n, n == "cat" ? 0 : 2));
    t.frame(kStep);  // enters
    EXPECT_FALSE(t.door->openFlag);
    for (int n = 0; n < 30; ++n) t.frame(kStep);
    EXPECT_EQ(t.door->openFlag, c.opens);
    for (const eng::SceneObject* o : t.leaves) {
      EXPECT_NEAR(yaw(*o), c.opens ? kOpen : kClosed, c.opens ? 1.0f : 1e-3f);
    }
  }
}

TEST(HingedDoor, BlendsOpenUntilThreeSecondsAfterTheLastStayThenSnapsShutInOneFrame) {
  for (bool twoLeaves : {false, true}) {
    SCOPED_TRACE(twoLeaves ? "DoorOpen3" : "DoorOpen2");
    HingedWorld t;
    t.build(twoLeaves);
    // An idle door is held at its closed angle, every frame.
    t.leaves[0]->setLocalEulerAngles(eng::Vec3(0.0f, 45.0f, 0.0f));
    t.frame(kFrame);
    for (const eng::SceneObject* o : t.leaves) EXPECT_NEAR(yaw(*o), kClosed, 1e-3f);

    eng::SceneObject& m = t.mover("npc");
    enter(m);
    // Frames of 1/60 s until the first stay: the physics steps every 0.03 s.
    while (!t.door->openFlag) t.frame(kFrame);
    const float first = yaw(*t.leaves[0]);
    // One blend of factor 5/60 from the closed angle.
    EXPECT_NEAR(first, kClosed + (kOpen - kClosed) * 5.0f * kFrame, 0.5f);
    leave(m);
    // A stay sets the timer back to 3 s: the frame of the last one is where it last went up.
    float before = yaw(*t.leaves[0]), timer = t.door->timer;
    int frames = 0, lastStay = 0;
    while (t.door->openFlag && frames < 400) {
      t.frame(kFrame);
      ++frames;
      if (t.door->timer > timer) lastStay = frames;
      timer = t.door->timer;
      if (!t.door->openFlag) break;
      EXPECT_GE(yaw(*t.leaves[0]), before - 1e-3f) << frames;
      before = yaw(*t.leaves[0]);
      for (const eng::SceneObject* o : t.leaves) EXPECT_NEAR(yaw(*o), before, 1e-3f);
    }
    EXPECT_GT(before, kOpen - 1.0f);
    // 3 s is 180 frames of 1/60 s after the frame of the stay; the float sum of the countdown
    // may take one frame more.
    EXPECT_GE(frames - lastStay, 180);
    EXPECT_LE(frames - lastStay, 181);
    for (const eng::SceneObject* o : t.leaves) EXPECT_NEAR(yaw(*o), kClosed, 1e-3f);
  }
}

TEST(HingedDoor, MissingALeafItIsInertAndSaysWhich) {
  struct Case {
    const char* what;
    bool two, left, right;
    const char* missing;
  };
  const Case cases[] = {{"single without its door", false, false, false, "no door"},
                        {"double without doorL", true, false, true, "no doorL"},
                        {"double without doorR", true, true, false, "no doorR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorWorld t;
    eng::SceneObject& a = t.leaf("doorL", -0.8f);
    eng::SceneObject& b = t.leaf("doorR", 0.8f);
    a.setLocalEulerAngles(eng::Vec3(0.0f, 30.0f, 0.0f));
    HingedDoor* door = nullptr;
    if (c.two) {
      auto& d = t.zone->addComponent<DoorOpen3>();
      if (c.left) d.doorL = &a;
      if (c.right) d.doorR = &b;
      door = &d;
    } else {
      door = &t.zone->addComponent<DoorOpen2>();
    }
    door->openAngle = 90.0f;
    enter(t.mover("npc"));
    for (int n = 0; n < 20; ++n) t.step();
    EXPECT_TRUE(door->inert());
    EXPECT_FALSE(door->openFlag);
    EXPECT_NEAR(yaw(a), 30.0f, 1e-3f);
    EXPECT_TRUE(t.log.contains(c.missing));
  }
}

// ---- the snapshot ----------------------------------------------------------------------------

TEST(DoorSnapshot, WritesEachDoorByPathWithItsStateAndItsLeaves) {
  SlidingWorld t;
  t.build(0.0f, -0.25f);
  auto& gym = t.world.createObject("Gym");
  auto& a = t.world.createObject("doorL", &gym);
  auto& b = t.world.createObject("doorR", &gym);
  b.setLocalPosition(eng::Vec3(1.5f, 0.0f, 0.0f));
  b.setLocalEulerAngles(eng::Vec3(0.0f, 30.0f, 0.0f));
  auto& twin = gym.addComponent<DoorOpen3>();
  twin.doorL = &a;
  twin.doorR = &b;
  twin.openAngle = 90.0f;
  twin.timer = 1.5f;
  twin.openFlag = true;
  t.world.createObject("Shed").addComponent<DoorOpen2>();  // no leaf
  t.frame(0.0f);  // starts them
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  snapshotDoors(t.world, out);
  const auto& doors = out.at("doors");
  ASSERT_EQ(doors.size(), 3u);
  const auto& sliding = doors.at("/Door");
  EXPECT_EQ(sliding.at("kind"), "DoorOpen");
  EXPECT_EQ(sliding.at("closeOK"), false);
  EXPECT_EQ(sliding.at("oldPosR"), nlohmann::json::parse("[-0.25, 1.1, 0]"));
  EXPECT_EQ(sliding.at("doorR").at("path"), "/Door/RaildoorR/doorR");
  EXPECT_EQ(sliding.at("doorR").at("localPosition"), nlohmann::json::parse("[-0.25, 1.1, 0]"));
  EXPECT_EQ(sliding.at("doorL").at("localYaw"), 0.0);
  const auto& hinged = doors.at("/Gym");
  EXPECT_EQ(hinged.at("kind"), "DoorOpen3");
  EXPECT_EQ(hinged.at("openFlag"), true);
  EXPECT_EQ(hinged.at("openAngle"), 90.0);
  EXPECT_NEAR(hinged.at("doorR").at("localYaw").get<double>(), 30.0, 1e-3);
  EXPECT_EQ(hinged.at("doorR").at("localPosition"), nlohmann::json::parse("[1.5, 0, 0]"));
  EXPECT_TRUE(doors.at("/Shed").at("door").is_null());
}

}  // namespace
}  // namespace game
