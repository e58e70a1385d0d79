// The orbit camera on the default school as the application starts it: on its orbit about the
// player a few seconds after the start, still in the scene's pose while the title menu stays,
// turned by a script holding the pad's right stick, and its fields in the world snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "game/camera/tps_camera.h"
#include "game/core/main.h"
#include "game/core/snapshot.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

// Steps a started game frame by frame and reads the orbit camera from three sides: the scene
// object's pose, the TPSCamera fields and the JSON world snapshot. SchoolCamera loads the game
// before it looks anything up, then clicks past the title menu if asked to. The expected place is
// rebuilt from the orbit's own angles, so no fixed yaw has to be known in advance.
struct SchoolCamera {
  StartedGame game;
  eng::SceneObject* camera = nullptr;
  TPSCamera* orbit = nullptr;

  explicit SchoolCamera(bool start) {
    game.load();
    camera = game.at("/Main Camera");
    orbit = camera->getComponent<TPSCamera>();
    if (start) game.main->onButtonClick(1, 1);
  }
  // Computed from the player's position at the moment of the call, so it must be taken after the
  // frames have run.
  eng::Vec3 pivot() const { return Main::characterObject(Main::playerNo)->position() + orbit->Offset; }
  // Returns a copy, because the snapshot dies with this call. With no camera at that path the
  // result is null, which the caller's is_object check catches.
  nlohmann::ordered_json cameraEntry() const {
    const nlohmann::ordered_json snapshot = worldSnapshot(*game.world);
    for (const auto& c : snapshot.at("cameras"))
      if (c.at("path") == "/Main Camera") return c;
    return nullptr;
  }
};

TEST(CamerasOnTheSchool, FiveSecondsAfterTheStartTheOrbitCameraLooksAtThePlayerFromItsOrbit) {
  SchoolCamera s(true);
  ASSERT_TRUE(s.game.main->loadComplete);
  ASSERT_NE(s.orbit, nullptr);
  s.game.frames(300);
  EXPECT_FALSE(Main::isTopMenu);
  EXPECT_EQ(s.orbit->LookAtTarget.get(), Main::characterObject(Main::playerNo));
  EXPECT_FLOAT_EQ(s.orbit->distance, 3.0f);
  const eng::Vec3 pivot = s.pivot();
  // Three metres back along z, then turned by pitch and yaw: with both angles 0 this is the pivot
  // plus (0, 0, -3). The 3 is the distance checked above.
  const eng::Vec3 onOrbit =
      pivot + eng::euler(s.orbit->verticalAngle, s.orbit->horizontalAngle, 0.0f) * eng::Vec3(0.0f, 0.0f, -3.0f);
  EXPECT_LT(eng::distance(s.camera->position(), onOrbit), 0.05f);
  // The dot product of two unit vectors is the cosine of the angle between them, so a value above
  // cos 1°, about 0.99985, means the aim is less than one degree off.
  EXPECT_GT(glm::dot(s.camera->forward(), glm::normalize(pivot - s.camera->position())), std::cos(glm::radians(1.0f)));
}

TEST(CamerasOnTheSchool, WhileTheTitleMenuStaysTheCameraKeepsTheScenePose) {
  SchoolCamera s(false);
  s.game.frames(300);
  EXPECT_TRUE(Main::isTopMenu);
  const eng::Vec3 p = s.camera->position();
  EXPECT_NEAR(p.x, 130.0f, 1e-4f);
  EXPECT_NEAR(p.y, 3.0f, 1e-4f);
  EXPECT_NEAR(p.z, -240.0f, 1e-4f);
  EXPECT_NEAR(eng::angle(s.camera->rotation(), eng::euler(10.0f, 180.0f, 0.0f)), 0.0f, 0.01f);
  const eng::SceneObject* goal = s.game.at("/Target");
  EXPECT_NEAR(eng::distance(goal->position(), p), 0.0f, 1e-4f);
}

TEST(CamerasOnTheSchool, AScriptHoldingThePadsRightStickTurnsTheOrbitAndTheSnapshotShowsIt) {
  SchoolCamera s(true);
  s.game.frames(10);
  const float before = s.orbit->horizontalAngle;
  s.game.world->service<eng::Input>().setSource(
      std::make_unique<eng::ScriptedInput>("@1 axis Horizontal2 1\n", "hold the right stick"));
  s.game.frames(60);
  // A second at cameraSpeed 1: 70 degrees a second, 1.2 times for the yaw.
  EXPECT_NEAR(eng::deltaAngle(before, s.orbit->horizontalAngle), 84.0f, 0.05f);

  const auto entry = s.cameraEntry();
  ASSERT_TRUE(entry.is_object());
  const auto& fields = entry.at("TPSCamera");
  EXPECT_NEAR(fields.at("horizontalAngle").get<double>(), s.orbit->horizontalAngle, 1e-4);
  EXPECT_EQ(fields.at("ax2"), 1.0);
  EXPECT_EQ(fields.at("distance"), 3.0);
  EXPECT_EQ(fields.at("cameraRotateSpeed"), 70.0);
  EXPECT_EQ(fields.at("LookAtTarget"), Main::characterObject(Main::playerNo)->path());
  EXPECT_EQ(fields.at("target"), "/Target");
  EXPECT_EQ(fields.at("main"), "/Main");
  EXPECT_FALSE(entry.contains("FPScamera"));
}

}  // namespace
}  // namespace game::testing
