// Bodies' centres of mass and forces in their own frame, and wheel colliders on small real
// Bullet worlds: suspension, drive, brakes, steering and spin.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace eng {
namespace {

constexpr float kDt = 0.03f;

// Every test gets its own fixture and so its own World. Nothing advances by itself: forces and
// settings take effect in the steps() calls that follow them.
class BodyFrames : public ::testing::Test {
 protected:
  void SetUp() override { world.time().setFixedDeltaTime(kDt); }
  Physics& physics() { return world.service<Physics>(); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) physics().step(kDt);
  }
  // A floating 1 m box of 10 kg.
  Rigidbody& floatingBox(Vec3 at, Quat rotation = kIdentity) {
    // With gravity and angular drag off, a box keeps the speed and spin it is given, so the checks
    // need no allowance for falling or slowing down.
    SceneObject& o = world.createObject("Box");
    o.setPosition(at);
    o.setRotation(rotation);
    o.addComponent<BoxCollider>();
    RigidbodyDef d;
    d.mass = 10.0f;
    d.useGravity = false;
    d.angularDrag = 0.0f;
    return o.addComponent<Rigidbody>(d);
  }
  World world;
};

TEST_F(BodyFrames, ABodySpinsAboutItsCentreOfMassAndItsObjectStaysPutUntilItMoves) {
  Rigidbody& rb = floatingBox({2.0f, 3.0f, 4.0f});
  // The offset is in the object's own frame, so an unturned object at (2, 3, 4) has its centre at
  // (3, 3, 4). Moving the centre must not shift the object itself, even after several steps.
  rb.setCenterOfMass({1.0f, 0.0f, 0.0f});
  steps(5);
  EXPECT_NEAR(glm::distance(rb.object().position(), Vec3(2.0f, 3.0f, 4.0f)), 0.0f, 1e-4f);
  const Vec3 centre = rb.worldCenterOfMass();
  EXPECT_NEAR(glm::distance(centre, Vec3(3.0f, 3.0f, 4.0f)), 0.0f, 1e-4f);
  // 2 rad/s for 20 steps is 1.2 rad. On a circle of 1 m radius the origin ends about 1.13 m from
  // where it began, well over the 0.5 m asked for below.
  rb.setAngularVelocity({0.0f, 2.0f, 0.0f});
  steps(20);
  // The object's origin swings round the fixed centre, a metre off it.
  EXPECT_NEAR(glm::distance(rb.worldCenterOfMass(), centre), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(rb.object().position(), centre), 1.0f, 1e-3f);
  EXPECT_GT(glm::distance(rb.object().position(), Vec3(2.0f, 3.0f, 4.0f)), 0.5f);
}

TEST_F(BodyFrames, AForceAtTheObjectsOriginTurnsTheBodyOnlyWhenTheCentreIsElsewhere) {
  struct Case {
    const char* name;
    Vec3 centre;
    float spinZ;  // sign of the turn about z
  };
  // The turn is the lever arm, from the centre to the origin, crossed with the push along +x. With
  // the centre at +1 y the arm is (0, -1, 0), which gives +100 N·m about z; with the centre below,
  // the sign flips.
  const Case cases[] = {{"centre at the origin", {0.0f, 0.0f, 0.0f}, 0.0f},
                        {"centre above", {0.0f, 1.0f, 0.0f}, 1.0f},
                        {"centre below", {0.0f, -1.0f, 0.0f}, -1.0f}};
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rigidbody& rb = floatingBox({x, 0.0f, 0.0f});
    // Boxes of earlier cases stay in the same world, so each new one stands 10 m further on, where
    // they can't touch.
    x += 10.0f;
    rb.setCenterOfMass(c.centre);
    steps(1);
    rb.addForceAtPosition({100.0f, 0.0f, 0.0f}, rb.object().position());
    steps(1);
    const float spin = rb.angularVelocity().z;
    if (c.spinZ == 0.0f) EXPECT_NEAR(spin, 0.0f, 1e-4f);
    else EXPECT_GT(spin * c.spinZ, 0.1f);
    EXPECT_GT(rb.velocity().x, 0.0f);
  }
}

