// The car of the scene "car": steering, drive and coasting brakes on its wheel colliders, the
// visible wheels on the colliders, its centre of mass, and the follow camera that paces the
// application.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

#include "engine/physics/physics.h"
#include "tests/game/demo_scene_fixture.h"

namespace testscenes::testing {
namespace {

struct CarScene : DemoSceneFixture {
  CarScene() {
    load("car");
    car = &on<CarController>("/Car");
    body = &on<eng::Rigidbody>("/Car");
  }
  eng::WheelCollider& col(const char* name) { return on<eng::WheelCollider>(std::string("/Car/WheelColliders/") + name); }
  // Let the car drop onto its springs and come to rest.
  void settle() { frames(120); }
  CarController* car = nullptr;
  eng::Rigidbody* body = nullptr;
};

TEST_F(CarScene, SetUpPairsColliderAndWheelFrontFirstAndTakesTheCentreOfMass) {
  frames(1);
  ASSERT_EQ(car->wheels.size(), 4u);
  const char* order[] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(car->wheels[i].col.get(), &col(order[i]));
    EXPECT_EQ(car->wheels[i].wheelTransform.get(), &at(std::string("/Car/Wheels/") + order[i]));
  }
  EXPECT_EQ(car->wheels[2].wheelStartPos, eng::Vec3(-0.85f, 0.0f, -1.3f));
  EXPECT_EQ(body->centerOfMass(), at("/Car/MassCenter").localPosition());
}

TEST_F(CarScene, ThrottleDrivesTheRearWheelsAndCoastingBrakesThemKeepingTheLastTorque) {
  frames(1);
  struct Step {
    float accel, steer;
    float frontSteer, rearMotor, rearBrake;
  };
  // Each call in turn on the same car: what coasting keeps comes from the call before.
  const Step steps[] = {{1.0f, 0.5f, 20.0f, 130.0f, 0.0f},
                        {0.0f, -1.0f, -40.0f, 130.0f, 50.0f},
                        {-0.5f, 0.0f, 0.0f, -65.0f, 0.0f},
                        {0.0f, 0.25f, 10.0f, -65.0f, 50.0f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "accel " << s.accel << " steer " << s.steer);
    car->CarMove(s.accel, s.steer);
    for (const char* front : {"FrontLeft", "FrontRight"}) {
      EXPECT_FLOAT_EQ(col(front).steerAngle(), s.frontSteer);
      EXPECT_EQ(col(front).motorTorque(), 0.0f);
      EXPECT_EQ(col(front).brakeTorque(), 0.0f);
    }
    for (const char* rear : {"RearLeft", "RearRight"}) {
      EXPECT_EQ(col(rear).steerAngle(), 0.0f);
      EXPECT_FLOAT_EQ(col(rear).motorTorque(), s.rearMotor);
      EXPECT_FLOAT_EQ(col(rear).brakeTorque(), s.rearBrake);
    }
  }
}

TEST_F(CarScene, HeldThrottleMovesTheCarSeveralMetresAndReleasedItBrakes) {
  settle();
  const eng::Vec3 start = at("/Car").position();
  held->axes["Vertical"] = 1.0f;
  frames(180);
  const eng::Vec3 driven = at("/Car").position();
  EXPECT_GT(driven.z - start.z, 3.0f);
  EXPECT_NEAR(driven.x, start.x, 0.05f);
  nlohmann::ordered_json f = fieldsOf(*car);
  EXPECT_EQ(f["wheels"][2]["motorTorque"], 130.0f);
  EXPECT_EQ(f["wheels"][3]["brakeTorque"], 0.0f);
  EXPECT_GT(f["wheels"][3]["rpm"].get<float>(), 0.0f);

  // Released, the rear wheels brake and keep the motor's last torque (the axis drops to 0 at
  // once, so that is the full torque).
  held->axes["Vertical"] = 0.0f;
  frames(2);
  f = fieldsOf(*car);
  for (int rear : {2, 3}) {
    EXPECT_EQ(f["wheels"][rear]["brakeTorque"], 50.0f);
    EXPECT_EQ(f["wheels"][rear]["motorTorque"], 130.0f);
  }
  for (int front : {0, 1}) EXPECT_EQ(f["wheels"][front]["brakeTorque"], 0.0f);
}

TEST_F(CarScene, VisibleWheelsSitOnTheGroundAndHangBelowTheirStartInTheAir) {
  settle();
  for (const CarController::WheelData& w : car->wheels) {
    SCOPED_TRACE(w.wheelTransform->name());
    eng::WheelHit hit;
    ASSERT_TRUE(w.col->getGroundHit(hit));
    // The wheel's centre one wheel radius above where its collider touches.
    EXPECT_NEAR(w.wheelTransform->position().y - hit.point.y, car->wheelRadius, 1e-3f);
    EXPECT_EQ(w.wheelTransform->localPosition().x, w.wheelStartPos.x);
    EXPECT_EQ(w.wheelTransform->localPosition().z, w.wheelStartPos.z);
  }
  // Lifted out of reach of the floor, every wheel hangs at its set-up height less the offset.
  body->setKinematic(true);
  at("/Car").setPosition({0.0f, 5.0f, 0.0f});
  frames(3);
  for (const CarController::WheelData& w : car->wheels) {
    EXPECT_FALSE(w.col->isGrounded());
    EXPECT_FLOAT_EQ(w.wheelTransform->localPosition().y, w.wheelStartPos.y - car->wheelOffset);
  }
}

TEST_F(CarScene, TheSpinAngleWrapsAndTheWheelTurnsWithIt) {
  settle();
  held->axes["Vertical"] = 1.0f;
  held->axes["Horizontal"] = 0.5f;
  frames(60);
  for (CarController::WheelData& w : car->wheels) w.rotation = 359.9f;
  // Up to the next physics step, when the wheels are turned.
  const uint64_t stepsBefore = world.service<eng::Physics>().stepCount();
  while (world.service<eng::Physics>().stepCount() == stepsBefore) frames(1);
  for (const CarController::WheelData& w : car->wheels) {
    SCOPED_TRACE(w.wheelTransform->name());
    ASSERT_GT(w.col->rpm(), 10.0f);
    // Forward at a good pace, one step carries every wheel past 360 back to a small angle.
    EXPECT_GE(w.rotation, 0.0f);
    EXPECT_LT(w.rotation, 30.0f);
    const eng::Quat expected = eng::euler(w.rotation, w.col->steerAngle(), 90.0f);
    EXPECT_NEAR(std::abs(glm::dot(w.wheelTransform->localRotation(), expected)), 1.0f, 1e-5f);
  }
  EXPECT_FLOAT_EQ(car->wheels[0].col->steerAngle(), 20.0f);
}

TEST_F(CarScene, TheCameraFollowsFromItsOffsetAndTheTenFramesASecondOutliveTheScene) {
  auto& cam = on<Demo02Camera>("/Main Camera");
  EXPECT_EQ(world.time().targetFrameRate(), -1);
  settle();
  EXPECT_EQ(world.time().targetFrameRate(), 10);
  // Headless frames keep their fixed length.
  EXPECT_FLOAT_EQ(world.time().deltaTime(), 1.0f / 60.0f);
  frames(600);
  const eng::Vec3 carAt = at("/Car").position();
  const eng::SceneObject& camera = at("/Main Camera");
  EXPECT_NEAR(glm::distance(cam.targetPosition, carAt + eng::Vec3(0.0f, 2.0f, -5.0f)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::distance(camera.position(), cam.targetPosition), 0.0f, 0.01f);
  const eng::Vec3 lookAt = glm::normalize(carAt + eng::Vec3(0.0f, 1.3f, 0.0f) - camera.position());
  EXPECT_NEAR(glm::dot(camera.forward(), lookAt), 1.0f, 1e-4f);

  // Inverted, it moves round to the front.
  cam.Inverse = true;
  frames(1);
  EXPECT_NEAR(glm::distance(cam.targetPosition, at("/Car").position() + eng::Vec3(0.0f, 2.0f, 5.0f)), 0.0f, 1e-3f);

  world.requestSceneLoad(sceneFile("rig"));
  frames(2);
  EXPECT_EQ(world.find("/Car"), nullptr);
  EXPECT_EQ(world.time().targetFrameRate(), 10);
}

// A car whose arrays do not pair up, or that lacks its parts, says so and drives no wheel.
struct BrokenCar : DemoSceneFixture {
  std::filesystem::path write(const std::string& controller) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("demoscenes-car-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [50, 1, 50]}]},
      {"name": "Car", "position": [0, 0.7, 0], "components": [{"type": "Rigidbody", "mass": 400}, )"
                        << controller << R"(], "children": [
        {"name": "Body", "position": [0, 0.3, 0], "components": [{"type": "BoxCollider", "size": [1.8, 0.6, 4]}]},
        {"name": "F", "position": [0, 0, 1.3], "components": [{"type": "WheelCollider", "radius": 0.38}]},
        {"name": "B", "position": [0, 0, -1.3], "components": [{"type": "WheelCollider", "radius": 0.38}]},
        {"name": "FMesh"}, {"name": "BMesh"}]}]})";
    return file;
  }
};

