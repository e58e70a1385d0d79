// The follow camera on the fixture scenes that choose it: with a game manager (the player as
// character 2, made by hand) and stand-alone with the ragdoll "f02_h_ragdoll". The turn of the
// pivot by the right stick, the offsets by aiming and steering, alpha and focus, the side swap
// after blocked frames, the idle turns, the head contacts and the head-less pivot.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "game/camera/fps_camera.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "tests/engine/expect_vec.h"
#include "tests/game/camera_rig.h"

namespace game::testing {
namespace {

using eng::testing::expectNear;

const std::filesystem::path kScenes(SCHOOL_TEST_SCENE_DIR);

// Loads a scene and hands the tests its camera component. withPlayer() uses up the frame in which
// the camera finds its character; the values the tests check start to move in the next one, so
// they count their frames from there. The ragdoll scene has no manager and is used without
// withPlayer().
struct FollowRig : CameraRig {
  FPScamera* cam = nullptr;
  explicit FollowRig(const char* scene = "follow_camera.json") : CameraRig(kScenes / scene) {
    cam = camera->getComponent<FPScamera>();
  }
  // The player at the origin facing +z, and the frame that finds it.
  void withPlayer(bool head = true) {
    cast(eng::Vec3(0.0f), head);
    frames(1);
  }
  float pivotYaw() const { return pivot->eulerAngles().y; }
};

// Measures the short way round: 350 and 10 degrees are 20 apart, not 340.
float yawGap(float a, float b) { return std::fabs(eng::deltaAngle(a, b)); }

// "Head" gives Head_M, although it is inactive and HeadLamp sits higher in the tree, because the
// whole Body branch is searched before the next child of Root. The starting object counts too, so
// "oo" gives Root.
TEST(FollowCamera, FindsTheFirstNameContainingTheWordDepthFirstInactiveIncluded) {
  eng::World world;
  eng::SceneObject& root = world.createObject("Root");
  eng::SceneObject& body = world.createObject("Body", &root);
  eng::SceneObject& neck = world.createObject("Neck", &body);
  eng::SceneObject& headM = world.createObject("Head_M", &neck);
  eng::SceneObject& band = world.createObject("HeadBand", &headM);
  world.createObject("HeadLamp", &root);
  headM.setActive(false);
  struct Case {
    const char* name;
    eng::SceneObject* found;
  };
  const std::vector<Case> cases = {{"Head", &headM}, {"Root", &root}, {"Band", &band}, {"oo", &root}, {"Tail", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FPScamera::FindDeep(&root, c.name), c.found);
  }
  EXPECT_EQ(FPScamera::FindDeep(nullptr, "Head"), nullptr);
}

// The camera wants character 2, so with two people in the world it keeps waiting. The third is
// found in one frame and followed by the next; its head is 1.65 m above its root, hence (2, 1.65,
// 3).
TEST(FollowCamera, WaitsForItsCharacterThenFollowsTheHead) {
  FollowRig rig;
  rig.person(eng::Vec3(10.0f, 0.0f, 0.0f));
  rig.person(eng::Vec3(-10.0f, 0.0f, 0.0f));
  rig.frames(5);
  EXPECT_FALSE(rig.cam->targetChara);
  rig.person(eng::Vec3(2.0f, 0.0f, 3.0f));
  rig.frames(1);
  EXPECT_EQ(rig.cam->targetChara.get(), &rig.playerObject());
  EXPECT_EQ(rig.cam->targetCharaCC.get(), &rig.player());
  EXPECT_EQ(rig.cam->Head.get(), rig.player().playerHead.get());
  rig.frames(1);
  expectNear(rig.pivot->position(), eng::Vec3(2.0f, 1.65f, 3.0f));
}

// The turn goes by frames and not by time: at full stick 4 degrees a frame make 40 in ten frames,
// and 2.5 a frame make 25 while aiming.
TEST(FollowCamera, RightStickTurnsThePivotPerFrameAndRestartsTheIdleTimer) {
  struct Case {
    bool aiming;
    float degrees;
  };
  for (const Case& c : {Case{false, 40.0f}, Case{true, 25.0f}}) {
    SCOPED_TRACE(c.aiming ? "aiming" : "not aiming");
    FollowRig rig;
    rig.withPlayer();
    Main::isGunUse = c.aiming;
    const float before = rig.pivotYaw();
    rig.pad->axes["Horizontal2"] = 1.0f;
    rig.frames(10);
    EXPECT_NEAR(eng::deltaAngle(before, rig.pivotYaw()), c.degrees, 1e-3f);
    // The last frame with the stick sets the timer to 5 and still takes off its own time. After 30
    // frames without the stick 31 frame times are gone.
    EXPECT_NEAR(rig.cam->freeTimer, 5.0f - rig.dt(), 1e-5f);
    rig.pad->axes["Horizontal2"] = 0.0f;
    rig.frames(30);
    EXPECT_NEAR(rig.cam->freeTimer, 5.0f - 31.0f * rig.dt(), 1e-4f);
    EXPECT_NEAR(eng::deltaAngle(before, rig.pivotYaw()), c.degrees, 1e-3f);
  }
}

// Full stick adds 1 degree a frame. Two frames would take 29 to 31, held at 30, and -59 to -61,
// held at -60; half stick takes 0 to 1. The pivot is tilted by the negated value.
TEST(FollowCamera, PitchFollowsTheStickWithinMinusSixtyAndThirty) {
  struct Case {
    float start, stickY, rotationY;
  };
  for (const Case& c : {Case{29.0f, 1.0f, 30.0f}, Case{-59.0f, -1.0f, -60.0f}, Case{0.0f, 0.5f, 1.0f}}) {
    SCOPED_TRACE(c.start);
    FollowRig rig;
    rig.withPlayer();
    rig.cam->rotationY = c.start;
    rig.pad->axes["Vertical2"] = c.stickY;
    rig.frames(2);
    EXPECT_FLOAT_EQ(rig.cam->rotationY, c.rotationY);
    EXPECT_NEAR(eng::angle(rig.pivot->rotation(), eng::euler(-c.rotationY, 0.0f, 0.0f)), 0.0f, 0.01f);
  }
}

// One frame is enough, since the offsets are set outright and not eased. Steering shortens the
// distance only while aiming, from 2 to 1.6, and a backward push of the left stick counts as
// steering.
TEST(FollowCamera, OffsetsByAimingAndSteering) {
  struct Case {
    std::string name;
    bool aiming;
    float leftX, leftY;
    float x, y, z;
  };
  const std::vector<Case> cases = {
      {"at rest", false, 0.0f, 0.0f, 0.0f, -0.4f, 4.0f},
      {"steering", false, 0.5f, 0.0f, 0.0f, -0.4f, 4.0f},
      {"aiming", true, 0.0f, 0.0f, 0.5f, 0.1f, 2.0f},
      {"aiming and steering", true, 0.0f, -1.0f, 0.5f, 0.1f, 1.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowRig rig;
    rig.withPlayer();
    Main::isGunUse = c.aiming;
    rig.pad->axes["Horizontal"] = c.leftX;
    rig.pad->axes["Vertical"] = c.leftY;
    rig.frames(1);
    EXPECT_FLOAT_EQ(rig.cam->cameraX, c.x);
    EXPECT_FLOAT_EQ(rig.cam->cameraY, c.y);
    EXPECT_FLOAT_EQ(rig.cam->cameraZ, c.z);
    EXPECT_EQ(rig.cam->ax, c.leftX);
    EXPECT_EQ(rig.cam->ay, c.leftY);
  }
}

TEST(FollowCamera, AimingWhileSteeringWithAClearViewComesToRestCloseBehindAndRight) {
  FollowRig rig;
  rig.withPlayer();
  Main::isGunUse = true;
  rig.pad->axes["Vertical"] = 1.0f;
  // Long enough for the idle wait to pass and the turn to settle, so the resting pose is checked
  // and not a point on the way.
  rig.frames(900);
  EXPECT_FLOAT_EQ(rig.cam->focus, 1.0f);
  const eng::SceneObject& p = *rig.pivot;
  expectNear(rig.camera->position(), p.position() - p.forward() * 1.6f + p.up() * 0.1f + p.right() * 0.5f, 1e-3f);
  // Steering draws the pivot round to 15 degrees left of the character's facing.
  EXPECT_NEAR(yawGap(rig.pivotYaw(), 345.0f), 0.0f, 0.05f);
}

TEST(FollowCamera, AlphaGrowsWithInputDecaysEveryFrameAndStaysInItsRange) {
  FollowRig rig;
  rig.withPlayer();
  rig.frames(1);
  EXPECT_FLOAT_EQ(rig.cam->alpha, 0.92f);
  rig.frames(100);
  // The floor of 0.001 is applied before the decay, so the resting value lies below it: 0.92 to
  // the 100th power is about 0.0002, which is raised to 0.001 and then decayed to 0.00092.
  EXPECT_NEAR(rig.cam->alpha, 0.001f * 0.92f, 1e-7f);
  rig.pad->axes["Horizontal2"] = 0.5f;
  rig.frames(1);
  EXPECT_NEAR(rig.cam->alpha, 0.001f * 0.92f * 3.0f * 0.92f, 1e-7f);
  // Each frame multiplies by 3 * 0.92 = 2.76 until the limit is met in the sixth; from then on
  // alpha stays at 0.92.
  rig.frames(10);
  EXPECT_LE(rig.cam->alpha, 1.0f);
  EXPECT_NEAR(rig.cam->alpha, 0.92f, 1e-6f);  // tripled past 1, limited, then decayed
}

TEST(FollowCamera, ABlockedViewDrawsInAndSwapsTheIdleSideEveryFiftyFramesUnlessInThePool) {
  for (bool inPool : {false, true}) {
    SCOPED_TRACE(inPool ? "in the pool" : "on land");
    FollowRig rig;
    rig.withPlayer();
    rig.player().inPool = inPool;
    // Half a metre behind the pivot, so that the camera drawn in stays behind it.
    rig.wall(eng::Vec3(0.0f, 1.65f, -0.5f), eng::Vec3(4.0f, 4.0f, 0.1f));
    const float alphaBefore = 1.0f;
    rig.frames(1);
    // The frame that found the player left alpha at its starting 1, so the first step inwards is
    // 0.1 and focus goes to 0.9.
    const float firstStep = alphaBefore * 0.1f;
    if (inPool) {
      EXPECT_FLOAT_EQ(rig.cam->focus, 1.0f);
    } else {
      EXPECT_NEAR(rig.cam->focus, 1.0f - firstStep, 1e-6f);
    }
    rig.frames(48);
    // The 50th blocked frame clears the count and changes the side, and 50 more change it back. In
    // the pool the same wall is neither counted nor draws the camera in.
    EXPECT_EQ(rig.cam->NGcount, inPool ? 0 : 49);
    EXPECT_EQ(rig.cam->cameraSw, 0);
    rig.frames(1);
    EXPECT_EQ(rig.cam->NGcount, 0);
    EXPECT_EQ(rig.cam->cameraSw, inPool ? 0 : 1);
    // The steps shrink with alpha, 0.1 then 0.092 and so on, but would add up to 1.25. That is
    // more than the 0.8 down to the floor, so focus gets there.
    EXPECT_FLOAT_EQ(rig.cam->focus, inPool ? 1.0f : 0.2f);
    rig.frames(50);
    EXPECT_EQ(rig.cam->cameraSw, 0);
  }
}

TEST(FollowCamera, IdleTurnsBesideTheFacingOrTowardsTheFrontAtTheGoal) {
  struct Case {
    std::string name;
    int side;
    bool atGoal, autoWalk;
    float leftY;
    float yaw;
  };
  // The player faces yaw 0. Side 0 rests 20 degrees to the left, at 340, and side 1 at 20. At the
  // goal, walking by itself, the same 20 degrees are taken from the front: 180 - 20 = 160 and 180
  // + 20 = 200. Steering narrows the angle to 15, at 345.
  const std::vector<Case> cases = {
      {"walking, side 0", 0, false, false, 0.0f, 340.0f},
      {"walking, side 1", 1, false, false, 0.0f, 20.0f},
      {"arrived, walking by itself", 0, true, true, 0.0f, 160.0f},
      {"arrived, side 1, walking by itself", 1, true, true, 0.0f, 200.0f},
      {"arrived", 0, true, false, 0.0f, 0.0f},
      {"steering with the left stick only forward", 0, false, false, 1.0f, 345.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowRig rig;
    rig.withPlayer();
    rig.cam->cameraSw = c.side;
    rig.player().isGoal = c.atGoal;
    Main::Auto = c.autoWalk;
    rig.pad->axes["Vertical"] = c.leftY;
    rig.frames(900);
    EXPECT_NEAR(yawGap(rig.pivotYaw(), c.yaw), 0.0f, 0.5f);
  }
}

TEST(FollowCamera, IdleTurnWaitsFiveSecondsAfterTheRightStick) {
  FollowRig rig;
  rig.withPlayer();
  // The vertical axis restarts the idle timer without changing the yaw, so a later change of yaw
  // comes from the idle turn.
  rig.pad->axes["Vertical2"] = 1.0f;
  rig.frames(1);
  rig.pad->axes["Vertical2"] = 0.0f;
  // At 60 frames a second this is about 4.8 s, still inside the wait; the next 60 frames pass the
  // five seconds.
  rig.frames(290);
  EXPECT_NEAR(yawGap(rig.pivotYaw(), 0.0f), 0.0f, 1e-3f);
  rig.frames(60);
  EXPECT_GT(yawGap(rig.pivotYaw(), 0.0f), 0.5f);
}

TEST(FollowCamera, TouchingAHeadMovesTheCameraOut) {
  FollowRig rig;
  rig.withPlayer();
  eng::SceneObject& head = rig.world.createObject("Head");
  eng::SceneObject& hand = rig.world.createObject("Hand");
  eng::Collider& headCollider = head.addComponent<eng::SphereCollider>();
  eng::Collider& handCollider = hand.addComponent<eng::SphereCollider>();
  struct Case {
    const char* name;
    void (*touch)(FPScamera&, eng::Collider&);
  };
  const std::vector<Case> cases = {
      {"trigger begins", [](FPScamera& f, eng::Collider& o) { f.onTriggerEnter(o); }},
      {"trigger stays", [](FPScamera& f, eng::Collider& o) { f.onTriggerStay(o); }},
      {"collision begins", [](FPScamera& f, eng::Collider& o) {
         eng::Collision c;
         c.collider = &o;
         f.onCollisionEnter(c);
       }},
      {"collision stays", [](FPScamera& f, eng::Collider& o) {
         eng::Collision c;
         c.collider = &o;
         f.onCollisionStay(c);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are set again for each handler, because the head's touch in the case before has raised
    // focus. No frame runs in this loop, so the handler alone can change it.
    rig.cam->focus = 0.5f;
    rig.cam->alpha = 0.5f;
    c.touch(*rig.cam, handCollider);
    EXPECT_FLOAT_EQ(rig.cam->focus, 0.5f);
    c.touch(*rig.cam, headCollider);
    EXPECT_FLOAT_EQ(rig.cam->focus, 0.6f);
  }
}

TEST(FollowCamera, ThePhysicsReportsAHeadInsideTheCamerasSphere) {
  // Two rigs alike but for the name of the sphere standing on the camera.
  auto focusWith = [](const char* name) {
    FollowRig rig("follow_camera_ragdoll.json");
    rig.frames(3);
    // Not an ASSERT: a fatal check returns without a value, which this lambda cannot do as it
    // returns a float.
    EXPECT_NE(rig.camera->getComponent<eng::Rigidbody>(), nullptr);
    eng::SceneObject& o = rig.world.createObject(name);
    o.setLayer(2);
    o.setPosition(rig.camera->position());
    o.addComponent<eng::SphereCollider>().setRadius(0.3f);
    rig.cam->focus = 0.3f;
    rig.cam->alpha = 0.01f;
    rig.frames(2);
    return rig.cam->focus;
  };
  const float touched = focusWith("Head");
  const float untouched = focusWith("Hand");
  // Focus can also move without a touch, so the head is judged against an equal rig with a hand
  // and not against the starting 0.3.
  EXPECT_GT(touched, untouched + 0.001f);
}

TEST(FollowCamera, StandsAloneFollowingTheRagdollOnThePadsOwnAxes) {
  FollowRig rig("follow_camera_ragdoll.json");
  rig.pad->axes["Horizontal"] = 0.25f;
  rig.frames(2);
  EXPECT_FALSE(rig.cam->main);
  ASSERT_TRUE(rig.cam->targetChara);
  EXPECT_EQ(rig.cam->targetChara->path(), "/f02_h_ragdoll");
  EXPECT_EQ(rig.cam->Head->path(), "/f02_h_ragdoll/Hips/Head");
  EXPECT_EQ(rig.cam->ax, 0.25f);
  expectNear(rig.pivot->position(), eng::Vec3(3.0f, 1.6f, 2.0f));
  const eng::Rigidbody* body = rig.camera->getComponent<eng::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isKinematic());

  rig.pad->axes["Horizontal"] = 0.0f;
  const float before = rig.pivotYaw();
  rig.pad->axes["Horizontal2"] = 1.0f;
  rig.frames(10);
  EXPECT_NEAR(eng::deltaAngle(before, rig.pivotYaw()), 40.0f, 1e-3f);

  // No side swap without a manager: a blocked view only draws the camera in.
  rig.pad->axes["Horizontal2"] = 0.0f;
  const float yaw = rig.pivotYaw();
  // The pivot has turned by now, so the wall is placed half a metre behind it along its present
  // yaw and turned to match.
  rig.wall(rig.pivot->position() - eng::euler(0.0f, yaw, 0.0f) * eng::kForward * 0.5f, eng::Vec3(4.0f, 4.0f, 0.1f), 0,
           false, yaw);
  // More than the 50 frames that swap the side under a manager, yet the count must stay 0.
  rig.frames(60);
  EXPECT_FLOAT_EQ(rig.cam->focus, 0.2f);
  EXPECT_EQ(rig.cam->NGcount, 0);
}

TEST(FollowCamera, ACharacterWithoutAHeadIsFollowedAboveItsRootWithOneWarning) {
  FollowRig rig;
  rig.withPlayer(false);
  // Moved after the camera has found it, so the pivot must keep up with the root: 1.5 m above (1,
  // 0, 2). The ten frames must log one warning and not one each.
  rig.playerObject().setPosition(eng::Vec3(1.0f, 0.0f, 2.0f));
  rig.frames(10);
  expectNear(rig.pivot->position(), eng::Vec3(1.0f, 1.5f, 2.0f));
  int warnings = 0;
  for (const std::string& line : rig.log.lines())
    if (line.find("no object named 'Head'") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST(FollowCamera, TheSnapshotShowsItsFieldsOnItsCamerasEntry) {
  FollowRig rig;
  rig.withPlayer();
  rig.wall(eng::Vec3(0.0f, 1.65f, -0.5f), eng::Vec3(4.0f, 4.0f, 0.1f));
  // The 50th blocked frame swaps the side to 1 and clears the count, which leaves NGcount at 5;
  // focus has long reached 0.2.
  rig.frames(55);
  const nlohmann::ordered_json snapshot = worldSnapshot(rig.world);
  nlohmann::ordered_json fields;
  for (const auto& c : snapshot.at("cameras"))
    if (c.at("path") == "/Main Camera") fields = c.at("FPScamera");
  // Without an entry for that path fields stays null, and the lookups below would throw.
  ASSERT_TRUE(fields.is_object());
  EXPECT_EQ(fields.at("targetNo"), 2);
  EXPECT_EQ(fields.at("targetChara"), rig.playerObject().path());
  EXPECT_EQ(fields.at("Head"), rig.player().playerHead->path());
  EXPECT_EQ(fields.at("NGcount"), rig.cam->NGcount);
  EXPECT_EQ(fields.at("cameraSw"), 1);
  EXPECT_NEAR(fields.at("focus").get<double>(), 0.2, 1e-6);
  EXPECT_NEAR(fields.at("alpha").get<double>(), rig.cam->alpha, 1e-9);
  // No stick was moved, so this is the pitch the camera started with.
  EXPECT_NEAR(fields.at("rotationY").get<double>(), -10.0, 1e-6);
  EXPECT_NEAR(fields.at("freeTimer").get<double>(), rig.cam->freeTimer, 1e-6);
  EXPECT_EQ(fields.at("main"), "/Main");
}

TEST(FollowCamera, HoldsTheScenePoseDuringTheTitleMenu) {
  FollowRig rig;
  // Not withPlayer(): its frame would run before the menu flag is set, and the camera would
  // already take its character.
  rig.cast(eng::Vec3(0.0f));
  Main::isTopMenu = true;
  rig.frames(20);
  expectNear(rig.camera->position(), eng::Vec3(0.0f, 1.25f, -4.0f));
  EXPECT_FALSE(rig.cam->targetChara);
}

}  // namespace
}  // namespace game::testing