TEST_F(BodyFrames, RelativeForcesAndTorquesGoAlongTheBodysOwnAxes) {
  struct Case {
    const char* name;
    Quat rotation;
    Vec3 expectedDirection;  // world direction of a push along own +z
  };
  // A yaw of +90 degrees takes own +z to the right and a pitch of -90 takes it up, so the table
  // also pins the signs of euler().
  const Case cases[] = {{"unturned", kIdentity, kForward},
                        {"turned right", euler(0.0f, 90.0f, 0.0f), kRight},
                        {"turned about", euler(0.0f, 180.0f, 0.0f), -kForward},
                        {"nose up", euler(-90.0f, 0.0f, 0.0f), kUp}};
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rigidbody& rb = floatingBox({x, 0.0f, 0.0f}, c.rotation);
    x += 10.0f;
    steps(1);
    rb.addRelativeForce({0.0f, 0.0f, 50.0f});
    // Force and torque share one axis, so both results can be held against one direction. A cube
    // has the same inertia about every axis through its centre, so its spin stays parallel to the
    // torque however it is turned.
    rb.addRelativeTorque({0.0f, 0.0f, 5.0f});
    steps(1);
    EXPECT_NEAR(glm::dot(glm::normalize(rb.velocity()), c.expectedDirection), 1.0f, 1e-3f);
    // The turn is about the body's own forward axis, as seen from the world.
    EXPECT_NEAR(glm::dot(glm::normalize(rb.angularVelocity()), c.expectedDirection), 1.0f, 1e-3f);
  }
}

// A 400 kg car: a 1.8 x 0.6 x 4 m box with four wheels 0.38 m in radius at its bottom corners.
class Wheels : public BodyFrames {
 protected:
  static constexpr float kMass = 400.0f;
  static constexpr float kRadius = 0.38f;
  void SetUp() override {
    // This override replaces the base version, which has to be called by hand or the world's fixed
    // step would not be set.
    BodyFrames::SetUp();
    SceneObject& floor = world.createObject("Floor");
    // The floor is 1 m thick and centred at -0.5, which puts its top at y = 0. The heights
    // expected below are measured from there.
    floor.setPosition({0.0f, -0.5f, 0.0f});
    floor.addComponent<BoxCollider>(BoxColliderDef{{400.0f, 1.0f, 400.0f}});
  }
  // Builds a car whose origin is level with the wheel mounts and refills wheels[], so after a
  // second call the array reaches only the newer car.
  Rigidbody& car(Vec3 at) {
    SceneObject& o = world.createObject("Car");
    o.setPosition(at);
    SceneObject& body = world.createObject("Body", &o);
    // Half of the 0.6 m height, so the underside of the box lies level with the car's origin and
    // the wheel mounts.
    body.setLocalPosition({0.0f, 0.3f, 0.0f});
    body.addComponent<BoxCollider>(BoxColliderDef{{1.8f, 0.6f, 4.0f}});
    RigidbodyDef d;
    d.mass = kMass;
    Rigidbody& rb = o.addComponent<Rigidbody>(d);
    // The order matters because tests pick wheels by index: 0 and 1 are the front pair at +z, 2
    // and 3 the rear pair, left before right.
    const Vec3 corners[] = {{-0.85f, 0, 1.3f}, {0.85f, 0, 1.3f}, {-0.85f, 0, -1.3f}, {0.85f, 0, -1.3f}};
    const char* names[] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i) {
      SceneObject& w = world.createObject(names[i], &o);
      w.setLocalPosition(corners[i]);
      WheelColliderDef wd;
      wd.radius = kRadius;
      wd.suspensionDistance = 0.3f;
      wd.spring = 20000.0f;
      wd.damper = 2000.0f;
      wheels[i] = &w.addComponent<WheelCollider>(wd);
    }
    return rb;
  }
  WheelCollider* wheels[4] = {};
};