TEST_F(BrokenCar, MissingPartsAreLoggedAndLeaveOutOnlyWhatNeedsThem) {
  struct Case {
    const char* name;
    const char* controller;
    bool drives;
    const char* logged;
  };
  const Case cases[] = {
      {"arrays of different lengths",
       R"({"type": "CarController", "WheelColForward": ["/Car/F"], "WheelColBack": ["/Car/B"],
           "wheelsMeshF": ["/Car/FMesh", "/Car/BMesh"], "wheelsMeshB": ["/Car/BMesh"], "MassCenter": "/Car/Body"})",
       false, "arrays differ in length"},
      {"no centre of mass",
       R"({"type": "CarController", "WheelColForward": ["/Car/F"], "WheelColBack": ["/Car/B"],
           "wheelsMeshF": ["/Car/FMesh"], "wheelsMeshB": ["/Car/BMesh"]})",
       true, "MassCenter"},
      {"a wheel without its collider",
       R"({"type": "CarController", "WheelColForward": ["/Car/FMesh"], "WheelColBack": ["/Car/B"],
           "wheelsMeshF": ["/Car/FMesh"], "wheelsMeshB": ["/Car/BMesh"], "MassCenter": "/Car/Body"})",
       false, "WheelCollider on '/Car/FMesh'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World w(def(1));
    auto source = std::make_unique<HeldInput>();
    source->axes["Vertical"] = 1.0f;
    w.service<eng::Input>().setSource(std::move(source));
    eng::LogCapture lines;
    eng::loadScene(w, write(c.controller));
    for (int i = 0; i < 30; ++i) w.step();
    auto& rear = *w.find("/Car/B")->getComponent<eng::WheelCollider>();
    EXPECT_EQ(rear.motorTorque(), c.drives ? 130.0f : 0.0f);
    int named = 0;
    for (const std::string& line : lines.lines()) named += line.find(c.logged) != std::string::npos;
    EXPECT_EQ(named, 1);
  }
}

}  // namespace
}  // namespace testscenes::testing
