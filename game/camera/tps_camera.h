#pragma once
// The orbit camera on "/Main Camera": it orbits the player (character 2) at a distance that the
// player's activity asks for, turns with the right stick and, with env1.autoCam, by itself
// towards the player's facing, pulls in where a wall of the first layer stands in the way and
// offers the first-person (env1.Fps) and VR views. It puts the goal pose on the scene object
// "Target" and glides the camera towards it in the late step, after the player moved. While the
// title menu shows it holds the pose the scene gives the camera; during loading it stays still.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {
class SceneObject;
}

namespace game {

class Character;
class Main;

class TPSCamera : public eng::Behaviour {
 public:
  float cameraRotateSpeed = 80.0f;            // degrees per second at full deflection
  eng::Ref<eng::SceneObject> LookAtTarget;    // the player's root object
  float horizontalAngle = 0.0f;               // orbit yaw, degrees, kept in [0, 360)
  float verticalAngle = 0.0f;                 // orbit pitch, degrees, positive looks down
  float distance = 5.0f;                      // orbit radius, metres
  float dist = 0.0f;                          // pivot to goal after the line test, metres
  eng::Ref<Main> main;
  eng::Vec3 Offset{0.0f};                     // pivot offset from the player's root
  float ax2 = 0.0f, ay2 = 0.0f;               // right stick of this step
  eng::Vec3 pos{0.0f};                        // goal position before the line test
  float angelPerPixel = 0.0f;                 // 1800 / screen width in pixels
  eng::Ref<eng::SceneObject> target;          // "Target", carrying the goal pose

  // The speed limits of the settings' range of cameraSpeed (degrees per second).
  static constexpr float kAimSpeedMin = 9.0f, kAimSpeedMax = 67.5f;
  static constexpr float kSpeedMin = 14.0f, kSpeedMax = 105.0f;
  // Collision layers the line test sees: the first ("Default") alone.
  static constexpr uint32_t kLineMask = 1u;

  void onStart() override;
  void lateUpdate() override;

  // Makes "TPSCamera" known to scene files: {"type": "TPSCamera"} (no fields).
  static void registerComponent();

 private:
  // The steps of the late step, in order.
  void speedDistanceAndOffset(const Main& m, eng::Vec3 head, eng::Vec3 root);
  void distanceOverrides(const Main& m, const Character& player, eng::Vec3 head, eng::Vec3 root);
  void automaticYaw(float dt);
  void manualOrbit(const Character& player, float dt);
  void placeGoal(eng::SceneObject& goal, eng::Vec3 pivot);
  void lineTest(eng::SceneObject& goal, const Character& player, eng::Vec3 pivot);
  void moveCamera(const Main& m, eng::SceneObject& goal, eng::Vec3 head, float dt);

  // The pose the scene gives the camera, held while the title menu shows.
  eng::Vec3 titlePosition_{0.0f};
  eng::Quat titleRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace game