TEST_F(Wheels, ACarSettlesOnItsSpringsWithTheWheelsTouchingTheFloor) {
  // Fully stretched, the wheels reach 0.3 + 0.38 = 0.68 m below the origin, so the car starts 0.12
  // m clear of the floor and has 4.5 s to drop and come to rest.
  Rigidbody& rb = car({0.0f, 0.8f, 0.0f});
  steps(150);
  float load = 0.0f;
  for (WheelCollider* w : wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit)) << w->object().name();
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_EQ(hit.collider->object().name(), "Floor");
    EXPECT_NEAR(w->wheelCenter().y, kRadius, 0.01f);
    // At rest the four contact forces together carry the whole weight, 400 x 9.81 = 3924 N.
    load += hit.force;
  }
  EXPECT_NEAR(load, kMass * 9.81f, kMass * 9.81f * 0.02f);
  // Spring 20000 N/m under a quarter of the weight: about 5 cm of the 30 cm travel taken.
  EXPECT_NEAR(rb.object().position().y, kRadius + 0.3f - kMass * 9.81f / 4.0f / 20000.0f, 0.01f);
  EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 0.01f);
}

TEST_F(Wheels, OutOfReachAWheelIsInTheAirAndItsMotorAndBrakeSpinItFreely) {
  Rigidbody& rb = car({0.0f, 5.0f, 0.0f});
  rb.setKinematic(true);  // held up by hand
  WheelCollider& w = *wheels[2];
  // Only the rear left wheel is driven. Ten steps bring it to about 2.08 rad/s, or 19.8 rpm.
  w.setMotorTorque(10.0f);
  steps(10);
  WheelHit hit;
  EXPECT_FALSE(w.isGrounded());
  EXPECT_FALSE(w.getGroundHit(hit));
  EXPECT_NEAR(w.wheelCenter().y, 5.0f - 0.3f, 1e-4f);
  // 10 N·m on 20 kg of 0.38 m radius for 0.3 s: 0.3 x 10 / (0.5 x 20 x 0.38²) rad/s.
  EXPECT_NEAR(w.rpm(), 0.3f * 10.0f / (0.5f * 20.0f * kRadius * kRadius) * 60.0f / 6.2831853f, 0.01f);
  EXPECT_EQ(wheels[3]->rpm(), 0.0f);
  w.setMotorTorque(0.0f);
  // The brake can take off 100 x 0.03 / 1.444, about 2.08 rad/s, in a step, so 30 steps are
  // plenty. The exact zero below shows that it holds the wheel still and doesn't spin it
  // backwards.
  w.setBrakeTorque(100.0f);
  steps(30);
  EXPECT_EQ(w.rpm(), 0.0f);
}

TEST_F(Wheels, TheRearMotorDrivesForwardTheBrakeStopsAndTheFrontSteers) {
  struct Case {
    const char* name;
    float steer;
    float sideSign;  // where the car ends up across its start line
  };
  const Case cases[] = {{"straight", 0.0f, 0.0f}, {"right", 30.0f, 1.0f}, {"left", -30.0f, -1.0f}};
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rigidbody& rb = car({x, 0.7f, 0.0f});
    steps(60);
    // Taken after 1.8 s of settling, so the drop onto the springs is not counted as travel.
    const Vec3 start = rb.object().position();
    wheels[0]->setSteerAngle(c.steer);
    wheels[1]->setSteerAngle(c.steer);
    wheels[2]->setMotorTorque(130.0f);
    wheels[3]->setMotorTorque(130.0f);
    steps(100);
    const Vec3 moved = rb.object().position() - start;
    // Two motors of 130 N·m at 0.38 m push with at most 684 N, about 1.7 m/s² on 400 kg. That is
    // up to 7.7 m in 3 s, so 2 m leaves ample room for the turning cases.
    EXPECT_GT(moved.z, 2.0f);
    if (c.sideSign == 0.0f) EXPECT_NEAR(moved.x, 0.0f, 0.05f);
    else EXPECT_GT(moved.x * c.sideSign, 0.2f);
    // Grounded wheels roll with the floor: forward speed / radius.
    EXPECT_GT(wheels[2]->rpm(), 0.0f);
    // Only the straight run is compared, since in a bend the inner and outer wheels roll at
    // different speeds.
    if (c.steer == 0.0f) {
      const float forward = glm::dot(rb.velocity(), rb.object().forward());
      EXPECT_NEAR(wheels[2]->rpm(), forward / kRadius * 60.0f / 6.2831853f, 0.03f * wheels[2]->rpm());
    }
    for (WheelCollider* w : wheels) w->setMotorTorque(0.0f);
    for (WheelCollider* w : wheels) w->setBrakeTorque(500.0f);
    steps(150);
    EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 0.02f);
    // The stopped car stays in the world, so the next one starts 40 m to its side; x = 0, 40 and
    // 80 all lie on the 400 m floor.
    x += 40.0f;
  }
}

TEST_F(Wheels, AWheelWithoutABodyTouchesNothingAndBadSettingsAreRefused) {
  SceneObject& o = world.createObject("Loose");
  // At 0.3 m up, the default radius of 0.5 m already reaches into the floor, so only the lack of a
  // body keeps the wheel ungrounded.
  o.setPosition({0.0f, 0.3f, 0.0f});
  WheelCollider& w = o.addComponent<WheelCollider>();
  steps(3);
  EXPECT_FALSE(w.isGrounded());
  EXPECT_EQ(w.attachedRigidbody(), nullptr);
  LogCapture log;
  WheelColliderDef bad;
  bad.radius = 0.0f;
  w.setSettings(bad);
  // The refused settings leave the earlier radius in place and log exactly one line.
  EXPECT_EQ(w.radius(), 0.5f);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(WheelColliderScene, FieldsAreReadAndANegativeSpringIsAnError) {
  // The component types have to be registered before loadScene can find them by the names in the
  // JSON.
  registerPhysicsComponents();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("wheels-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Wraps one wheel's JSON in a Car with a child W. The stream is a temporary, closed at the end
  // of its statement, so the file is complete before its path is returned.
  auto write = [&](const std::string& name, const std::string& wheel) {
    std::ofstream(dir / name) << R"({"objects": [{"name": "Car", "components": [{"type": "Rigidbody", "mass": 300,
      "centerOfMass": [0, -0.2, 0.1]}], "children": [{"name": "W", "components": [)" << wheel << "]}]}]}";
    return dir / name;
  };
  {
    World world;
    loadScene(world, write("good.json", R"({"type": "WheelCollider", "radius": 0.4, "suspensionDistance": 0.2,
      "mass": 15, "spring": 25000, "damper": 3000, "center": [0, 0.1, 0]})"));
    auto* w = world.find("/Car/W")->getComponent<WheelCollider>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->settings().radius, 0.4f);
    EXPECT_EQ(w->settings().suspensionDistance, 0.2f);
    EXPECT_EQ(w->settings().spring, 25000.0f);
    EXPECT_EQ(w->settings().center, Vec3(0.0f, 0.1f, 0.0f));
    // The wheel's object has no Rigidbody of its own; it has to find the one on its parent.
    EXPECT_EQ(w->attachedRigidbody(), world.find("/Car")->getComponent<Rigidbody>());
    EXPECT_EQ(w->attachedRigidbody()->centerOfMass(), Vec3(0.0f, -0.2f, 0.1f));
  }
  {
    World world;
    LogCapture quiet;
    EXPECT_THROW(loadScene(world, write("bad.json", R"({"type": "WheelCollider", "spring": -1})")), SceneLoadError);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace eng
